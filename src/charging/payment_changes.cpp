#include "charging/payment_changes.h"

#include <cmath>

#include "charging/charge_queries.h"
#include "charging/payments.h"
#include "platform/convert.h"
#include "platform/db.h"
#include "platform/money.h"
#include "platform/prepared.h"
#include "platform/query.h"
#include "reading/reading_edit.h"
#include "shell/operation_log.h"
#include "shell/permissions.h"
#include "tariffs/bills.h"
#include "tariffs/carry_chain.h"
#include "tariffs/tariff_tables.h"

namespace charging {

namespace {

using platform::OnFailure;

const QString kLogFailed = QStringLiteral("添加日志失败！");

ChargeRecordFields read_fields(const platform::RecordSet& rows) {
    const auto n = [&](const char16_t* name) {
        return platform::recordset_field_number(rows, QString::fromUtf16(name));
    };
    ChargeRecordFields f;
    f.bill_number = static_cast<qint64>(n(u"收据号"));
    f.cost = n(u"成本金额");
    f.received = n(u"实收金额");
    f.billed = n(u"应收金额");
    f.prepaid = n(u"预存扣款");
    f.carry_over = n(u"本月接转");
    f.collector = platform::recordset_field_text(rows, QStringLiteral("收费人员"));
    f.date = platform::recordset_field_date(rows, QStringLiteral("收费日期"));
    return f;
}

// The money the payment `serial` changed, put back on its bills (unpaid again by now) as they
// stood unpaid: a credit the cashier kept and a sum taken from the prepaid balance go with the
// payment. The chains of the serial's bills are then derived again from the bills' own money, so
// the void takes back exactly what the payment brought, whatever else the chain holds.
bool put_back_money(platform::Connection& connection, qint64 serial,
                    const std::vector<qint64>& bills, const shell::RunContext& context,
                    QString* error) {
    platform::PreparedStatement put_back(
        connection,
        QStringLiteral("update 总收费 set 实收金额=(select 实收金额 from 付款前金额 where "
                       "付款前金额.收据号=总收费.收据号),预存扣款=(select 预存扣款 from 付款前金额 "
                       "where 付款前金额.收据号=总收费.收据号),本月接转=(select 本月接转 from "
                       "付款前金额 where 付款前金额.收据号=总收费.收据号) where 标志=1 and "
                       "收费标志=1 and 收据号 in (select 收据号 from 付款前金额 where 流水号=?)"));
    put_back.bind_integer(1, serial);
    platform::PreparedStatement forget(connection,
                                       QStringLiteral("delete from 付款前金额 where 流水号=?"));
    forget.bind_integer(1, serial);
    if (!put_back.execute() || !forget.execute()) {
        *error = platform::db_last_error(connection);
        return false;
    }
    return tariffs::derive_chains_of_bills(connection, bills,
                                           tariffs::chain_rules(context.parameters), error);
}

// The refusal of a serial whose paid bills the program settled itself (collector 预存扣款)
// without a record of the money they stood with unpaid: voided, they would stand unpaid with
// the figures of their settlement. Empty when there is none; ok false when unread.
QString settled_by_program_refusal(platform::Connection& connection, qint64 serial, bool* ok) {
    platform::PreparedStatement select(
        connection,
        QStringLiteral("select count(*),ifnull(max(预存扣款),0) from 总收费 where 流水号=? and "
                       "标志=1 and 收费标志=0 and 收费人员=? and 收据号 not in (select 收据号 "
                       "from 付款前金额 where 流水号=?)"));
    select.bind_integer(1, serial);
    select.bind_text(2, tariffs::kCollectorPrepaid);
    select.bind_integer(3, serial);
    platform::RecordSet rows;
    *ok = select.open(rows, OnFailure::Quiet);
    if (!*ok || platform::recordset_eof(rows) || platform::recordset_field_number(rows, 0) < 1)
        return {};
    return platform::money_positive(platform::recordset_field_number(rows, 1))
               ? kVoidSettlementNotRecorded
               : kVoidSettledAtBirth;
}

}  // namespace

qint64 edited_bill_number = 0;
double edited_bill_original_received = 0;
QString edited_bill_original_collector;

SelectedSerial selected_serial(const QString& cell) {
    SelectedSerial out;
    if (cell.isEmpty()) return out;
    if (!cell.startsWith(tariffs::kNumeroSign)) {
        out.state = SelectedSerial::State::NotSerial;
        return out;
    }
    out.state = SelectedSerial::State::Serial;
    out.serial = tariffs::serial_from_display_text(cell);
    return out;
}

QString payment_owner_refusal(platform::Connection& connection, qint64 serial,
                              const QString& operator_name, const QString& refusal,
                              const QString& missing) {
    if (operator_name == shell::kAdministrator) return {};
    bool ok = false;
    const QList<QStringList> rows = platform::query_rows(
        connection,
        QStringLiteral("select 收费人员 from 总收费 where 流水号=") + QString::number(serial),
        OnFailure::Quiet, &ok);
    if (!ok || rows.isEmpty()) return missing;
    return rows.front().value(0) == operator_name ? QString() : refusal;
}

QString void_refusal(platform::Connection& connection, qint64 serial,
                     const QString& operator_name) {
    const QString owner =
        payment_owner_refusal(connection, serial, operator_name, kVoidNotOwner, kVoidNoCollector);
    if (!owner.isEmpty()) return owner;
    // Voiding again would turn the void row itself into an unpaid bill and record a second one.
    if (!platform::query_exists(
            connection,
            QStringLiteral("select 收据号 from 总收费 where 标志=1 and 收费标志=0 and 流水号=") +
                QString::number(serial),
            OnFailure::Quiet))
        return kAlreadyVoided;
    bool read = false;
    return settled_by_program_refusal(connection, serial, &read);
}

QString void_question(const QString& cell) {
    return QStringLiteral("确定作废流水号为【") + cell + QStringLiteral("】的记录吗？");
}

VoidOutcome void_payment(platform::Connection& connection, qint64 serial,
                         const shell::RunContext& context) {
    VoidOutcome out;
    const auto failed = [&](const QString& statement = QString()) {
        if (!statement.isEmpty()) out.messages << platform::database_error(statement);
        out.messages << platform::database_error(platform::db_last_error(connection));
        return out;
    };
    platform::Transaction transaction(connection);
    if (!transaction.active() || !claim_write_lock(connection)) return failed();

    // Only the serial's paid valid bills are voided: never its void row, never a bill that is
    // unpaid again.
    platform::RecordSet paid;
    {
        platform::PreparedStatement select(
            connection,
            QStringLiteral("select 预存扣款,实收金额,收费日期,收费人员,户号,发票号 from "
                           "总收费 where 标志=1 and 收费标志=0 and 流水号=?"));
        select.bind_integer(1, serial);
        if (!select.open(paid, OnFailure::Quiet)) return failed();
    }
    if (platform::recordset_eof(paid)) {
        out.messages << platform::information(kAlreadyVoided);
        return out;
    }
    bool read = false;
    if (const QString refusal = settled_by_program_refusal(connection, serial, &read);
        !read || !refusal.isEmpty()) {
        if (!read) return failed();
        out.messages << platform::information(refusal);
        return out;
    }
    const QDate date = platform::recordset_field_date(paid, QStringLiteral("收费日期")).date();
    const QString collector = platform::recordset_field_text(paid, QStringLiteral("收费人员"));
    const QString household = platform::recordset_field_text(paid, QStringLiteral("户号"));
    const QString invoice = platform::recordset_field_text(paid, QStringLiteral("发票号"));
    const qint64 bills = platform::recordset_record_count(paid);
    std::vector<qint64> bill_numbers;
    {
        platform::PreparedStatement numbers(
            connection, QStringLiteral("select 收据号 from 总收费 where 标志=1 and 收费标志=0 and "
                                       "流水号=?"));
        numbers.bind_integer(1, serial);
        bool read = false;
        for (const QStringList& row : platform::statement_rows(numbers, OnFailure::Quiet, &read))
            bill_numbers.push_back(row.value(0).toLongLong());
        if (!read) return failed();
    }
    double sum = 0;
    for (; !platform::recordset_eof(paid); platform::recordset_move_next(paid))
        sum += platform::recordset_field_number(paid, QStringLiteral("实收金额"));

    // The invoice number goes with the payment it was written for: the void row keeps it, and
    // a later payment of these bills carries its own number or, in a batch or from a balance,
    // none, so that no invoice ever stands on two payments.
    platform::PreparedStatement unpay(
        connection, QStringLiteral("update 总收费 set 收费标志=1,流水号=0,收费人员=NULL,"
                                   "发票号=NULL where 标志=1 and 收费标志=0 and 流水号=?"));
    unpay.bind_integer(1, serial);
    qint64 changed = 0;
    if (!unpay.execute(&changed)) return failed();
    if (changed != bills) {
        out.messages << platform::information(kPaymentChanged);
        return out;  // rolled back as the transaction goes out of scope
    }
    platform::PreparedStatement readings(
        connection, QStringLiteral("update 抄表总表 set 流水号=null where 流水号=?"));
    readings.bind_integer(1, serial);
    if (!readings.execute()) return failed();
    // No bill carries the serial now until its void row goes in: the chain, settling a bill
    // again as it is derived, must not take it for the next serial not given.
    if (QString error; !tariffs::keep_serial_given(connection, serial, &error) ||
                       !put_back_money(connection, serial, bill_numbers, context, &error)) {
        out.messages << platform::database_error(error);
        return out;  // rolled back as the transaction goes out of scope
    }
    const QString void_row = QStringLiteral(
        "insert into 总收费 (户号,实收金额,收费日期,收费人员,流水号,发票号,标志,收据号) values "
        "(?,?,?,?,?,?,2,null)");
    platform::PreparedStatement insert(connection, void_row);
    insert.bind_text(1, household);
    insert.bind_number(2, sum);
    if (date.isValid())
        insert.bind_date(3, date);
    else
        insert.bind_null(3);
    insert.bind_text(4, collector);
    insert.bind_integer(5, serial);
    insert.bind_text(6, invoice);
    if (!insert.execute()) return failed(void_row);
    // The log row goes in with the void: a void is never kept without its row, nor the row
    // without the void. A failed log row alone does not undo the void.
    const bool logged = shell::write_operation_log(
        connection, context, QStringLiteral("收费管理"), QStringLiteral("收费作废"),
        QStringLiteral("流水号") + tariffs::serial_display_text(serial));
    if (!transaction.commit()) return failed();

    out.done = true;
    if (!logged)
        out.messages << platform::information(kLogFailed);
    else
        out.messages << platform::information(QStringLiteral("作废成功！"));
    return out;
}

QString edit_refusal(platform::Connection& connection, qint64 serial,
                     const QString& operator_name) {
    bool ok = false;
    const QList<QStringList> rows = platform::query_rows(
        connection,
        QStringLiteral("select 收费人员,标志 from 总收费 where 流水号=") + QString::number(serial),
        OnFailure::Quiet, &ok);
    // A serial without bills has nothing to edit.
    if (!ok || rows.isEmpty()) return kLookupFailed;
    const QStringList& first = rows.front();
    if (operator_name != shell::kAdministrator && first.value(0) != operator_name)
        return kEditNotOwner;
    if (platform::to_number(first.value(1)) == 2) return kEditVoided;
    return {};
}

QList<ChargeRecordFields> serial_charge_records(platform::Connection& connection, qint64 serial,
                                                bool* ok) {
    QList<ChargeRecordFields> out;
    platform::RecordSet rows;
    const bool opened =
        platform::query_open(rows, connection,
                             QStringLiteral("select * from 总收费 where 流水号=") +
                                 QString::number(serial) + QStringLiteral(" ORDER  BY 收据号"),
                             OnFailure::Quiet);
    if (ok) *ok = opened;
    for (; opened && !platform::recordset_eof(rows); platform::recordset_move_next(rows))
        out << read_fields(rows);
    return out;
}

std::optional<ChargeRecordFields> paid_charge_record(platform::Connection& connection,
                                                     qint64 bill_number, bool* ok) {
    platform::RecordSet rows;
    const bool opened = platform::query_open(
        rows, connection,
        QStringLiteral("select * from 总收费 where 收费标志=0 and 标志=1 and 收据号=") +
            QString::number(bill_number),
        OnFailure::Quiet);
    if (ok) *ok = opened;
    if (!opened || platform::recordset_eof(rows)) return std::nullopt;
    return read_fields(rows);
}

QStringList edit_collector_choices(platform::Connection& connection, const QString& collector) {
    if (collector == QStringLiteral("预存扣款")) return {collector};
    return platform::query_column(
        connection, QStringLiteral("select 收费人员 from 收费员 where 收费人员<>'管理员'"),
        OnFailure::Quiet);
}

ChargeEditOutcome save_charge_record_edit(platform::Connection& connection,
                                          const ChargeEditRequest& r,
                                          const shell::RunContext& context) {
    ChargeEditOutcome out;
    if (r.bill_number <= 0 || !r.date.isValid()) return out;
    using Box = ChargeEditOutcome::Box;
    const QString received_field = QStringLiteral("实收金额");
    // An empty 实收 is no figure to write over the one paid.
    if (platform::text_trim(r.received).isEmpty()) {
        out.box = Box::Received;
        out.messages << platform::information(
            platform::not_a_number_text(received_field, platform::TypedKind::Amount));
        return out;
    }
    const platform::TypedBoxes typed = platform::read_typed_boxes({
        {received_field, r.received},
        {QStringLiteral("本期结余"), r.carry_over},
        {QStringLiteral("实用金额"), r.cost},
        {QStringLiteral("应收金额"), r.billed},
        {QStringLiteral("预存扣款"), r.prepaid},
    });
    if (!typed.ok()) {
        static constexpr Box boxes[] = {Box::Received, Box::CarryOver, Box::Cost, Box::Billed,
                                        Box::Prepaid};
        out.box = boxes[typed.refused];
        out.messages << platform::information(typed.message);
        return out;
    }
    const auto number = [&typed](int box) { return platform::sql_number(typed.values[box]); };
    const QString sql = QStringLiteral("update 总收费 set 实收金额=") + number(0) +
                        QStringLiteral(",本月接转=") + number(1) + QStringLiteral(",成本金额=") +
                        number(2) + QStringLiteral(",应收金额=") + number(3) +
                        QStringLiteral(",收费人员=") + platform::sql_quote(r.collector) +
                        QStringLiteral(",预存扣款=") + number(4) + QStringLiteral(",收费日期=") +
                        platform::date_to_quoted(r.date) + QStringLiteral(" where 收据号=") +
                        QString::number(r.bill_number);
    platform::Transaction transaction(connection);
    if (!transaction.active()) return out;
    // What the bill asked unpaid, kept unless its payment kept it already: a void of its payment
    // puts that back, not the money the edit wrote. (A bill the program settled itself is
    // left as it is: its void is refused without such a record.)
    platform::PreparedStatement keep(
        connection,
        QStringLiteral("insert or ignore into 付款前金额 (收据号,流水号,实收金额,预存扣款,本月接转) "
                       "select 收据号,流水号,ifnull(实收金额,0),ifnull(预存扣款,0),"
                       "ifnull(本月接转,0) from 总收费 where 收据号=? and 标志=1 and 收费标志=0 and "
                       "流水号 is not null and 收费人员<>? limit 1"));
    keep.bind_integer(1, r.bill_number);
    keep.bind_text(2, tariffs::kCollectorPrepaid);
    if (!keep.execute() || !platform::db_execute(connection, sql)) return out;
    // The bills after it carry on from what the bill now carries out.
    if (QString error; !tariffs::derive_chains_of_bills(connection, {r.bill_number},
                                                        tariffs::chain_rules(context.parameters),
                                                        &error)) {
        out.messages << platform::database_error(error);
        return out;
    }
    const QString remark =
        QStringLiteral("修改收据号：") + tariffs::serial_display_text(r.bill_number) +
        QStringLiteral("把原实收金额：") + platform::to_text(r.original_received) +
        QStringLiteral("修改为：") + r.received + QStringLiteral("把原收费人员：") +
        r.original_collector + QStringLiteral("修改为：") + r.collector;
    // In the change's transaction, so the change and its log row are kept together.
    const bool logged = shell::write_operation_log(connection, context, QStringLiteral("收费管理"),
                                                   QStringLiteral("收费修改"), remark);
    if (!transaction.commit()) return out;
    out.done = true;
    if (!logged) out.messages << platform::information(kLogFailed);
    out.messages << platform::information(QStringLiteral("修改成功！"));
    return out;
}

}  // namespace charging
