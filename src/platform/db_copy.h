#pragma once
// A database file as a whole: a copy of a database that another program may be writing at the
// same time, and the full check of a file before it is trusted as a database.
#include <QString>
#include <chrono>
#include <functional>

#include "platform/db_key.h"

struct sqlite3;

namespace platform {

// Long work on a database file tells how far it is: `done` of `total` units. A total of 0 means
// the end cannot be told in advance; the work only shows that it goes on.
using DatabaseProgress = std::function<void(int done, int total)>;

enum class FileCheck {
    Whole,       // every page reads and every index agrees with its table
    Unreadable,  // missing, not a database, or under another key
    Damaged,     // opens with the key, but pages or indexes are broken
};

// How much of a file is checked. Full: every page read and every index compared with its table
// (SQLite's integrity check). Pages: every page read and every b-tree walked, without comparing
// indexes with their tables (the quick check): what a copy of pages can get wrong, at a fraction
// of the cost.
enum class CheckDepth { Full, Pages };

// Starts working out, on a thread of its own, the key the database open on `db` is read with
// under `password` (SQLCipher derives it from the password and the file's salt, which takes a
// good part of a small backup), so that a later db_snapshot_copy of the file opens it with the
// key as it is. The salt is read through the connection's own handle of the file: a descriptor
// of ours on it, once closed, would take this process's locks on the file with it. Nothing
// happens for a file that cannot be read.
void prepare_database_key(sqlite3* db,
                          const QString& password = QString::fromLatin1(kDatabasePassword));

// The same for the database file `path`, which no connection of this program has open (its salt
// is read with a descriptor of our own): a file about to be opened, such as a restore's copy.
void prepare_file_key(const QString& path,
                      const QString& password = QString::fromLatin1(kDatabasePassword));

// Keys `db`, just opened and not yet read, under `password`: with the key prepared for its file's
// salt where there is one (working it out again would take as long again), else with the password.
void key_database(sqlite3* db, const QString& password = QString::fromLatin1(kDatabasePassword));

// The key prepared for the file open on `db` as it is now, as a raw key ("x'…'" with the key and
// the salt in hexadecimal), waiting for its preparation to end; empty when none was prepared for
// the file's salt and `password`.
QByteArray prepared_database_key(sqlite3* db,
                                 const QString& password = QString::fromLatin1(kDatabasePassword));

// Writes into `target` (created, or emptied in place) the database `source` as it stood at one
// moment, and checks the copy to `depth`: Whole, Damaged (the copy fails the check: the source was
// damaged already), or Unreadable when no copy could be made (`error` gets why: where the target
// could not be written, the cause as write_failure_text names it, else the database's text).
// The source is read in write-ahead-log mode, as the program reads it, so other programs go on
// reading and writing while the copy runs, and what they commit or checkpoint meanwhile never mixes
// into it (the file alone would be no whole database while the log holds part of it). The log is
// first checkpointed into the file and emptied, and the file's pages are copied as they are, still
// encrypted, under one read snapshot that keeps every checkpoint out of the file until the copy is
// done; should other programs keep the log from emptying, the pages are copied through the database
// instead. A sound database always gives a whole copy: a copy of the pages that fails its check, or
// during which the file was written after all, is made again through the database, and only that
// copy's check says Damaged. The target is keyed with the same password, has no journal beside it
// and is on the disk when this returns. Progress counts pages, then (total 0) tells the check goes
// on. A key prepared for the source (prepare_database_key) spares working it out again; a prepared
// key that does not open the source is not used. Whatever the outcome, the target may hold part of
// a copy: callers write to a name of their own and rename it into place only once it is Whole.
FileCheck db_snapshot_copy(const QString& source, const QString& target, CheckDepth depth,
                           const DatabaseProgress& progress = {}, QString* error = nullptr,
                           const QString& password = QString::fromLatin1(kDatabasePassword));

// How a database file was taken together with its log.
enum class LoggedCopy {
    Copied,         // the target is the source as SQLite reads it, one file without a journal
    CopyFailed,     // the source or the target could not be read or written
    LogUnreadable,  // a log (-wal) or journal lies beside the source and could not be taken with
                    // it: a program has the source open, it changed under the copy, or the copy
                    // would not read with its log
    SourceForbidden,  // this user has no right to read the source
    LogForbidden,     // a log lies beside the source, and this user has no right to read it or
                      // the -shm that tells whether a program has the source open
};

// Copies the database file `source` to `target` (replacing it) as SQLite reads it: a file a
// program left when it was killed, or one copied while a program ran, keeps transactions committed
// in its log (-wal) or to be undone from its journal; the copy takes them in, and is one file on its
// own. Nothing is written beside `source` (reading it through SQLite would make a -shm there and
// check-point into it): the file and its log are copied beside `target` and read there. A log that
// cannot be taken with its file is refused rather than left behind. Without a log it is a plain
// copy. The target, and the log copied beside it, are files made afresh (file_copy_afresh), this
// user's alone: whatever lay under their names goes first, and a link is never written through.
// Copied, the target is on the disk. `error` gets the database's text where there is one.
LoggedCopy db_copy_with_log(const QString& source, const QString& target,
                            const DatabaseProgress& progress = {}, QString* error = nullptr,
                            const QString& password = QString::fromLatin1(kDatabasePassword));

// The database file held against every other program while this lives: none can read or write
// it meanwhile (a program opening it waits). Taken at once or not at all, and only when no other
// program has the file open: an open program keeps a shared lock on it for as long as it is
// open, this program's own connections included: they are to be closed first. A missing file
// counts as held.
class DatabaseFileHold {
public:
    explicit DatabaseFileHold(const QString& path);
    ~DatabaseFileHold();
    DatabaseFileHold(const DatabaseFileHold&) = delete;
    DatabaseFileHold& operator=(const DatabaseFileHold&) = delete;
    bool held() const { return held_; }

private:
    int fd_ = -1;
    bool held_ = false;
};

// Calls `tick` every so often while statements run on `db`, for as long as it lives: a window
// that repaints in `tick` stays painted through one long statement (an index built over a big
// table), not only between statements.
class TickWhileRunning {
public:
    TickWhileRunning(sqlite3* db, std::function<void()> tick);
    ~TickWhileRunning();
    TickWhileRunning(const TickWhileRunning&) = delete;
    TickWhileRunning& operator=(const TickWhileRunning&) = delete;

    // From now on, the statement still running `milliseconds` later is interrupted at the next
    // tick (it fails as sqlite3_interrupt makes it fail), and stopped() is true; a negative time
    // lifts the limit. So a caller that cannot be told through one long step of SQLite's own
    // finds out before that step whether the work is long.
    void limit(int milliseconds);
    bool stopped() const { return stopped_; }

private:
    static int call(void* self);

    sqlite3* db_;
    std::function<void()> tick_;
    bool limited_ = false;
    std::chrono::steady_clock::time_point deadline_;
    bool stopped_ = false;
};

// Reads the whole file on a read-only connection of its own and compares every index with its
// table (SQLite's integrity check, which the quick check is not: it skips the indexes). The file
// is not changed; a file in write-ahead-log mode may get the journal files it needs to be read.
// With `required_row`, a file whose answer to that query is no row is Unreadable: a database,
// but not of the kind wanted. Progress has no known end (total 0) and is told every so often
// while the check runs.
FileCheck db_check_file(const QString& path, const char* required_row = nullptr,
                        const DatabaseProgress& progress = {},
                        const QString& password = QString::fromLatin1(kDatabasePassword));

}  // namespace platform
