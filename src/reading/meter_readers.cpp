/*
 * Reads, adds and deletes the meter readers kept in the 抄表员 table, each write going through
 * shell::write_with_log so the row and its log entry commit together. check_reader_deletable is a
 * separate check with no database access, which callers run before delete_meter_reader, since the
 * delete does not repeat it.
 */
#include "reading/meter_readers.h"

#include "platform/convert.h"
#include "platform/db.h"
#include "platform/query.h"
#include "reading/reading_rules.h"
#include "shell/operation_log.h"

namespace reading {

namespace {

const QString kLogGroup = QStringLiteral("基本设置");
const QString kLogItem = QStringLiteral("抄表人员设置");

}  // namespace

QStringList meter_reader_names(platform::Connection& connection) {
    return platform::query_column(connection, QStringLiteral("select * from 抄表员"));
}

ReaderOutcome add_meter_reader(platform::Connection& connection, const QString& typed,
                               const shell::RunContext& run) {
    ReaderOutcome out;
    // The emptiness test looks at the typed text; the trimmed name is what gets checked for
    // duplicates, stored and echoed back.
    if (typed.isEmpty()) {
        out.message = QStringLiteral("待添加的抄表人员名称不能为空！");
        return out;
    }
    out.name = platform::text_trim(typed);
    // Duplicates are refused by exact match on the trimmed name.
    if (platform::query_exists(connection,
                               QStringLiteral("select 抄表员 from 抄表员 where 抄表员=") +
                                   platform::sql_quote(out.name))) {
        out.message = QStringLiteral("待添加的抄表人员名称重复！");
        return out;
    }
    const shell::LoggedWrite added = shell::write_with_log(
        connection, run, kLogGroup, kLogItem,
        QStringLiteral("添加抄表人员【") + out.name + QStringLiteral("】"), [&] {
            return platform::db_execute(connection,
                                        QStringLiteral("insert into 抄表员(抄表员) values (") +
                                            platform::sql_quote(out.name) + QStringLiteral(" )"));
        });
    // A failed write sets Failed and leaves the message empty.
    if (!added.done) {
        out.result = ReaderOutcome::Result::Failed;
        return out;
    }
    out.result = ReaderOutcome::Result::Done;
    out.log_failed = added.log_failed;
    out.message = QStringLiteral("添加抄表人员【") + out.name + QStringLiteral("】成功！");
    return out;
}

ReaderOutcome check_reader_deletable(const QString& name) {
    ReaderOutcome out;
    out.name = name;
    // Refuses an empty selection and the reserved kSystemReader name, otherwise marks Done.
    if (name.isEmpty())
        out.message = QStringLiteral("请选择待删除的抄表员！");
    else if (name == kSystemReader)
        out.message = QStringLiteral("该抄表人员为系统保留不能删除！");
    else
        out.result = ReaderOutcome::Result::Done;
    return out;
}

ReaderOutcome delete_meter_reader(platform::Connection& connection, const QString& name,
                                  const shell::RunContext& run) {
    ReaderOutcome out;
    out.name = name;
    const shell::LoggedWrite deleted = shell::write_with_log(
        connection, run, kLogGroup, kLogItem,
        QStringLiteral("删除抄表人员【") + name + QStringLiteral("】"), [&] {
            return platform::db_execute(
                connection,
                QStringLiteral("delete from 抄表员 where 抄表员=") + platform::sql_quote(name));
        });
    // A failed delete sets Failed and leaves the message empty.
    if (!deleted.done) {
        out.result = ReaderOutcome::Result::Failed;
        return out;
    }
    out.result = ReaderOutcome::Result::Done;
    out.log_failed = deleted.log_failed;
    out.message = QStringLiteral("删除抄表人员【") + name + QStringLiteral("】成功！");
    // Only deletion sets a caption to go with the success message.
    out.caption = QStringLiteral("删除成功");
    return out;
}

}  // namespace reading
