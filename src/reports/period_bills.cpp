/*
 * Reads a period's rows one statement step at a time, and builds from the register the
 * folded-number indexes that the reports group by. RowStream wraps one prepared statement: next()
 * steps it and finalizes it at the end or on a failed step, so failed() tells a partial read from
 * a whole one. NumberIndex keeps folded keys with int values, sorts them lazily on the first find,
 * and starts each search from where the last one ended. RegisterStreets reads the register into
 * chained registrations indexed by number, then reads the accounts into a second index; SerialSet
 * gathers serial values and counts the distinct ones.
 */
#include "reports/period_bills.h"

#include <algorithm>

#define SQLITE_HAS_CODEC 1
#include <sqlcipher/sqlite3.h>

#include "platform/db_failure.h"

namespace reports {

void fold_key_into(std::string_view text, std::string& key) {
    // Only the bytes A to Z change, by adding 32. Every byte of a multibyte UTF-8 character is
    // 0x80 or above, so those bytes pass through untouched: "AbÉ" becomes "abÉ".
    for (const char c : text) key.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c);
}

RowStream::RowStream(platform::Connection& connection, const char* sql)
    : connection_(connection) {
    sqlite3* db = platform::db_handle(connection);
    // A missing handle and a failed prepare both end in fail(false), which leaves stmt_ null, so
    // next() returns false at once and failed() is true.
    if (!db || sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr) != SQLITE_OK) fail(false);
}

void RowStream::fail(bool reading) {
    if (reading)
        platform::db_report_read_failure(connection_);
    else
        platform::db_report_failure(connection_);
    // Finalizing here, and not only in the destructor, stops later next() calls from stepping a
    // broken statement; the destructor then finalizes null, which SQLite ignores.
    sqlite3_finalize(stmt_);
    stmt_ = nullptr;
    failed_ = true;
}

RowStream::~RowStream() { sqlite3_finalize(stmt_); }

void RowStream::bind_day(int position, const QDate& day) {
    const QByteArray text = day.toString(Qt::ISODate).toUtf8();
    // SQLITE_TRANSIENT makes SQLite copy the bytes, which is needed because `text` is a local that
    // is freed on return. Binding on a failed stream does nothing.
    if (stmt_) sqlite3_bind_text(stmt_, position, text.constData(), text.size(), SQLITE_TRANSIENT);
}

bool RowStream::next() {
    if (!stmt_) return false;
    const int step = sqlite3_step(stmt_);
    if (step == SQLITE_ROW) return true;
    if (step == SQLITE_DONE) {
        // Stepping a finished statement again would run it afresh.
        sqlite3_finalize(stmt_);
        stmt_ = nullptr;
    } else {
        // Any result other than ROW or DONE counts as a read failure, so the caller can tell that
        // the rows read so far are not the whole.
        fail(true);
    }
    return false;
}

bool RowStream::is_null(int column) const {
    // The column accessors read the current row, so they assume next() last returned true; stmt_
    // is null in every other case.
    return sqlite3_column_type(stmt_, column) == SQLITE_NULL;
}

bool RowStream::is_integer(int column) const {
    return sqlite3_column_type(stmt_, column) == SQLITE_INTEGER;
}

qint64 RowStream::integer(int column) const { return sqlite3_column_int64(stmt_, column); }

double RowStream::number(int column) const { return sqlite3_column_double(stmt_, column); }

std::string_view RowStream::text(int column) const {
    // The text is fetched before its byte count, so the count is that of the text form. The view
    // points into SQLite's buffer and is valid only until the next step.
    const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
    return bytes ? std::string_view(bytes, static_cast<size_t>(sqlite3_column_bytes(stmt_, column)))
                 : std::string_view();
}

void NumberIndex::add(std::string_view key, int value) {
    Entry entry;
    // A key of up to kInline bytes is stored in the entry itself. A longer one goes to keys_, with
    // its offset kept in `from`, so entries stay valid when keys_ reallocates.
    entry.size = static_cast<quint32>(key.size());
    if (key.size() <= kInline) {
        std::copy(key.begin(), key.end(), entry.text);
    } else {
        entry.from = static_cast<quint32>(keys_.size());
        keys_.append(key);
    }
    entry.value = value;
    // A key that is not greater than the last one, equal keys included, clears ordered_, so the
    // next find sorts and drops duplicates; adding "a", "c", "b" leaves it false.
    if (!entries_.empty() && key_of(entries_.back()) >= key) ordered_ = false;
    entries_.push_back(entry);
}

int* NumberIndex::last_value_if(std::string_view key) {
    // Only the last entry is checked, so equal keys are chained only when they arrive next to each
    // other, as the register's number order delivers them.
    if (entries_.empty() || key_of(entries_.back()) != key) return nullptr;
    return &entries_.back().value;
}

void NumberIndex::put_in_order() const {
    // Stable, so that equal numbers keep the order they were added in; the first one wins.
    std::stable_sort(entries_.begin(), entries_.end(),
                     [this](const Entry& a, const Entry& b) { return key_of(a) < key_of(b); });
    // unique keeps the first of each run of equal keys, so after the stable sort a duplicate keeps
    // the value it was first added with.
    entries_.erase(
        std::unique(entries_.begin(), entries_.end(),
                    [this](const Entry& a, const Entry& b) { return key_of(a) == key_of(b); }),
        entries_.end());
    ordered_ = true;
}

