#include "tariffs/late_fees.h"

#include <QHash>
#include <algorithm>

#include "platform/convert.h"
#include "platform/db.h"
#include "platform/money.h"
#include "platform/query.h"
#include "tariffs/carry_chain.h"

namespace tariffs {

bool late_fees_charged(const shell::SystemParameters& parameters) {
    return parameters.late_fee_enabled == QStringLiteral("开启");
}

double compute_late_fee(const QDate& bill_date, double outstanding,
                        const shell::SystemParameters& parameters, const QDate& today) {
    if (!late_fees_charged(parameters)) return 0;
    if (!bill_date.isValid() || !today.isValid()) return 0;
    qint64 days = 0;
    qint64 months = 0;
    if (parameters.late_fee_start_day == QStringLiteral("每月最后一天")) {
        const QDate due = platform::last_day_of_month(bill_date);
        days = due.daysTo(today);
        months = (today.year() - due.year()) * 12 + (today.month() - due.month());
    } else {
        const int d = static_cast<int>(platform::to_number(parameters.late_fee_start_day));
        if (bill_date.year() == today.year() && bill_date.month() == today.month()) {
            days = today.day() - d;
            months = 1;
        } else {
            // Day d of the bill's month; a day past the month's end falls on its last day.
            const int day = std::clamp(d, 1, bill_date.daysInMonth());
            const QDate due(bill_date.year(), bill_date.month(), day);
            days = due.daysTo(today);
            months = (today.year() - due.year()) * 12 + (today.month() - due.month()) + 1;
        }
    }
    if (days <= 0) return 0;
    const double value = platform::to_number(parameters.late_fee_value);
    const double fee = parameters.late_fee_mode == QStringLiteral("固定金额")
                           ? value * static_cast<double>(months)
                           : outstanding * static_cast<double>(days) * value / 1000.0;
    return platform::round_cents(fee);
}

LateFeeOutcome apply_late_fees_to_unpaid_charges(platform::Connection& connection,
                                                 const QString& household,
                                                 const shell::SystemParameters& parameters,
                                                 const QDate& today) {
    LateFeeOutcome out;
    if (!late_fees_charged(parameters)) return out;
    QStringList numbers = platform::query_column(
        connection,
        QStringLiteral("select 户号 from 用户表管理 where 父号=") + platform::sql_quote(household),
        platform::OnFailure::Quiet);
    numbers << household;
    const platform::RoundingMode mode = shell::rounding_mode(parameters);
    // One transaction for the run: a bill whose carry-in moved must be rewritten, or the move
    // would be lost, so a failure keeps every bill as it was.
    platform::Transaction run(connection);
    const auto failed = [&](const QString& error) {
        run.rollback();
        out.bills_updated = 0;
        out.failures = 1;
        out.error = error;
        return out;
    };
    if (!run.active()) return failed(platform::db_last_error(connection));
    struct Unpaid {
        double billed = 0, prepaid = 0, reduction = 0, fee = 0;
        QDate date;
    };
    for (const QString& number : numbers) {
        QHash<qint64, Unpaid> unpaid;
        platform::RecordSet bills;
        if (!platform::query_open(
                bills, connection,
                QStringLiteral("select 收据号,应收金额,抄表日期,预存扣款,减免金额,滞纳金 from 总收费 "
                               "where 收费标志=1 and 标志=1 and 户号=") +
                    platform::sql_quote(number),
                platform::OnFailure::Quiet))
            return failed(platform::db_last_error(connection));
        for (; !platform::recordset_eof(bills); platform::recordset_move_next(bills))
            unpaid.insert(static_cast<qint64>(platform::recordset_field_number(bills, 0)),
                          {platform::recordset_field_number(bills, 1),
                           platform::recordset_field_number(bills, 3),
                           platform::recordset_field_number(bills, 4),
                           platform::recordset_field_number(bills, 5),
                           platform::recordset_field_date(bills, 2).date()});
        // In the order of the number's carry-over chain, each bill taking in what the bill
        // before it carries out: a change of a bill's rounding reaches the bills after it, a
        // paid one passing it on.
        const auto rewrite = [&](const ChainBill& chained, double carry_in, double* carry_out,
                                 QString* error) {
            const auto found = unpaid.constFind(chained.number);
            if (found == unpaid.constEnd()) return true;
            const Unpaid& bill = found.value();
            const double fee =
                compute_late_fee(bill.date, bill.billed - bill.prepaid, parameters, today);
            const bool carry_in_moved = !platform::money_is_zero(carry_in - chained.carry_in);
            // A bill that earns no fee keeps its figures, unless what it takes in moved: then
            // it asks again with the fee it has.
            if (!platform::money_positive(fee) && !carry_in_moved) return true;
            const double charged = platform::money_positive(fee) ? fee : bill.fee;
            // The reduction granted at birth stays off the amount due.
            const double exact = bill.billed - bill.reduction + charged - carry_in - bill.prepaid;
            const double rounded = platform::round_amount(exact, mode);
            *carry_out = rounded - exact;
            const QString update =
                QStringLiteral("update 总收费 set 实收金额=") + platform::sql_number(rounded) +
                QStringLiteral(",上月接转=") + platform::sql_number(carry_in) +
                QStringLiteral(",滞纳金=") + platform::sql_number(charged) +
                QStringLiteral(",本月接转=") + platform::sql_number(*carry_out) +
                QStringLiteral(" where 收费标志=1 and 标志=1 and 收据号=") +
                QString::number(chained.number);
            qint64 changed = 0;
            if (!platform::db_execute(connection, update, &changed) || changed < 1) {
                *error = platform::db_last_error(connection);
                return false;
            }
            ++out.bills_updated;
            return true;
        };
        if (QString error; !move_carry_along(connection, number, rewrite, &error))
            return failed(error);
    }
    if (!run.commit()) return failed(platform::db_last_error(connection));
    return out;
}

}  // namespace tariffs
