#include "tariffs/carry_chain.h"

#include <QDateTime>

#define SQLITE_HAS_CODEC 1
#include <sqlcipher/sqlite3.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <map>
#include <set>
#include <string>

#include "platform/convert.h"
#include "platform/db.h"
#include "platform/money.h"
#include "platform/prepared.h"
#include "platform/query.h"
#include "shell/system_parameters.h"
#include "tariffs/bills.h"
#include "tariffs/household_bills.h"
#include "tariffs/tariff_tables.h"

namespace tariffs {

using platform::OnFailure;
using platform::sql_quote;

QString carry_place_join(const QString& bills) {
    return QStringLiteral(" left join 接转位置 on 接转位置.收据号=") + bills +
           QStringLiteral(".收据号");
}

QString carry_place(const QString& bills) {
    return QStringLiteral("ifnull(接转位置.位置,") + bills + QStringLiteral(".收据号)");
}

QString carry_place_unjoined(const QString& bills) {
    return QStringLiteral("ifnull((select 位置 from 接转位置 where 接转位置.收据号=") + bills +
           QStringLiteral(".收据号),") + bills + QStringLiteral(".收据号)");
}

QString carry_order(const QString& bills) {
    return QStringLiteral("ifnull(接转位置.次序,") + bills + QStringLiteral(".收据号)");
}

QString chain_order(const QString& bills, bool descending) {
    const QString way = descending ? QStringLiteral(" desc") : QString();
    return carry_place(bills) + way + u',' + carry_order(bills) + way + u',' + bills +
           QStringLiteral(".收据号") + way;
}

QString chain_order_unjoined(const QString& bills) {
    return carry_place_unjoined(bills) +
           QStringLiteral(",ifnull((select 次序 from 接转位置 where 接转位置.收据号=") + bills +
           QStringLiteral(".收据号),") + bills + QStringLiteral(".收据号),") + bills +
           QStringLiteral(".收据号");
}

QString carry_out(const QString& bills) {
    return QStringLiteral("(") + bills + QStringLiteral(".本月接转+") + carry_adjustment() +
           QStringLiteral(")");
}

QString carry_out_unjoined(const QString& bills) {
    return QStringLiteral("(") + bills +
           QStringLiteral(
               ".本月接转+ifnull((select 接转调整 from 接转位置 where 接转位置.收据号=") +
           bills + QStringLiteral(".收据号),0))");
}

QString carry_adjustment() { return QStringLiteral("ifnull(接转位置.接转调整,0)"); }

namespace {

// A column of bill `number`'s row of 接转位置: the bill's own number when it has none.
qint64 place_row_value(platform::Connection& connection, const char16_t* column, qint64 number,
                       bool* ok) {
    const qint64 value = platform::query_integer(
        connection,
        QStringLiteral("select ifnull(") + QString::fromUtf16(column) +
            QStringLiteral(",0) from 接转位置 where 收据号=") + QString::number(number),
        OnFailure::Quiet, ok);
    return value == 0 ? number : value;
}

}  // namespace

qint64 carry_place_of(platform::Connection& connection, qint64 number, bool* ok) {
    return place_row_value(connection, u"位置", number, ok);
}

qint64 carry_order_of(platform::Connection& connection, qint64 number, bool* ok) {
    return place_row_value(connection, u"次序", number, ok);
}

bool keep_carry_order(platform::Connection& connection, qint64 replaced, qint64 place,
                      qint64 order, const QString& readings, QString* error) {
    if (readings.isEmpty()) return true;
    // The first of them takes it; any others (a reduction record's readings of several fee
    // items, billed apart) follow by their own numbers, so no two bills of a place share one.
    if (platform::db_execute(
            connection,
            QStringLiteral("update 接转位置 set 次序=") + QString::number(order) +
                QStringLiteral(" where 收据号=(select min(a.收据号) from 抄表总表 a,接转位置 p where "
                               "p.收据号=a.收据号 and p.位置=") +
                QString::number(place) + QStringLiteral(" and a.是否收费=1 and a.收据号<>") +
                QString::number(replaced) + QStringLiteral(" and a.编号 in (") + readings +
                QStringLiteral("))")))
        return true;
    if (error) *error = platform::db_last_error(connection);
    return false;
}

double carry_before(platform::Connection& connection, const QString& household, qint64 place,
                    bool* ok) {
    // Prepared once per connection, for the last of the chain and for a place within it.
    static const QString head = QStringLiteral("select top 1 ") + carry_out() +
                                QStringLiteral(" from 总收费") + carry_place_join() +
                                QStringLiteral(" where 总收费.户号=? and 总收费.标志=1");
    // Bills billed again where one record stood share its place: they follow each other by
    // number there, as the walk takes them.
    static const QString tail = QStringLiteral(" order by ") + chain_order(QStringLiteral("总收费"), true);
    static const QString last = head + tail;
    static const QString below =
        head + QStringLiteral(" and ") + carry_place() + QStringLiteral("<?") + tail;
    platform::PreparedStatement statement(connection, place > 0 ? below : last);
    statement.bind_text(1, household);
    if (place > 0) statement.bind_integer(2, place);
    platform::RecordSet row;
    const bool read = statement.open(row, OnFailure::Quiet);
    if (ok) *ok = read;
    if (!read || platform::recordset_eof(row)) return 0;
    const double carry = platform::recordset_field_number(row, 0);
    return std::isfinite(carry) ? carry : 0;
}

bool carry_at(platform::Connection& connection, const QString& household, qint64 number,
              qint64 place, PlaceCarry* carry) {
    *carry = PlaceCarry{};
    bool read = false;
    const QString which = number != 0 ? QStringLiteral("总收费.收据号=") + QString::number(number)
                                      : QStringLiteral("总收费.户号=") + sql_quote(household) +
                                            QStringLiteral(" and ") + carry_place() +
                                            QStringLiteral("=") + QString::number(place);
    const QList<QStringList> own = platform::query_rows(
        connection,
        QStringLiteral("select 总收费.收据号,总收费.上月接转,总收费.本月接转,") +
            carry_adjustment() + QStringLiteral(" from 总收费") + carry_place_join() +
            QStringLiteral(" where 总收费.标志=1 and ") + which,
        OnFailure::Quiet, &read);
    if (!read) return false;
    if (!own.isEmpty()) {
        carry->bill = static_cast<qint64>(platform::to_number(own.front().value(0)));
        carry->carry_in = platform::to_number(own.front().value(1));
        carry->carry_out = platform::to_number(own.front().value(2));
        carry->adjustment = platform::to_number(own.front().value(3));
        return true;
    }
    carry->carry_in = carry_before(connection, household, place, &read);
    carry->carry_out = carry->carry_in;
    return read;
}

bool bills_after(platform::Connection& connection, const QString& household, qint64 place,
                 std::vector<ChainBill>* bills) {
    bills->clear();
    // Prepared once per connection: the counter reads it for every household it shows.
    static const QString sql =
        QStringLiteral("select 总收费.收据号,") + carry_place() +
        QStringLiteral(",总收费.收费项目,总收费.收费标志,") + carry_adjustment() +
        QStringLiteral(",总收费.上月接转,总收费.本月接转,总收费.流水号 from 总收费") +
        carry_place_join() + QStringLiteral(" where 总收费.标志=1 and 总收费.户号=? and ") +
        carry_place() + QStringLiteral(">? order by ") + chain_order();
    platform::PreparedStatement statement(connection, sql);
    statement.bind_text(1, household);
    statement.bind_integer(2, place);
    bool read = false;
    const QList<QStringList> rows = platform::statement_rows(statement, OnFailure::Quiet, &read);
    if (!read) return false;
    // A bill of several rows (another program's) is one bill, paid when any row is.
    for (const QStringList& row : rows) {
        const auto number = static_cast<qint64>(platform::to_number(row.value(0)));
        if (bills->empty() || bills->back().number != number) {
            bills->push_back({});
            bills->back().number = number;
            bills->back().place = static_cast<qint64>(platform::to_number(row.value(1)));
            bills->back().fee_item = row.value(2);
            bills->back().carry_in = platform::to_number(row.value(5));
            bills->back().own_carry_out = platform::to_number(row.value(6));
            bills->back().serial = static_cast<qint64>(platform::to_number(row.value(7)));
        }
        ChainBill& bill = bills->back();
        bill.paid = bill.paid || row.value(3) != QStringLiteral("1");
        bill.adjustment += platform::to_number(row.value(4));
    }
    return true;
}


namespace {

// The household numbers of valid bills `bills` (收据号), each with the place of the first of
// them in its chain; false when unread.
bool first_places_of_bills(platform::Connection& connection, const std::vector<qint64>& bills,
                           std::map<QString, qint64>* chains) {
    static const QString sql = QStringLiteral("select 总收费.户号,") + carry_place() +
                               QStringLiteral(" from 总收费") + carry_place_join() +
                               QStringLiteral(" where 总收费.标志=1 and 总收费.收据号=?");
    for (const qint64 number : bills) {
        platform::PreparedStatement statement(connection, sql);
        statement.bind_integer(1, number);
        bool read = false;
        const QList<QStringList> rows = platform::statement_rows(statement, OnFailure::Quiet, &read);
        if (!read) return false;
        for (const QStringList& row : rows) {
            const auto place = static_cast<qint64>(platform::to_number(row.value(1)));
            const auto [at, added] = chains->emplace(row.value(0), place);
            if (!added && place < at->second) at->second = place;
        }
    }
    return true;
}

}  // namespace

bool payment_carry(platform::Connection& connection, const std::vector<qint64>& bills,
                   qint64 serial, bool chain, PaymentCarry* carry) {
    *carry = PaymentCarry{};
    if (bills.empty()) return true;
    // Each household number of the bills, with the place of the first of them: a chain each.
    std::map<QString, qint64> chains;
    if (!first_places_of_bills(connection, bills, &chains)) return false;
    const std::set<qint64> own(bills.begin(), bills.end());
    // A later bill nobody paid that already stood when the payment was made (its bill dated on
    // or before the payment's day): the chain had settled it from the credit the payment left,
    // and a payment short of what was asked bills it again asking the debt. It stays in what the
    // payment left, what it asks taken off, so that the receipt prints the 本期结余 the counter
    // showed. What it asks and whether it stood then; false when unread.
    QDateTime paid_on;
    if (serial != 0 && chain) {
        static const QString day =
            QStringLiteral("select max(收费日期) from 总收费 where 标志=1 and 流水号=?");
        platform::PreparedStatement statement(connection, day);
        statement.bind_integer(1, serial);
        platform::RecordSet row;
        if (!statement.open(row, OnFailure::Quiet)) return false;
        if (!platform::recordset_eof(row)) paid_on = platform::recordset_field_date(row, 0);
    }
    const auto stood_unpaid = [&connection, &paid_on](qint64 number, double* asks, bool* stood) {
        static const QString sql =
            QStringLiteral("select 实收金额,收费日期 from 总收费 where 标志=1 and 收据号=?");
        platform::PreparedStatement statement(connection, sql);
        statement.bind_integer(1, number);
        platform::RecordSet row;
        if (!statement.open(row, OnFailure::Quiet)) return false;
        *stood = false;
        if (platform::recordset_eof(row)) return true;
        *asks = platform::recordset_field_number(row, 0);
        const QDateTime billed_on = platform::recordset_field_date(row, 1);
        *stood = paid_on.isValid() && billed_on.isValid() && billed_on.date() <= paid_on.date();
        return true;
    };
    for (const auto& [household, first_place] : chains) {
        std::vector<ChainBill> run;
        // From the first of the bills on (places are whole numbers).
        if (!bills_after(connection, household, first_place - 1, &run)) return false;
        std::size_t last_own = 0;
        for (std::size_t i = 0; i < run.size(); ++i)
            if (own.count(run[i].number)) last_own = i;
        bool started = false;
        double out = 0, owed = 0;
        for (std::size_t i = 0; i < run.size(); ++i) {
            const ChainBill& bill = run[i];
            const bool mine = own.count(bill.number) > 0;
            const double bill_out = bill.own_carry_out + bill.adjustment;
            if (!started) {
                if (!mine) continue;
                started = true;
                carry->carry_in += bill.carry_in;
            } else if (mine && chain) {
                // An unpaid bill kept behind a later paid one may have taken in another amount
                // than the bill before it carries out (the change passed through the paid one).
                carry->between += bill.carry_in - out;
            }
            if (mine) {
                // What the bill carries out beyond its own figures was passed through it.
                carry->between += bill.adjustment;
            } else {
                if (!chain) continue;
                if (i > last_own && !bill.paid && serial != 0) {
                    double asks = 0;
                    bool stood = false;
                    if (!stood_unpaid(bill.number, &asks, &stood)) return false;
                    if (!stood) break;
                    // As the chain had settled it: what it bills, not what it carries out.
                    carry->between += bill_out - out - asks;
                    owed += asks;
                    out = bill_out;
                    continue;
                }
                if (i > last_own &&
                    (!bill.paid || (serial != 0 && (bill.serial <= 0 || bill.serial >= serial))))
                    break;
                // A bill not of the payment adds what it carries out beyond what it took in.
                carry->between += bill_out - out;
            }
            out = bill_out;
        }
        carry->carry_out += out - owed;
    }
    carry->carry_in = platform::round_cents(carry->carry_in);
    carry->between = platform::round_cents(carry->between);
    carry->carry_out = platform::round_cents(carry->carry_out);
    return true;
}

bool record_carry_place(platform::Connection& connection, qint64 number, const QString& household,
                        qint64 place, QString* error) {
    static const QString insert =
        QStringLiteral("insert or replace into 接转位置 (收据号,户号,位置) values (?,?,?)");
    platform::PreparedStatement statement(connection, insert);
    statement.bind_integer(1, number);
    statement.bind_text(2, household);
    statement.bind_integer(3, place);
    qint64 changed = 0;
    if (statement.execute(&changed) && changed == 1) return true;
    if (error) *error = platform::db_last_error(connection);
    return false;
}


bool drop_carry_place(platform::Connection& connection, qint64 number, QString* error) {
    if (platform::db_execute(connection, QStringLiteral("delete from 接转位置 where 收据号=") +
                                             QString::number(number)))
        return true;
    if (error) *error = platform::db_last_error(connection);
    return false;
}


bool take_out_of_chain(platform::Connection& connection, const QString& household, qint64 number,
                       bool chain, const std::function<bool(ChainBill&)>& can_bill_again,
                       ChainExit* exit) {
    *exit = ChainExit{};
    exit->household = household;
    exit->bill = number;
    bool read = false;
    exit->place = carry_place_of(connection, number, &read);
    if (!read || !chain) return read;
    std::vector<ChainBill> later;
    if (!bills_after(connection, household, exit->place, &later) ||
        !carry_at(connection, household, number, exit->place, &exit->before))
        return false;
    std::size_t first_again = 0;
    for (std::size_t i = 0; i < later.size(); ++i)
        if (later[i].paid) first_again = i + 1;
    for (std::size_t i = first_again; i < later.size(); ++i) {
        // A bill a change passed through cannot be billed again as it was: it keeps the change.
        if (!platform::money_is_zero(later[i].adjustment) ||
            (can_bill_again && !can_bill_again(later[i]))) {
            exit->again.clear();
            first_again = later.size();
            break;
        }
        exit->again.push_back(later[i]);
    }
    if (first_again > 0) exit->through = later[first_again - 1];
    return true;
}


}  // namespace tariffs

