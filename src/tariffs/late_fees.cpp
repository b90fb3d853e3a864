#include "tariffs/late_fees.h"

#include <algorithm>
#include <map>

#include "platform/convert.h"
#include "platform/db.h"
#include "platform/money.h"
#include "platform/prepared.h"
#include "platform/query.h"
#include "tariffs/carry_chain.h"
#include "tariffs/household_bills.h"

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
    const ChainRules rules = chain_rules(parameters);
    const bool charged = late_fees_charged(parameters);
    const auto failed = [&](const QString& error) {
        out.bills_updated = 0;
        out.failures = 1;
        out.error = error;
        return out;
    };
    // With carry-over on, the household's bills are read once: its chains derived whole (a
    // chain an earlier version left, with a change written on a paid bill alone, is mended when
    // its household is looked up), its fees brought to today and its chains derived from them,
    // all planned in memory, so that a look-up whose fees are today's already writes nothing.
    if (rules.carry_over) {
        LateFeeOf fee_of;
        if (charged)
            fee_of = [&](const QDate& bill_date, double outstanding) {
                return compute_late_fee(bill_date, outstanding, parameters, today);
            };
        if (const std::optional<HouseholdWalk> walk =
                walk_household(connection, household, rules, fee_of)) {
            if (!walk->ok) return failed(walk->error);
            out.bills_updated = walk->fees_written;
            return out;
        }
        // An unpaid bill of several rows (another program's): its rows take their fees one by
        // one below, each chain derived whole first.
        platform::Transaction walk(connection);
        QString error;
        if (!walk.active() || !derive_household_chains(connection, household, rules, &error) ||
            !walk.commit())
            return failed(error.isEmpty() ? platform::db_last_error(connection) : error);
    }
    if (!charged) return out;
    struct Fee {
        QString number;  // the bill's 户号
        qint64 bill = 0;
        double fee = 0;
        double own = 0;  // 应收 − 减免金额 + fee − 上月接转 − 预存扣款: what it asks alone
    };
    // The unpaid bills whose fee today differs from the one they carry. A bill that earns no fee
    // keeps the one it has.
    const auto fees_due = [&](bool* read) {
        std::vector<Fee> due;
        static const QString sql =
            QStringLiteral("select 户号,收据号,应收金额,抄表日期,预存扣款,滞纳金,减免金额,上月接转 from "
                           "总收费 where "
                           "收费标志=1 and 标志=1 and ") +
            households_bills_condition(QStringLiteral("?"), QStringLiteral("总收费.户号")) +
            QStringLiteral(" order by 户号,收据号");
        platform::PreparedStatement statement(connection, sql);
        statement.bind_text(1, household);
        statement.bind_text(2, household);
        platform::RecordSet bills;
        *read = statement.open(bills, platform::OnFailure::Quiet);
        for (; *read && !platform::recordset_eof(bills); platform::recordset_move_next(bills)) {
            const double fee = compute_late_fee(
                platform::recordset_field_date(bills, 3).date(),
                platform::recordset_field_number(bills, 2) -
                    platform::recordset_field_number(bills, 4),
                parameters, today);
            if (!platform::money_positive(fee) ||
                platform::money_is_zero(fee - platform::recordset_field_number(bills, 5)))
                continue;
            due.push_back({platform::recordset_field_text(bills, 0),
                           static_cast<qint64>(platform::recordset_field_number(bills, 1)), fee,
                           platform::recordset_field_number(bills, 2) -
                               platform::recordset_field_number(bills, 6) + fee -
                               platform::recordset_field_number(bills, 7) -
                               platform::recordset_field_number(bills, 4)});
        }
        return due;
    };
    // A look-up whose fees are today's already writes nothing.
    bool read = false;
    if (fees_due(&read).empty()) {
        if (!read) return failed(platform::db_last_error(connection));
        return out;
    }
    // One transaction for the run: the fees and the chains derived from them, or nothing.
    platform::Transaction run(connection);
    if (!run.active()) return failed(platform::db_last_error(connection));
    const std::vector<Fee> due = fees_due(&read);
    if (!read) return failed(platform::db_last_error(connection));
    // With carry-over on the chain asks each bill again from its fee; with it off each bill asks
    // its own money alone, rounded, and carries out the rounding.
    platform::PreparedStatement write(
        connection,
        rules.carry_over
            ? QStringLiteral("update 总收费 set 滞纳金=? where 收费标志=1 and 标志=1 and 收据号=?")
            : QStringLiteral("update 总收费 set 滞纳金=?,实收金额=?,本月接转=? where 收费标志=1 "
                             "and 标志=1 and 收据号=?"));
    std::map<QString, qint64> first_place;  // per household number, the first bill changed
    for (const Fee& f : due) {
        int slot = 1;
        write.bind_number(slot++, f.fee);
        if (!rules.carry_over) {
            const double asked =
                platform::money_positive(f.own) ? platform::round_amount(f.own, rules.rounding) : 0;
            write.bind_number(slot++, asked);
            write.bind_number(slot++, platform::round_cents(asked - f.own));
        }
        write.bind_integer(slot, f.bill);
        qint64 changed = 0;
        if (!write.execute(&changed) || changed < 1)
            return failed(platform::db_last_error(connection));
        ++out.bills_updated;
        bool placed = false;
        const qint64 place = carry_place_of(connection, f.bill, &placed);
        if (!placed) return failed(platform::db_last_error(connection));
        const auto [at, added] = first_place.emplace(f.number, place);
        if (!added && place < at->second) at->second = place;
    }
    for (const auto& [number, place] : first_place)
        if (QString error; !derive_chain(connection, number, rules, place, std::nullopt, &error))
            return failed(error);
    if (!run.commit()) return failed(platform::db_last_error(connection));
    return out;
}

}  // namespace tariffs
