/*
 * Inserts and deletes rows of the 街道 and 用户信息表 tables, each optionally paired with an
 * operation-log row. Every public function quotes its values with sql_quote, builds the statement
 * and hands it to written_and_logged. That helper either runs the statement alone or wraps it in
 * shell::write_with_log, so the write and its log row commit together. The RegisterWrite it
 * returns says whether the write ran and whether the log row failed; for add_street it also says
 * whether the name already existed.
 */
#include "households/register_writes.h"

#include "platform/query.h"
#include "shell/operation_log.h"
#include "shell/run_context.h"

namespace households {

namespace {

const QString kStreetLogGroup = QStringLiteral("基本设置");
const QString kStreetLogItem = QStringLiteral("居住街道设置");

// Runs the write and, when `remark` is not null, its log row as one commit.
RegisterWrite written_and_logged(platform::Connection& connection, const QString& sql,
                                 const QString& group, const QString& item, const QString& remark) {
    RegisterWrite outcome;
    const auto write = [&] { return platform::db_execute(connection, sql); };
    // A null remark means no log row is wanted, as delete_household passes when write_log is
    // false. The statement then runs alone and log_failed keeps the value a fresh RegisterWrite
    // holds.
    if (remark.isNull()) {
        outcome.written = write();
        return outcome;
    }
    const shell::LoggedWrite written =
        shell::write_with_log(connection, shell::program_context(), group, item, remark, write);
    outcome.written = written.done;
    outcome.log_failed = written.log_failed;
    return outcome;
}

}  // namespace

// A name already present in 街道 returns with duplicate set, and nothing is written or logged.
RegisterWrite add_street(platform::Connection& connection, const QString& name) {
    if (platform::query_exists(connection, QStringLiteral("select * from 街道 where 街道=") +
                                               platform::sql_quote(name))) {
        RegisterWrite outcome;
        outcome.duplicate = true;
        return outcome;
    }
    return written_and_logged(connection,
                              QStringLiteral("insert into 街道(街道) values (") +
                                  platform::sql_quote(name) + QStringLiteral(" )"),
                              kStreetLogGroup, kStreetLogItem,
                              QStringLiteral("添加街道【") + name + QStringLiteral("】"));
}

RegisterWrite delete_street(platform::Connection& connection, const QString& name) {
    return written_and_logged(
        connection, QStringLiteral("delete from 街道 where 街道=") + platform::sql_quote(name),
        kStreetLogGroup, kStreetLogItem,
        QStringLiteral("删除街道【") + name + QStringLiteral("】"));
}

RegisterWrite delete_household(platform::Connection& connection, const QString& number,
                               bool write_log) {
    return written_and_logged(
        connection,
        QStringLiteral("delete from 用户信息表 where 户号=") + platform::sql_quote(number),
        QStringLiteral("用户管理"), QStringLiteral("用户删除"),
        write_log ? QStringLiteral("户号：") + number : QString());
}

}  // namespace households