// --- the walk ---------------------------------------------------------------------------------

namespace tariffs {

namespace {

// One valid bill as the walk reads it.
struct WalkBill {
    qint64 number = 0;
    qint64 place = 0;
    qint64 order = 0;   // its order among the bills of its place (its 收据号 unless kept)
    QString household;  // its 户号: the number whose chain it stands in
    QDate date;         // its 抄表日期, for its late fee
    bool paid = false;
    bool by_chain = false;  // settled by the chain itself: no cash, no balance
    bool several_rows = false;
    bool unpaid_row = false;  // a row of it is unpaid (收费标志=1)
    double billed = 0, reduction = 0, fee = 0, received = 0, prepaid = 0;
    double carry_in = 0, carry_out = 0, adjustment = 0;
    qint64 serial = 0;
    bool has_place_row = false;
    // As the database holds them while the walk's writes run (the plan leaves them alone): a
    // write that moves only a bill's money touches nothing else.
    bool no_serial = false;  // its 流水号 is NULL
    QString serial_text;     // its 流水号, as text
    QString collector;       // its 收费人员
    QString flag;            // its 收费标志, as text
};

bool differs(double a, double b) { return !platform::money_is_zero(a - b); }

// The walk's columns of a bill, joined to its place; `which` selects the bills, `order` orders
// them.
QString walk_select(const QString& which, const QString& order) {
    return QStringLiteral("select 总收费.收据号,") + carry_place() +
           QStringLiteral(",总收费.收费标志,总收费.收费人员,总收费.应收金额,总收费.减免金额,"
                          "总收费.滞纳金,总收费.实收金额,总收费.预存扣款,总收费.上月接转,"
                          "总收费.本月接转,") +
           carry_adjustment() +
           QStringLiteral(",总收费.流水号,接转位置.收据号 is not null,总收费.户号,总收费.抄表日期,") +
           carry_order() + QStringLiteral(" from 总收费") + carry_place_join() +
           QStringLiteral(" where 总收费.标志=1 and ") + which + QStringLiteral(" order by ") + order;
}

// The order the walk's statements read a number's bills in: that of the index by number and
// 收据号 (the rows of a bill of several as they were written), with no sort. Sorted by place
// and order within it afterwards (sort_in_chain_order), they stand in chain order
// (chain_order()) as a sort of the statement would leave them.
const QString kIndexOrder = QStringLiteral("总收费.收据号,总收费.rowid");

// Whether two 户号 are one number as the column compares them (NOCASE: ASCII letters without
// regard to case, everything else as it is).
bool same_column_number(const QString& a, const QString& b) {
    if (a.size() != b.size()) return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        const char16_t x = a[i].unicode(), y = b[i].unicode();
        const auto fold = [](char16_t c) {
            return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + (u'a' - u'A')) : c;
        };
        if (fold(x) != fold(y)) return false;
    }
    return true;
}

