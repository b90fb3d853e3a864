/*
 * Runs one LoggedAction three times from the same starting state, comparing the rows of
 * action.rows and the number of its log rows before and after each run. In the first run COMMIT is
 * refused; in the second, any insert into 日志管理 rolls the transaction back. Both of those must
 * leave the rows and the log count as they were. That leaves the third, unhindered run starting
 * from the original state; it must change the rows, add one log row and commit exactly once.
 */
#include "harness/logged_actions.h"

#include <gtest/gtest.h>

#include "harness/counted_commits.h"
#include "harness/refused_transactions.h"
#include "platform/query.h"

namespace harness {

namespace {

void run_sql(platform::Connection& connection, const char* sql) {
    // As an ASSERT inside a helper, a failure here returns only from run_sql, and the check goes
    // on.
    ASSERT_EQ(sqlite3_exec(platform::db_handle(connection), sql, nullptr, nullptr, nullptr),
              SQLITE_OK)
        << sql;
}

}  // namespace

void expect_one_commit_with_its_log_row(platform::Connection& connection,
                                        const LoggedAction& action) {
    SCOPED_TRACE(action.item);
    const QString logged = QStringLiteral("select count(*) from 日志管理 where 当前项目=") +
                           platform::sql_quote(QString::fromUtf8(action.item));
    // The lambda runs the count again on each call, so the before and after values are fresh
    // reads.
    const auto log_rows = [&] { return platform::query_integer(connection, logged); };
    const qint64 rows_before = log_rows();
    const QList<QStringList> before = platform::query_rows(connection, action.rows);
    {
        // The inner scope ends the refusal of COMMIT before the next run starts.
        const RefusedTransactions refused(connection, "COMMIT");
        EXPECT_FALSE(action.run()) << "commit refused";
    }
    EXPECT_EQ(platform::query_rows(connection, action.rows), before) << "commit refused";
    EXPECT_EQ(log_rows(), rows_before) << "commit refused";

    // raise(rollback) ends the whole transaction, not just the one statement. The temp trigger
    // exists only on this connection and is dropped before the third run.
    run_sql(connection,
            "create temp trigger 日志失败 before insert on 日志管理 begin "
            "select raise(rollback,'disk full'); end");
    platform::db_schema_changed(connection);
    EXPECT_FALSE(action.run()) << "log row ends the transaction";
    run_sql(connection, "drop trigger 日志失败");
    platform::db_schema_changed(connection);
    EXPECT_EQ(platform::query_rows(connection, action.rows), before)
        << "log row ends the transaction";
    EXPECT_EQ(log_rows(), rows_before) << "log row ends the transaction";

    int commits = 0;
    bool done = false;
    {
        // The commit count is read while the CountedCommits object is still alive, so it covers
        // only this one run.
        const CountedCommits counted(connection);
        done = action.run();
        commits = counted.count();
    }
    EXPECT_TRUE(done);
    EXPECT_NE(platform::query_rows(connection, action.rows), before);
    EXPECT_EQ(log_rows(), rows_before + 1);
    EXPECT_EQ(commits, 1);
}

}  // namespace harness
