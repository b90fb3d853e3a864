// A rule every routine here keeps: no descriptor of our own is ever opened on a database file
// (or its -wal and -shm) that a connection of this process may have open. POSIX record locks
// belong to the process, and closing any descriptor of a file drops every one of them on it,
// SQLite's included, which SQLite never takes again: another program would then check-point
// into the file and delete its log under this one. What is needed from such a file is read
// through SQLite's own handle of it (SQLITE_FCNTL_FILE_POINTER); the locks of our own (the hold
// of the file below) are open-file-description locks, which no other descriptor's close drops.
#include "platform/db_copy.h"

#ifndef SQLITE_HAS_CODEC
#define SQLITE_HAS_CODEC 1
#endif
#include <sqlcipher/sqlite3.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <future>
#include <initializer_list>
#include <map>
#include <mutex>
#include <system_error>
#include <nettle/pbkdf2.h>

#include "platform/database_use.h"
#include "platform/db.h"
#include "platform/files.h"
#include "platform/ticking.h"

namespace platform {

namespace {

// Pages copied between two reports of progress: small enough that the bar moves, large enough
// that the reports cost nothing beside the copy.
constexpr int kPagesPerStep = 1024;
// Virtual machine steps between two ticks: a few milliseconds of work.
constexpr int kInstructionsPerTick = 200000;
// How often, and how far apart, the copy tries to find the log empty before it copies through
// the database instead: long enough for another program's read to end.
constexpr int kSnapshotAttempts = 50;
constexpr int kSnapshotRetryMs = 20;
// Where SQLite's locks lie in a database file on this platform: the pending byte, then the
// reserved byte and the 510 bytes its readers share.
constexpr off_t kPendingByte = 0x40000000;
constexpr off_t kLockBytes = 512;

// How SQLCipher derives a file's key from the password and the salt at the head of the file.
constexpr int kSaltBytes = 16;
constexpr int kKeyBytes = 32;
constexpr int kKeyIterations = 64000;
// Keys kept for this many files at most (each a few dozen bytes): the live file and its
// successors after restores.
constexpr std::size_t kKeptKeys = 8;

// Closes a handle on every way out.
struct Handle {
    sqlite3* db = nullptr;
    ~Handle() { sqlite3_close_v2(db); }
};

bool run(sqlite3* db, const char* sql) {
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

void remove_log_files(const QString& database) {
    QFile::remove(database + QStringLiteral("-wal"));
    QFile::remove(database + QStringLiteral("-shm"));
}

QString error_of(sqlite3* db) {
    if (!db) return database_error_text(SQLITE_NOMEM, QStringLiteral("out of memory"));
    return database_error_text(sqlite3_errcode(db), QString::fromUtf8(sqlite3_errmsg(db)));
}

bool open_keyed(Handle& handle, const QString& path, int flags, const QString& password) {
    guard_database_files();
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &handle.db, flags, nullptr) !=
        SQLITE_OK)
        return false;
    key_database(handle.db, password);
    sqlite3_busy_timeout(handle.db, kBusyTimeoutMs);
    return true;
}

// The text of a one-value query, or a null string when it gives none.
QString single_text(sqlite3* db, const char* sql) {
    sqlite3_stmt* stmt = nullptr;
    QString text;
    if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) == SQLITE_OK &&
        sqlite3_step(stmt) == SQLITE_ROW)
        text = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
    sqlite3_finalize(stmt);
    return text;
}

int call_tick(void* context) {
    (*static_cast<const std::function<void()>*>(context))();
    return 0;
}