// Bills [from, end), read in the index's order, put in chain order: by place, then by order
// within the place, bills equal in both keeping the order they were read in.
void sort_in_chain_order(std::vector<WalkBill>& bills, std::size_t from, std::size_t end) {
    std::stable_sort(bills.begin() + static_cast<std::ptrdiff_t>(from),
                     bills.begin() + static_cast<std::ptrdiff_t>(end),
                     [](const WalkBill& a, const WalkBill& b) {
                         return a.place != b.place ? a.place < b.place : a.order < b.order;
                     });
}

// The bills of `rows` as read, number by number (rows of one bill side by side); a bill
// of several rows (another program's) is one bill the walk keeps as it is.
void take_walk_rows(platform::RecordSet& rows, std::vector<WalkBill>* bills) {
    bills->clear();
    const auto num = [&](int i) {
        const double v = platform::recordset_field_number(rows, i);
        return std::isfinite(v) ? v : 0.0;
    };
    std::string scratch;
    for (; !platform::recordset_eof(rows); platform::recordset_move_next(rows)) {
        const auto number = static_cast<qint64>(num(0));
        const std::string_view flag = platform::recordset_field_utf8(rows, 2, scratch);
        const bool unpaid = flag == "1";
        if (!bills->empty() && bills->back().number == number) {
            bills->back().several_rows = true;
            bills->back().paid = true;
            bills->back().by_chain = false;
            bills->back().unpaid_row = bills->back().unpaid_row || unpaid;
            continue;
        }
        WalkBill b;
        b.number = number;
        b.place = static_cast<qint64>(num(1));
        b.paid = !unpaid;
        b.unpaid_row = unpaid;
        b.flag = unpaid ? QStringLiteral("1") : QString::fromUtf8(flag.data(), static_cast<qsizetype>(flag.size()));
        b.collector = platform::recordset_field_text(rows, 3);
        b.billed = num(4);
        b.reduction = num(5);
        b.fee = num(6);
        b.received = num(7);
        b.prepaid = num(8);
        b.carry_in = num(9);
        b.carry_out = num(10);
        b.adjustment = num(11);
        b.serial = static_cast<qint64>(num(12));
        b.no_serial = platform::recordset_field_is_null(rows, 12);
        if (!b.no_serial) b.serial_text = platform::recordset_field_text(rows, 12);
        b.has_place_row = num(13) != 0;
        // One text shared by the bills of a number.
        const std::string_view household = platform::recordset_field_utf8(rows, 14, scratch);
        if (!bills->empty() &&
            QAnyStringView::equal(bills->back().household, QUtf8StringView(household)))
            b.household = bills->back().household;
        else
            b.household = QString::fromUtf8(household.data(), static_cast<qsizetype>(household.size()));
        // Read in parts: a QDateTime per bill would ask the time zone every time.
        if (platform::DateParts date; platform::recordset_field_date_parts(rows, 15, &date))
            b.date = QDate(date.year, date.month, date.day);
        b.order = static_cast<qint64>(num(16));
        b.by_chain = b.paid && b.collector == kCollectorPrepaid && platform::money_is_zero(b.prepaid);
        bills->push_back(std::move(b));
    }
}

