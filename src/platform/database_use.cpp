#include "platform/database_use.h"

#include <fcntl.h>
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

QString database_lock_path(const QString& database) {
    const QFileInfo file(database);
    return file.absolutePath() + QLatin1Char('/') + file.completeBaseName() +
           QStringLiteral(".lock");
}

bool use_database(const QString& database, int wait_ms, const std::function<void()>& waiting) {
    const int fd = lock_descriptor(database);
    if (fd < 0) return true;
    UseLock& lock = use_lock();
    if (lock.held != Held::None) return true;
    const QDeadlineTimer deadline(wait_ms);
    for (;;) {
        const int error = set_lock(fd, F_RDLCK);
        if (error == 0) {
            lock.held = Held::Shared;
            return true;
        }
        if (!refused(error)) return true;
        if (deadline.hasExpired()) return false;
        if (waiting) waiting();
        QThread::msleep(kRetryMs);
    }
}

SoleDatabaseUse::SoleDatabaseUse(const QString& database) {
    const int fd = lock_descriptor(database);
    if (fd < 0) return;
    UseLock& lock = use_lock();
    if (lock.held == Held::Exclusive) {
        held_ = true;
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