// The salt at the head of the file open on `db`, read through SQLite's own handle of the file
// (see the rule at the top); empty when the file is shorter or unreadable.
QByteArray file_salt(sqlite3* db) {
    sqlite3_file* file = nullptr;
    if (!db || sqlite3_file_control(db, "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK ||
        !file || !file->pMethods)
        return {};
    QByteArray salt(kSaltBytes, '\0');
    return file->pMethods->xRead(file, salt.data(), kSaltBytes, 0) == SQLITE_OK ? salt
                                                                                : QByteArray();
}

// The raw key text for `salt` under `password`: the key SQLCipher would derive, then the salt.
// Worked out with a library of its own, not with the one the connections encrypt with: it runs on
// a thread beside them, and may still run while the program ends, when that library is torn down
// under it.
QByteArray derive_raw_key(const QByteArray& salt, const QByteArray& password) {
    unsigned char key[kKeyBytes];
    pbkdf2_hmac_sha1(static_cast<size_t>(password.size()),
                     reinterpret_cast<const uint8_t*>(password.constData()), kKeyIterations,
                     static_cast<size_t>(salt.size()),
                     reinterpret_cast<const uint8_t*>(salt.constData()), kKeyBytes, key);
    const QByteArray raw = "x'" +
                           QByteArray(reinterpret_cast<const char*>(key), kKeyBytes).toHex() +
                           salt.toHex() + "'";
    return raw;
}

// The keys prepared so far, each by the salt and the password it is for. A program that ends
// while one is still being worked out waits for it here (the last future of a thread joins it),
// among the last things it does: the work uses nothing that ends before.
struct PreparedKeys {
    std::mutex mutex;
    std::map<QByteArray, std::shared_future<QByteArray>> keys;
};

PreparedKeys& prepared_keys() {
    static PreparedKeys keys;
    return keys;
}

QByteArray key_name(const QByteArray& salt, const QByteArray& password) {
    return salt + '\0' + password;
}

void prepare_key(const QByteArray& salt, const QString& password) {
    if (salt.size() != kSaltBytes || password.isEmpty()) return;
    const QByteArray pass = password.toUtf8();
    PreparedKeys& prepared = prepared_keys();
    const std::lock_guard<std::mutex> lock(prepared.mutex);
    const QByteArray name = key_name(salt, pass);
    if (prepared.keys.count(name)) return;
    if (prepared.keys.size() >= kKeptKeys) prepared.keys.clear();
    std::shared_future<QByteArray> key;
    try {
        key = std::async(std::launch::async, derive_raw_key, salt, pass).share();
    } catch (const std::system_error&) {
        // No thread to be had: worked out when first asked for.
        key = std::async(std::launch::deferred, derive_raw_key, salt, pass).share();
    }
    prepared.keys.emplace(name, std::move(key));
}

}  // namespace

void prepare_database_key(sqlite3* db, const QString& password) {
    prepare_key(file_salt(db), password);
}

void prepare_file_key(const QString& path, const QString& password) {
    QFile file(path);
    if (file.open(QIODevice::ReadOnly)) prepare_key(file.read(kSaltBytes), password);
}

QByteArray prepared_database_key(sqlite3* db, const QString& password) {
    const QByteArray salt = file_salt(db);
    if (salt.isEmpty() || password.isEmpty()) return {};
    std::shared_future<QByteArray> key;
    {
        PreparedKeys& prepared = prepared_keys();
        const std::lock_guard<std::mutex> lock(prepared.mutex);
        const auto found = prepared.keys.find(key_name(salt, password.toUtf8()));
        if (found == prepared.keys.end()) return {};
        key = found->second;
    }
    return key.get();
}

void key_database(sqlite3* db, const QString& password) {
    if (password.isEmpty()) return;
    const QByteArray raw = prepared_database_key(db, password);
    const QByteArray key = raw.isEmpty() ? password.toUtf8() : raw;
    sqlite3_key(db, key.constData(), static_cast<int>(key.size()));
}