// The bills a bound walk statement reads; false when it failed.
bool open_walk(platform::PreparedStatement& statement, std::vector<WalkBill>* bills) {
    platform::RecordSet rows;
    if (!statement.open(rows, OnFailure::Quiet)) return false;
    take_walk_rows(rows, bills);
    return true;
}

bool read_walk(platform::Connection& connection, const QString& household, qint64 place,
               std::vector<WalkBill>* bills) {
    static const QString sql =
        walk_select(QStringLiteral("总收费.户号=? and ") + carry_place() + QStringLiteral(">=?"),
                    kIndexOrder);
    platform::PreparedStatement statement(connection, sql);
    statement.bind_text(1, household);
    statement.bind_integer(2, place);
    if (!open_walk(statement, bills)) return false;
    sort_in_chain_order(*bills, 0, bills->size());
    for (WalkBill& b : *bills) b.household = household;
    return true;
}

// Every valid bill of the household's numbers (its own and its meter accounts'), number by
// number, each number's in chain order.
bool read_household_walk(platform::Connection& connection, const QString& household,
                         std::vector<WalkBill>* bills) {
    // Its own number and its meter accounts' as one list: each number's bills are then read in
    // the index's order, the numbers in the column's.
    static const QString sql = walk_select(
        QStringLiteral("总收费.户号 in (select ? union all select 户号 from 用户表管理 where 父号=?)"),
        QStringLiteral("总收费.户号,") + kIndexOrder);
    platform::PreparedStatement statement(connection, sql);
    statement.bind_text(1, household);
    statement.bind_text(2, household);
    if (!open_walk(statement, bills)) return false;
    for (std::size_t from = 0; from < bills->size();) {
        std::size_t end = from + 1;
        while (end < bills->size() &&
               same_column_number((*bills)[end].household, (*bills)[from].household))
            ++end;
        sort_in_chain_order(*bills, from, end);
        from = end;
    }
    return true;
}

// The state the walk gives a bill nobody paid, from the carry c it takes in.
struct ChainState {
    bool paid = false;
    double received = 0, carry_out = 0;
    std::optional<double> fee;  // its late fee, when the walk takes it away
};

ChainState bill_from_carry(const WalkBill& b, double c, platform::RoundingMode rounding) {
    const bool holds_balance = platform::money_positive(b.prepaid);
    // Whether the chain settles a bill is decided on its money without its late fee: a bill the
    // carry settles was never owed late, and carries no fee. So the fee of a bill follows from
    // the chain as it stands, not from whether the bill stood unpaid for a while before.
    if (!holds_balance && platform::money_positive(b.fee)) {
        WalkBill without = b;
        without.fee = 0;
        ChainState s = bill_from_carry(without, c, rounding);
        if (s.paid) {
            s.fee = 0.0;
            return s;
        }
    }
    ChainState s;
    const double own = platform::round_cents(b.billed - b.reduction + b.fee - b.prepaid);
    const double rest = own - c;
    if (!platform::money_positive(rest)) {
        // The carry covers it. A bill that took part of the balance at birth stays unpaid
        // asking nothing: settling it here would spend that balance a second time. A settled
        // bill records the credit it used as 实收金额; one whose 应收 was lowered below nothing
        // by hand uses none and gives what it bills less than nothing to the chain.
        s.paid = !holds_balance;
        s.received = holds_balance ? 0 : std::max(own, 0.0);
        s.carry_out = platform::round_cents(c - own);
        return s;
    }
    const double asked = platform::round_amount(rest, rounding);
    s.paid = !platform::money_positive(asked) && !holds_balance;
    s.received = platform::money_positive(asked) ? asked : 0;
    s.carry_out = platform::round_cents(s.received - rest);
    return s;
}

