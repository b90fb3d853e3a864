#pragma once
// Who has a database open is told by a lock of our own, not by SQLite's lock bytes in the file
// (a program opening the file takes those only once it reads, and a file renamed into place has
// none of the old file's): a lock file beside the database, never renamed or deleted, so that
// every program locks the same file whatever happens to the database's name. Every program holds
// it shared from before it opens the database to its end; a restore or initialisation holds it
// exclusively from its first step until the database is open again, so a program starting
// meanwhile waits, then opens the new file.
//
// The locks are open-file-description locks on one descriptor kept for the life of the process:
// no other descriptor's close drops them (as it would a POSIX record lock), and shared and
// exclusive turn into each other in one step, with no moment in which another program gets in.
#include <QString>
#include <functional>

namespace platform {

// The lock file of the database at `database`: "DATA.lock" beside "DATA.mdb".
QString database_lock_path(const QString& database);

// Makes sure this process holds the lock of `database` (at least shared), taking it shared when
// it holds none; a lock it held on another database's file is given up. While another program
// holds it exclusively, waits up to `wait_ms`, calling `waiting` every so often. False when it is
// still held then. A lock file that cannot be made or locked (a folder that cannot be written)
// tells nothing: the database's own locks still apply, and true is returned.
bool use_database(const QString& database, int wait_ms, const std::function<void()>& waiting = {});

// The database to this program alone while this lives: this process's lock turned exclusive, at
// once or not at all (not while any other program holds the lock file). It ends as the shared
// lock again: this process goes on using the database. Nested in a held one, it is held too.
class SoleDatabaseUse {
public:
    explicit SoleDatabaseUse(const QString& database);
    ~SoleDatabaseUse();
    SoleDatabaseUse(const SoleDatabaseUse&) = delete;
    SoleDatabaseUse& operator=(const SoleDatabaseUse&) = delete;
    bool held() const { return held_; }

private:
    bool held_ = false;
    bool outermost_ = false;
};

}  // namespace platform
