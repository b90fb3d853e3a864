#include "platform/database_use.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <cerrno>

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
    // may write the database beside it.
    int fd = ::open(name.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    lock.writable = fd >= 0;
    // Made (or left by an older program) with this user's rights: the group and write bits of
    // the database, so that the other users of the data folder lock it as this one does.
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

}  // namespace

void share_rights_of(const QString& path, const QString& reference) {
    const QByteArray name = QFile::encodeName(path);
    struct stat file {}, like {};
    // The live database, or where there is none yet, its folder.
    const QFileInfo ref(reference);
    const QString source = ref.exists() ? reference : ref.absolutePath();
    if (::stat(name.constData(), &file) != 0 ||
        ::stat(QFile::encodeName(source).constData(), &like) != 0)
        return;
    if (file.st_uid != ::geteuid()) return;
    if (file.st_gid != like.st_gid) (void)::chown(name.constData(), static_cast<uid_t>(-1), like.st_gid);
    // Exactly the reference's: never more open than the database itself.
    const mode_t wanted = (like.st_mode & 0666) | S_IRUSR | S_IWUSR;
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