namespace {

// Opens `path` under the key prepared for its salt, or else under `password`, and reads its
// schema: false when neither opens it (the handle stays, for its error).
bool open_source(Handle& handle, const QString& path, const QString& password) {
    const QByteArray name = QFile::encodeName(path);
    guard_database_files();
    if (sqlite3_open_v2(name.constData(), &handle.db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
        return false;
    const QByteArray raw = prepared_database_key(handle.db, password);
    if (!raw.isEmpty()) {
        sqlite3_key(handle.db, raw.constData(), static_cast<int>(raw.size()));
        sqlite3_busy_timeout(handle.db, kBusyTimeoutMs);
        if (run(handle.db, "SELECT count(*) FROM sqlite_master")) return true;
    }
    // No key prepared for this file, or not its key after all: start again under the password,
    // on a connection of its own (the first one closed, not left open behind the backup).
    sqlite3_close_v2(handle.db);
    handle.db = nullptr;
    return open_keyed(handle, path, SQLITE_OPEN_READWRITE, password) &&
           run(handle.db, "SELECT count(*) FROM sqlite_master");
}

// Copies the pages through the database: each page read (decrypted) under the read transaction
// `from` holds, and written (encrypted again) into `to`. `pages` gets how many there were.
bool copy_through_database(sqlite3* from, sqlite3* to, const DatabaseProgress& progress,
                           int& pages) {
    sqlite3_backup* backup = sqlite3_backup_init(to, "main", from, "main");
    if (!backup) return false;
    int rc = SQLITE_OK;
    while (rc == SQLITE_OK || rc == SQLITE_BUSY || rc == SQLITE_LOCKED) {
        rc = sqlite3_backup_step(backup, kPagesPerStep);
        pages = sqlite3_backup_pagecount(backup);
        if (progress) progress(pages - sqlite3_backup_remaining(backup), pages);
        // Busy: the target is this connection's own file, and the source is read inside a
        // transaction of its own; wait as any statement does rather than spin.
        if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED) sqlite3_sleep(10);
    }
    const int finished = sqlite3_backup_finish(backup);
    return rc == SQLITE_DONE && finished == SQLITE_OK;
}

// The size of a file, 0 when there is none.
qint64 file_size(const QString& path) {
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_size : 0;
}

// Starts on `reader` a read transaction that sees the database file alone: the log checkpointed
// into the file and emptied first, and still empty once the transaction has begun. Such a reader
// keeps every checkpoint out of the file until it ends (SQLite checkpoints only while no reader
// relies on the file alone), so the file's pages stay as they are while other programs go on
// committing into the log. False (and no transaction) when the log would not empty: another
// program still reads an older state, or committed in between.
bool pin_file_snapshot(sqlite3* reader, const QString& source) {
    sqlite3_wal_checkpoint_v2(reader, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
    if (!run(reader, "BEGIN") || !run(reader, "SELECT count(*) FROM sqlite_master")) {
        if (!sqlite3_get_autocommit(reader)) run(reader, "ROLLBACK");
        return false;
    }
    // The log is written before its commit counts: empty now, it held nothing when the
    // transaction began.
    if (file_size(source + QStringLiteral("-wal")) == 0) return true;
    run(reader, "ROLLBACK");
    return false;
}

// Writes all of `data` to `fd`, however many calls it takes.
bool write_all(int fd, const char* data, qint64 size) {
    while (size > 0) {
        const ssize_t written = ::write(fd, data, static_cast<size_t>(size));
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        data += written;
        size -= written;
    }
    return true;
}

// Copies the first `bytes` of the file under `reader` as they lie on the disk (still encrypted)
// into `target`, through SQLite's own handle of the file: a second handle of ours, once closed,
// would take this process's locks on the file with it. 0 when done, else the system's error
// number of what failed (EIO for a page of the source that would not read).
int copy_file_pages(sqlite3* reader, qint64 bytes, int page_size, const QString& target,
                    const DatabaseProgress& progress) {
    sqlite3_file* file = nullptr;
    if (sqlite3_file_control(reader, "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK ||
        !file || !file->pMethods)
        return EIO;
    // Emptied in place, not removed: whoever holds the name keeps holding the same file. Never
    // through a link: the copy goes into the file under the name, or nowhere.
    const int out = ::open(QFile::encodeName(target).constData(),
                           O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (out < 0) return errno;
    const qint64 chunk = static_cast<qint64>(page_size) * kPagesPerStep;
    QByteArray buffer(static_cast<qsizetype>(chunk), Qt::Uninitialized);
    const int pages = static_cast<int>(bytes / page_size);
    int failure = 0;
    for (qint64 at = 0; !failure && at < bytes; at += chunk) {
        const int amount = static_cast<int>(qMin(chunk, bytes - at));
        if (file->pMethods->xRead(file, buffer.data(), amount, at) != SQLITE_OK)
            failure = EIO;
        else if (!write_all(out, buffer.constData(), amount))
            failure = errno ? errno : EIO;
        if (!failure && progress) progress(static_cast<int>((at + amount) / page_size), pages);
    }
    // The file system starts writing a file emptied in place out to the disk when it is closed,
    // and the close waits for that: for a big file it can take a second.
    int closed = 0;
    run_while_ticking(progress_tick(progress, pages, pages),
                      [&] { closed = ::close(out) == 0 ? 0 : errno; });
    return failure ? failure : closed;
}

// Runs a statement with bound texts.
bool run_bound(sqlite3* db, const char* sql, std::initializer_list<QByteArray> values) {
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) != SQLITE_OK) return false;
    int slot = 0;
    for (const QByteArray& value : values)
        sqlite3_bind_text(stmt, ++slot, value.constData(), static_cast<int>(value.size()),
                          SQLITE_TRANSIENT);
    const int rc = sqlite3_step(stmt);
    sqlite3_finalize(stmt);
    return rc == SQLITE_DONE || rc == SQLITE_ROW;
}

// The check of one database of a connection ("main", or an attached one) to `depth`, on this
// thread; one error is enough to refuse it, and the check stops there. `nudge` is called at each
// step of SQLite's progress handler: most of a big file's check is one step of SQLite's that reads
// every page without returning to us, so a caller that is to stay told runs this on a thread of
// its own (run_while_ticking; the connection used by nothing else meanwhile).
FileCheck check_steps(sqlite3* db, const char* schema, CheckDepth depth,
                      const std::function<void()>& nudge) {
    const QByteArray sql = QByteArray("PRAGMA ") + schema +
                           (depth == CheckDepth::Full ? ".integrity_check(1)" : ".quick_check(1)");
    // The full check seeks every index entry of every row: with the cache the program's
    // connection has rather than SQLite's small default, far fewer pages are read and decrypted
    // again. The check of pages reads each page once, and a few pages of cache do: a big one
    // would take fresh memory for every page of the file, and its page faults cost more than
    // the check (twice the exit backup's time on a small register).
    run(db, (QByteArray("PRAGMA ") + schema +
             (depth == CheckDepth::Full ? ".cache_size=-32768" : ".cache_size=100"))
                .constData());
    if (nudge)
        sqlite3_progress_handler(db, kInstructionsPerTick, call_tick,
                                 const_cast<void*>(static_cast<const void*>(&nudge)));
    sqlite3_stmt* stmt = nullptr;
    FileCheck result = FileCheck::Damaged;
    if (sqlite3_prepare_v2(db, sql.constData(), -1, &stmt, nullptr) == SQLITE_OK) {
        const int rc = sqlite3_step(stmt);
        if (rc == SQLITE_ROW)
            result = qstrcmp(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)), "ok") == 0
                         ? FileCheck::Whole
                         : FileCheck::Damaged;
        else if ((sqlite3_errcode(db) & 0xFF) != SQLITE_CORRUPT &&
                 (sqlite3_errcode(db) & 0xFF) != SQLITE_NOTADB)
            result = FileCheck::Unreadable;
    }
    sqlite3_finalize(stmt);
    if (nudge) sqlite3_progress_handler(db, 0, nullptr, nullptr);
    return result;
}

}  // namespace

