/*
 * Creates the month's pending 物业 readings: it queries the 正常 property-fee accounts with a positive
 * area, in 抄表序号 order, and inserts one pending row per account inside one transaction. Accounts
 * already read this month, or holding any pending row, are skipped. A log row is added when at
 * least one row was written.
 */
#include "reading/property_fee.h"

#include "platform/convert.h"
#include "platform/db.h"
#include "platform/query.h"
#include "shell/operation_log.h"
#include "reading/reading_rules.h"

namespace reading {

PropertyFeeOutcome generate_property_fee_readings(platform::Connection& connection,
                                                  const shell::RunContext& run_context,
                                                  const GenerationProgress& progress) {
    const QDate today = run_context.today();
    PropertyFeeOutcome out;
    platform::RecordSet candidates;
    // When the candidate query fails, the default outcome comes back: begun stays true and written
    // stays 0.
    if (!platform::query_open(
            candidates, connection,
            QStringLiteral(
                "select 用户表管理.户号,用户信息表.物业面积,用户表管理.父号,用户信息表.物业类别 "
                "from 用户表管理,用户信息表 where 用户信息表.户号=用户表管理.父号 and "
                "用户表管理.收费项目='物业' and 用户表管理.状态='正常' and 用户信息表.物业面积>0 "
                "order by 用户表管理.抄表序号")))
        return out;
    if (progress.start) progress.start(platform::recordset_record_count(candidates));
    // One transaction for the run, committed at its end: a failed insert skips its account only.
    platform::Transaction run(connection);
    if (!run.active()) {
        out.begun = false;
        return out;
    }
    for (; !platform::recordset_eof(candidates); platform::recordset_move_next(candidates)) {
        if (progress.step) progress.step();
        PendingReading row;
        row.account = platform::recordset_field_text(candidates, QStringLiteral("户号"));
        row.category = platform::recordset_field_text(candidates, QStringLiteral("物业类别"));
        row.usage = platform::recordset_field_number(candidates, QStringLiteral("物业面积"));
        row.household = platform::recordset_field_text(candidates, QStringLiteral("父号"));
        if (account_read_in_month(connection, row.account, today)) continue;
        if (platform::query_number(connection,
                                   QStringLiteral("select count(*) from 抄表管理 where 户号=") +
                                       platform::sql_quote(row.account)) > 0)
            continue;
        row.price = category_price(connection, kPropertyFeeItem, row.category);
        row.date = today;
        row.fee_item = kPropertyFeeItem;
        row.reader = kSystemReader;
        // A failed insert is not counted and does not stop the run; the transaction still commits
        // the other rows.
        if (platform::db_execute(connection, pending_insert_statement(row))) ++out.written;
    }
    // A run that generated nothing (the month is done) leaves no row.
    out.log_failed = out.written > 0 && !shell::write_operation_log(
        connection, run_context, QStringLiteral("抄表管理"), QStringLiteral("手动抄表"),
        QStringLiteral("生成物业费抄表记录") + QString::number(out.written) +
            QStringLiteral("条。"));
    // When the commit fails, a default outcome comes back: begun true, written 0 and no log
    // failure, so nothing appears to have been generated.
    if (!run.commit()) return {};
    return out;
}

}  // namespace reading
