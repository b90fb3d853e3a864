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
    bool link = false;      // a symbolic link lies in its place: refused, never followed
    Held held = Held::None;
};

UseLock& use_lock() {
    static UseLock lock;
    return lock;
}

// The descriptor of the lock file of `database`, opened (and made) when needed; -1 when it
// cannot be (with `link` set when a symbolic link lies in its place). The lock on another
// database's file goes with its descriptor.
int lock_descriptor(const QString& database) {
    UseLock& lock = use_lock();
    const QString path = database_lock_path(database);
    if (lock.fd >= 0 && lock.path == path) return lock.fd;
    if (lock.fd >= 0) ::close(lock.fd);
    lock = UseLock{};
    // Every user of the program folder locks the same file: readable and writable by all who
    // may write the database beside it, from its creation.
    int fd = open_shared_file(path, database, O_RDWR | O_CREAT | O_CLOEXEC);
    lock.writable = fd >= 0;
    // One left by an older program with its maker's rights alone is mended by its owner.
    if (fd >= 0) share_rights_of(fd, database);
    if (fd < 0 && errno != ELOOP)
        fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    lock.link = fd < 0 && errno == ELOOP;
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

// Gives the file open on `fd` `mode` and `group` when it is this user's and has others.
void mend_rights(int fd, mode_t mode, gid_t group) {
    struct stat file {};
    if (::fstat(fd, &file) != 0 || file.st_uid != ::geteuid()) return;
    if (file.st_gid != group) (void)::fchown(fd, static_cast<uid_t>(-1), group);
    if ((file.st_mode & 07777) != mode) (void)::fchmod(fd, mode);
}

// The error of an open of `name` that failed with `error`: ELOOP when a symbolic link lies there
// (open(2) says EEXIST for one with O_CREAT | O_EXCL).
int link_or(const char* name, int error) {
    struct stat st {};
    if (error == EEXIST && ::lstat(name, &st) == 0 && S_ISLNK(st.st_mode)) return ELOOP;
    return error;
}

// Makes the missing file `name` with `mode` and `group` before it has its name: an unnamed file
// in its folder, given its rights, then linked under the name. -1 with EEXIST when another
// program made it meanwhile (ELOOP when a symbolic link took the name). Where the file system has
// no unnamed files, it is made under its name and given its rights at once.
int make_with_rights(const char* name, int flags, mode_t mode, gid_t group) {
    const char* slash = std::strrchr(name, '/');
    const std::string folder = !slash ? std::string(".")
                               : slash == name ? std::string("/")
                                               : std::string(name, static_cast<size_t>(slash - name));
    int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | (flags & O_CLOEXEC), mode);
    if (fd >= 0) {
        give_rights(fd, mode, group);
        const std::string unnamed = "/proc/self/fd/" + std::to_string(fd);
        // linkat never replaces what lies under the name, a link included.
        if (::linkat(AT_FDCWD, unnamed.c_str(), AT_FDCWD, name, AT_SYMLINK_FOLLOW) == 0) return fd;
        const int error = errno;
        ::close(fd);
        if (error == EEXIST) {
            errno = link_or(name, EEXIST);
            return -1;
        }
    }
    // O_EXCL: never through a link, dangling or not.
    fd = ::open(name, (flags & ~O_TRUNC) | O_CREAT | O_EXCL | O_NOFOLLOW, mode);
    if (fd >= 0)
        give_rights(fd, mode, group);
    else
        errno = link_or(name, errno);
    return fd;
}

// open(2) of `name` without following a link, making it with `mode` and `group` from its creation
// when it is missing.
int open_with_rights(const char* name, int flags, mode_t mode, gid_t group) {
    flags |= O_NOFOLLOW;
    if (flags & O_EXCL) return make_with_rights(name, flags, mode, group);
    // Another program may make or remove the file between two tries: a few rounds settle it.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const int fd = ::open(name, flags & ~O_CREAT, mode);
        if (fd >= 0 || errno != ENOENT) return fd;
        const int made = make_with_rights(name, flags, mode, group);
        if (made >= 0 || errno != EEXIST) return made;
    }
    return -1;
}

