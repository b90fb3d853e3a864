/*
 * Builds and runs the SQL behind the meter-change page: reading an account and a stored change for
 * the entry window, saving and deleting changes, and turning the query window's choices into a
 * clause for meter_change_list_statement. Saves and deletes run their statements inside
 * shell::write_with_log, so the change row, the account's 计量编号 update and the log row commit
 * together or not at all. Edits and deletes guard the account update with the number the account
 * must still carry, so an older change cannot overwrite the number written by a later one.
 */
#include "reading/meter_changes.h"

#include <cmath>
#include <optional>

#include "platform/convert.h"
#include "platform/db.h"
#include "platform/money.h"
#include "platform/query.h"
#include "shell/operation_log.h"

namespace reading {

// Read by the entry window's constructor; any value other than 1 means add.
int meter_change_edit_mode = 0;
// Set when the entry window loads a change for editing; the save receives it through the form.
QString edited_meter_change_number;

using platform::sql_quote;

namespace {

const QString kLogGroup = QStringLiteral("基本设置");
const QString kLogItem = QStringLiteral("换表管理");

// Turns typed text into a change 编号: the fraction is truncated, and NaN or a magnitude of 9e15 or
// more gives 0 instead of an out-of-range cast.
qint64 whole_id(const QString& text) {
    const double value = std::trunc(platform::to_number(text));
    if (!(std::fabs(value) < 9e15)) return 0;
    return static_cast<qint64>(value);
}

}  // namespace

// Joins a change to its meter account in 用户表管理 and that account's 父号 to the household in 用户信息表, so
// a change is listed only when both rows exist; the trailing space lets a condition be appended
// directly.
QString meter_change_list_statement() {
    return QStringLiteral(
        "select 换表管理.编号,换表管理.户号,用户信息表.用户名,用户信息表.居住街道,"
        "用户信息表.详细地址,换表管理.旧表编号,换表管理.换表日期,换表管理.操作人员,"
        "换表管理.新表编号,换表管理.执行日期,换表管理.换表起方 from 换表管理,用户信息表,"
        "用户表管理 where 用户表管理.户号=换表管理.户号 and 用户表管理.父号=用户信息表.户号 ");
}

// A condition for the list statement: changes dated today, sorted by change 编号.
QString meter_change_today_condition(const QDate& today) {
    return QStringLiteral(" and 换表管理.换表日期=") + platform::date_to_sql_literal(today) +
           QStringLiteral("  ORDER  BY 换表管理.编号");
}

MeterChangeAccount find_meter_change_account(platform::Connection& connection,
                                             const QString& account) {
    MeterChangeAccount found;
    platform::RecordSet records;
    // A failed query and an unknown account both return the default value with found false; only
    // the first row is read.
    if (!platform::query_open(
            records, connection,
            QStringLiteral("select 用户信息表.居住街道,用户信息表.用户名,用户信息表.详细地址,"
                           "用户表管理.收费项目,用户表管理.计量编号,用户信息表.性质 from "
                           "用户表管理,用户信息表 where 用户表管理.父号=用户信息表.户号 and "
                           "用户表管理.户号=") +
                sql_quote(account)) ||
        platform::recordset_eof(records))
        return found;
    found.found = true;
    found.street = platform::recordset_field_text(records, 0);
    found.name = platform::recordset_field_text(records, 1);
    found.address = platform::recordset_field_text(records, 2);
    found.fee_item = platform::recordset_field_text(records, 3);
    found.meter_number = platform::recordset_field_text(records, 4);
    // 性质 is read as a flag; when it is true the entry window refuses the account.
    found.composite = platform::recordset_field_bool(records, 5);
    return found;
}

MeterChangeRow load_meter_change(platform::Connection& connection, qint64 id) {
    MeterChangeRow row;
    platform::RecordSet records;
    // A failed query or unknown id returns found false and an invalid change_date, which the entry
    // window skips when setting its date box.
    if (!platform::query_open(
            records, connection,
            QStringLiteral("select 户号,旧表编号,新表编号,换表日期,换表起方,执行日期,"
                           "操作人员 from 换表管理 where 编号=") +
                QString::number(id)) ||
        platform::recordset_eof(records))
        return row;
    row.found = true;
    row.account = platform::recordset_field_text(records, 0);
    row.old_number = platform::recordset_field_text(records, 1);
    row.new_number = platform::recordset_field_text(records, 2);
    row.change_date = platform::recordset_field_date(records, 3).date();
    row.start = platform::recordset_field_number(records, 4);
    row.execution = platform::recordset_field_text(records, 5);
    row.operator_name = platform::recordset_field_text(records, 6);
    return row;
}

// The literal 管理员 is filtered out, so it is never offered as an operator.
QStringList change_operator_names(platform::Connection& connection) {
    return platform::query_column(
        connection, QStringLiteral("select 收费人员 from 收费员 where 收费人员<>'管理员'"));
}

MeterChangeOutcome save_meter_change(platform::Connection& connection, const MeterChangeForm& form,
                                     const shell::RunContext& run) {
    using Focus = MeterChangeOutcome::Focus;
    using Result = MeterChangeOutcome::Result;
    MeterChangeOutcome out;
    // Each refusal returns a copy of out with its result still the default Refused, its message
    // and the field to focus.
    auto refuse = [&](const char16_t* message, Focus focus) {
        out.message = QString::fromUtf16(message);
        out.focus = focus;
        return out;
    };
    // Only the account is trimmed before its emptiness test; the operator is taken as the combo
    // shows it.
    QString account = platform::text_trim(form.account);
    if (account.isEmpty()) return refuse(u"用户户号不能不空！", Focus::Account);
    if (form.operator_name.isEmpty()) return refuse(u"操作人员不能不空！", Focus::Operator);
    using platform::TypedKind;
    // The year must parse as a count; otherwise the message comes from not_a_number_text and the
    // year box is focused.
    const std::optional<double> typed_year = platform::read_typed_number(form.year_text, TypedKind::Count);
    if (!typed_year) {
        out.message = platform::not_a_number_text(QStringLiteral("执行年"), TypedKind::Count);
        out.focus = Focus::Year;
        return out;
    }
    const double year = *typed_year;
    // A year of zero, or within 1e-7 of it, counts as not given.
    if (std::fabs(year) <= 1e-7) return refuse(u"执行年不能不空！", Focus::Year);
    if (form.month_text.isEmpty()) return refuse(u"执行月不能不空！", Focus::Month);
    // The new meter's first reading: every later usage starts from it.
    const std::optional<double> typed_start = platform::read_typed_number(form.start_text, TypedKind::Number);
    if (!typed_start) {
        out.message = platform::not_a_number_text(QStringLiteral("换表起方"), TypedKind::Number);
        out.focus = Focus::Start;
        return out;
    }

    // Both meter numbers are trimmed for the change row; the execution text joins the year and the
    // month text with '-', giving the 'Y-M' form.
    const QString new_number = platform::text_trim(form.new_number);
    const QString old_number = platform::text_trim(form.old_number);
    const QString start = platform::sql_number(*typed_start);
    const QString date = platform::date_to_sql_literal(form.change_date);
    const QString execution = platform::to_text(year) + u'-' + form.month_text;

    QString sql;
    // The number the account must still carry for this save to write the new one (edit only).
    QString number_in_effect;
    bool edit_found = false;
    if (form.edit) {
        // Editing reads the stored row first: its 户号 replaces the typed account, and its current
        // 新表编号 becomes the number the account must still carry.
        const qint64 id = whole_id(form.edited_id);
        platform::RecordSet change;
        if (platform::query_open(change, connection,
                                 QStringLiteral("select 户号,新表编号 from 换表管理 where 编号=") +
                                     QString::number(id)) &&
            !platform::recordset_eof(change)) {
            edit_found = true;
            // The change keeps its account, so the number goes to that account.
            account = platform::recordset_field_text(change, 0);
            number_in_effect = platform::recordset_field_text(change, 1);
        }
        // The update leaves 户号 and 旧表编号 as stored; an 编号 that matches no row changes nothing.
        sql = QStringLiteral("update 换表管理 set 新表编号=") + sql_quote(new_number) +
              QStringLiteral(",操作人员=") + sql_quote(form.operator_name) +
              QStringLiteral(",换表日期=") + date + QStringLiteral(",换表起方=") + start +
              QStringLiteral(",执行日期=") + sql_quote(execution) + QStringLiteral(" where 编号=") +
              QString::number(id);
    } else {
        // Adding takes the typed account and the old number the look-up put into the form.
        sql =
            QStringLiteral(
                "insert into 换表管理 (户号,旧表编号,新表编号,换表起方,换表日期,执行日期,操作人员) "
                "values ( ") +
            sql_quote(account) + u',' + sql_quote(old_number) + u',' + sql_quote(new_number) +
            u',' + start + u',' + date + u',' + sql_quote(execution) + u',' +
            sql_quote(form.operator_name) + u')';
    }
    QString number_update = QStringLiteral("update 用户表管理 set 计量编号=") +
                            sql_quote(form.new_number) + QStringLiteral(" where 户号=") +
                            sql_quote(account);
    // Example: an account got M1 from change A, then M2 from change B; editing A to M3 finds 计量编号
    // M2, not M1, so the guard matches no row and the account keeps M2. Adds carry no guard.
    if (form.edit) number_update += QStringLiteral(" and 计量编号=") + sql_quote(number_in_effect);
    const QString remark =
        (form.edit ? QStringLiteral("换表修改户号:") : QStringLiteral("换表添加户号:")) + account +
        QStringLiteral("新表号:") + form.new_number;
    // The change row, the account's number and the log row are one commit: a change kept
    // without its number would leave the account reading under the old meter.
    const shell::LoggedWrite saved =
        shell::write_with_log(connection, run, kLogGroup, kLogItem, remark, [&] {
            // A failing change statement records the provider's error followed by the statement
            // text and ends the write.
            if (!platform::db_execute(connection, sql)) {
                out.message = platform::db_last_error(connection) + sql;
                return false;
            }
            // When the edited change was not found there is no number to guard with, so the
            // account update is skipped and the write still counts as done.
            return (form.edit && !edit_found) || platform::db_execute(connection, number_update);
        });
    if (!saved.done) {
        out.result = Result::Failed;
        // A failure that left no message, such as the account update or the commit, takes the
        // connection's last error.
        if (out.message.isEmpty()) out.message = platform::db_last_error(connection);
        return out;
    }
    out.result = Result::Done;
    out.message = QStringLiteral("执行成功,请刷新显示！");
    out.log_failed = saved.log_failed;
    return out;
}

MeterChangeOutcome delete_meter_change(platform::Connection& connection, qint64 id,
                                       const shell::RunContext& run) {
    MeterChangeOutcome out;
    // out starts as Failed with no message, so the early return reports failure silently.
    out.result = MeterChangeOutcome::Result::Failed;
    QString old_number, account, new_number;
    {
        platform::RecordSet change;
        // The change's numbers and account are read before the write, since the account update
        // needs them and the row is deleted within it.
        if (!platform::query_open(
                change, connection,
                QStringLiteral("select 旧表编号,户号,新表编号 from 换表管理 where 编号=") +
                    QString::number(id)))
            return out;
        old_number = platform::recordset_field_text(change, 0);
        account = platform::recordset_field_text(change, 1);
        new_number = platform::recordset_field_text(change, 2);
    }
    // The old number goes back and the change goes, or neither, and with them their log row.
    const shell::LoggedWrite deleted = shell::write_with_log(
        connection, run, kLogGroup, kLogItem,
        QStringLiteral("删除编号:") + QString::number(id) + QStringLiteral("户号:") + account, [&] {
            // The account update runs first and the delete only if it succeeds; the 计量编号 guard
            // keeps the number of an account that has moved on to a later meter.
            return platform::db_execute(connection,
                                        QStringLiteral("update 用户表管理 set  计量编号=") +
                                            sql_quote(old_number) + QStringLiteral(" where 户号=") +
                                            sql_quote(account) + QStringLiteral(" and 计量编号=") +
                                            sql_quote(new_number)) &&
                   platform::db_execute(
                       connection,
                       QStringLiteral("Delete from 换表管理 where 编号=") + QString::number(id));
        });
    if (!deleted.done) return out;
    out.result = MeterChangeOutcome::Result::Done;
    out.log_failed = deleted.log_failed;
    out.message = QStringLiteral("删除成功,请刷新数据！");
    return out;
}

MeterChangeCondition meter_change_query_condition(const MeterChangeQuery& query) {
    MeterChangeCondition out;
    QString order;
    // Order indices 0 to 2 map to a sort; -1 or any other value adds no ORDER BY.
    switch (query.order) {
        case 0:
            order = QStringLiteral(" ORDER  BY 用户表管理.编号   ");
            break;
        case 1:
            order = QStringLiteral(" ORDER  BY 换表管理.编号");
            break;
        case 2:
            order = QStringLiteral(" ORDER  BY 用户信息表.居住街道");
            break;
        default:
            break;
    }
    // Sets the refusal when the typed text is empty and reports whether the query may go on; the
    // text is used untrimmed.
    auto needs_text = [&](const char16_t* refusal) {
        if (query.text.isEmpty()) out.refusal = QString::fromUtf16(refusal);
        return out.refusal.isEmpty();
    };
    QString condition;
    switch (query.criterion) {
        // None returns an empty clause, dropping any chosen order too.
        case MeterChangeCriterion::None:
            return out;
        case MeterChangeCriterion::Account:
            if (!needs_text(u"待查询的户号不能为空！")) return out;
            condition = QStringLiteral(" and 用户表管理.户号  = ") + sql_quote(query.text);
            break;
        case MeterChangeCriterion::Name:
            if (!needs_text(u"待查询的户名不能为空！")) return out;
            // Names match by prefix: typing 张 gives LIKE on '张%'.
            condition =
                QStringLiteral(" and 用户信息表.用户名  LIKE ") + sql_quote(query.text + u'%');
            break;
        case MeterChangeCriterion::MeterNumber:
            if (!needs_text(u"待查询的计量编号不能为空！")) return out;
            condition = QStringLiteral(" and 换表管理.新表编号=") + sql_quote(query.text);
            break;
        case MeterChangeCriterion::Street:
            if (!needs_text(u"待查询的街道不能为空！")) return out;
            condition = QStringLiteral(" and 用户信息表.居住街道=") + sql_quote(query.text);
            break;
        case MeterChangeCriterion::ChangeDate:
            // Both date bounds are inclusive and never refused; a start later than the end simply
            // matches nothing.
            condition = QStringLiteral(" and 换表管理.换表日期>=") +
                        platform::date_to_sql_literal(query.from) +
                        QStringLiteral(" and 换表管理.换表日期<=") +
                        platform::date_to_sql_literal(query.to);
            break;
        case MeterChangeCriterion::Operator:
            if (!needs_text(u"待查询的操作人员不能为空！")) return out;
            condition = QStringLiteral(" and 换表管理.操作人员=") + sql_quote(query.text);
            break;
    }
    // The clause starts with ' and' so it appends straight onto the list statement.
    out.clause = condition + order;
    return out;
}

}  // namespace reading
