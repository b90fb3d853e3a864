#include "platform/database_use.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <string>
#include <string_view>

#ifndef SQLITE_HAS_CODEC
#define SQLITE_HAS_CODEC 1
#endif
#include <sqlcipher/sqlite3.h>

namespace platform {

namespace {

// How long the waiting program sleeps between two tries.
constexpr int kRetryMs = 20;

enum class Held { None, Shared, Exclusive };

// This process's lock: one descriptor of one lock file, for as long as the process uses it.
struct UseLock {
    QString path;
    int fd = -1;
    bool writable = false;  // opened for writing: the only way to lock it exclusively
    Held held = Held::None;
};

UseLock& use_lock() {
    static UseLock lock;
    return lock;
}

// The descriptor of the lock file of `database`, opened (and made) when needed; -1 when it
// cannot be. The lock on another database's file goes with its descriptor.
int lock_descriptor(const QString& database) {
    UseLock& lock = use_lock();
    const QString path = database_lock_path(database);
    if (lock.fd >= 0 && lock.path == path) return lock.fd;
    if (lock.fd >= 0) ::close(lock.fd);
    lock = UseLock{};
    const QByteArray name = QFile::encodeName(path);
    // Every user of the program folder locks the same file: readable and writable by all who
    // may write the database beside it, from its creation.
    int fd = open_shared_file(path, database, O_RDWR | O_CREAT | O_CLOEXEC);
    lock.writable = fd >= 0;
    // One left by an older program with its maker's rights alone is mended by its owner.
    if (fd >= 0) share_rights_of(path, database);
    if (fd < 0) fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) lock.path = path;
    lock.fd = fd;
    return fd;
}

// Sets the lock of the whole lock file's first byte to `type` (F_RDLCK, F_WRLCK) without
// waiting: 0 when done, else errno (EAGAIN while another program's lock is in the way).
int set_lock(int fd, short type) {
    struct flock lock {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = 0;
    lock.l_len = 1;
    lock.l_pid = 0;  // open-file-description locks say no process
    return ::fcntl(fd, F_OFD_SETLK, &lock) == 0 ? 0 : errno;
}

bool refused(int error) { return error == EAGAIN || error == EACCES; }


// The rights a file beside `reference` is to have: its group, and its read and write bits, the
// owner's always (exactly the reference's: never more open than the database itself). False when
// neither the reference nor its folder is there.
bool rights_of(const QString& reference, gid_t& group, mode_t& mode) {
    // The live database, or where there is none yet, its folder.
    const QFileInfo ref(reference);
    const QString source = ref.exists() ? reference : ref.absolutePath();
    struct stat like {};
    if (::stat(QFile::encodeName(source).constData(), &like) != 0) return false;
    group = like.st_gid;
    mode = (like.st_mode & 0666) | S_IRUSR | S_IWUSR;
    return true;
}

// Gives the file just made on `fd` its group and bits (the group only where this user may).
void give_rights(int fd, mode_t mode, gid_t group) {
    (void)::fchown(fd, static_cast<uid_t>(-1), group);
    (void)::fchmod(fd, mode);
}

// Makes the missing file `name` with `mode` and `group` before it has its name: an unnamed file
// in its folder, given its rights, then linked under the name. -1 with EEXIST when another
// program made it meanwhile. Where the file system has no unnamed files, it is made under its
// name and given its rights at once.
int make_with_rights(const char* name, int flags, mode_t mode, gid_t group) {
    const char* slash = std::strrchr(name, '/');
    const std::string folder = !slash ? std::string(".")
                               : slash == name ? std::string("/")
                                               : std::string(name, static_cast<size_t>(slash - name));
    int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | (flags & O_CLOEXEC), mode);
    if (fd >= 0) {
        give_rights(fd, mode, group);
        const std::string unnamed = "/proc/self/fd/" + std::to_string(fd);
        if (::linkat(AT_FDCWD, unnamed.c_str(), AT_FDCWD, name, AT_SYMLINK_FOLLOW) == 0) return fd;
        const int error = errno;
        ::close(fd);
        if (error == EEXIST) {
            errno = EEXIST;
            return -1;
        }
    }
    fd = ::open(name, (flags & ~O_TRUNC) | O_CREAT | O_EXCL, mode);
    if (fd >= 0) give_rights(fd, mode, group);
    return fd;
}

// open(2) of `name`, making it with `mode` and `group` from its creation when it is missing.
int open_with_rights(const char* name, int flags, mode_t mode, gid_t group) {
    // Another program may make or remove the file between two tries: a few rounds settle it.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const int fd = ::open(name, flags & ~(O_CREAT | O_EXCL), mode);
        if (fd >= 0 || errno != ENOENT) return fd;
        const int made = make_with_rights(name, flags, mode, group);
        if (made >= 0 || errno != EEXIST) return made;
    }
    return -1;
}

