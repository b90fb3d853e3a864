/*
 * Saves and deletes single meter accounts from the meter form, turning each outcome into the
 * messages the caller shows. A save first refuses bad input without touching the database: unknown
 * household, empty texts, non-numeric boxes, a multiplier not above zero, or a second account for
 * the same fee item. It then inserts or updates the account, keeps the household's 物业类别 in step
 * with its property-fee account and writes the log row, all in one transaction. A delete reads the
 * account for its log text, removes it and logs it in the same way.
 */
#include "households/meter_entry.h"

#include "households/meter_account.h"
#include "platform/convert.h"
#include "platform/money.h"
#include "platform/query.h"
#include "shell/operation_log.h"

namespace households {

namespace {

using platform::information;
using platform::sql_quote;

// A refusal carries one information message and the form box to focus; nothing has been written
// when one is returned.
MeterSaveOutcome refusal(const QString& text, MeterField focus = MeterField::None) {
    MeterSaveOutcome outcome;
    outcome.focus = focus;
    outcome.messages << information(text);
    return outcome;
}

// Used after a statement or transaction step fails, returning the database's last error text; the
// transaction is left without a commit.
MeterSaveOutcome failure(platform::Connection& connection) {
    MeterSaveOutcome outcome;
    outcome.messages << platform::database_error(platform::db_last_error(connection));
    return outcome;
}

}  // namespace

MeterSaveOutcome save_meter_account(platform::Connection& connection, const MeterEntry& entry,
                                    const shell::RunContext& context) {
    // The trimmed household is used for the lookup, the duplicate check, the insert and the add
    // log, while a modification writes and logs entry.edited_household as given.
    const QString household = platform::text_trim(entry.household);
    if (!platform::query_exists(connection, QStringLiteral("select 户号 from 用户信息表 where 户号=") +
                                                sql_quote(household)))
        return refusal(QStringLiteral("没此用户，请在用户管理中添加用户信息!"), MeterField::Household);
    if (entry.fee_item.isEmpty() || entry.price_category.isEmpty() || entry.reader.isEmpty())
        return refusal(QStringLiteral("收费项目、价格类别、抄表人员不能为空！"));
    // Every reading of the account starts from these two: a box that holds no number is named,
    // never stored as 0.
    using platform::TypedKind;
    const platform::TypedBoxes typed = platform::read_typed_boxes(
        {{QStringLiteral("开始起数"), entry.start_reading, TypedKind::Number},
         {QStringLiteral("倍率"), entry.multiplier, TypedKind::Count}});
    // The boxes are read in list order, so values[0] is the start reading and values[1] the
    // multiplier, and refused index 0 points the focus at the start box.
    if (!typed.ok())
        return refusal(typed.message,
                       typed.refused == 0 ? MeterField::StartReading : MeterField::Multiplier);
    const double start = typed.values[0];
    const double multiplier = typed.values[1];
    // The multiplier is compared with the same tolerance as every amount.
    if (!platform::money_positive(multiplier))
        return refusal(QStringLiteral("倍率不能小于等于0！"), MeterField::Multiplier);
    // One account per fee item, unless the household has several meters (性质 set).
    bool several_meters = false;
    {
        platform::RecordSet kind(connection);
        // When 性质 cannot be read, several_meters stays false and the stricter one-account-per-item
        // check applies.
        if (platform::recordset_open(kind, QStringLiteral("select 性质 from 用户信息表 where 户号=") +
                                               sql_quote(household)))
            several_meters = platform::recordset_field_bool(kind, 0);
    }
    if (!several_meters) {
        QString sql = QStringLiteral("select count(*) from 用户表管理 where 父号=") +
                      sql_quote(household) + QStringLiteral(" and 收费项目=") +
                      sql_quote(entry.fee_item);
        // A modification excludes its own row: editing account 编号 12, the household's only 水
        // account, with 水 still selected counts 0 and passes.
        if (!entry.adding) sql += QStringLiteral(" and 编号<>") + QString::number(entry.edited_id);
        if (platform::query_integer(connection, sql) >= 1)
            return refusal(QStringLiteral("该用户的收费项目已经添加!"));
    }

    const bool property_fee = platform::text_trim(entry.fee_item) == kPropertyFeeItem;
    // A property-fee account always gets reader 系统, whatever the form's reader box says, and so
    // lands at the end of 系统's walk.
    const QString reader = property_fee ? kSystemReader : platform::text_trim(entry.reader);
    const QString meter_number = platform::text_trim(entry.meter_number);

    // The number and reading-order look-ups run inside the transaction that also holds the insert.
    platform::Transaction transaction(connection);
    if (!transaction.active()) return failure(connection);
    QString statement;
    QString account_number;  // the account written, for the log
    if (entry.adding) {
        // A number no account has, at the end of the reader's walk.
        HouseholdMeter meter;
        meter.number = next_meter_account_number(connection, household);
        meter.reading_order = next_reading_order(connection, reader);
        // A look-up that failed has told its own error already.
        if (meter.number.isEmpty() || meter.reading_order == 0) return {};
        meter.fee_item = entry.fee_item;
        meter.price_category = entry.price_category;
        meter.start_reading = start;
        meter.reader = reader;
        meter.multiplier = multiplier;
        meter.meter_number = meter_number;
        meter.set_up = entry.set_up;
        meter.household = household;
        meter.state = entry.state;
        statement = meter_insert_statement(meter);
        account_number = meter.number;
    } else {
        // Number, household and reading order stay as they are.
        statement = QStringLiteral("update 用户表管理 set 收费项目=") + sql_quote(entry.fee_item) +
                    QStringLiteral(",价格类别=") + sql_quote(entry.price_category) +
                    QStringLiteral(",开始起数=") + platform::sql_number(start) +
                    QStringLiteral(",抄表人员=") + sql_quote(reader) + QStringLiteral(",倍率=") +
                    platform::sql_number(multiplier) + QStringLiteral(",计量编号=") +
                    sql_quote(meter_number) + QStringLiteral(",建表时间=") +
                    platform::date_to_quoted(entry.set_up) + QStringLiteral(",状态=") +
                    sql_quote(entry.state) + QStringLiteral(" where 编号=") +
                    QString::number(entry.edited_id);
    }
    if (!platform::db_execute(connection, statement)) return failure(connection);
    // The household's property category follows its property-fee account, in the same step:
    // an account and a household that disagree would bill one category and show another.
    if (property_fee &&
        !platform::db_execute(connection,
                              QStringLiteral("update 用户信息表 set 物业类别=") +
                                  sql_quote(entry.price_category) + QStringLiteral("where 户号=") +
                                  sql_quote(entry.adding ? household : entry.edited_household)))
        return failure(connection);
    // A modification carries only 编号, so the account number for the log is read back here; a
    // failed read leaves it empty in the log text.
    if (!entry.adding)
        account_number = platform::query_text(
            connection, QStringLiteral("select 户号 from 用户表管理 where 编号=") +
                            QString::number(entry.edited_id));
    // The account and its log row go in together.
    const bool logged = shell::write_operation_log(
        connection, context, QStringLiteral("用户管理"),
        entry.adding ? QStringLiteral("用户添加") : QStringLiteral("用户修改"),
        (entry.adding ? QStringLiteral("添加计量：户号：") : QStringLiteral("修改计量：户号：")) +
            (entry.adding ? household : entry.edited_household) + QStringLiteral(" 抄表户号：") +
            account_number + QStringLiteral(" 收费项目：") + entry.fee_item +
            QStringLiteral("，共1条。"));
    // A failed commit reports the database error, and saved stays unset.
    if (!transaction.commit()) return failure(connection);

    MeterSaveOutcome outcome;
    outcome.saved = true;
    if (!logged) outcome.messages << information(QStringLiteral("添加日志失败！"));
    outcome.messages << information(QStringLiteral("执行成功!"));
    return outcome;
}

platform::Messages delete_meter_account(platform::Connection& connection, qint64 id,
                                        const shell::RunContext& context) {
    const auto failed = [&connection] {
        return platform::Messages{platform::database_error(platform::db_last_error(connection))};
    };
    // The account and its log row go out and in together.
    platform::Transaction transaction(connection);
    if (!transaction.active()) return failed();
    bool read = false;
    // value(0) yields an empty list when no row has this 编号, which the log step below checks for.
    const QStringList account =  // 父号, 户号, 收费项目, for the log
        platform::query_rows(
            connection,
            QStringLiteral("select 父号,户号,收费项目 from 用户表管理 where 编号=") +
                QString::number(id),
            platform::OnFailure::Quiet, &read)
            .value(0);
    if (!read) return failed();
    // Readings and bills of the account stay where they are.
    qint64 deleted = 0;
    if (!platform::db_execute(
            connection, QStringLiteral("delete from 用户表管理 where 编号=") + QString::number(id),
            &deleted))
        return failed();
    // With nothing deleted or no row read there is no log row to write, so logged counts as true
    // and no log failure is shown; the success message still follows.
    const bool logged =
        deleted == 0 || account.isEmpty() ||
        shell::write_operation_log(
            connection, context, QStringLiteral("用户管理"), QStringLiteral("用户删除"),
            QStringLiteral("删除计量：户号：") + account[0] + QStringLiteral(" 抄表户号：") +
                account[1] + QStringLiteral(" 收费项目：") + account[2] +
                QStringLiteral("，共1条。"));
    // The delete and its log row are kept only if this commit succeeds; otherwise the database
    // error is returned instead of the success message.
    if (!transaction.commit()) return failed();
    platform::Messages messages;
    if (!logged) messages << information(QStringLiteral("添加日志失败！"));
    messages << information(QStringLiteral("删除成功，请刷新显示！"));
    return messages;
}

}  // namespace households
