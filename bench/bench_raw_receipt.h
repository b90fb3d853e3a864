/*
 * Writes a receipt's print database straight through SQLite for the benchmark's raw side of a
 * payment. open() copies the shipped empty database over the print database path, opens it
 * read-write and prepares three inserts. readings() and surcharges() drain a caller's prepared
 * select into 电表信息 rows, household() adds the 用户信息 row, and close() finalizes the statements and
 * the connection. The writers need a successful open() first; a failed insert only raises
 * failures.
 */
#pragma once
// The charge receipt's print database written raw, for the raw side of a payment: the shipped
// empty one laid afresh and opened as a scratch file, one 电表信息 row per reading and per
// surcharge line, the 用户信息 row, closed.
#include <sqlcipher/sqlite3.h>

#include <filesystem>
#include <string>

#include "platform/files.h"
#include "reports/print_database.h"

namespace bench {

class RawPrintDatabase {
public:
    RawPrintDatabase()
        : shipped_(platform::app_path(platform::kShippedPrintDatabaseFile).toStdString()),
          target_(reports::print_database_path().toStdString()) {}
    // Returns false if the copy or the open fails; a statement that fails to prepare stays null,
    // so the last line reports it without saying which one.
    bool open() {
        std::error_code error;
        // overwrite_existing replaces any print database left from an earlier run, so each open
        // starts from the empty shipped one.
        std::filesystem::copy_file(shipped_, target_,
                                   std::filesystem::copy_options::overwrite_existing, error);
        if (error || sqlite3_open_v2(target_.c_str(), &db_, SQLITE_OPEN_READWRITE, nullptr))
            return false;
        // The journal kept in memory and no syncing trade durability for speed; the file is
        // recopied at every open anyway.
        sqlite3_exec(db_, "PRAGMA journal_mode=MEMORY; PRAGMA synchronous=OFF", nullptr, nullptr,
                     nullptr);
        sqlite3_prepare_v2(db_,
                           "insert into 电表信息 (起数,止数,用量,实收,价格,金额,抄表日期,收费项目) "
                           "values (?,?,?,?,?,?,?,?)",
                           -1, &reading_, nullptr);
        sqlite3_prepare_v2(db_,
                           "insert into 电表信息 (起数,实收,价格,金额,收费项目) values (?,?,?,?,?)",
                           -1, &surcharge_, nullptr);
        // 缴费性质, the date and 收费人员 are literals in the SQL, so only four values are bound per
        // household.
        sqlite3_prepare_v2(
            db_,
            "insert into 用户信息 (户号,系统流水,缴费性质,收费日期,应收金额,实收金额,"
            "收费人员) values (?,?,'现金缴费','2024-01-20',?,?,'收费员甲')",
            -1, &household_, nullptr);
        return reading_ && surcharge_ && household_;
    }
    // Each reading line of `readings` (收费项目,起方,止方,用量,价格,抄表日期) as a print row.
    void readings(sqlite3_stmt* readings) {
        while (sqlite3_step(readings) == SQLITE_ROW) {
            // The usage column fills both 用量 and 实收, and 金额 is worked out here: 120 units at 0.5
            // give 60.
            const double usage = sqlite3_column_double(readings, 3),
                         price = sqlite3_column_double(readings, 4);
            sqlite3_bind_double(reading_, 1, sqlite3_column_double(readings, 1));
            sqlite3_bind_double(reading_, 2, sqlite3_column_double(readings, 2));
            sqlite3_bind_double(reading_, 3, usage);
            sqlite3_bind_double(reading_, 4, usage);
            sqlite3_bind_double(reading_, 5, price);
            sqlite3_bind_double(reading_, 6, usage * price);
            // Bound as values, the date and the charge item keep whatever type the source column
            // holds.
            sqlite3_bind_value(reading_, 7, sqlite3_column_value(readings, 5));
            sqlite3_bind_value(reading_, 8, sqlite3_column_value(readings, 0));
            step(reading_);
        }
        // The caller's statement is reset, not finalized, so it can be rebound and stepped again
        // for the next receipt.
        sqlite3_reset(readings);
    }
    // Each surcharge line of `lines` (收费项目,附加费名称,用量,价格,金额) as a print row.
    void surcharges(sqlite3_stmt* lines) {
        while (sqlite3_step(lines) == SQLITE_ROW) {
            sqlite3_bind_value(surcharge_, 1, sqlite3_column_value(lines, 1));
            // Source columns 2 to 4 line up with parameters 2 to 4: 用量 goes to 实收, 价格 to 价格, 金额 to
            // 金额.
            for (int c = 2; c <= 4; ++c)
                sqlite3_bind_double(surcharge_, c, sqlite3_column_double(lines, c));
            sqlite3_bind_value(surcharge_, 5, sqlite3_column_value(lines, 0));
            step(surcharge_);
        }
        sqlite3_reset(lines);
    }
    void household(const std::string& number, qint64 serial, double due, double paid) {
        // SQLITE_TRANSIENT makes SQLite copy the text before the call returns.
        sqlite3_bind_text(household_, 1, number.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int64(household_, 2, serial);
        sqlite3_bind_double(household_, 3, due);
        sqlite3_bind_double(household_, 4, paid);
        step(household_);
    }
    void close() {
        // sqlite3_finalize and sqlite3_close do nothing on null, so close() also works after an
        // open that failed partway.
        for (sqlite3_stmt* s : {reading_, surcharge_, household_}) sqlite3_finalize(s);
        reading_ = surcharge_ = household_ = nullptr;
        sqlite3_close(db_);
        db_ = nullptr;
    }

private:
    // Any result but SQLITE_DONE counts as a failure. The reset always runs so the statement can
    // be stepped again; its bindings survive the reset, and each writer rebinds every parameter.
    void step(sqlite3_stmt* statement) {
        if (sqlite3_step(statement) != SQLITE_DONE) ++failures;
        sqlite3_reset(statement);
    }
    std::string shipped_, target_;
    sqlite3* db_ = nullptr;
    sqlite3_stmt *reading_ = nullptr, *surcharge_ = nullptr, *household_ = nullptr;

public:
    // Counts failed inserts across all calls since construction; nothing resets it.
    int failures = 0;
};

}  // namespace bench