bool fail(platform::Connection& connection, QString* error) {
    if (error) *error = platform::db_last_error(connection);
    return false;
}

// A figure as the database stores it (13 significant digits), so that the walk's bills in
// memory read as they would be read back after their writes.
double stored(double value) {
    if (std::trunc(value) == value && std::fabs(value) < 1e13) return value;
    return platform::to_number(platform::sql_number(value));
}

// A write the walk decided on. The walk plans its writes over its bills in memory (each bill
// as it will stand once they ran), so that a run that changes nothing begins no transaction,
// and then runs them in order.
struct WalkWrite {
    enum class Kind { Adjustment, Bill, Fee } kind = Kind::Bill;
    std::size_t bill = 0;  // index into the walk's bills
    double value = 0;      // the change passed through it; the carry it takes in; its fee
    ChainState state;      // Bill: what it becomes
    bool flips = false;    // Bill: it changes between unpaid and settled by the chain
};

// The change passed through a bill: written when it moves (a bill without a place row and
// without a change needs none).
void plan_adjustment(std::vector<WalkBill>& bills, std::size_t i, double adjustment,
                     std::vector<WalkWrite>* writes) {
    WalkBill& b = bills[i];
    if (!differs(adjustment, b.adjustment)) return;
    if (!b.has_place_row && platform::money_is_zero(adjustment)) return;
    writes->push_back({WalkWrite::Kind::Adjustment, i, adjustment, {}, false});
    b.adjustment = stored(adjustment);
    b.has_place_row = true;
}

// A bill nobody paid as the walk finds it from the carry c: written when a figure of it moves or
// it changes between unpaid and settled.
void plan_chain_bill(std::vector<WalkBill>& bills, std::size_t i, double c, const ChainState& s,
                     std::vector<WalkWrite>* writes) {
    WalkBill& b = bills[i];
    const bool flips = s.paid != b.paid;
    if (!flips && !differs(s.received, b.received) && !differs(s.carry_out, b.carry_out) &&
        !differs(c, b.carry_in) && !(s.fee && differs(*s.fee, b.fee)))
        return;
    writes->push_back({WalkWrite::Kind::Bill, i, c, s, flips});
    if (s.fee) b.fee = stored(*s.fee);
    b.paid = s.paid;
    b.by_chain = s.paid && platform::money_is_zero(b.prepaid);  // 收费人员 预存扣款 when settled
    b.received = stored(s.received);
    b.carry_in = stored(platform::round_cents(c));
    b.carry_out = stored(s.carry_out);
}

// The walk over bills [from, end) of one number from the carry c (see derive_chain).
void plan_walk(std::vector<WalkBill>& bills, std::size_t from, std::size_t end, double c,
               platform::RoundingMode rounding, std::vector<WalkWrite>* writes) {
    c = platform::round_cents(c);
    for (std::size_t i = from; i < end; ++i) {
        const WalkBill& b = bills[i];
        if (b.paid && !b.by_chain) {
            const double adjustment = platform::round_cents(c - b.carry_in);
            const double through = b.several_rows ? b.adjustment : adjustment;
            if (!b.several_rows) plan_adjustment(bills, i, adjustment, writes);
            c = platform::round_cents(bills[i].carry_out + through);
            continue;
        }
        // Nobody paid it: no change passes through it, it takes c in.
        plan_adjustment(bills, i, 0, writes);
        const ChainState s = bill_from_carry(bills[i], c, rounding);
        plan_chain_bill(bills, i, c, s, writes);
        c = s.carry_out;
    }
}

bool run_adjustment(platform::Connection& connection, const WalkBill& b, double adjustment,
                    QString* error) {
    // A bill with a row keeps its place and its order within it.
    if (b.has_place_row) {
        static const QString update =
            QStringLiteral("update 接转位置 set 接转调整=? where 收据号=?");
        platform::PreparedStatement statement(connection, update);
        statement.bind_number(1, adjustment);
        statement.bind_integer(2, b.number);
        qint64 changed = 0;
        if (!statement.execute(&changed)) return fail(connection, error);
        if (changed == 1) return true;
    }
    static const QString insert = QStringLiteral(
        "insert or replace into 接转位置 (收据号,户号,位置,接转调整) values (?,?,?,?)");
    platform::PreparedStatement statement(connection, insert);
    statement.bind_integer(1, b.number);
    statement.bind_text(2, b.household);
    statement.bind_integer(3, b.place);
    statement.bind_number(4, adjustment);
    return statement.execute() || fail(connection, error);
}

bool run_fee(platform::Connection& connection, const WalkBill& b, double fee, QString* error) {
    static const QString sql =
        QStringLiteral("update 总收费 set 滞纳金=? where 收费标志=1 and 标志=1 and 收据号=?");
    platform::PreparedStatement write(connection, sql);
    write.bind_number(1, fee);
    write.bind_integer(2, b.number);
    qint64 changed = 0;
    if (!write.execute(&changed) || changed < 1) return fail(connection, error);
    return true;
}

