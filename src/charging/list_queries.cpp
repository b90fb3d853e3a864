/*
 * Turns a query window's ticked conditions into statement text, picks its order clause, and opens
 * list record sets together with their row counts. choose_conditions adds up the ticked clauses
 * and stops at the first ticked condition whose required value is empty. open_list_records opens a
 * list plainly or stepped; a stepped one with a tick may be counted on a second connection while
 * it sorts. ListReading first tries a stepped read bounded by ListPatience::first_row_ms and falls
 * back to open_list_records when that runs out. The last helpers build the rows a list ends with,
 * including the row that stands in for totals after a failed read.
 */
#include "charging/list_queries.h"

#include <QRegularExpression>
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

// Defined before the header so that its keyed-database declarations are visible.
#define SQLITE_HAS_CODEC 1
#include <sqlcipher/sqlite3.h>

#include "platform/convert.h"
#include "platform/db.h"
#include "platform/db_copy.h"
#include "platform/db_failure.h"
#include "platform/messages.h"
#include "platform/ticking.h"

namespace charging {

QueryCondition quoted_condition(bool chosen, const QString& value, const QString& refusal,
                                const QString& head, const QString& tail) {
    return {chosen, value, refusal, head + platform::sql_quote(value) + tail};
}

QueryCondition starts_with_condition(bool chosen, const QString& value, const QString& refusal,
                                     const QString& head) {
    // The % goes inside the quoted literal, so a value of 王 gives head followed by '王%'.
    return {chosen, value, refusal, head + platform::sql_quote(value + u'%')};
}

QueryCondition fixed_condition(bool chosen, const QString& clause) {
    return {chosen, {}, {}, clause};
}

QueryCondition prepay_household_condition(bool chosen, const QString& household) {
    return quoted_condition(chosen, household, QStringLiteral("待查询的户号不能为空！"),
                            QStringLiteral(" and 用户信息表.户号  = "));
}

QueryCondition prepay_name_condition(bool chosen, const QString& name) {
    return starts_with_condition(chosen, name, QStringLiteral("待查询的户名不能为空！"),
                                 QStringLiteral(" and 用户信息表.用户名  LIKE "));
}

QueryCondition prepay_collector_condition(bool chosen, const QString& collector) {
    return quoted_condition(chosen, collector, QStringLiteral("待查询的收费人员不能为空！"),
                            QStringLiteral(" and 预存明细.收费人员="));
}

QueryCondition prepay_street_condition(bool chosen, const QString& street, const QString& refusal) {
    return quoted_condition(chosen, street, refusal, QStringLiteral(" and 用户信息表.居住街道="));
}

ChosenConditions choose_conditions(std::initializer_list<QueryCondition> conditions) {
    ChosenConditions out;
    int position = 0;
    for (const QueryCondition& c : conditions) {
        if (c.chosen) {
            // Only a ticked condition that has a refusal can refuse. The clause built so far is
            // cleared so that a caller cannot run part of the conditions.
            if (!c.refusal.isEmpty() && c.value.isEmpty()) {
                out.ok = false;
                out.clause.clear();
                out.refusal = c.refusal;
                // The position counts unticked conditions too: with {unticked, ticked but empty},
                // refused is 1.
                out.refused = position;
                return out;
            }
            out.clause += c.clause;
        }
        ++position;
    }
    return out;
}

QString order_clause(int index, std::initializer_list<const char16_t*> clauses) {
    // An index of -1 (nothing picked) or one past the end gives "".
    if (index < 0 || index >= static_cast<int>(clauses.size())) return {};
    return QString::fromUtf16(clauses.begin()[index]);
}

bool open_list_records(platform::RecordSet& records, platform::Connection& connection,
                       const QString& statement, const std::function<void(int count)>& start,
                       platform::OnFailure on_failure, bool stepped,
                       const std::function<void()>& tick, const ListPatience& patience) {
    // Opened whole, so the count is taken from the record set itself.
    if (!stepped) {
        const bool opened = platform::query_open(records, connection, statement, on_failure);
        if (start) start(opened ? platform::recordset_record_count(records) : 0);
        return opened;
    }
    const QString counting = count_statement(statement);
    bool counted = false;
    qint64 count = 0;
    const auto count_on = [&](platform::Connection& reader) {
        count = platform::query_integer(reader, counting, platform::OnFailure::Quiet, &counted);
    };
    // The count reads the same rows as the sort, each as long: with the window told, a sort that
    // takes a while is counted beside it on a connection of its own, which sees what this one
    // sees unless this one is inside a transaction of its own. A short list is counted after
    // its sort, sooner than a second connection opens.
    sqlite3* handle = platform::db_handle(connection);
    // The reader is used only when there is a tick to show progress, a database handle, and no
    // open transaction on this connection. A second connection would not see uncommitted rows.
    const bool beside = tick && handle && sqlite3_get_autocommit(handle);
    const QString path = connection.path;
    if (beside) platform::prepare_database_key(handle);
    platform::recordset_bind_connection(records, connection);
    // Opened quietly on the thread: a failure is told here, on this one.
    bool opened = false;
    platform::run_while_ticking(tick, [&] {
        std::mutex mutex;
        std::condition_variable signal;
        bool sorted = false;
        std::thread counter;
        if (beside)
            counter = std::thread([&] {
                // The counter waits up to count_beside_after_ms for the sort. If the sort finishes
                // first, the counter returns without counting and the count is taken afterwards on
                // this connection.
                if (patience.count_beside_after_ms > 0) {
                    std::unique_lock<std::mutex> lock(mutex);
                    if (signal.wait_for(lock,
                                        std::chrono::milliseconds(patience.count_beside_after_ms),
                                        [&] { return sorted; }))
                        return;
                }
                // If the reader cannot open, counted stays false and the count falls back to this
                // connection.
                platform::Connection reader;
                if (platform::db_open_reader(reader, path)) count_on(reader);
            });
        // sorted is set under the mutex so that the counter's wait predicate sees it, and
        // notify_one wakes the counter early.
        opened = platform::recordset_open_stepped(records, statement, platform::OnFailure::Quiet);
        {
            const std::lock_guard<std::mutex> lock(mutex);
            sorted = true;
        }
        signal.notify_one();
        // Joined before the lambda returns, because the counter refers to mutex, signal and
        // sorted, which are local to it.
        if (counter.joinable()) counter.join();
    });
    // The failure is reported after the thread has finished, with the caller's on_failure, because
    // the open itself was quiet.
    if (!opened)
        platform::db_report_failure(connection, on_failure);
    else if (!counted)
        count_on(connection);
    // The count is passed on only when both the open and the count succeeded; otherwise start gets
    // 0.
    if (start) start(opened && counted ? static_cast<int>(count) : 0);
    return opened;
}

namespace {

// The rows a list reads and holds before it is counted: a month's bills of a big register.
// Held twice (here and in the list) they take some tens of megabytes, where counting them
// would take as long again as reading them.
constexpr int kRowsReadAhead = 250000;

}  // namespace

// The tick calls waiting only on the constructing thread. A call from the sorting thread of
// open_list_records is skipped.
ListReading::ListReading(platform::Connection& connection, const QString& statement,
                         const std::function<void(int count)>& start,
                         const std::function<void()>& waiting, platform::OnFailure on_failure,
                         const ListPatience& patience)
    : ticking_(platform::db_handle(connection),
               [waiting, owner = std::this_thread::get_id()] {
                   // A long sort runs on a thread of its own (open_list_records), where the
                   // window is not told.
                   if (waiting && std::this_thread::get_id() == owner) waiting();
               }) {
    if (waiting) waiting();
    platform::recordset_bind_connection(records_, connection);
    // The time limit applies only to opening the first row; it is lifted before anything else is
    // read.
    ticking_.limit(patience.first_row_ms);
    opened_ = platform::recordset_open_stepped(records_, statement, platform::OnFailure::Quiet);
    ticking_.limit(-1);
    // When the limit ran out, the same statement is opened again from the start through
    // open_list_records, which counts it first and uses waiting as its tick.
    if (ticking_.stopped()) {
        read_again_ = true;
        opened_ = open_list_records(records_, connection, statement, start, on_failure, true,
                                    waiting, patience);
        return;
    }
    if (!opened_) {
        platform::db_report_failure(connection, on_failure);
        if (start) start(0);
        return;
    }
    // A true result means the list ended within kRowsReadAhead rows, so the rows held are the
    // whole count.
    if (platform::recordset_read_ahead(records_, kRowsReadAhead)) {
        if (start) start(platform::recordset_record_count(records_));
        return;
    }
    // Counted inside the read under way, so the count is of the rows that follow.
    bool counted = false;
    const qint64 count = platform::query_integer(connection, count_statement(statement),
                                                 platform::OnFailure::Quiet, &counted);
    // If the count fails, start gets 0 while the rows can still be read.
    if (start) start(counted ? static_cast<int>(count) : 0);
}

QString ListReading::failure() const {
    return platform::recordset_failed(records_)
               ? platform::read_failure_text(platform::recordset_failure(records_))
               : QString();
}

QStringList unfinished_row(int cells) {
    // At least one cell wide, so that row[0] exists even when cells is 0.
    QStringList row(std::max(cells, 1));
    row[0] = platform::kReadFailure;
    return row;
}

QStringList closing_row(const QString& failure, const QStringList& totals) {
    // The unfinished row takes the width of the totals row.
    return failure.isEmpty() ? totals : unfinished_row(static_cast<int>(totals.size()));
}

QString count_statement(const QString& statement) {
    static const QRegularExpression order(QStringLiteral("\\border\\s+by\\b"),
                                          QRegularExpression::CaseInsensitiveOption);
    // Example: "select a from t order by a" gives "select count(*) from (select a from t )". A
    // statement whose last ORDER BY match has a quote after it, such as one inside like '%order
    // by%', is counted whole.
    qsizetype cut = statement.size();
    QRegularExpressionMatchIterator it = order.globalMatch(statement);
    qsizetype last = -1;
    while (it.hasNext()) last = it.next().capturedStart();
    if (last >= 0 && !QStringView(statement).mid(last).contains(u'\'')) cut = last;
    return QStringLiteral("select count(*) from (") + statement.left(cut) + u')';
}

int list_field(const platform::RecordSet& records, const char16_t* name) {
    return platform::recordset_field_index(records, QString::fromUtf16(name));
}

QStringList cell_texts(std::span<const std::string_view> cells) {
    QStringList texts;
    texts.reserve(static_cast<qsizetype>(cells.size()));
    for (std::string_view cell : cells)
        texts << QString::fromUtf8(cell.data(), static_cast<qsizetype>(cell.size()));
    return texts;
}

QStringList totals_row(int cells, const QString& caption,
                       std::initializer_list<std::pair<int, double>> amounts) {
    // Positions not given in amounts stay empty; each position must be below cells.
    QStringList row(cells);
    row[0] = caption;
    for (const auto& [position, amount] : amounts)
        row[position] = platform::format_number(amount, 2);
    return row;
}

}  // namespace charging