namespace {

// When the file was last written, to the nanosecond the file system keeps.
struct timespec modified_at(const QString& path) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) return {};
    return st.st_mtim;
}

bool same_moment(const struct timespec& a, const struct timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// Why the copy could not be written or read back on `to` (its own connection, or the reader it
// is attached to), as the user reads it: the disk full, no right to write, a failing disk; or
// else the database's text.
QString target_failure(sqlite3* to) {
    switch (to ? sqlite3_errcode(to) & 0xFF : SQLITE_NOMEM) {
        case SQLITE_FULL:
            return write_failure_text(ENOSPC);
        case SQLITE_CANTOPEN:
        case SQLITE_READONLY:
        case SQLITE_PERM:
            return write_failure_text(EACCES);
        case SQLITE_IOERR:
            return write_failure_text(EIO);
        default:
            return error_of(to);
    }
}

// The copy attached to `reader` as "copy" made a file on its own, checked to `depth`, detached
// and synced. All of it runs on a thread of its own while this thread tells the progress: besides
// the check, the switch of the copy's journal and its sync may each wait a second on the disk,
// still writing out the pages just copied.
FileCheck finish_copy(sqlite3* reader, const QString& target, CheckDepth depth,
                      const DatabaseProgress& progress, QString* error) {
    FileCheck checked = FileCheck::Unreadable;
    QString failure;
    run_while_ticking(progress_tick(progress), [&](const std::function<void()>& nudge) {
        // The pages came with the source's journal mode: the copy becomes one file on its own.
        // It is synced once, whole, below.
        const bool own_file =
            run(reader, "PRAGMA copy.synchronous=OFF") &&
            single_text(reader, "PRAGMA copy.journal_mode=DELETE") == QLatin1String("delete");
        if (own_file)
            checked = check_steps(reader, "copy", depth, nudge);
        if (!own_file || checked == FileCheck::Unreadable) failure = target_failure(reader);
        run(reader, "DETACH copy");
        const int fd =
            ::open(QFile::encodeName(target).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        const int synced = fd >= 0 && ::fsync(fd) == 0 ? 0 : errno;
        if (fd >= 0) ::close(fd);
        if (synced) {
            failure = write_failure_text(synced);
            checked = FileCheck::Unreadable;
        }
    });
    if (!failure.isEmpty() && error) *error = failure;
    return checked;
}

// The file's pages copied as they lie under the snapshot `reader` has pinned, then checked.
// Damaged also when the file was written while its pages were read: nothing may write it under a
// pinned snapshot, so whatever did has mixed other pages into the copy.
FileCheck copy_pinned(sqlite3* reader, const QString& source, const QString& target,
                      CheckDepth depth, const DatabaseProgress& progress, QString* error) {
    const auto fail = [&](const QString& text) {
        if (error) *error = text;
        if (!sqlite3_get_autocommit(reader)) run(reader, "ROLLBACK");
        return FileCheck::Unreadable;
    };
    const struct timespec before = modified_at(source);
    const int page_size = single_text(reader, "PRAGMA page_size").toInt();
    const qint64 pages = single_text(reader, "PRAGMA page_count").toLongLong();
    if (page_size <= 0 || pages <= 0) return fail(error_of(reader));
    if (const int failed = copy_file_pages(reader, pages * page_size, page_size, target, progress))
        return fail(write_failure_text(failed));
    const bool undisturbed = same_moment(before, modified_at(source));
    run(reader, "COMMIT");
    if (!undisturbed) return FileCheck::Damaged;
    // The copy is the source's pages: it opens under the key already worked out from the
    // password (working it out again is a good part of the cost of a small copy).
    if (!run_bound(reader, "ATTACH ?1 AS copy", {QFile::encodeName(target)}))
        return fail(error_of(reader));
    return finish_copy(reader, target, depth, progress, error);
}

// Each page copied through the database, under a read transaction of `reader`'s own, then
// checked.
FileCheck copy_through(sqlite3* reader, const QString& target, CheckDepth depth,
                       const DatabaseProgress& progress, QString* error,
                       const QString& password) {
    const auto fail = [&](const QString& text) {
        if (error) *error = text;
        if (!sqlite3_get_autocommit(reader)) run(reader, "ROLLBACK");
        return FileCheck::Unreadable;
    };
    if (!run(reader, "BEGIN") || !run(reader, "SELECT count(*) FROM sqlite_master"))
        return fail(error_of(reader));
    // A copy starts from nothing: whatever lay under the name is not read as part of it. The
    // file is emptied in place: whoever holds the name keeps holding the same file (never
    // through a link).
    const int emptied = ::open(QFile::encodeName(target).constData(),
                               O_WRONLY | O_TRUNC | O_CLOEXEC | O_NOFOLLOW);
    if (emptied < 0 && errno != ENOENT) return fail(write_failure_text(errno));
    if (emptied >= 0) ::close(emptied);
    Handle to;
    int pages = 0;
    if (!open_keyed(to, target, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, password) ||
        !run(to.db, "PRAGMA synchronous=OFF") ||
        !copy_through_database(reader, to.db, progress, pages))
        return fail(target_failure(to.db));
    run(reader, "COMMIT");
    // Closed on a thread of its own, as the copy of the file's pages is (copy_file_pages).
    int closed = SQLITE_OK;
    run_while_ticking(progress_tick(progress, pages, pages),
                      [&] { closed = sqlite3_close(to.db); });
    if (closed != SQLITE_OK) return fail(target_failure(to.db));
    to.db = nullptr;
    if (!run_bound(reader, "ATTACH ?1 AS copy KEY ?2",
                   {QFile::encodeName(target), password.toUtf8()}))
        return fail(error_of(reader));
    return finish_copy(reader, target, depth, progress, error);
}

}  // namespace

FileCheck db_snapshot_copy(const QString& source, const QString& target, CheckDepth depth,
                           const DatabaseProgress& progress, QString* error,
                           const QString& password) {
    const auto fail = [&](const QString& text) {
        if (error) *error = text;
        return FileCheck::Unreadable;
    };
    if (!QFileInfo(source).isFile())
        return fail(QStringLiteral("Could not find file '%1'.").arg(source));

    // The source is read in write-ahead-log mode, as every program reads it: a reader in rollback
    // mode would hold off the other programs' commits (and their switch to the log) for the whole
    // copy. A program that holds the file in rollback mode keeps it there; the copy then goes
    // through the database.
    Handle reader;
    if (!open_source(reader, source, password)) return fail(error_of(reader.db));
    bool pinned = false;
    if (single_text(reader.db, "PRAGMA journal_mode=WAL") == QLatin1String("wal")) {
        // Each try waits a little for other programs' reads and writes to end, not the whole
        // busy timeout.
        sqlite3_busy_timeout(reader.db, kSnapshotRetryMs);
        for (int attempt = 0; !pinned && attempt < kSnapshotAttempts; ++attempt)
            pinned = pin_file_snapshot(reader.db, source);
        sqlite3_busy_timeout(reader.db, kBusyTimeoutMs);
    }

    QFile::remove(target + QStringLiteral("-journal"));
    remove_log_files(target);
    if (pinned) {
        const FileCheck copied = copy_pinned(reader.db, source, target, depth, progress, error);
        if (copied != FileCheck::Damaged) return copied;
        // A sound database always gives a whole copy: pages that fail the check were disturbed
        // under the copy (written into the file while they were read). The copy is made again
        // through the database, whose check then tells whether the database itself is damaged.
    }
    return copy_through(reader.db, target, depth, progress, error, password);
}

namespace {

// The logs SQLite reads with a database file: the write-ahead log, and the journal of a
// transaction to be undone.
const char* const kLogSuffixes[] = {"-wal", "-journal"};

// What identifies a file's contents as they lie: where it is, how long, when last written.
struct FileState {
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    struct timespec modified {};
    bool operator==(const FileState& o) const {
        return exists == o.exists && device == o.device && inode == o.inode && size == o.size &&
               same_moment(modified, o.modified);
    }
};

FileState file_state(const QString& path) {
    struct stat st {};
    FileState state;
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) return state;
    state = {true, st.st_dev, st.st_ino, st.st_size, st.st_mtim};
    return state;
}

// Whether some program holds a lock in `bytes` of the file (another program has it open): asked
// without taking one, on a descriptor read-only. Unknown counts as held.
bool lock_held(const QString& path, off_t start, off_t bytes) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return errno != ENOENT;
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = start;
    lock.l_len = bytes;
    const bool asked = ::fcntl(fd, F_OFD_GETLK, &lock) == 0;
    ::close(fd);
    return !asked || lock.l_type != F_UNLCK;
}