// Writes a bill nobody paid as the walk found it: its money, and of its 收费标志, 收费人员 and
// 流水号 those that move (a column set to what it holds would only rewrite the indexes over
// it). A change between unpaid and settled moves its serial (and its readings'). `fee`: a late
// fee moved on it before, written with it while it is unpaid.
bool run_chain_bill(platform::Connection& connection, WalkBill& b, const WalkWrite& w,
                    std::optional<double> fee, QString* error) {
    const ChainState& s = w.state;
    qint64 serial = b.serial;
    if (w.flips) {
        if (s.paid) {
            const NumberOutcome next = next_payment_serial(connection, kFixedNumberStart);
            if (!next.ok) {
                if (error) *error = next.error;
                return false;
            }
            serial = next.number;
        } else {
            if (b.serial != 0 && !keep_serial_given(connection, b.serial, error)) return false;
            serial = 0;
        }
        platform::PreparedStatement readings(
            connection, QStringLiteral("update 抄表总表 set 流水号=? where 收据号=?"));
        if (serial != 0)
            readings.bind_integer(1, serial);
        else
            readings.bind_null(1);
        readings.bind_integer(2, b.number);
        if (!readings.execute()) return fail(connection, error);
    }
    const QString flag = QString::number(s.paid ? kBillPaid : kBillUnpaid);
    const QString& collector = s.paid ? kCollectorPrepaid : kCollectorUnknown;
    const bool set_flag = b.flag != flag;
    const bool set_collector = b.collector != collector;
    const bool set_serial = serial != 0 ? b.serial_text != QString::number(serial) : !b.no_serial;
    // A fee the walk takes away goes in whatever the bill was; a fee moved on it, only while it
    // is unpaid.
    const bool fee_taken = s.fee.has_value();
    if (fee_taken) fee = s.fee;
    // One statement per shape, each prepared once.
    static std::array<QString, 32> shapes;
    const std::size_t shape = (set_flag ? 1U : 0U) | (set_collector ? 2U : 0U) |
                              (set_serial ? 4U : 0U) | (fee ? 8U : 0U) | (fee_taken ? 16U : 0U);
    QString& sql = shapes[shape];
    if (sql.isEmpty()) {
        sql = QStringLiteral("update 总收费 set ");
        if (set_flag) sql += QStringLiteral("收费标志=?,");
        if (set_collector) sql += QStringLiteral("收费人员=?,");
        if (set_serial) sql += QStringLiteral("流水号=?,");
        sql += QStringLiteral("实收金额=?,上月接转=?,本月接转=?");
        if (fee) sql += QStringLiteral(",滞纳金=?");
        sql += QStringLiteral(" where 收据号=? and 标志=1");
        if (fee && !fee_taken) sql += QStringLiteral(" and 收费标志=1");
    }
    platform::PreparedStatement update(connection, sql);
    int slot = 1;
    if (set_flag) update.bind_integer(slot++, s.paid ? kBillPaid : kBillUnpaid);
    if (set_collector) update.bind_text(slot++, collector);
    if (set_serial) {
        if (serial != 0)
            update.bind_integer(slot++, serial);
        else
            update.bind_null(slot++);
    }
    update.bind_number(slot++, s.received);
    update.bind_number(slot++, platform::round_cents(w.value));
    update.bind_number(slot++, s.carry_out);
    if (fee) update.bind_number(slot++, *fee);
    update.bind_integer(slot, b.number);
    qint64 changed = 0;
    if (!update.execute(&changed)) return fail(connection, error);
    if (changed != 1) {
        if (error) *error = QStringLiteral("收据号") + QString::number(b.number) +
                            QStringLiteral("的账单已被修改");
        return false;
    }
    b.flag = flag;
    b.collector = collector;
    b.serial = serial;
    b.serial_text = serial != 0 ? QString::number(serial) : QString();
    b.no_serial = serial == 0;
    return true;
}

// Runs the planned writes in order; false with the database's text at the first that fails. A
// late fee moved on an unpaid bill whose money the walk then writes goes in with that write.
bool run_walk_writes(platform::Connection& connection, std::vector<WalkBill>& bills,
                     const std::vector<WalkWrite>& writes, QString* error) {
    // For each write, the next one that writes the same bill's money (none: writes.size()).
    std::vector<std::size_t> next_bill(writes.size(), writes.size());
    {
        std::map<std::size_t, std::size_t> later;
        for (std::size_t k = writes.size(); k-- > 0;) {
            if (const auto it = later.find(writes[k].bill); it != later.end())
                next_bill[k] = it->second;
            if (writes[k].kind == WalkWrite::Kind::Bill) later[writes[k].bill] = k;
        }
    }
    std::map<std::size_t, double> held_fees;  // by bill: a fee its next money write takes along
    for (std::size_t k = 0; k < writes.size(); ++k) {
        const WalkWrite& w = writes[k];
        WalkBill& b = bills[w.bill];
        bool ok = true;
        switch (w.kind) {
            case WalkWrite::Kind::Adjustment:
                ok = run_adjustment(connection, b, w.value, error);
                break;
            case WalkWrite::Kind::Fee:
                if (next_bill[k] < writes.size() && b.flag == QStringLiteral("1") &&
                    !held_fees.count(w.bill))
                    held_fees[w.bill] = w.value;
                else
                    ok = run_fee(connection, b, w.value, error);
                break;
            case WalkWrite::Kind::Bill: {
                std::optional<double> fee;
                if (const auto it = held_fees.find(w.bill); it != held_fees.end()) {
                    fee = it->second;
                    held_fees.erase(it);
                }
                ok = run_chain_bill(connection, b, w, fee, error);
                break;
            }
        }
        if (!ok) return false;
    }
    return true;
}

// One round of the late fees over the chains planned in memory: each unpaid bill given the fee
// it earns when that is positive and not the one it carries, and each chain derived again from
// the first bill whose fee moved (from what the bill before it carries out; with none, what
// that bill took in). False when no fee moved.
bool plan_fees(std::vector<WalkBill>& bills,
               const std::vector<std::pair<std::size_t, std::size_t>>& chains,
               const ChainRules& rules, const LateFeeOf& fee_of, std::vector<WalkWrite>* writes,
               int* fees) {
    // The unpaid bills whose fee today differs from the one they carry, by number and 收据号; a
    // bill that earns no fee keeps the one it has.
    struct Moved {
        std::size_t chain, bill;
        double fee;
    };
    std::vector<Moved> moved;
    for (std::size_t k = 0; k < chains.size(); ++k)
        for (std::size_t i = chains[k].first; i < chains[k].second; ++i) {
            const WalkBill& b = bills[i];
            if (b.paid) continue;
            const double fee = fee_of(b.date, b.billed - b.prepaid);
            if (!platform::money_positive(fee) || platform::money_is_zero(fee - b.fee)) continue;
            moved.push_back({k, i, fee});
        }
    std::stable_sort(moved.begin(), moved.end(), [&](const Moved& a, const Moved& b) {
        return a.chain != b.chain ? a.chain < b.chain : bills[a.bill].number < bills[b.bill].number;
    });
    std::vector<std::optional<qint64>> first_place(chains.size());
    for (const Moved& m : moved) {
        WalkBill& b = bills[m.bill];
        writes->push_back({WalkWrite::Kind::Fee, m.bill, m.fee, {}, false});
        b.fee = stored(m.fee);
        ++*fees;
        if (!first_place[m.chain] || b.place < *first_place[m.chain]) first_place[m.chain] = b.place;
    }
    // Each chain derived again from the first bill whose fee moved, from what the bill before it
    // carries out (with none, what that bill took in).
    for (std::size_t k = 0; k < chains.size(); ++k) {
        if (!first_place[k]) continue;
        const auto [begin, end] = chains[k];
        std::size_t from = begin;
        while (from < end && bills[from].place < *first_place[k]) ++from;
        const WalkBill& into = from > begin ? bills[from - 1] : bills[from];
        const double c = from > begin ? into.carry_out + into.adjustment
                                      : into.carry_in + into.adjustment;
        plan_walk(bills, from, end, c, rules.rounding, writes);
    }
    return !moved.empty();
}

