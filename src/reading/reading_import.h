#pragma once
// The Excel import of end readings (批量抄表): the sheet is copied into the scratch table
// 导入暂存表 through the workbook bridge, and every row with a 户号 becomes a pending reading
// dated today, its start taken from the meter's history. Meters already pending, rows whose end
// lies below the start or is no number, and account numbers that match no meter are left out
// and listed.
#include <QDate>
#include <QString>
#include <QStringList>
#include <functional>

#include "shell/run_context.h"

namespace platform {
struct Connection;
}

namespace reading {

inline const QString kReadingScratchTable = QStringLiteral("导入暂存表");

struct ReadingImportOutcome {
    bool ok = false;  // false, without a message, when no row has a 户号
    QString message;  // the failure to show ("抄表导入失败!\r\n" + why); empty when ok
    int inserted = 0;
    QStringList end_below_start;  // 户号 whose sheet end lies below the start
    QStringList already_pending;  // 户号 that already have a pending reading
    QStringList unknown_accounts; // 户号 that match no meter account
    QStringList not_a_number;     // 户号 whose 止数 is empty or no number
    QStringList too_large;        // 户号 whose 止数 is a number too large to be a reading
    int skipped = 0;              // rows with a 户号 that did not go in, for whatever reason
    int skipped_totals = 0;       // totals rows of an exported list, passed over
    bool log_failed = false;      // the log row could not be written ("添加日志失败！")
};

// The closing box of an import: the meters that match no account and the rows whose 止数 is no
// number or too large a number, each listed, then how many rows went in and how many were skipped.
QString reading_import_summary(const ReadingImportOutcome& outcome);

// The start reading of this import: 开始起数, replaced by the end of the latest committed
// reading, replaced by the start of a meter change executed in today's month.
double import_start_reading(platform::Connection& connection, const QString& account,
                            const QDate& today);

// Runs the import of one sheet of a workbook (.xls or .xlsx), the readings dated the context's
// day. A workbook that cannot be read, or a sheet without 户号 or 止数, is refused and nothing is
// written; a row whose insert fails is passed over. The rows go in with their log row
// ("抄表管理", "抄表添加", how many rows were imported and skipped).
ReadingImportOutcome import_readings_from_workbook(platform::Connection& connection,
                                                   const QString& file, const QString& sheet,
                                                   const shell::RunContext& context,
                                                   const std::function<void(int, int)>& progress = {});

// Writes the numbers one per line, each ending in CR LF. False when the file cannot be written.
bool write_account_list_file(const QString& path, const QStringList& numbers);

}  // namespace reading
