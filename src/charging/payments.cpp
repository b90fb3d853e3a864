/*
 * Pays a household's listed bills under one newly allocated serial and supplies the pieces that
 * payments of every kind share: serial allocation, the write lock, the payable-bill condition and
 * the record of a bill's money before it changes. take_payment runs the checks of what was typed,
 * opens one transaction, claims the write lock, checks the chain stamp, allocates the serial,
 * marks each bill and its readings paid, and then applies the cashier's change of the carry-over.
 * After that it derives the chains again, writes the log row and commits. Any failure returns
 * before the commit, so the transaction's scope rolls everything back.
 */
#include "charging/payments.h"

#include <algorithm>
#include <cmath>

#include "charging/charging_bill.h"
#include "platform/convert.h"
#include "platform/db.h"
#include "platform/money.h"
#include "platform/query.h"
#include "shell/operation_log.h"
#include "shell/system_parameters.h"
#include "tariffs/carry_chain.h"
#include "tariffs/household_bills.h"

namespace charging {

// The counter rule starts at the fixed start; every other rule starts from the number derived from
// the serial digit count.
qint64 serial_start(SerialRule rule, int payment_serial_digits) {
    return rule == SerialRule::Counter ? tariffs::kFixedNumberStart
                                       : tariffs::number_start(payment_serial_digits);
}

// Maps the checked serial: a number that is free becomes the serial; a candidate already taken
// gives kSerialFailure as an info message; any other failure passes the database's text on without
// an icon.
SerialOutcome allocate_payment_serial(platform::Connection& connection, SerialRule rule,
                                      int payment_serial_digits) {
    SerialOutcome out;
    const tariffs::NumberOutcome n =
        tariffs::next_checked_payment_serial(connection, serial_start(rule, payment_serial_digits));
    if (n.ok) {
        out.ok = true;
        out.serial = n.number;
    } else if (n.taken) {
        out.messages.push_back(tariffs::info_message(kSerialFailure));
    } else {
        out.messages.push_back(tariffs::plain_message(n.error));
    }
    return out;
}

SerialOutcome next_batch_serial_number(platform::Connection& connection,
                                       int payment_serial_digits) {
    return allocate_payment_serial(connection, SerialRule::Coded, payment_serial_digits);
}

// The condition 1=0 matches no row, so the table is left unchanged while the statement still
// counts as a write.
bool claim_write_lock(platform::Connection& connection) {
    // A write that changes nothing still takes the lock, and keeps it to the transaction's end.
    return platform::db_execute(connection,
                                QStringLiteral("update 总收费 set 流水号=流水号 where 1=0"));
}

// A difference within kMoneyTolerance counts as nothing short, so rounding noise never asks about
// arrears.
double CarryOverChange::shortfall() const {
    const double short_by = original - shown;
    return short_by > platform::kMoneyTolerance ? short_by : 0;
}

// As with shortfall, a difference within kMoneyTolerance counts as nothing beyond.
double CarryOverChange::excess() const {
    const double more_by = shown - original;
    return more_by > platform::kMoneyTolerance ? more_by : 0;
}

// Copies the valid bill's current amounts, with nulls read as 0, beside the serial. When no valid
// row has that number, the select yields nothing and no row is kept, yet the statement still
// succeeds.
bool keep_money_before_payment(platform::Connection& connection, qint64 bill, qint64 serial) {
    static const QString keep = QStringLiteral(
        "insert or replace into 付款前金额 (收据号,流水号,实收金额,预存扣款,本月接转) select "
        "收据号,?,ifnull(实收金额,0),ifnull(预存扣款,0),ifnull(本月接转,0) from 总收费 where "
        "收据号=? and 标志=1 limit 1");
    platform::PreparedStatement statement(connection, keep);
    statement.bind_integer(1, serial);
    statement.bind_integer(2, bill);
    return statement.execute();
}

namespace {

// Amounts in messages always show two decimals.
QString two(double value) { return platform::format_number(value, 2); }

QString overpayment_text(const CarryOverChange& change) {
    return QStringLiteral("实收金额比应交金额多") + two(change.shown - change.original) +
           QStringLiteral("元。个人帐户未开启，多收金额不能转入下期，请按应交金额收费！");
}

// With the account open, the text ends in a question, which is why check_underpayment asks rather
// than refuses.
QString underpayment_text(const CarryOverChange& change, bool personal_account_open) {
    const QString head =
        QStringLiteral("实收金额比应交金额少") + two(change.shortfall()) + QStringLiteral("元");
    if (!personal_account_open)
        return head + QStringLiteral("。个人帐户未开启，欠款不能转入下期，请按应交金额收费！");
    return head + QStringLiteral("，本期结余") + two(change.shown) +
           QStringLiteral("元将作为欠款转入下期账单。\r\n确定收费吗？");
}

// Used after a failed statement: the connection's last error becomes the message, shown without an
// icon.
PaymentOutcome failed(platform::Connection& connection) {
    PaymentOutcome out;
    out.messages.push_back(tariffs::plain_message(platform::db_last_error(connection)));
    return out;
}

// A refusal of the program's own wording, shown as an info message.
PaymentOutcome refused(const QString& text) {
    PaymentOutcome out;
    out.messages.push_back(tariffs::info_message(text));
    return out;
}

// Shows a text produced by another step, such as the chain derivation's error, without an icon.
PaymentOutcome refused_with_text(const QString& text) {
    PaymentOutcome out;
    out.messages.push_back(tariffs::plain_message(text));
    return out;
}

// Sets bills_changed so the caller can tell that the list it showed is stale.
PaymentOutcome changed_meanwhile() {
    PaymentOutcome out = refused(kPaymentChanged);
    out.bills_changed = true;
    return out;
}

// Spreads the cashier's change of the carry-over over the paid bills (see CarryOverChange).
PaymentOutcome apply_carry_over(platform::Connection& connection, const PaymentRequest& request,
                                qint64 serial) {
    const CarryOverChange& change = *request.carry_over;
    // Positive means the cashier took more than the bills ask. For example, shown 12.50 against
    // original 10.00 gives 2.50.
    const double difference = platform::round_cents(change.shown - change.original);
    // These reads see the bills as pay_bills_under_serial just left them, inside the same
    // transaction.
    std::vector<double> received(request.bills.size(), 0);
    {
        platform::PreparedStatement read(
            connection, QStringLiteral("select 实收金额 from 总收费 where 收据号=?"));
        for (size_t i = 0; i < request.bills.size(); ++i) {
            read.bind_integer(1, request.bills[i]);
            platform::RecordSet rows;
            if (!read.open(rows, platform::OnFailure::Quiet)) return failed(connection);
            received[i] = platform::recordset_field_number(rows, 0);
        }
    }
    // The untouched figures let the write loop skip bills whose 实收金额 did not move.
    const std::vector<double> before = received;
    // The last bill and the bills after it in its chain: paid ones, or the list shown is stale.
    const qint64 last_bill = request.bills.back();
    const QStringList last_row =
        platform::query_rows(
            connection,
            QStringLiteral("select 本月接转,户号 from 总收费 where 标志=1 and 收据号=") +
                QString::number(last_bill),
            platform::OnFailure::Quiet)
            .value(0);
    const double last_carry_out = platform::to_number(last_row.value(0));
    std::vector<tariffs::ChainBill> later;
    bool read = true;
    // Bills after the last one are looked up only when the chain is on; a failed lookup fails the
    // payment.
    const qint64 last_place = tariffs::carry_place_of(connection, last_bill, &read);
    if (!read ||
        (request.chain && !tariffs::bills_after(connection, last_row.value(1), last_place, &later)))
        return failed(connection);
    // A later bill that is still unpaid would not pass the changed carry on, so the whole payment
    // is treated as stale.
    for (const tariffs::ChainBill& bill : later)
        if (!bill.paid) return changed_meanwhile();
    // An excess goes entirely onto the last bill.
    if (difference > 0) {
        received.back() += difference;
    } else {
        double short_by = -difference;
        // Takes from the last bill back, at most each bill's own 实收金额. For example, amounts [30,
        // 20] with 35 short: the last goes 20 to 0 leaving 15, then the first goes 30 to 15.
        for (size_t i = received.size(); i-- > 0 && short_by > platform::kMoneyTolerance;) {
            const double taken = std::clamp(received[i], 0.0, short_by);
            received[i] -= taken;
            short_by -= taken;
        }
        // Still short after every bill is at zero: the payment would need a negative 实收金额.
        if (short_by > platform::kMoneyTolerance) return refused(kReceivedBelowZero);
    }
    // Both updates hit only a bill already paid under this serial (收费标志 0), so a bill that changed
    // meanwhile matches no row.
    platform::PreparedStatement amount(
        connection,
        QStringLiteral("update 总收费 set 实收金额=? where 收据号=? and 流水号=? and 收费标志=0"));
    platform::PreparedStatement last(
        connection, QStringLiteral("update 总收费 set 本月接转=?,实收金额=? where 收据号=? and "
                                   "流水号=? and 收费标志=0"));
    for (size_t i = 0; i < request.bills.size(); ++i) {
        const bool is_last = i + 1 == request.bills.size();
        // The last bill is always written, because its 本月接转 moves even when its 实收金额 does not.
        if (!is_last && received[i] == before[i]) continue;
        // The amounts are kept before they are overwritten, so void_payment can restore them.
        if (!keep_money_before_payment(connection, request.bills[i], serial))
            return failed(connection);
        platform::PreparedStatement& write = is_last ? last : amount;
        int slot = 1;
        // For example, a carry-out of 10.00 with a difference of −5.00 is written as 5.00.
        if (is_last) write.bind_number(slot++, platform::round_cents(last_carry_out + difference));
        write.bind_number(slot++, received[i]);
        write.bind_integer(slot++, request.bills[i]);
        write.bind_integer(slot, serial);
        qint64 changed = 0;
        if (!write.execute(&changed)) return failed(connection);
        // Anything but exactly one row means the bill is no longer this payment's.
        if (changed != 1) return changed_meanwhile();
    }
    PaymentOutcome out;
    out.done = true;
    out.serial = serial;
    return out;
}

}  // namespace

// An empty box keeps the default: an amount with no cash, which means exact money. An unreadable
// 实收 counts as 0 here, because the payment refuses it on its own.
CashEntry cash_handed(const QString& handed_text, const QString& received_text) {
    CashEntry entry;
    if (platform::text_trim(handed_text).isEmpty()) return entry;
    const std::optional<double> handed = platform::parse_typed_amount(handed_text);
    if (!handed) {
        entry.is_amount = false;
        return entry;
    }
    // 实收 is refused by the payment itself when it is no amount.
    entry.cash = CashHanded{
        platform::amount_to_fen(*handed),
        platform::amount_to_fen(
            platform::read_typed_number(received_text, platform::TypedKind::Amount).value_or(0))};
    return entry;
}

QString cash_short_text(const CashEntry& entry) {
    if (!entry.is_amount) return kCashNotAnAmount;
    // Change of zero or more passes. For example, handed 50.00 against 52.30 received gives −230
    // fen, which is refused.
    if (!entry.cash || entry.cash->change() >= 0) return QString();
    return QStringLiteral("本次收款") + platform::fen_to_yuan_text(entry.cash->handed) +
           QStringLiteral("元少于实收金额") + platform::fen_to_yuan_text(entry.cash->received) +
           QStringLiteral("元，不能收费！请核对本次收款。");
}

QString change_text(const CashEntry& entry) {
    return entry.cash ? platform::fen_to_yuan_text(entry.cash->change()) : QString();
}

// Three placeholders: the bill number, then the household twice for the household row condition.
QString payable_bill_condition() {
    return QStringLiteral("收据号=? and 收费标志=1 and 标志=1 and ") +
           tariffs::bound_household_row_condition(QStringLiteral("总收费.户号"));
}

// Returns the next free slot, so callers can bind anything that follows.
int bind_payable_bill(platform::PreparedStatement& statement, int slot, qint64 bill,
                      const QString& household) {
    statement.bind_integer(slot++, bill);
    statement.bind_text(slot++, household);
    statement.bind_text(slot++, household);
    return slot;
}

// The checks run in this order: no carry-over change means nothing to do; an excess with the
// account closed is refused; no shortfall means nothing to do; a shortfall is asked about when the
// account is open and refused when it is closed.
UnderpaymentCheck check_underpayment(const PaymentRequest& request, bool personal_account_open) {
    if (!request.carry_over) return {};
    // Without the household account no later bill gives back a credit either.
    if (!personal_account_open && request.carry_over->excess() > 0)
        return {UnderpaymentStep::Refuse, overpayment_text(*request.carry_over)};
    if (request.carry_over->shortfall() == 0) return {};
    return {personal_account_open ? UnderpaymentStep::Ask : UnderpaymentStep::Refuse,
            underpayment_text(*request.carry_over, personal_account_open)};
}

// 实收 is checked before the cash, because the cash figures were worked out from it.
std::optional<PaymentOutcome> entry_refusal(const PaymentRequest& request) {
    if (request.received_text) {
        if (const QString text = received_refusal(*request.received_text); !text.isEmpty()) {
            PaymentOutcome out = refused(text);
            out.focus_received = true;
            return out;
        }
    }
    if (const QString short_text = cash_short_text(request.cash); !short_text.isEmpty()) {
        PaymentOutcome out = refused(short_text);
        out.focus_cash = true;
        return out;
    }
    return std::nullopt;
}

PaymentOutcome pay_bills_under_serial(platform::Connection& connection, const QString& household,
                                      const std::vector<qint64>& bills, const QString& collector,
                                      const QDate& date,
                                      const std::optional<QString>& invoice_number, qint64 serial) {
    static const QString with_invoice =
        QStringLiteral(
            "update 总收费 set 收费标志=0,收费人员=?,收费日期=?,流水号=?,发票号=? "
            "where ") +
        payable_bill_condition();
    static const QString without_invoice =
        QStringLiteral("update 总收费 set 收费标志=0,收费人员=?,收费日期=?,流水号=? where ") +
        payable_bill_condition();
    // The invoice placeholder shifts the condition's slots. With it, the bill is bound at 5 and
    // the household at 6 and 7; without it, the bill is at 4.
    platform::PreparedStatement pay(connection, invoice_number ? with_invoice : without_invoice);
    platform::PreparedStatement readings(
        connection, QStringLiteral("update 抄表总表 set 流水号=? where 收据号=?"));
    for (const qint64 bill : bills) {
        int slot = 1;
        pay.bind_text(slot++, collector);
        pay.bind_date(slot++, date);
        pay.bind_integer(slot++, serial);
        if (invoice_number) pay.bind_text(slot++, *invoice_number);
        bind_payable_bill(pay, slot, bill, household);
        qint64 changed = 0;
        if (!pay.execute(&changed)) return failed(connection);
        // Paid meanwhile (by another cashier, a batch run or a balance), voided, gone, or its
        // number now another household's.
        if (changed != 1) return changed_meanwhile();
        // The readings update is not row-counted, so a bill with no readings still pays.
        readings.bind_integer(1, serial);
        readings.bind_integer(2, bill);
        if (!readings.execute()) return failed(connection);
    }
    PaymentOutcome out;
    out.done = true;
    out.serial = serial;
    return out;
}

PaymentOutcome take_payment(platform::Connection& connection, const PaymentRequest& request,
                            int payment_serial_digits) {
    // A payment of nothing would use a serial and log and print a receipt of nothing.
    if (request.bills.empty()) return refused(kNothingToPay);
    if (request.collector.isEmpty()) {
        PaymentOutcome out = refused(kNoCollector);
        out.focus_collector = true;
        return out;
    }
    if (std::optional<PaymentOutcome> refusal = entry_refusal(request)) return *refusal;
    // Without the chain, no later bill can take up a credit.
    if (request.carry_over && !request.chain && request.carry_over->excess() > 0)
        return refused(overpayment_text(*request.carry_over));
    // An unconfirmed shortfall reaching this point is refused with the closed-account wording.
    if (request.carry_over && request.carry_over->shortfall() > 0 && !request.arrears_confirmed)
        return refused(underpayment_text(*request.carry_over, false));

    platform::Transaction transaction(connection);
    // The lock is taken first so that the stamp and serial reads below cannot go stale before the
    // writes.
    if (!transaction.active() || !claim_write_lock(connection)) return failed(connection);
    // Figures shown on a chain that changed since (a void, a correction, a late-fee run at
    // another seat) are no longer what the bills ask.
    // Read again unless the file is still at the version it was shown at: then it is the same.
    if (request.chain_stamp &&
        (!request.chain_stamp_read_at ||
         platform::db_data_version(connection) != request.chain_stamp_read_at)) {
        bool read = false;
        const QString now = tariffs::chain_stamp(connection, request.household, &read);
        if (!read) return failed(connection);
        if (now != *request.chain_stamp) return changed_meanwhile();
    }
    // Allocated under the lock, so no other writer can take the same serial before the bills carry
    // it.
    const SerialOutcome serial =
        allocate_payment_serial(connection, request.rule, payment_serial_digits);
    if (!serial.ok) {
        PaymentOutcome out;
        out.messages = serial.messages;
        return out;
    }
    PaymentOutcome out =
        pay_bills_under_serial(connection, request.household, request.bills, request.collector,
                               request.date, request.invoice_number, serial.serial);
    // The carry-over is applied only when the shown figure differs from the original beyond
    // tolerance and every bill was paid.
    if (out.done && request.carry_over &&
        std::fabs(request.carry_over->shown - request.carry_over->original) >
            platform::kMoneyTolerance)
        out = apply_carry_over(connection, request, serial.serial);
    if (!out.done) return out;  // the transaction rolls back as it goes out of scope
    // The bills after the paid ones carry on from what the payment left.
    if (QString error; !tariffs::derive_chains_of_bills(connection, request.bills,
                                                        {request.chain, request.rounding.value_or(shell::rounding_mode())}, &error))
        return refused_with_text(error);
    // A failed log row does not stop the commit; the caller learns of it through log_failed.
    const bool logged =
        !request.log ||
        shell::write_operation_log(connection, request.log->context, request.log->parent_item,
                                   request.log->current_item, request.log->remark);
    if (!transaction.commit()) return failed(connection);
    out.log_failed = !logged;
    return out;
}

}  // namespace charging