int NumberIndex::find(std::string_view key) const {
    if (!ordered_) put_in_order();
    const size_t n = entries_.size();
    if (n == 0) return -1;
    // Gallop from the finger towards the key, then search the last stretch.
    size_t low = 0, high = n;  // the key lies in [low, high) if anywhere
    // The finger is clamped because put_in_order may have shrunk entries_ since the last search.
    size_t at = std::min(finger_, n - 1);
    // Example: eight entries, finger at 2, key equal to entry 5. Entries 3 and 4 are below the key
    // and entry 6 is not, so low becomes 5 and high becomes 7, and lower_bound lands on 5.
    if (key_of(entries_[at]) < key) {
        size_t step = 1;
        low = at + 1;
        while (at + step < n && key_of(entries_[at + step]) < key) {
            low = at + step + 1;
            step *= 2;
        }
        high = std::min(n, at + step + 1);
    } else {
        size_t step = 1;
        high = at + 1;
        // Going backwards, the window widens the same way: each probe that still finds a greater
        // key moves high below that entry.
        while (step <= at && key < key_of(entries_[at - step])) {
            high = at - step;
            step *= 2;
        }
        low = step <= at ? at - step : 0;
    }
    const auto it = std::lower_bound(
        entries_.begin() + static_cast<std::ptrdiff_t>(low),
        entries_.begin() + static_cast<std::ptrdiff_t>(high), key,
        [this](const Entry& entry, std::string_view k) { return key_of(entry) < k; });
    // The finger rests where the key is or would go, clamped to the last entry when the key is
    // above all of them.
    finger_ = std::min(static_cast<size_t>(it - entries_.begin()), n - 1);
    return it != entries_.end() && key_of(*it) == key ? it->value : -1;
}

RegisterStreets::RegisterStreets(platform::Connection& main, bool with_streets) {
    std::unordered_map<std::string, int> street_ids;  // a few dozen streets
    std::string key, street;
    {
        // Every registration, with its street numbered; a number registered again chains on.
        RowStream rows(main, with_streets ? "select 户号,居住街道 from 用户信息表 order by 户号"
                                          : "select 户号,null from 用户信息表 order by 户号");
        // last_street holds the previous row's street id, so a run of rows on the same street
        // skips the hash look-up.
        int last_street = -1;
        while (rows.next()) {
            // Rows without a number are skipped and get no registration.
            if (rows.is_null(0)) continue;
            int street_id = 0;
            if (with_streets) {
                street.clear();
                fold_key_into(rows.text(1), street);
                if (last_street < 0 || street != street_names_[static_cast<size_t>(last_street)]) {
                    auto it = street_ids.find(street);
                    if (it == street_ids.end()) {
                        it = street_ids.emplace(street, static_cast<int>(street_names_.size()))
                                 .first;
                        street_names_.push_back(street);
                    }
                    last_street = it->second;
                }
                street_id = last_street;
            }
            key.clear();
            fold_key_into(rows.text(0), key);
            // A registration's id is its index in chain_. A repeated number becomes the new head
            // and points at the old head: registrations 4 and then 9 of one number give a head of
            // 9, with next(9)=4 and next(4)=-1.
            const int registration = static_cast<int>(chain_.size());
            // In number order, a number registered again follows its first registration.
            if (int* head = households_.last_value_if(key)) {
                chain_.emplace_back(street_id, *head);
                *head = registration;
            } else {
                chain_.emplace_back(street_id, -1);
                households_.add(key, registration);
            }
        }
        failed_ = rows.failed();
    }
    // When the register is not whole, the accounts are not read and accounts_ stays empty.
    if (failed_) return;
    // The greatest household of the accounts carrying each number, as the database's max picks
    // it: the accounts in the order of their numbers and households, the last of a number kept.
    RowStream accounts(main,
                       "select 户号,父号 from 用户表管理 where 户号 is not null and 父号 is not "
                       "null order by 户号,父号");
    std::string number, household;
    bool pending = false;
    const auto settle = [&] {
        // Kept as the registration + 2, so that an account whose household is registered
        // nowhere (-1) is told from a number no account carries.
        if (pending) accounts_.add(number, this->household(household) + 2);
    };
    while (accounts.next()) {
        key.clear();
        fold_key_into(accounts.text(0), key);
        // Rows come ordered by number and then household, so a number's rows are adjacent. The
        // household left in `household` when the number changes is that number's greatest.
        if (!pending || key != number) {
            settle();
            number = key;
            pending = true;
        }
        household.clear();
        fold_key_into(accounts.text(1), household);
    }
    // The last number has no following row to settle it.
    settle();
    failed_ = accounts.failed();
}

int RegisterStreets::bill_household(std::string_view number) const {
    const int account = accounts_.find(number);
    // The stored value minus 2 gives the registration: a stored 5 returns 3, and a stored 1
    // returns -1 for an unregistered household. A number that no account carries falls back to its
    // own registrations.
    return account == -1 ? household(number) : account - 2;
}

int RegisterStreets::count(int registration) const {
    int n = 0;
    // Walks the chain to its -1 end; passing -1 counts 0.
    for (; registration >= 0; registration = next(registration)) ++n;
    return n;
}

void SerialSet::add(const RowStream& rows, int column) {
    // The storage type of the column decides the group, so integer 5 and text "5" count as two
    // values.
    if (rows.is_integer(column))
        numbers_.push_back(rows.integer(column));
    else if (rows.is_null(column))
        has_null_ = true;
    else
        others_.emplace_back(rows.text(column));
}

namespace {
template <typename T>
size_t distinct(std::vector<T>& values) {
    std::sort(values.begin(), values.end());
    values.erase(std::unique(values.begin(), values.end()), values.end());
    return values.size();
}
}  // namespace

qint64 SerialSet::count() {
    // Sorting and deduplicating in place means a second call to count costs little and gives the
    // same result; all nulls together count as one.
    return static_cast<qint64>(distinct(numbers_) + distinct(others_)) + (has_null_ ? 1 : 0);
}

}  // namespace reports
