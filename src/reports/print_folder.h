#pragma once
// The folder of this program's print database: made in the system's temporary folder at the
// first receipt, for this user alone, and removed when the program ends. Two programs of one
// program folder (two seats, possibly two users) each print from a file of their own.
//
// A program that is killed cannot remove its folder. Every folder is therefore named after the
// process that made it ("feeoffice-print-<pid>-XXXXXX") and held by it under a lock for the
// process's life, so that the next start of the same user's program can tell its leftovers from
// the folders of programs still running and remove them (remove_print_folder_leftovers).
#include <QString>

namespace reports {

struct PrintFolder {
    QString path;   // the folder, no trailing separator; empty when it could not be made
    QString error;  // why not, for the user (print_database_failure)
};

// This program's print folder, made on first use; made again when it has gone meanwhile (a
// cleaner of the temporary folder) or could not be made before (the temporary folder is back).
PrintFolder own_print_folder();

// The one message of a receipt whose print database could not be laid or written in `folder`:
// the folder and the cause, in Chinese, and that nothing was printed.
QString print_database_failure(const QString& folder, const QString& cause);

// Why a file could not be made or written in a folder, for the user, from the system's error
// number: "文件夹不存在", "磁盘空间不足", "没有写入权限" ...
QString folder_failure_text(int error);

// Removes the print folders that programs of this user left behind when they were killed: in
// the temporary folder, folders named by this program's pattern, owned by this user, whose
// process is gone and whose lock nobody holds, with the files a print database leaves in them.
// A folder of another user, of a running program or holding anything else is left alone.
// Returns how many were removed.
int remove_print_folder_leftovers();

// Tests: removes this program's print folder now, so that the next receipt makes a new one in
// whatever the temporary folder then is.
void drop_own_print_folder_for_tests();

}  // namespace reports
