/*
 * Keeps the table of meters billed a fixed monthly quantity and turns it into pending readings.
 * The list statement and the two look-ups feed the windows, and read_meter_info maps the first row
 * of either look-up into a FixedMeterInfo. Saving and deleting each run their statement and its
 * operation-log row inside one platform::Transaction, so the commit decides both.
 * generate_fixed_readings first copies every fixed row into memory. Then, in one transaction, it
 * skips meters already read this month, takes each start from fixed_start_reading and inserts a
 * pending row priced by category_price.
 */
#include "reading/fixed_readings.h"

#include <cmath>
#include <vector>

#include "platform/convert.h"
#include "platform/db.h"
#include "platform/money.h"
#include "platform/query.h"
#include "reading/reading_rules.h"
#include "shell/operation_log.h"

namespace reading {

// Shared with the window code. The info window's constructor and its save both read it, so the
// list window must set it before opening that window. Any value other than 1 is treated as an add.
int fixed_reading_edit_mode = 0;

using platform::sql_number;
using platform::sql_quote;

QString fixed_readings_list_statement() {
    // The list window reads these columns by name (编号, 户号, 用户名, 固定用量, 水损 and the rest), so a
    // renamed column here must be renamed there too.
    return QStringLiteral(
        "select 用户表管理.户号,用户表管理.收费项目,用户表管理.价格类别,用户信息表.居住街道,"
        "用户信息表.用户名,用户信息表.详细地址,固定抄表.固定用量,固定抄表.水损,固定抄表.编号 from "
        "用户信息表,固定抄表,用户表管理 where 用户表管理.户号=固定抄表.户号 and "
        "用户信息表.户号=用户表管理.父号 order by 固定抄表.编号");
}

namespace {

// Returns found=false when the query fails or yields no row, and reads only the first row.
// with_amounts tells whether the statement selects 固定用量 and 水损; only load_fixed_reading's does.
FixedMeterInfo read_meter_info(platform::Connection& connection, const QString& sql,
                               bool with_amounts) {
    FixedMeterInfo info;
    platform::RecordSet records;
    if (!platform::query_open(records, connection, sql) || platform::recordset_eof(records))
        return info;
    auto text = [&](const char16_t* name) {
        return platform::recordset_field_text(records, QString::fromUtf16(name));
    };
    info.found = true;
    info.account = text(u"户号");
    info.street = text(u"居住街道");
    info.name = text(u"用户名");
    info.address = text(u"详细地址");
    info.fee_item = text(u"收费项目");
    info.category = text(u"价格类别");
    if (with_amounts) {
        info.usage = platform::recordset_field_number(records, QStringLiteral("固定用量"));
        info.loss = platform::recordset_field_number(records, QStringLiteral("水损"));
    }
    return info;
}

}  // namespace

// Finds any meter in 用户表管理, whether it has a fixed row or not. A meter whose 父号 matches no
// household is not found.
FixedMeterInfo find_fixed_meter(platform::Connection& connection, const QString& account) {
    return read_meter_info(
        connection,
        QStringLiteral("select 用户表管理.户号,用户信息表.居住街道,用户信息表.用户名,"
                       "用户信息表.详细地址,用户表管理.收费项目,用户表管理.价格类别 from "
                       "用户信息表,用户表管理 where 用户表管理.户号=") +
            sql_quote(platform::text_trim(account)) +
            QStringLiteral(" and 用户表管理.父号=用户信息表.户号"),
        false);
}

// The id is joined as a plain number, so the 0 that whole_id gives for an empty selection finds
// only a row numbered 0.
FixedMeterInfo load_fixed_reading(platform::Connection& connection, qint64 id) {
    return read_meter_info(
        connection,
        QStringLiteral(
            "select 用户表管理.户号,用户信息表.居住街道,用户信息表.用户名,"
            "用户信息表.详细地址,固定抄表.固定用量,固定抄表.水损,固定抄表.编号,"
            "用户表管理.收费项目,用户表管理.价格类别 from 用户信息表,用户表管理,固定抄表 "
            "where 用户表管理.户号=固定抄表.户号 and 用户信息表.户号=用户表管理.父号 and "
            "固定抄表.编号=") +
            QString::number(id),
        true);
}

namespace {

const QString kFixedLogGroup = QStringLiteral("抄表管理");
const QString kFixedLogItem = QStringLiteral("固定抄表");
const QString kDone = QStringLiteral("执行成功！");
const QString kNotDone = QStringLiteral("执行失败！");

// Read from the table rather than the form, so the log names the meter the row actually has.
QString fixed_account_of(platform::Connection& connection, qint64 id) {
    return platform::query_text(
        connection, QStringLiteral("select 户号 from 固定抄表 where 编号=") + QString::number(id));
}

}  // namespace

FixedReadingOutcome save_fixed_reading(platform::Connection& connection,
                                       const FixedReadingForm& form,
                                       const shell::RunContext& context) {
    using Focus = FixedReadingOutcome::Focus;
    using Result = FixedReadingOutcome::Result;
    FixedReadingOutcome out;
    const QString account = platform::text_trim(form.account);
    // An account of only spaces is refused too, because the check runs after trimming; result
    // stays Refused.
    if (account.isEmpty()) {
        out.message = QStringLiteral("户号不能为空！");
        out.focus = Focus::Account;
        return out;
    }
    using platform::TypedKind;
    // read_typed_boxes checks the boxes in this order. refused is the index of the box it stopped
    // at, so 0 sends the focus to usage and anything else sends it to loss.
    const platform::TypedBoxes typed = platform::read_typed_boxes(
        {{QStringLiteral("固定用量"), form.usage_text, TypedKind::Number},
         {QStringLiteral("损耗"), form.loss_text, TypedKind::Number}});
    if (!typed.ok()) {
        out.message = typed.message;
        out.focus = typed.refused == 0 ? Focus::Usage : Focus::Loss;
        return out;
    }
    // Usage is truncated before the check, so 0.9 becomes 0 and is refused, while 12.7 is saved as
    // 12. Loss keeps its fraction.
    const double usage = std::trunc(typed.values[0]);
    // Written as a negated comparison so that a NaN is refused as well.
    if (!(usage > 0)) {
        out.message = QStringLiteral("固定用量不能小于等于0");
        out.focus = Focus::Usage;
        return out;
    }
    if (!platform::query_exists(
            connection,
            QStringLiteral("select 户号 from 用户表管理 where 户号=") + sql_quote(account))) {
        out.message = QStringLiteral("请在计量管理中设置计量表！");
        // AccountSelected makes the window select the account text before focusing it.
        out.focus = Focus::AccountSelected;
        return out;
    }
    const double loss = typed.values[1];
    // Set before the transaction begins, so even a failed save writes the shortest form of the
    // loss back into its box.
    out.loss_text = platform::to_text(loss);
    // Returns a copy of out with Failed, 执行失败！ and log_failed cleared; the loss text set above is
    // kept.
    const auto failed = [&out] {
        out.result = Result::Failed;
        out.message = kNotDone;
        out.log_failed = false;
        return out;
    };
    // The row and its log row go in together, or neither.
    platform::Transaction transaction(connection);
    if (!transaction.active()) return failed();
    QString sql;
    QString remark;
    if (form.edit) {
        sql = QStringLiteral(" update 固定抄表  set 固定用量=") + sql_number(usage) +
              QStringLiteral(",水损=") + sql_number(loss) + QStringLiteral(" where 编号=") +
              QString::number(form.id);
        // The row keeps its own meter, whatever the box holds.
        remark = QStringLiteral("修改固定抄表：编号：") + QString::number(form.id) +
                 QStringLiteral(" 户号：") + fixed_account_of(connection, form.id);
    } else {
        // The duplicate check applies to inserts only. Its refusal leaves result Refused and focus
        // None, and nothing has been written.
        if (platform::query_exists(
                connection,
                QStringLiteral("select 户号 from 固定抄表 where 户号=") + sql_quote(account))) {
            out.message = QStringLiteral("该用户已经有固定抄表记录，不能重复添加！");
            return out;
        }
        sql = QStringLiteral("insert into 固定抄表 (户号,固定用量,水损) values ( ") +
              sql_quote(account) + u',' + sql_number(usage) + u',' + sql_number(loss) + u')';
        remark = QStringLiteral("添加固定抄表：户号：") + account;
    }
    qint64 written = 0;
    if (!platform::db_execute(connection, sql, &written)) return failed();
    // An edit of a row deleted meanwhile changed nothing and leaves no row.
    out.log_failed = written > 0 && !shell::write_operation_log(
                                        connection, context, kFixedLogGroup, kFixedLogItem,
                                        remark + QStringLiteral(" 固定用量：") + sql_number(usage) +
                                            QStringLiteral(" 损耗：") + sql_number(loss) +
                                            QStringLiteral("，共1条。"));
    // A failed commit reports Failed through failed(), which also clears log_failed.
    if (!transaction.commit()) return failed();
    out.result = Result::Saved;
    out.message = kDone;
    return out;
}

FixedDeleteOutcome delete_fixed_reading(platform::Connection& connection, qint64 id,
                                        const shell::RunContext& context) {
    FixedDeleteOutcome out;
    // Starts as a failure with deleted false, so every early return reports 执行失败！.
    out.message = kNotDone;
    platform::Transaction transaction(connection);
    if (!transaction.active()) return out;
    // Read before the delete, while the row still exists, so the log row can name its meter.
    const QString account = fixed_account_of(connection, id);
    qint64 deleted = 0;
    if (!platform::db_execute(
            connection, QStringLiteral("Delete  from 固定抄表 where 编号=") + QString::number(id),
            &deleted))
        return out;
    // No row deleted counts as logged, because there is nothing to log.
    const bool logged =
        deleted == 0 || shell::write_operation_log(
                            connection, context, kFixedLogGroup, kFixedLogItem,
                            QStringLiteral("删除固定抄表：编号：") + QString::number(id) +
                                QStringLiteral(" 户号：") + account + QStringLiteral("，共1条。"));
    if (!transaction.commit()) return out;
    out.deleted = true;
    out.log_failed = !logged;
    out.message = kDone;
    return out;
}

// Begins from opening and replaces it with 止方 of the newest 抄表总表 row for the account.
// meter_change_start then gets start by pointer and may replace it again. Example: opening 100 and
// a latest 止方 of 350 give 350.
double fixed_start_reading(platform::Connection& connection, const QString& account,
                           const QDate& today, double opening) {
    double start = opening;
    platform::RecordSet last;
    if (platform::query_open(last, connection,
                             QStringLiteral("select top 1 止方 from 抄表总表 where 户号=") +
                                 sql_quote(account) + QStringLiteral("order by 抄表日期 DESC")) &&
        !platform::recordset_eof(last))
        start = platform::recordset_field_number(last, 0);
    meter_change_start(connection, account, today, &start);
    return start;
}

FixedGenerationOutcome generate_fixed_readings(platform::Connection& connection,
                                               const shell::RunContext& context) {
    const QDate today = context.today();
    FixedGenerationOutcome out;
    struct Fixed {
        QString account;
        double usage;
        double loss;
    };
    // The inner scope closes this record set before the loop opens others on the same connection.
    std::vector<Fixed> fixed;
    {
        platform::RecordSet records;
        if (platform::query_open(records, connection,
                                 QStringLiteral("select 户号,固定用量,水损 from 固定抄表")))
            for (; !platform::recordset_eof(records); platform::recordset_move_next(records))
                fixed.push_back({platform::recordset_field_text(records, 0),
                                 platform::recordset_field_number(records, 1),
                                 platform::recordset_field_number(records, 2)});
    }
    // A failed query and an empty table both end here with NoRows.
    if (fixed.empty()) {
        out.message = QStringLiteral("没有固定抄表数据！");
        return out;
    }
    const QString this_month =
        QStringLiteral(" and ") + month_condition(QStringLiteral("抄表日期"), today);
    // One transaction for the run, committed at its end (also when a missing meter ends it): the
    // rows written before stay, and a failed insert skips its meter only.
    platform::Transaction run(connection);
    if (!run.active()) {
        out.message = platform::db_last_error(connection);
        return out;
    }
    // Set before the loop. A missing meter changes it to MeterMissing and stops the loop, so later
    // fixed rows are not visited.
    out.result = FixedGenerationOutcome::Result::Done;
    for (const Fixed& f : fixed) {
        const QString account = sql_quote(f.account);
        // Skipping meters that already have a committed or a pending reading this month means a
        // second run in the same month writes nothing.
        if (platform::query_exists(
                connection,
                QStringLiteral("select 户号 from 抄表总表 where 户号=") + account + this_month))
            continue;
        if (platform::query_exists(
                connection,
                QStringLiteral("select 户号 from 抄表管理 where 户号=") + account + this_month))
            continue;
        platform::RecordSet meter;
        if (!platform::query_open(meter, connection,
                                  QStringLiteral("select 开始起数,收费项目,价格类别,父号,抄表人员 "
                                                 "from 用户表管理 where 户号=") +
                                      account) ||
            platform::recordset_eof(meter)) {
            out.result = FixedGenerationOutcome::Result::MeterMissing;
            out.missing_account = f.account;
            out.message = QStringLiteral("系统查询用户计量表失败,请重新输入!");
            break;
        }
        PendingReading row;
        row.account = f.account;
        row.fee_item = platform::recordset_field_text(meter, 1);
        row.category = platform::recordset_field_text(meter, 2);
        row.household = platform::recordset_field_text(meter, 3);
        row.reader = platform::recordset_field_text(meter, 4);
        row.start = fixed_start_reading(connection, f.account, today,
                                        platform::recordset_field_number(meter, 0));
        // Example: a start of 350 with a fixed usage of 20 gives an end of 370.
        row.end = row.start + f.usage;
        row.usage = f.usage;
        row.date = today;
        row.loss = f.loss;
        row.price = category_price(connection, row.fee_item, row.category);
        // A failed insert is not counted, and the loop goes on with the next meter.
        if (platform::db_execute(connection, pending_insert_statement(row))) ++out.written;
    }
    // A run that generated nothing (the month is done) leaves no row.
    out.log_failed = out.written > 0 && !shell::write_operation_log(
        connection, context, QStringLiteral("抄表管理"), QStringLiteral("固定抄表"),
        QStringLiteral("生成固定抄表记录") + QString::number(out.written) +
            QStringLiteral("条，转入临时抄表库。"));
    // Rows that were never kept are not reported as generated.
    if (!run.commit()) {
        // Resetting out also drops written, missing_account and log_failed.
        out = FixedGenerationOutcome{};
        out.result = FixedGenerationOutcome::Result::Failed;
        out.message = platform::db_last_error(connection);
        return out;
    }
    // Only a run that visited every row gets the completion message; MeterMissing keeps its own.
    if (out.result == FixedGenerationOutcome::Result::Done)
        out.message = QStringLiteral("固定抄表完成,系统自动转入临时抄表库！");
    return out;
}

}  // namespace reading
