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

enum class DatabaseUse {
    Used,       // this process holds its share
    TimedOut,   // another program still held it exclusively when the wait ended
    Cancelled,  // the waiting was told to stop
    LockIsLink,  // a symbolic link lies where the lock file belongs: refused, never followed
};

// Makes sure this process holds the lock of `database` (at least shared), taking it shared when
// it holds none; a lock it held on another database's file is given up. While another program
// holds it exclusively (it restores or initialises the database), waits up to `wait_ms`, calling
// `waiting` every so often: false from it ends the wait at once. A lock file that cannot be made
// or locked (a folder that cannot be written) tells nothing: the database's own locks still
// apply, and Used is returned; a link in its place is refused (LockIsLink).
DatabaseUse use_database(const QString& database, int wait_ms,
                         const std::function<bool()>& waiting = {});

// Every user of the office group may write the data folder and bak, so any of them can put a
// symbolic link in place of one of the program's names there, pointing at a file of another user.
// The program's own names are therefore never followed: opened with O_NOFOLLOW, their rights set
// on the open descriptor, and a link found in their place refused (ELOOP), never written through.

// Gives the file open on `fd`, which this program made or uses beside `reference` (the live
// database, or a folder), the rights the reference has: its group, and its read and write bits (a
// folder's without its search bits), the owner's always, so that every user who may write the
// reference may write the file too (a second user of the computer sharing the data folder). Only a
// file of this user's is changed; what cannot be changed stays.
void share_rights_of(int fd, const QString& reference);

// Opens `path` as open(2) does with `flags` (O_RDWR and O_CREAT among them), never following a
// link: a link there fails with ELOOP, even with O_EXCL (where open(2) itself says EEXIST). A file
// not there yet is made with the rights share_rights_of gives it beside `reference`, and has them
// from its creation: made without a name in its folder, given them, and only then linked under the
// name, so that no other user's program ever finds it with this user's rights alone. An existing
// file is opened as it is (with O_EXCL, refused with EEXIST). -1 (with errno) when it cannot be
// opened.
int open_shared_file(const QString& path, const QString& reference, int flags);

// Sets SQLite's own file layer, once, for every connection of this process (every open of a
// database in this layer calls it first):
// - every file SQLite makes beside a database file (its -wal, -shm and -journal) takes the
//   database file's group from its creation, as it takes its mode from SQLite: another user's
//   program, sharing the database through its group, can open them at once (SQLite gives them the
//   process's own group, which no one else has); one of this user's that an older program left
//   with other rights is given the database's when SQLite opens it, on SQLite's own descriptor;
// - none of them is opened through a symbolic link, and no database file is: SQLite would write
//   (and empty) whatever the link points at. SQLite's open then fails (SQLITE_CANTOPEN).
// Done in SQLite's own file layer, so the files come to SQLite's handles that way: no descriptor of
// ours is ever opened on them (closing it would drop SQLite's locks, see db_copy.cpp).
void guard_database_files();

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
    // Not held because the lock file cannot be written by this user (nor made): whether another
    // program uses the database cannot then be told, and the lock file's rights are to be mended.
    bool lock_file_unwritable() const { return unwritable_; }
    // Not held because a symbolic link lies where the lock file belongs (never followed).
    bool lock_file_is_link() const { return link_; }

private:
    bool held_ = false;
    bool unwritable_ = false;
    bool link_ = false;
    bool outermost_ = false;
};

}  // namespace platform
