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
// payment. With carry-over on, a bill that carries out another amount stays at its place while
// the later bills carry on from it, as after a correction; the last bill of the serial is put
// back first, so an earlier one finds the later ones as they stand unpaid.
bool put_back_money(platform::Connection& connection, qint64 serial,
                    const shell::RunContext& context, QString* error,
                    QList<std::pair<QString, QString>>* priced_at_nothing) {
    QList<QStringList> kept;
    {
        platform::PreparedStatement select(
            connection,
            QStringLiteral(
                "select 付款前金额.收据号,总收费.户号,付款前金额.实收金额,"
                "付款前金额.预存扣款,付款前金额.本月接转,总收费.本月接转 from 付款前金额,"
                "总收费 where 总收费.收据号=付款前金额.收据号 and 总收费.标志=1 and "
                "付款前金额.流水号=? order by ") +
                tariffs::carry_place_unjoined() + QStringLiteral(" desc"));
        select.bind_integer(1, serial);
        bool read = false;
        kept = platform::statement_rows(select, OnFailure::Quiet, &read);
        if (!read) {
            *error = platform::db_last_error(connection);
            return false;
        }
    }
    const bool chain = context.parameters.personal_account == tariffs::kOn;
    for (const QStringList& bill : kept) {
        const auto number = static_cast<qint64>(platform::to_number(bill.value(0)));
        const auto put_back = [&](QString* failure) {
            platform::PreparedStatement write(
                connection, QStringLiteral("update 总收费 set 实收金额=?,预存扣款=?,本月接转=? "
                                           "where 收据号=? and 标志=1 and 收费标志=1"));
            write.bind_number(1, platform::to_number(bill.value(2)));
            write.bind_number(2, platform::to_number(bill.value(3)));
            write.bind_number(3, platform::to_number(bill.value(4)));
            write.bind_integer(4, number);
            qint64 changed = 0;
            if (write.execute(&changed) && changed >= 1) return true;
            *failure = platform::db_last_error(connection);
            return false;
        };
        const double change = platform::round_cents(platform::to_number(bill.value(4)) -
                                                    platform::to_number(bill.value(5)));
        bool passed_on = chain && !platform::money_is_zero(change);
        if (passed_on) {
            // A change the payment wrote on the bill but passed on to nothing (a paid bill after
            // it kept it from the bills after) is not taken back from them: the chain then
            // carries out short of exactly what putting it back returns.
            bool read = false;
            const double imbalance = tariffs::chain_imbalance(connection, bill.value(1), &read);
            if (!read) {
                *error = platform::db_last_error(connection);
                return false;
            }
            passed_on = !platform::money_is_zero(imbalance - change);
        }
        if (passed_on ? !reading::change_carry_out_in_place(connection, context, bill.value(1),
                                                            number, put_back, error,
                                                            priced_at_nothing)
                      : !put_back(error))
            return false;
    }
    platform::PreparedStatement forget(connection,
                                       QStringLiteral("delete from 付款前金额 where 流水号=?"));
    forget.bind_integer(1, serial);
    if (forget.execute()) return true;
    *error = platform::db_last_error(connection);
    return false;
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
    // A later bill billed again may find its readings priced at nothing by now: they stay
    // unbilled, and the outcome names them.
    QList<std::pair<QString, QString>> priced_at_nothing;
    if (QString error; !put_back_money(connection, serial, context, &error, &priced_at_nothing)) {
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
    if (!priced_at_nothing.isEmpty())
        out.messages << platform::information(reading::unpriced_readings_text(priced_at_nothing));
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
    if (!transaction.active() || !platform::db_execute(connection, sql)) return out;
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