using OpenCall = int (*)(const char*, int, int);
// SQLite's own open(2), which ours stands in front of.
OpenCall sqlite_open = nullptr;

// SQLite's open(2): no file is opened through a link (a database's name reaches here with its
// links already followed, see refuse_link). The files SQLite makes beside a database (each of them
// named after it) take the database file's group from their creation (SQLite passes the database's
// mode for them already); one of this user's that has other rights gets the database's, on the
// descriptor SQLite opened.
int open_beside_database(const char* path, int flags, int mode) {
    flags |= O_NOFOLLOW;
    const std::string_view name(path);
    for (const std::string_view suffix : {"-wal", "-shm", "-journal"}) {
        if (name.size() <= suffix.size() || !name.ends_with(suffix)) continue;
        const std::string database(name.substr(0, name.size() - suffix.size()));
        struct stat db {};
        if (::stat(database.c_str(), &db) != 0) break;
        const mode_t shared = (db.st_mode & 0666) | S_IRUSR | S_IWUSR;
        const bool making =
            (flags & O_CREAT) && !(flags & O_EXCL) && (flags & O_ACCMODE) == O_RDWR;
        const int fd = making ? open_with_rights(path, flags, static_cast<mode_t>(mode), db.st_gid)
                              : sqlite_open(path, flags, mode);
        if (fd >= 0 && (flags & O_ACCMODE) == O_RDWR) mend_rights(fd, shared, db.st_gid);
        return fd;
    }
    return sqlite_open(path, flags, mode);
}

// SQLite's readlink(2), which it asks only to follow a link given as a database's name (before it
// opens the file the link points at): never. The open then fails.
ssize_t refuse_link(const char*, char*, size_t) {
    errno = ELOOP;
    return -1;
}

}  // namespace

void guard_database_files() {
    static std::once_flag once;
    std::call_once(once, [] {
        sqlite3_vfs* files = sqlite3_vfs_find(nullptr);
        if (!files || files->iVersion < 3 || !files->xSetSystemCall || !files->xGetSystemCall)
            return;
        sqlite_open = reinterpret_cast<OpenCall>(files->xGetSystemCall(files, "open"));
        if (sqlite_open)
            files->xSetSystemCall(files, "open",
                                  reinterpret_cast<sqlite3_syscall_ptr>(&open_beside_database));
        files->xSetSystemCall(files, "readlink",
                              reinterpret_cast<sqlite3_syscall_ptr>(&refuse_link));
    });
}

int open_shared_file(const QString& path, const QString& reference, int flags) {
    const QByteArray name = QFile::encodeName(path);
    gid_t group = 0;
    mode_t mode = 0;
    if (!rights_of(reference, group, mode)) {
        const int fd = ::open(name.constData(), flags | O_NOFOLLOW, 0666);
        if (fd < 0) errno = link_or(name.constData(), errno);
        return fd;
    }
    return open_with_rights(name.constData(), flags, mode, group);
}

void share_rights_of(int fd, const QString& reference) {
    gid_t group = 0;
    mode_t wanted = 0;
    if (fd >= 0 && rights_of(reference, group, wanted)) mend_rights(fd, wanted, group);
}

QString database_lock_path(const QString& database) {
    const QFileInfo file(database);
    return file.absolutePath() + QLatin1Char('/') + file.completeBaseName() +
           QStringLiteral(".lock");
}

DatabaseUse use_database(const QString& database, int wait_ms,
                         const std::function<bool()>& waiting) {
    const int fd = lock_descriptor(database);
    if (fd < 0) return use_lock().link ? DatabaseUse::LockIsLink : DatabaseUse::Used;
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
    if (fd < 0 && lock.link) {
        link_ = true;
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