// Plans the look-up of a household's chains over its bills in memory (see walk_household);
// false, planning nothing, when a bill of several rows is unpaid. `fees` gets the fees moved.
bool plan_household(std::vector<WalkBill>& bills, const ChainRules& rules, const LateFeeOf& fee_of,
                    std::vector<WalkWrite>* writes, int* fees) {
    writes->clear();
    *fees = 0;
    for (const WalkBill& b : bills)
        if (b.several_rows && b.unpaid_row) return false;
    // Each number's chain: a run of the bills.
    std::vector<std::pair<std::size_t, std::size_t>> chains;
    for (std::size_t i = 0; i < bills.size();) {
        std::size_t j = i + 1;
        while (j < bills.size() && same_column_number(bills[j].household, bills[i].household)) ++j;
        chains.emplace_back(i, j);
        i = j;
    }
    // Each chain walked whole, from what its first bill took in with the change through it.
    for (const auto& [from, end] : chains)
        plan_walk(bills, from, end, bills[from].carry_in + bills[from].adjustment, rules.rounding,
                  writes);
    if (!fee_of) return true;
    // The fees and the chain are brought to a standing point: a chain derived again from a fee
    // may leave unpaid a bill its carry settled before, which earns its fee in turn, so that a
    // second look-up on the same day finds nothing to do. A fee once given is not taken back,
    // so each round gives some bill its fee, or is the last.
    for (std::size_t round = 0; round <= bills.size(); ++round)
        if (!plan_fees(bills, chains, rules, fee_of, writes, fees)) break;
    return true;
}

// Without carry-over each unpaid bill asks its own money alone (less its own 上月接转) by the
// rounding rule; a paid bill keeps what it was paid. A bill settled without cash or balance
// (its rest rounded to nothing, or its balance taken back by hand) stands unpaid again once its
// own money asks something.
bool ask_alone(platform::Connection& connection, std::vector<WalkBill>& bills,
               platform::RoundingMode rounding, QString* error) {
    static const QString sql = QStringLiteral(
        "update 总收费 set 实收金额=? where 收据号=? and 标志=1 and 收费标志=1");
    static const QString give_back = QStringLiteral(
        "update 总收费 set 预存扣款=? where 收据号=? and 标志=1 and 收费标志=1");
    // One figure of an unpaid bill written by `statement` (the value, then 收据号): false
    // unless it changed that bill.
    const auto write_figure = [&](const QString& statement, double value, qint64 number) {
        platform::PreparedStatement update(connection, statement);
        update.bind_number(1, value);
        update.bind_integer(2, number);
        qint64 changed = 0;
        if (!update.execute(&changed)) return fail(connection, error);
        if (changed != 1) {
            if (error) *error = QStringLiteral("收据号") + QString::number(number) +
                                QStringLiteral("的账单已被修改");
            return false;
        }
        return true;
    };
    std::vector<WalkWrite> flips;
    for (std::size_t i = 0; i < bills.size(); ++i) {
        WalkBill& b = bills[i];
        if (b.several_rows) continue;
        if (b.paid) {
            if (!b.by_chain) continue;
            ChainState state = bill_from_carry(b, b.carry_in, rounding);
            state.carry_out = 0;  // nothing is carried out, as a bill born unpaid without the chain
            if (!state.paid) plan_chain_bill(bills, i, b.carry_in, state, &flips);
            continue;
        }
        // A bill billed below the balance it took (an administrator's edit of a paid bill whose
        // payment was voided since) keeps only what it bills: with no chain to take the rest,
        // the rest goes back to the household's balance.
        if (const double billed = platform::round_cents(b.billed - b.reduction + b.fee - b.carry_in);
            platform::money_positive(b.prepaid) && platform::money_less(billed, b.prepaid)) {
            const double kept = std::max(billed, 0.0);
            if (!write_figure(give_back, kept, b.number)) return false;
            b.prepaid = stored(kept);
        }
        // One whose own money asks nothing is settled, as the commit settles it at birth: it
        // stands as it would have been billed, whatever path left it unpaid.
        if (const ChainState state = bill_from_carry(b, b.carry_in, rounding); state.paid) {
            plan_chain_bill(bills, i, b.carry_in, state, &flips);
            continue;
        }
        const double rest =
            platform::round_cents(b.billed - b.reduction + b.fee - b.prepaid - b.carry_in);
        const double asked =
            platform::money_positive(rest) ? platform::round_amount(rest, rounding) : 0;
        if (differs(asked, b.received) && !write_figure(sql, asked, b.number)) return false;
    }
    return flips.empty() || run_walk_writes(connection, bills, flips, error);
}

}  // namespace

ChainRules chain_rules(const shell::SystemParameters& parameters) {
    return {parameters.personal_account == kOn, shell::rounding_mode(parameters)};
}

QString settled_by_chain(const QString& bills) {
    return QStringLiteral("(") + bills + QStringLiteral(".收费标志=0 and ") + bills +
           QStringLiteral(".收费人员=") + sql_quote(kCollectorPrepaid) + QStringLiteral(" and abs(") +
           bills + QStringLiteral(".预存扣款)<1e-7)");
}

