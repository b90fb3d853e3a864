#pragma once
// The writes of the Excel imports of households and meter accounts: the sheet copied into the
// scratch table 导入暂存表 (one column per sheet column, named by the header row) by the
// database layer's Excel bridge, and the rows of that table applied one by one:
//   批量添加  every row with a 用户名 becomes a new household with the next free household number
//            and its property-fee meter account;
//   批量修改  every row changes the filled-in fields of the household with the row's 户号;
//   批量排序  every row sets 抄表人员 and 抄表序号 of the meter account 抄表户号.
//
// A sheet exported from one of the program's lists ends with the list's totals row; all three
// pass over it and say so.
// A sheet goes in whole or not at all. Every number cell is read first, as a typed box is
// (platform::read_typed_number; 家庭人口 and 抄表序号 whole numbers): a sheet with a cell that is
// no number is refused before any row is written, each such cell named by its row and column.
// A sheet without the columns an import needs, or with a card number another household holds,
// is refused the same way. The rows of a sheet that passes run in one transaction: a row that
// cannot be applied (a refused statement) ends the import with the import's message and nothing
// of the sheet is kept. Values reach the statements through sql_quote and number conversion
// only.
#include <QString>
#include <QStringList>
#include <functional>

#include "shell/run_context.h"

namespace platform {
struct Connection;
}

namespace households {

inline const QString kScratchTable = QStringLiteral("导入暂存表");

// Copies `sheet` of the workbook `file` into 导入暂存表, the old scratch table dropped first.
// False (the database's text in db_last_error) when the sheet could not be read.
bool read_sheet_into_scratch_table(platform::Connection& connection, const QString& file,
                                   const QString& sheet);

// The outcome of a row loop over the scratch table.
struct ImportReport {
    bool ok = false;
    QStringList numbers;  // households added or changed, in sheet order
    int rows_applied = 0;
    int skipped_totals = 0;  // totals rows of an exported list, passed over
    // Why the import stopped: the engine's error text or our own words about the row.
    QString error;
    bool log_failed = false;  // the import's log row could not be written ("添加日志失败！")
};

// What the caller shows while rows go in: `begin` before the first row, `row` as each is read.
struct ImportWait {
    std::function<void()> begin;
    std::function<void()> row;
};

// The row loops, on the scratch table as the sheet left it; they show no message. A run that
// applied rows leaves one log row in its transaction, with the rows: both are kept, or neither
// when the run's transaction cannot begin or end (report.error then says why). A log row that
// alone could not be written sets log_failed.
// 批量添加: drops the scratch table again when every row went in; the log row ("用户管理",
// "批量添加") counts the households added and names their numbers.
ImportReport import_household_rows(platform::Connection& connection,
                                   const shell::RunContext& context, const ImportWait& wait = {});
// 批量修改; the log row ("用户管理", "批量修改") counts the rows and the households changed.
ImportReport modify_household_rows(platform::Connection& connection,
                                   const shell::RunContext& context, const ImportWait& wait = {});
// 批量排序; the log row ("用户管理", "批量排序") counts the rows and the meter accounts they
// changed; rows that matched no account leave none.
ImportReport sort_meter_rows(platform::Connection& connection, const shell::RunContext& context,
                             const ImportWait& wait = {});

}  // namespace households
