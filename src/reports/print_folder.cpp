#include "reports/print_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <algorithm>
#include <cerrno>
#include <iterator>
#include <string_view>

#include "platform/files.h"

namespace reports {

namespace {

const QString kPrefix = QStringLiteral("feeoffice-print-");

// What a print database leaves in its folder: the file and the journals SQLite may make beside
// it. A leftover holding anything else is not removed.
constexpr const char* kFolderFiles[] = {"print.mdb", "print.mdb-journal", "print.mdb-wal",
                                        "print.mdb-shm"};

// The system's temporary folder as the environment names it. QDir::tempPath() gives an empty
// text for a folder that does not exist, which would name no folder in the message (and make
// the print folder in the root folder where that may be written).
QString temporary_folder() {
    const QString named = qEnvironmentVariable("TMPDIR");
    return QDir::cleanPath(named.isEmpty() ? QStringLiteral("/tmp") : named);
}

// Whether an open folder holds nothing but what a print database leaves.
bool holds_only_print_files(int folder) {
    DIR* listing = ::fdopendir(::dup(folder));
    if (!listing) return false;
    bool only = true;
    while (const dirent* entry = ::readdir(listing)) {
        const std::string_view name = entry->d_name;
        if (name == "." || name == "..") continue;
        only = only && std::find(std::begin(kFolderFiles), std::end(kFolderFiles), name) !=
                           std::end(kFolderFiles);
    }
    ::closedir(listing);
    return only;
}

// Removes the print database's files from an open folder; true when none is left.
bool empty_folder(int folder) {
    bool empty = true;
    for (const char* name : kFolderFiles)
        if (::unlinkat(folder, name, 0) != 0 && errno != ENOENT) empty = false;
    return empty;
}

class OwnFolder {
public:
    ~OwnFolder() { drop(); }

    PrintFolder get() {
        if (!path_.isEmpty() && !still_there()) drop();
        if (path_.isEmpty()) make();
        return {path_, error_};
    }

    void drop() {
        // A child started by fork alone (none is, but the folder is the parent's) leaves it.
        if (path_.isEmpty() || owner_ != ::getpid()) return;
        if (lock_ >= 0) {
            empty_folder(lock_);
            ::close(lock_);
            lock_ = -1;
        }
        ::rmdir(QFile::encodeName(path_).constData());
        path_.clear();
    }

private:
    // Still the folder this program made: a cleaner of the temporary folder may have removed it.
    bool still_there() const {
        struct stat by_name {
        }, held{};
        return ::lstat(QFile::encodeName(path_).constData(), &by_name) == 0 && lock_ >= 0 &&
               ::fstat(lock_, &held) == 0 && by_name.st_dev == held.st_dev &&
               by_name.st_ino == held.st_ino;
    }

    void make() {
        const QString temporary = temporary_folder();
        QByteArray name = QFile::encodeName(
            temporary + u'/' + kPrefix + QString::number(::getpid()) + QStringLiteral("-XXXXXX"));
        // mkdtemp makes the folder for this user alone (0700).
        if (!::mkdtemp(name.data())) {
            error_ = print_database_failure(temporary, folder_failure_text(errno));
            return;
        }
        // Held for the program's life: the lock tells a later start that this folder's program
        // still runs, whatever process has its number by then.
        lock_ = ::open(name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (lock_ >= 0) ::flock(lock_, LOCK_EX | LOCK_NB);
        path_ = QFile::decodeName(name);
        owner_ = ::getpid();
        error_.clear();
    }

    QString path_;
    QString error_;
    int lock_ = -1;
    pid_t owner_ = 0;
};

OwnFolder& own_folder() {
    static OwnFolder folder;
    return folder;
}

// Whether a process of that number runs (possibly another user's).
bool process_runs(long pid) {
    return pid > 0 && (::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM);
}

}  // namespace

PrintFolder own_print_folder() { return own_folder().get(); }

QString print_database_failure(const QString& folder, const QString& cause) {
    return QStringLiteral("无法在临时文件夹 %1 中建立打印数据库：%2。发票没有打印。")
        .arg(QDir::toNativeSeparators(folder), cause);
}

QString folder_failure_text(int error) {
    switch (error) {
        case ENOENT:
            return QStringLiteral("文件夹不存在");
        case ENOTDIR:
            return QStringLiteral("这不是一个文件夹");
        default:
            return platform::write_failure_text(error);
    }
}

int remove_print_folder_leftovers() {
    static const QRegularExpression pattern(QStringLiteral("^") + kPrefix +
                                            QStringLiteral("([0-9]{1,10})-[A-Za-z0-9]{6}$"));
    const QByteArray temporary = QFile::encodeName(temporary_folder());
    const int parent = ::open(temporary.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (parent < 0) return 0;
    DIR* listing = ::fdopendir(::dup(parent));
    if (!listing) {
        ::close(parent);
        return 0;
    }
    int removed = 0;
    while (const dirent* entry = ::readdir(listing)) {
        const QRegularExpressionMatch match = pattern.match(QFile::decodeName(entry->d_name));
        if (!match.hasMatch()) continue;
        const long pid = match.captured(1).toLong();
        if (pid == ::getpid() || process_runs(pid)) continue;
        // Opened without following a link: anyone may put one of this name in the temporary
        // folder. Only a folder of this user that no other user can enter is this program's.
        const int folder =
            ::openat(parent, entry->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (folder < 0) continue;
        struct stat st {};
        const bool ours = ::fstat(folder, &st) == 0 && S_ISDIR(st.st_mode) &&
                          st.st_uid == ::geteuid() && (st.st_mode & 077) == 0;
        // A program still holding it (started in another process namespace, say) keeps it.
        if (ours && ::flock(folder, LOCK_EX | LOCK_NB) == 0 && holds_only_print_files(folder) &&
            empty_folder(folder) && ::unlinkat(parent, entry->d_name, AT_REMOVEDIR) == 0)
            ++removed;
        ::close(folder);
    }
    ::closedir(listing);
    ::close(parent);
    return removed;
}

void drop_own_print_folder_for_tests() { own_folder().drop(); }

}  // namespace reports
