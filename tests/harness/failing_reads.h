#pragma once
// Makes the reads of one table on one connection fail on the rows where a condition holds, while
// the object lives, as a damaged page or an I/O error fails a read part-way: the table's name is
// taken over on that connection by a temporary view of it whose rows pass through
// fail_on(condition), which raises "读取失败" where the condition holds. Other connections read
// the table as it is.
#define SQLITE_HAS_CODEC 1
#include <gtest/gtest.h>
#include <sqlcipher/sqlite3.h>

#include <string>

#include "platform/db.h"

namespace harness {

class FailingReads {
public:
    FailingReads(platform::Connection& connection, const std::string& table,
                 const std::string& condition)
        : connection_(connection), db_(platform::db_handle(connection)), table_(table) {
        EXPECT_EQ(sqlite3_create_function(db_, "fail_on", 1, SQLITE_UTF8, nullptr, &fail_on,
                                          nullptr, nullptr),
                  SQLITE_OK);
        run("create temp view " + table + " as select * from main." + table + " where fail_on(" +
            condition + ")");
    }
    ~FailingReads() { run("drop view temp." + table_); }
    FailingReads(const FailingReads&) = delete;
    FailingReads& operator=(const FailingReads&) = delete;

private:
    static void fail_on(sqlite3_context* context, int, sqlite3_value** values) {
        if (sqlite3_value_int(values[0]))
            sqlite3_result_error(context, "读取失败", -1);
        else
            sqlite3_result_int(context, 1);
    }
    void run(const std::string& sql) {
        EXPECT_EQ(sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK)
            << sqlite3_errmsg(db_) << ": " << sql;
        platform::db_schema_changed(connection_);
    }

    platform::Connection& connection_;
    sqlite3* db_;
    std::string table_;
};

}  // namespace harness