using OpenCall = int (*)(const char*, int, int);
// SQLite's own open(2), which ours stands in front of.
OpenCall sqlite_open = nullptr;

// SQLite's open(2): the files it makes beside a database (each of them named after it) take the
// database file's group from their creation; SQLite passes the database's mode for them already.
int open_beside_database(const char* path, int flags, int mode) {
    const std::string_view name(path);
    if ((flags & O_CREAT) && !(flags & O_EXCL) && (flags & O_ACCMODE) == O_RDWR) {
        for (const std::string_view suffix : {"-wal", "-shm", "-journal"}) {
            if (name.size() <= suffix.size() || !name.ends_with(suffix)) continue;
            const std::string database(name.substr(0, name.size() - suffix.size()));
            struct stat db {};
            if (::stat(database.c_str(), &db) == 0)
                return open_with_rights(path, flags, static_cast<mode_t>(mode), db.st_gid);
            break;
        }
    }
    return sqlite_open(path, flags, mode);
}

}  // namespace

void share_journal_rights() {
    static std::once_flag once;
    std::call_once(once, [] {
        sqlite3_vfs* files = sqlite3_vfs_find(nullptr);
        if (!files || files->iVersion < 3 || !files->xSetSystemCall || !files->xGetSystemCall)
            return;
        sqlite_open = reinterpret_cast<OpenCall>(files->xGetSystemCall(files, "open"));
        if (sqlite_open)
            files->xSetSystemCall(files, "open",
                                  reinterpret_cast<sqlite3_syscall_ptr>(&open_beside_database));
    });
}

int open_shared_file(const QString& path, const QString& reference, int flags) {
    const QByteArray name = QFile::encodeName(path);
    gid_t group = 0;
    mode_t mode = 0;
    if (!rights_of(reference, group, mode)) return ::open(name.constData(), flags, 0666);
    return open_with_rights(name.constData(), flags, mode, group);
}

void share_rights_of(const QString& path, const QString& reference) {
    const QByteArray name = QFile::encodeName(path);
    struct stat file {};
    gid_t group = 0;
    mode_t wanted = 0;
    if (::stat(name.constData(), &file) != 0 || !rights_of(reference, group, wanted)) return;
    if (file.st_uid != ::geteuid()) return;
    if (file.st_gid != group) (void)::chown(name.constData(), static_cast<uid_t>(-1), group);
    if ((file.st_mode & 07777) != wanted) ::chmod(name.constData(), wanted);
}

QString database_lock_path(const QString& database) {
    const QFileInfo file(database);
    return file.absolutePath() + QLatin1Char('/') + file.completeBaseName() +
           QStringLiteral(".lock");
}

DatabaseUse use_database(const QString& database, int wait_ms,
                         const std::function<bool()>& waiting) {
    const int fd = lock_descriptor(database);
    if (fd < 0) return DatabaseUse::Used;
    UseLock& lock = use_lock();
    if (lock.held != Held::None) return DatabaseUse::Used;
    const QDeadlineTimer deadline(wait_ms);
    for (;;) {
        const int error = set_lock(fd, F_RDLCK);
        if (error == 0) {
            lock.held = Held::Shared;
            return DatabaseUse::Used;
        }
        if (!refused(error)) return DatabaseUse::Used;
        if (deadline.hasExpired()) return DatabaseUse::TimedOut;
        if (waiting && !waiting()) return DatabaseUse::Cancelled;
        QThread::msleep(kRetryMs);
    }
}

SoleDatabaseUse::SoleDatabaseUse(const QString& database) {
    const int fd = lock_descriptor(database);
    UseLock& lock = use_lock();
    if (fd >= 0 && lock.held == Held::Exclusive) {
        held_ = true;
        return;
    }
    // A lock file open for reading only cannot be locked exclusively: that is its rights, not
    // another program.
    if (fd < 0 || !lock.writable) {
        unwritable_ = true;
        return;
    }
    held_ = set_lock(fd, F_WRLCK) == 0;
    if (!held_) return;
    outermost_ = true;
    lock.held = Held::Exclusive;
}

SoleDatabaseUse::~SoleDatabaseUse() {
    if (!outermost_) return;
    UseLock& lock = use_lock();
    if (lock.fd < 0 || lock.held != Held::Exclusive) return;
    // Back to shared in one step: no program that waited gets in before this one holds its share.
    lock.held = set_lock(lock.fd, F_RDLCK) == 0 ? Held::Shared : Held::None;
}

}  // namespace platform