std::optional<double> carry_into(platform::Connection& connection, const QString& household,
                                 qint64 place, bool* ok) {
    *ok = true;
    if (place > 0) {
        static const QString before =
            QStringLiteral("select top 1 ") + carry_out() + QStringLiteral(" from 总收费") +
            carry_place_join() + QStringLiteral(" where 总收费.户号=? and 总收费.标志=1 and ") +
            carry_place() + QStringLiteral("<? order by ") +
            chain_order(QStringLiteral("总收费"), true);
        platform::PreparedStatement statement(connection, before);
        statement.bind_text(1, household);
        statement.bind_integer(2, place);
        platform::RecordSet row;
        if (!statement.open(row, OnFailure::Quiet)) {
            *ok = false;
            return std::nullopt;
        }
        if (!platform::recordset_eof(row)) return platform::recordset_field_number(row, 0);
    }
    // The opening carry: what the first bill from there on took in, with the change through it.
    static const QString first =
        QStringLiteral("select top 1 总收费.上月接转+") + carry_adjustment() +
        QStringLiteral(" from 总收费") + carry_place_join() +
        QStringLiteral(" where 总收费.户号=? and 总收费.标志=1 and ") + carry_place() +
        QStringLiteral(">=? order by ") + chain_order();
    platform::PreparedStatement statement(connection, first);
    statement.bind_text(1, household);
    statement.bind_integer(2, place);
    platform::RecordSet row;
    if (!statement.open(row, OnFailure::Quiet)) {
        *ok = false;
        return std::nullopt;
    }
    if (platform::recordset_eof(row)) return std::nullopt;
    return platform::recordset_field_number(row, 0);
}

bool derive_chain(platform::Connection& connection, const QString& household,
                  const ChainRules& rules, qint64 place, std::optional<double> carry_in,
                  QString* error) {
    std::vector<WalkBill> bills;
    if (!read_walk(connection, household, place, &bills)) return fail(connection, error);
    if (bills.empty()) return true;
    if (!rules.carry_over) return ask_alone(connection, bills, rules.rounding, error);
    double c = 0;
    if (carry_in) {
        c = *carry_in;
    } else {
        bool read = false;
        const std::optional<double> into = carry_into(connection, household, place, &read);
        if (!read) return fail(connection, error);
        c = into.value_or(0);
    }
    std::vector<WalkWrite> writes;
    plan_walk(bills, 0, bills.size(), c, rules.rounding, &writes);
    return run_walk_writes(connection, bills, writes, error);
}

bool derive_chains_of_bills(platform::Connection& connection, const std::vector<qint64>& bills,
                            const ChainRules& rules, QString* error) {
    std::map<QString, qint64> chains;
    if (!first_places_of_bills(connection, bills, &chains)) return fail(connection, error);
    for (const auto& [household, place] : chains)
        if (!derive_chain(connection, household, rules, place, std::nullopt, error)) return false;
    return true;
}

bool derive_household_chains(platform::Connection& connection, const QString& household,
                             const ChainRules& rules, QString* error) {
    bool read = false;
    const QStringList numbers = platform::query_column(
        connection,
        QStringLiteral("select distinct 户号 from 总收费 where 标志=1 and ") +
            household_bills_condition(household),
        OnFailure::Quiet, &read);
    if (!read) return fail(connection, error);
    for (const QString& number : numbers)
        if (!derive_chain(connection, number, rules, 0, std::nullopt, error)) return false;
    return true;
}

std::optional<HouseholdWalk> walk_household(platform::Connection& connection,
                                            const QString& household, const ChainRules& rules,
                                            const LateFeeOf& fee_of) {
    HouseholdWalk out;
    const auto failed = [&](const QString& error) {
        out.ok = false;
        out.fees_written = 0;
        out.error = error.isEmpty() ? platform::db_last_error(connection) : error;
        return out;
    };
    std::vector<WalkBill> bills;
    std::vector<WalkWrite> writes;
    int fees = 0;
    const bool on_its_own = sqlite3_get_autocommit(platform::db_handle(connection)) != 0;
    // Read outside a transaction, what the file held when the bills were read.
    std::optional<platform::DataVersion> read_at;
    if (on_its_own) read_at = platform::db_data_version(connection);
    if (!read_household_walk(connection, household, &bills)) return failed({});
    if (!plan_household(bills, rules, fee_of, &writes, &fees)) return std::nullopt;
    if (writes.empty()) return out;
    // Inside a caller's transaction (a batch, a settlement, a late-fee run) that transaction is
    // the unit, as a batch's rows are: a savepoint per household would journal every page the
    // walk writes once more, encrypted. A walk that fails there leaves the caller to roll back.
    // Read outside a transaction, the bills may have moved before the write lock was taken: a
    // transaction of our own reads and plans them again under it, unless nothing was written to
    // the file since they were read.
    std::optional<platform::Transaction> run;
    if (on_its_own) {
        run.emplace(connection);
        if (!run->active()) return failed({});
        if (!read_at || platform::db_data_version(connection) != read_at) {
            if (!read_household_walk(connection, household, &bills)) return failed({});
            if (!plan_household(bills, rules, fee_of, &writes, &fees)) return std::nullopt;
        }
    }
    QString error;
    if (!run_walk_writes(connection, bills, writes, &error)) return failed(error);
    if (run && !run->commit()) return failed({});
    out.fees_written = fees;
    return out;
}

QString chain_stamp(platform::Connection& connection, const QString& household, bool* ok) {
    // Prepared once per connection: the counter reads it for every household it shows.
    static const QString sql =
        QStringLiteral("select 总收费.收据号,总收费.收费标志,总收费.流水号,总收费.实收金额,"
                       "总收费.预存扣款,总收费.滞纳金,总收费.上月接转,总收费.本月接转,") +
        carry_adjustment() + QStringLiteral(" from 总收费") + carry_place_join() +
        QStringLiteral(" where 总收费.标志=1 and ") +
        households_bills_condition(QStringLiteral("?"), QStringLiteral("总收费.户号")) +
        QStringLiteral(" order by 总收费.收据号");
    platform::PreparedStatement statement(connection, sql);
    statement.bind_text(1, household);
    statement.bind_text(2, household);
    platform::RecordSet rows;
    const bool read = statement.open(rows, OnFailure::Quiet);
    if (ok) *ok = read;
    // Built as UTF-8 from the fields as they lie: no text per field.
    std::string stamp;
    std::string scratch;
    char cents[64];
    for (; read && !platform::recordset_eof(rows); platform::recordset_move_next(rows)) {
        for (int i = 0; i < 3; ++i) {
            if (i) stamp += ':';
            stamp += platform::recordset_field_utf8(rows, i, scratch);
        }
        for (int i = 3; i < platform::recordset_field_count(rows); ++i) {
            std::snprintf(cents, sizeof cents, ":%.2f",
                          platform::round_cents(platform::recordset_field_number(rows, i)));
            stamp += cents;
        }
        stamp += ';';
    }
    return QString::fromUtf8(stamp.data(), static_cast<qsizetype>(stamp.size()));
}

}  // namespace tariffs
