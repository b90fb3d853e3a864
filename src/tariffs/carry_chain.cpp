#include "tariffs/carry_chain.h"

#include <cmath>
#include <cstddef>
#include <map>
#include <set>

#include "platform/convert.h"
#include "platform/db.h"
#include "platform/money.h"
#include "platform/prepared.h"
#include "platform/query.h"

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

qint64 carry_place_of(platform::Connection& connection, qint64 number, bool* ok) {
    const qint64 place = platform::query_integer(
        connection,
        QStringLiteral("select 位置 from 接转位置 where 收据号=") + QString::number(number),
        OnFailure::Quiet, ok);
    return place == 0 ? number : place;
}

double carry_before(platform::Connection& connection, const QString& household, qint64 place,
                    bool* ok) {
    // Prepared once per connection, for the last of the chain and for a place within it.
    static const QString head = QStringLiteral("select top 1 ") + carry_out() +
                                QStringLiteral(" from 总收费") + carry_place_join() +
                                QStringLiteral(" where 总收费.户号=? and 总收费.标志=1");
    static const QString tail =
        QStringLiteral(" order by ") + carry_place() + QStringLiteral(" desc");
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
        carry_place() + QStringLiteral(">? order by 2,1");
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

double chain_imbalance(platform::Connection& connection, const QString& household, bool* ok) {
    std::vector<ChainBill> chain;
    *ok = bills_after(connection, household, 0, &chain);
    if (!*ok || chain.empty()) return 0;
    // The end's carry-out less the first carry-in and every bill's own change leaves what each
    // bill took in beyond what the bill before it carried out, and what the last passes on.
    double imbalance = chain.back().adjustment;
    for (std::size_t i = 1; i < chain.size(); ++i)
        imbalance += chain[i].carry_in - chain[i - 1].own_carry_out;
    return platform::round_cents(imbalance);
}

bool payment_carry(platform::Connection& connection, const std::vector<qint64>& bills,
                   qint64 serial, bool chain, PaymentCarry* carry) {
    *carry = PaymentCarry{};
    if (bills.empty()) return true;
    // Each household number of the bills, with the place of the first of them: a chain each.
    static const QString sql = QStringLiteral("select 总收费.户号,") + carry_place() +
                               QStringLiteral(" from 总收费") + carry_place_join() +
                               QStringLiteral(" where 总收费.标志=1 and 总收费.收据号=?");
    std::map<QString, qint64> chains;
    for (const qint64 number : bills) {
        platform::PreparedStatement statement(connection, sql);
        statement.bind_integer(1, number);
        bool read = false;
        const QList<QStringList> rows =
            platform::statement_rows(statement, OnFailure::Quiet, &read);
        if (!read) return false;
        for (const QStringList& row : rows) {
            const auto place = static_cast<qint64>(platform::to_number(row.value(1)));
            const auto [at, added] = chains.emplace(row.value(0), place);
            if (!added && place < at->second) at->second = place;
        }
    }
    const std::set<qint64> own(bills.begin(), bills.end());
    for (const auto& [household, first_place] : chains) {
        std::vector<ChainBill> run;
        // From the first of the bills on (places are whole numbers).
        if (!bills_after(connection, household, first_place - 1, &run)) return false;
        std::size_t last_own = 0;
        for (std::size_t i = 0; i < run.size(); ++i)
            if (own.count(run[i].number)) last_own = i;
        bool started = false;
        double out = 0;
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
                if (i > last_own &&
                    (!bill.paid || (serial != 0 && (bill.serial <= 0 || bill.serial >= serial))))
                    break;
                // A bill not of the payment adds what it carries out beyond what it took in.
                carry->between += bill_out - out;
            }
            out = bill_out;
        }
        carry->carry_out += out;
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

bool add_carry_adjustment(platform::Connection& connection, qint64 number, const QString& household,
                          qint64 place, double amount, QString* error) {
    static const QString row = QStringLiteral(
        "insert or ignore into 接转位置 (收据号,户号,位置,接转调整) values (?,?,?,0)");
    static const QString add =
        QStringLiteral("update 接转位置 set 接转调整=接转调整+? where 收据号=?");
    platform::PreparedStatement insert(connection, row);
    insert.bind_integer(1, number);
    insert.bind_text(2, household);
    insert.bind_integer(3, place);
    qint64 changed = 0;
    if (insert.execute()) {
        platform::PreparedStatement update(connection, add);
        update.bind_number(1, amount);
        update.bind_integer(2, number);
        if (update.execute(&changed) && changed == 1) return true;
    }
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

bool move_carry_along(platform::Connection& connection, const QString& household,
                      const UnpaidBillRewrite& rewrite, QString* error) {
    std::vector<ChainBill> chain;
    if (!bills_after(connection, household, 0, &chain)) {
        *error = platform::db_last_error(connection);
        return false;
    }
    double moved = 0;  // how much the walk moved what the bill before carries out
    for (std::size_t i = 0; i < chain.size(); ++i) {
        const ChainBill& bill = chain[i];
        if (bill.paid) {
            const bool last_paid = i + 1 == chain.size() || !chain[i + 1].paid;
            if (last_paid && !platform::money_is_zero(moved) &&
                !add_carry_adjustment(connection, bill.number, household, bill.place, moved, error))
                return false;
            continue;
        }
        const bool carry_in_moved = !platform::money_is_zero(moved);
        double carry_out = bill.own_carry_out;
        if (!rewrite(bill, carry_in_moved ? bill.carry_in + moved : bill.carry_in, &carry_out,
                     error))
            return false;
        moved = carry_out - bill.own_carry_out;
    }
    return true;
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

bool pass_change_on(platform::Connection& connection, const ChainExit& exit, QString* error) {
    PlaceCarry after;
    if (!carry_at(connection, exit.household, 0, exit.place, &after)) {
        *error = platform::db_last_error(connection);
        return false;
    }
    const PlaceCarry& before = exit.before;
    // A bill that stayed at its place (a void putting back what it carried out) keeps the change
    // passed through it: only what it carries out itself changed.
    if (after.bill != 0 && after.bill != exit.bill && !platform::money_is_zero(before.adjustment)) {
        if (!add_carry_adjustment(connection, after.bill, exit.household, exit.place,
                                  before.adjustment, error))
            return false;
    }
    // With nothing at the place any more the chain loses what the bill taken out added to what
    // it took in. That is what the bill before it leaves less what the bill carried out only
    // while the bill took in just that; a carry-in kept apart from it (a change passed through a
    // later paid bill holds the difference) keeps the difference where it was passed.
    const double change = platform::round_cents(
        after.bill == 0 ? before.carry_in - before.carry_out
                        : after.carry_out - before.carry_out);
    if (!exit.through || platform::money_is_zero(change)) return true;
    return add_carry_adjustment(connection, exit.through->number, exit.household,
                                exit.through->place, change, error);
}

}  // namespace tariffs