// Whether this user may read the file (a missing one counts as readable: there is nothing to
// read), asked by name.
bool may_read(const QString& path) {
    return ::access(QFile::encodeName(path).constData(), R_OK) == 0 || errno == ENOENT;
}

// A program has the database open: it holds SQLite's locks on the file, or (in write-ahead-log
// mode) its share of the -shm, for as long as it is open.
bool database_in_use(const QString& path) {
    // The byte of the -shm every connection of the file holds shared (after SQLite's eight lock
    // bytes at 120).
    constexpr off_t kShmOpenByte = 128;
    return lock_held(path, kPendingByte, kLockBytes) ||
           lock_held(path + QStringLiteral("-shm"), kShmOpenByte, 1);
}

}  // namespace

LoggedCopy db_copy_with_log(const QString& source, const QString& target,
                            const DatabaseProgress& progress, QString* error,
                            const QString& password) {
    if (!may_read(source)) return LoggedCopy::SourceForbidden;
    QStringList logs;
    for (const char* suffix : kLogSuffixes)
        if (file_size(source + QLatin1String(suffix)) > 0) logs << QLatin1String(suffix);
    // What cannot be read for want of rights is told as such, not as a program using the file.
    if (!logs.isEmpty())
        for (const char* suffix : {"-wal", "-journal", "-shm"})
            if (!may_read(source + QLatin1String(suffix))) return LoggedCopy::LogForbidden;
    const auto remove_copies = [&] {
        for (const char* suffix : kLogSuffixes) QFile::remove(target + QLatin1String(suffix));
        QFile::remove(target + QStringLiteral("-shm"));
    };
    remove_copies();
    if (logs.isEmpty())
        return file_copy_afresh(source, target, progress) ? LoggedCopy::Copied
                                                          : LoggedCopy::CopyFailed;

    // The file and its logs are copied as one only while no program has them open, and only if
    // none of them changed meanwhile.
    const auto states = [&] {
        QList<FileState> all{file_state(source)};
        for (const QString& log : logs) all << file_state(source + log);
        return all;
    };
    if (database_in_use(source)) return LoggedCopy::LogUnreadable;
    const QList<FileState> before = states();
    bool copied = file_copy_afresh(source, target, progress);
    for (const QString& log : logs) copied = copied && file_copy_afresh(source + log, target + log);
    if (!copied) {
        remove_copies();
        return LoggedCopy::CopyFailed;
    }
    if (states() != before || database_in_use(source)) {
        remove_copies();
        return LoggedCopy::LogUnreadable;
    }
    // Read there as SQLite reads it: the log's committed transactions taken into the file (an
    // unfinished one's journal undone), and the copy left one file of its own.
    bool whole = false;
    {
        Handle copy;
        whole = open_keyed(copy, target, SQLITE_OPEN_READWRITE, password) &&
                run(copy.db, "SELECT count(*) FROM sqlite_master") &&
                single_text(copy.db, "PRAGMA journal_mode=DELETE") == QLatin1String("delete");
        if (!whole && error) *error = error_of(copy.db);
    }
    for (const char* suffix : kLogSuffixes)
        whole = whole && !QFileInfo::exists(target + QLatin1String(suffix));
    if (!whole) {
        remove_copies();
        return LoggedCopy::LogUnreadable;
    }
    remove_copies();
    // On the disk as the plain copy is, whatever the connection's syncs left to do.
    const int fd =
        ::open(QFile::encodeName(target).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    const bool synced = fd >= 0 && ::fsync(fd) == 0;
    if (fd >= 0) ::close(fd);
    return synced ? LoggedCopy::Copied : LoggedCopy::CopyFailed;
}

TickWhileRunning::TickWhileRunning(sqlite3* db, std::function<void()> tick)
    : db_(db), tick_(std::move(tick)) {
    if (db_ && tick_) sqlite3_progress_handler(db_, kInstructionsPerTick, call, this);
}

int TickWhileRunning::call(void* self) {
    auto* ticking = static_cast<TickWhileRunning*>(self);
    ticking->tick_();
    if (!ticking->limited_ || std::chrono::steady_clock::now() < ticking->deadline_) return 0;
    ticking->stopped_ = true;
    return 1;
}

void TickWhileRunning::limit(int milliseconds) {
    limited_ = milliseconds >= 0;
    if (!limited_) return;
    deadline_ = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    stopped_ = false;
}

TickWhileRunning::~TickWhileRunning() {
    if (db_ && tick_) sqlite3_progress_handler(db_, 0, nullptr, nullptr);
}

DatabaseFileHold::DatabaseFileHold(const QString& path) {
    fd_ = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
    if (fd_ < 0) {
        held_ = errno == ENOENT;
        return;
    }
    // The bytes SQLite locks on this platform: the pending byte, the reserved byte and the range
    // its readers share. A program with the file open holds a read lock on that range; ours, a
    // write lock, is refused while any other lock is there, and refuses every lock after it.
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = kPendingByte;
    lock.l_len = kLockBytes;
    // An open-file-description lock: no other descriptor's close in this process drops it, and
    // it stands against this process's own connections as against any other program's.
    held_ = ::fcntl(fd_, F_OFD_SETLK, &lock) == 0;
}

DatabaseFileHold::~DatabaseFileHold() {
    if (fd_ >= 0) ::close(fd_);
}

FileCheck db_check_file(const QString& path, const char* required_row,
                        const DatabaseProgress& progress, const QString& password) {
    if (!QFileInfo(path).isFile()) return FileCheck::Unreadable;
    Handle file;
    if (!open_keyed(file, path, SQLITE_OPEN_READONLY, password)) return FileCheck::Unreadable;
    const auto failure = [&] {
        // A file whose first page does not decrypt is no database of this key; one that opens
        // and then breaks is a damaged database.
        return (sqlite3_errcode(file.db) & 0xFF) == SQLITE_CORRUPT ? FileCheck::Damaged
                                                                   : FileCheck::Unreadable;
    };
    if (!run(file.db, "SELECT count(*) FROM sqlite_master")) return failure();
    if (required_row) {
        sqlite3_stmt* stmt = nullptr;
        const bool prepared =
            sqlite3_prepare_v2(file.db, required_row, -1, &stmt, nullptr) == SQLITE_OK;
        const int rc = prepared ? sqlite3_step(stmt) : SQLITE_ERROR;
        sqlite3_finalize(stmt);
        if (rc != SQLITE_ROW) return rc == SQLITE_DONE ? FileCheck::Unreadable : failure();
    }
    FileCheck checked = FileCheck::Unreadable;
    run_while_ticking(progress_tick(progress), [&](const std::function<void()>& nudge) {
        checked = check_steps(file.db, "main", CheckDepth::Full, nudge);
    });
    return checked;
}

}  // namespace platform
