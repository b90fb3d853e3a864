/*
 * Stores, changes and voids rows of 预存明细, and works out the household balance those rows give.
 * take_prepayment and modify_prepayment both run check_prepayment_form first and return a
 * PrepaymentOutcome whose messages, focus and selection flag tell the entry window what to show.
 * Each write runs in a platform::Transaction together with its operation-log row, and
 * take_prepayment also settles the household's unpaid bills in that same transaction.
 * prepayment_void_effect reads the balance through household_prepaid_balance and feeds
 * prepayment_void_question. A failed log row never undoes a change: it only adds "添加日志失败！" to the
 * messages.
 */
#include "charging/prepayments.h"

#include <algorithm>

#include "platform/convert.h"
#include "platform/db.h"
#include "platform/money.h"
#include "platform/query.h"
#include "shell/operation_log.h"
#include "shell/permissions.h"
#include "shell/run_context.h"
#include "tariffs/bills.h"
#include "tariffs/household_bills.h"

namespace charging {

// Starts at 0, so the entry window takes a new prepayment until an opener sets kPrepaymentModify.
int prepayment_entry_mode = 0;

namespace {

const QString kLogFailure = QStringLiteral("添加日志失败！");
const QString kInvoiceManagementOn = QStringLiteral("开启");

// Every refusal leaves done false and carries exactly one information message, plus the box to
// focus and whether its text is selected.
PrepaymentOutcome refused(const QString& text, PrepayField focus, bool select = false) {
    PrepaymentOutcome out;
    out.messages.push_back(tariffs::info_message(text));
    out.focus = focus;
    out.select_text = select;
    return out;
}

}  // namespace

bool is_receipt_cell(const QString& cell) { return cell.startsWith(kReceiptMark); }

qint64 next_prepayment_receipt_number(platform::Connection& connection, bool* ok) {
    const qint64 largest = platform::query_integer(
        connection, QStringLiteral("select top 1 收据号 from 预存明细 order by 收据号 DESC"),
        platform::OnFailure::Quiet, ok);
    // An empty table, or a failed query that yields 0, restarts from kFixedNumberStart plus one.
    // Void rows keep their numbers, so the largest number is never reused.
    return (largest == 0 ? tariffs::kFixedNumberStart : largest) + 1;
}

QStringList prepayment_collectors(platform::Connection& connection) {
    return platform::query_column(
        connection, QStringLiteral("select 收费人员 from 收费员 where 收费人员<>'管理员'"),
        platform::OnFailure::Quiet);
}

PrepayHousehold find_prepaying_household(platform::Connection& connection, const QString& number,
                                         const QString& card) {
    PrepayHousehold found;
    const QString n = platform::text_trim(number);
    const QString c = platform::text_trim(card);
    if (n.isEmpty() && c.isEmpty()) return found;
    // When both boxes hold text, the household number wins and the card is ignored.
    const QString where = !n.isEmpty() ? QStringLiteral("户号=") + platform::sql_quote(n)
                                       : QStringLiteral("磁卡号码=") + platform::sql_quote(c);
    const QList<QStringList> rows = platform::query_rows(
        connection,
        QStringLiteral("select 居住街道,用户名,详细地址,磁卡号码,户号 from 用户信息表 where ") +
            where,
        platform::OnFailure::Quiet);
    // No matching row, or a failed query, leaves found false and every field empty; only the first
    // row is used.
    if (rows.isEmpty()) return found;
    const QStringList& r = rows.front();
    found.found = true;
    found.street = r.value(0);
    found.name = r.value(1);
    found.address = r.value(2);
    found.card = r.value(3);
    found.number = r.value(4);
    return found;
}

PrepaymentOutcome check_prepayment_form(platform::Connection& connection,
                                        const PrepaymentForm& form) {
    const QString household = platform::text_trim(form.household);
    // The checks run in the window's order, and the first one that fails is the only message
    // returned.
    if (household.isEmpty())
        return refused(QStringLiteral("请输入用户号！"), PrepayField::Household);
    if (form.collector.isEmpty())
        return refused(QStringLiteral("请选择收费人员！"), PrepayField::Collector);
    const std::optional<double> amount =
        platform::read_typed_number(form.amount, platform::TypedKind::Amount);
    if (!amount)
        return refused(platform::not_a_number_text(QStringLiteral("预存金额"),
                                                   platform::TypedKind::Amount),
                       PrepayField::Amount, true);
    // A parse that succeeds can still be zero or negative; that gets its own message, with the
    // text left unselected.
    if (!platform::money_positive(*amount))
        return refused(QStringLiteral("预存金额不能小于等于零！"), PrepayField::Amount);
    if (!platform::query_exists(connection,
                                QStringLiteral("select 用户名 from 用户信息表 where 户号=") +
                                    platform::sql_quote(household),
                                platform::OnFailure::Quiet))
        return refused(QStringLiteral("无此用户！"), PrepayField::Household, true);
    PrepaymentOutcome out;
    out.done = true;
    return out;
}

PrepaymentOutcome take_prepayment(platform::Connection& connection, const PrepaymentForm& form,
                                  const QString& invoice_number, const shell::RunContext& context) {
    // check_prepayment_form reports success through done, so done is reset to false until the
    // commit succeeds.
    PrepaymentOutcome out = check_prepayment_form(connection, form);
    if (!out.done) return out;
    out.done = false;
    const QString household = platform::text_trim(form.household);
    // check_prepayment_form has already read this same text as a number, so the optional holds a
    // value here.
    const double amount = *platform::read_typed_number(form.amount, platform::TypedKind::Amount);
    // A number another window left behind is no invoice of this deposit.
    const QString invoice =
        context.parameters.invoice_management == kInvoiceManagementOn ? invoice_number : QString();
    // Appends the connection's last database error and returns a copy of out. Whatever settlement
    // or messages out holds at that point go with it.
    const auto failed = [&out, &connection] {
        out.messages.push_back(tariffs::plain_message(platform::db_last_error(connection)));
        return out;
    };
    // The deposit and the bills it settles are one transaction: never a stored deposit with
    // its bills left unpaid, nor bills paid from a deposit that is not there.
    platform::Transaction transaction(connection);
    if (!transaction.active()) return failed();
    bool ok = true;
    // The receipt number is read inside the transaction, so it and the insert belong to the same
    // unit of work.
    const qint64 receipt = next_prepayment_receipt_number(connection, &ok);
    if (!ok) return failed();
    platform::PreparedStatement insert(
        connection, QStringLiteral("insert into 预存明细 (户号,预存金额,收费人员,预存日期,收据号,"
                                   "发票号,标志,抄表户号) values (?,?,?,?,?,?,1,'')"));
    insert.bind_text(1, household);
    insert.bind_number(2, amount);
    insert.bind_text(3, form.collector);
    insert.bind_date(4, form.date);
    insert.bind_integer(5, receipt);
    insert.bind_text(6, invoice);
    if (!insert.execute()) return failed();
    // Settlement runs after the insert, so the new deposit is already part of the balance it
    // settles from.
    out.settlement = pay_household_charges_from_prepayment(connection, household, context);
    if (!out.settlement.completed) {
        // Nothing stays: the window keeps the form for another try.
        transaction.rollback();
        // Emptying settled stops the window from showing bills as paid when their payment was
        // rolled back. The settlement's own messages replace everything else.
        out.settlement.settled.clear();
        out.messages = out.settlement.messages;
        return out;
    }
    // The log row is the deposit's last write, after the bills it settled.
    Messages log_failure;
    if (!shell::write_operation_log(connection, context, kPrepayGroup, QStringLiteral("预存添加"),
                                    QStringLiteral("添加预存户号：") + household +
                                        QStringLiteral(" 用户姓名：") + form.name +
                                        QStringLiteral(" 预存金额：") + platform::to_text(amount) +
                                        QStringLiteral("元。")))
        log_failure.push_back(tariffs::info_message(kLogFailure));
    // A failed commit also empties settled, for the same reason as a rolled-back settlement.
    if (!transaction.commit()) {
        out.settlement.settled.clear();
        return failed();
    }
    out.done = true;
    out.receipt = receipt;
    // Messages come out in this order: the log failure if any, the settlement's messages, then the
    // success message.
    out.messages = log_failure;
    out.messages.insert(out.messages.end(), out.settlement.messages.begin(),
                        out.settlement.messages.end());
    out.messages.push_back(tariffs::info_message(QStringLiteral("添加成功！")));
    return out;
}

PrepaymentOutcome modify_prepayment(platform::Connection& connection, qint64 receipt,
                                    double former_amount, const PrepaymentForm& form,
                                    const shell::RunContext& context) {
    PrepaymentOutcome out = check_prepayment_form(connection, form);
    if (!out.done) return out;
    out.done = false;
    const double amount = *platform::read_typed_number(form.amount, platform::TypedKind::Amount);
    // Only 户号, 预存金额, 收费人员 and 预存日期 change; 收据号, 发票号 and 标志 keep their stored values.
    const QString update = QStringLiteral("update 预存明细 set 户号=") +
                           platform::sql_quote(platform::text_trim(form.household)) +
                           QStringLiteral(",预存金额=") + platform::sql_number(amount) +
                           QStringLiteral(",收费人员=") + platform::sql_quote(form.collector) +
                           QStringLiteral(",预存日期=") + platform::date_to_quoted(form.date) +
                           QStringLiteral(" where 收据号=") + QString::number(receipt);
    // The change and its log row are one commit.
    platform::Transaction transaction(connection);
    qint64 changed = 0;
    if (!transaction.active() || !platform::db_execute(connection, update, &changed)) {
        out.messages.push_back(tariffs::plain_message(platform::db_last_error(connection)));
        return out;
    }
    // A receipt with no row updates zero rows without any database error. This check turns that
    // into a message, and done stays false.
    if (changed == 0) {
        // The row is gone: nothing was changed, so saying so would be false.
        out.messages.push_back(tariffs::info_message(QStringLiteral("修改失败，找不到收据号") +
                                                     tariffs::serial_display_text(receipt) +
                                                     QStringLiteral("的记录！")));
        return out;
    }
    // A log failure does not stop the commit; it only adds kLogFailure after the commit succeeds.
    const bool logged = shell::write_operation_log(
        connection, context, kPrepayGroup, QStringLiteral("预存修改"),
        QStringLiteral("修改预存户号：") + form.household + QStringLiteral(" 用户姓名：") +
            form.name + QStringLiteral(" 预存金额：") + platform::to_text(amount) +
            QStringLiteral("元 以前金额：") + platform::to_text(former_amount) +
            QStringLiteral("元。"));
    if (!transaction.commit()) {
        out.messages.push_back(tariffs::plain_message(platform::db_last_error(connection)));
        return out;
    }
    out.done = true;
    out.receipt = receipt;
    if (!logged) out.messages.push_back(tariffs::info_message(kLogFailure));
    out.messages.push_back(tariffs::info_message(QStringLiteral("修改成功！")));
    return out;
}

StoredPrepayment load_prepayment(platform::Connection& connection, qint64 receipt) {
    StoredPrepayment stored;
    platform::RecordSet records;
    if (!platform::query_open(records, connection,
                              QStringLiteral("select 户号,收费人员,预存金额,预存日期,标志 from "
                                             "预存明细 where 收据号=") +
                                  QString::number(receipt),
                              platform::OnFailure::Quiet) ||
        platform::recordset_eof(records))
        return stored;
    stored.found = true;
    stored.household = platform::recordset_field_text(records, 0);
    stored.collector = platform::recordset_field_text(records, 1);
    stored.amount = platform::recordset_field_number(records, 2);
    // Only the date part of the stored 预存日期 is kept.
    stored.date = platform::recordset_field_date(records, 3).date();
    // 标志 is read as a number and truncated to int, so a stored 1 gives 1 and a stored 2 gives 2.
    stored.flag = static_cast<int>(platform::recordset_field_number(records, 4));
    return stored;
}

QString prepayment_owner_refusal(platform::Connection& connection, qint64 receipt,
                                 const QString& operator_name, RowAction action) {
    // The administrator is allowed without any query.
    if (operator_name == shell::kAdministrator) return {};
    const QStringList collectors = platform::query_column(
        connection,
        QStringLiteral("select 收费人员 from 预存明细 where 收据号=") + QString::number(receipt),
        platform::OnFailure::Quiet);
    // Both zero rows (the receipt is gone) and more than one row give this message instead of a
    // refusal by name.
    if (collectors.size() != 1) return QStringLiteral("取收费人员失败！");
    if (collectors.front() != operator_name)
        return action == RowAction::Modify
                   ? QStringLiteral("只有管理员或该条记录的收费人员才能修改。")
                   : QStringLiteral("只有管理员或该条记录的收费人员才能作废。");
    return {};
}

HouseholdPrepaidBalance household_prepaid_balance(platform::Connection& connection,
                                                  const QString& household) {
    // The counter asks this of every household it shows, and most never deposited: their
    // bills are read only for a household with prepayments.
    HouseholdPrepaidBalance out;
    platform::PreparedStatement deposits(
        connection, QStringLiteral("select count(*),total(case when 标志=1 then 预存金额 end) from "
                                   "预存明细 where 户号=?"));
    deposits.bind_text(1, household);
    const QList<QStringList> made =
        platform::statement_rows(deposits, platform::OnFailure::Quiet, &out.read);
    // A failed read and a read with no rows both end with read false, so a caller cannot tell them
    // apart.
    if (!out.read || made.isEmpty()) {
        out.read = false;
        return out;
    }
    // count(*) counts void rows too, so a household whose only prepayment is void is still kept.
    // In that case the valid total adds up to nothing and the balance is just minus what bills
    // took.
    out.kept = platform::to_number(made[0].value(0)) > 0;
    if (!out.kept) return out;
    const tariffs::HouseholdBillSums taken = tariffs::household_bill_sums(
        QStringLiteral("total(b.预存扣款)"), QStringLiteral("?"),
        QStringLiteral("b.预存扣款<>0 and b.标志=1"));
    platform::PreparedStatement bills(
        connection, QStringLiteral("select ") + taken.own + u'+' + taken.accounts);
    // The same household number is bound to parameters 1 to 3 of the statement built from
    // taken.own and taken.accounts.
    for (int i = 1; i <= 3; ++i) bills.bind_text(i, household);
    const QList<QStringList> sum =
        platform::statement_rows(bills, platform::OnFailure::Quiet, &out.read);
    if (!out.read || sum.isEmpty()) {
        out.read = false;
        return out;
    }
    // Example: valid deposits totalling 500 and bills that took 320 give a balance of 180. Bills
    // that took 620 would give -120.
    out.balance = platform::to_number(made[0].value(1)) - platform::to_number(sum[0].value(0));
    return out;
}

PrepaymentVoidEffect prepayment_void_effect(platform::Connection& connection, qint64 receipt) {
    PrepaymentVoidEffect effect;
    const QList<QStringList> row = platform::query_rows(
        connection,
        QStringLiteral("select 预存金额,户号 from 预存明细 where 标志=1 and 收据号=") +
            QString::number(receipt),
        platform::OnFailure::Quiet, &effect.read);
    // A receipt that is already void, or missing, leaves found false while read stays true.
    if (!effect.read || row.isEmpty()) return effect;
    const HouseholdPrepaidBalance household =
        household_prepaid_balance(connection, row[0].value(1));
    effect.read = household.read;
    if (!effect.read) return effect;
    effect.found = true;
    effect.amount = platform::to_number(row[0].value(0));
    const double balance = household.balance;
    // What is left of the balance is the prepayment's own money first: bills took the rest.
    effect.paid_bills =
        platform::round_cents(effect.amount - std::clamp(balance, 0.0, effect.amount));
    effect.balance_after = platform::round_cents(balance - effect.amount);
    return effect;
}

QString prepayment_void_question(const QString& receipt_cell, const PrepaymentVoidEffect& effect) {
    const QString question =
        QStringLiteral("确定要作废预存收据号【") + receipt_cell + QStringLiteral("】的记录吗？");
    // Without a found effect, only the bare question is asked.
    if (!effect.found) return question;
    return question + QStringLiteral("\r\n该笔预存已有") +
           platform::format_number(effect.paid_bills, 2) +
           QStringLiteral("元支付了账单，这些账单仍为已收费；作废后该户预存结余将为") +
           platform::format_number(effect.balance_after, 2) + QStringLiteral("元。");
}

PrepaymentVoidOutcome void_prepayment(platform::Connection& connection, qint64 receipt,
                                      const QString& receipt_cell,
                                      const shell::RunContext& context) {
    PrepaymentVoidOutcome out;
    // Only a valid row is voided, and only that one; the void and its log row are one commit.
    platform::Transaction transaction(connection);
    qint64 changed = 0;
    // The 标志=1 condition makes an already-void row change zero rows. Together with changed == 1,
    // that means exactly one valid row was voided.
    bool stored =
        transaction.active() &&
        platform::db_execute(connection,
                             QStringLiteral("update 预存明细 set 标志=2 where 标志=1 and 收据号=") +
                                 QString::number(receipt),
                             &changed) &&
        changed == 1;
    // The log row is written only once the update has succeeded.
    const bool logged = stored && shell::write_operation_log(
                                      connection, context, kPrepayGroup, QStringLiteral("预存作废"),
                                      QStringLiteral("作废收据号：") + receipt_cell);
    // The commit is attempted only if everything before it succeeded. Any failure up to here rolls
    // back and gives the 作废失败 message.
    stored = stored && transaction.commit();
    if (!stored) {
        transaction.rollback();
        out.messages.push_back(
            {QStringLiteral("作废预存记录收据号【") + receipt_cell + QStringLiteral("】失败！"),
             QStringLiteral("作废失败"), false});
        return out;
    }
    out.done = true;
    // A log failure still counts as a successful void, and its message comes before the success
    // message.
    if (!logged) out.messages.push_back(tariffs::info_message(kLogFailure));
    out.messages.push_back(
        {QStringLiteral("作废预存记录收据号【") + receipt_cell + QStringLiteral("】成功！"),
         QStringLiteral("作废成功"), false});
    return out;
}

}  // namespace charging
