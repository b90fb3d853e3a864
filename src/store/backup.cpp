#include "store/backup.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QThread>
#include <algorithm>
#include <cstdio>
#include <functional>

#include "platform/convert.h"
#include "platform/database_use.h"
#include "platform/db.h"
#include "platform/query.h"
#include "platform/files.h"
#include "platform/ticking.h"
#include "store/main_database.h"


namespace store {

namespace {

const QString kBackupSection = QStringLiteral("备份方式");
const QString kAskSection = QStringLiteral("备份提示");
const QString kTrue = QStringLiteral("真");
const QString kYes = QStringLiteral("是");
// A database of this system has its schema version.
const char kVersionRow[] = "SELECT 版本号 FROM 版本 LIMIT 1";

QString read_key(const QString& section, const QString& key) {
    return platform::ini_read_text(section, key);
}

// Windows-style folders from an older settings file ("D:\\备份\\") still name a folder here.
QString join_path(const QString& folder, const QString& name) {
    QString f = folder;
    f.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return QDir::cleanPath(f + QLatin1Char('/') + name);
}

// One file by identity (device and inode), so a hard link or another spelling of the live
// file is the live file too.
bool same_existing_file(const QString& a, const QString& b) {
    struct stat sa {}, sb {};
    if (::stat(QFile::encodeName(a).constData(), &sa) != 0 ||
        ::stat(QFile::encodeName(b).constData(), &sb) != 0)
        return false;
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

// Writes a file's data (never through a link), or a folder's entries (a rename), through to the
// disk.
void sync_path(const QString& path, int follow = O_NOFOLLOW) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | follow);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}
void sync_folder(const QString& path) { sync_path(path, 0); }

// Which file a descriptor or a name holds, by identity.
struct FileId {
    dev_t device = 0;
    ino_t inode = 0;
    bool known = false;
};
FileId id_of(int fd) {
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0) return {};
    return {st.st_dev, st.st_ino, true};
}
// Whether `path` names the file `id` itself: no link to it, nor another file put in its place.
bool names_file(const QString& path, const FileId& id) {
    struct stat st {};
    return id.known && ::lstat(QFile::encodeName(path).constData(), &st) == 0 &&
           S_ISREG(st.st_mode) && st.st_dev == id.device && st.st_ino == id.inode;
}
// What lies under `path` (never followed): 0 when nothing, else its type bits.
mode_t kind_at(const QString& path) {
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? (st.st_mode & S_IFMT) : 0;
}

void remove_journal_files(const QString& database) {
    QFile::remove(database + QStringLiteral("-wal"));
    QFile::remove(database + QStringLiteral("-shm"));
}

// A rename is durable only once the folder holding it is synced, and the file's data is sure to
// be there under its new name only once synced before it: here, unless the caller has done so.
enum class DataOf { Unsynced, Synced };
bool rename_over(const QString& from, const QString& to, DataOf data = DataOf::Unsynced) {
    if (data == DataOf::Unsynced) sync_path(from);
    const bool renamed =
        std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
    if (renamed) sync_folder(QFileInfo(to).absolutePath());
    return renamed;
}

// Puts `incoming`, already on the disk, in the live file's place, the current file kept under
// `kept`: a hard link keeps it while the live name stays in place throughout; where the file
// system has none, the live file is renamed away first. Never a copy: a descriptor of our own on
// the live file, once closed, would drop this process's locks on it. Only the file `made` (the
// copy checked) goes in: not a link, nor another file, put under its name meanwhile. On failure
// the live file is as it was.
bool swap_in(const QString& incoming, const FileId& made, const QString& live,
             const QString& kept) {
    if (!names_file(incoming, made)) return false;
    QFile::remove(kept);
    const bool linked =
        ::link(QFile::encodeName(live).constData(), QFile::encodeName(kept).constData()) == 0;
    // Renamed without syncing its data (already on the disk): the folder is synced with the
    // rename that follows.
    if (!linked && std::rename(QFile::encodeName(live).constData(),
                               QFile::encodeName(kept).constData()) != 0)
        return false;
    if (rename_over(incoming, live, DataOf::Synced)) return true;
    if (linked)
        QFile::remove(kept);
    else
        rename_over(kept, live);
    return false;
}

const QString kPartSuffix = QStringLiteral(".part");

// The part file a backup is written under, locked (flock) for as long as the backup is under way,
// with the database's group and bits from its creation (another user's program backing up under
// the same name opens it to wait, as this user's own second seat does),
// so that a program starting meanwhile leaves it alone: only a part file nobody holds is a
// leftover. Two programs backing up under the same name (two seats closing within the same
// minute) take turns: the second waits, up to `wait_ms`, telling `waiting` every so often, until
// the first has put its backup in place, then writes its own under the name.
class PartFile {
public:
    explicit PartFile(const QString& path, int wait_ms = 0,
                      const std::function<void()>& waiting = {})
        : path_(path) {
        const QDeadlineTimer deadline(wait_ms);
        while (!take() && busy_ && !deadline.hasExpired()) {
            if (waiting) waiting();
            QThread::msleep(kPartRetryMs);
        }
    }
    ~PartFile() {
        if (fd_ >= 0) ::close(fd_);
    }
    PartFile(const PartFile&) = delete;
    PartFile& operator=(const PartFile&) = delete;
    // False when another program is writing a backup under the same name (or the part file
    // cannot be made at all).
    bool ours() const { return fd_ >= 0; }
    // Not ours because another program still held it when the wait ended.
    bool busy() const { return busy_; }
    // Why the part file could not be made, when it was not busy: the system's error number
    // (ELOOP: a symbolic link lies under its name).
    int error() const { return error_; }
    // The part file, while ours.
    int fd() const { return fd_; }
    void remove() const {
        QFile::remove(path_);
        remove_journal_files(path_);
        QFile::remove(path_ + QStringLiteral("-journal"));
    }

private:
    static constexpr int kPartRetryMs = 20;

    bool take() {
        busy_ = false;
        error_ = 0;
        // Every user of the data folder may open it at once, to wait for it as this one does.
        // Never through a link (ELOOP).
        fd_ = platform::open_shared_file(path_, main_database_path(), O_RDWR | O_CREAT | O_CLOEXEC);
        if (fd_ < 0) {
            error_ = errno;
            return error_ == EACCES && others_part_file();
        }
        if (::flock(fd_, LOCK_EX | LOCK_NB) == 0 && names_file(path_, id_of(fd_))) return true;
        // Held by another program, or the file was renamed into place (or removed) by the one
        // that held it while this one waited: the name is tried again.
        busy_ = true;
        ::close(fd_);
        fd_ = -1;
        return false;
    }

    // A part file this user may not write (another user's, made by an older program with its
    // maker's rights alone): busy while its maker holds it; left by a backup that was killed, it
    // is removed (the folder is this user's to write) and the name tried again. False when it is
    // neither: the part file cannot be made here.
    bool others_part_file() {
        const QByteArray name = QFile::encodeName(path_);
        const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        if (fd < 0) return false;
        const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
        busy_ = held || ::unlink(name.constData()) == 0;
        ::close(fd);
        return false;
    }

    QString path_;
    int fd_ = -1;
    bool busy_ = false;
    int error_ = 0;
};

// The part files of backups under way, wherever they are written, one path a line, in the
// program's bak: a start after a backup was killed finds its part file even in a folder the
// operator chose. Changed under an exclusive flock, so that programs backing up at the same time
// keep each other's lines.
const QString kPartListFile = QStringLiteral("parts.txt");

QString part_list_path() {
    return platform::app_path(platform::kBackupFolder) + u'/' + kPartListFile;
}

// Edits the list; false when it cannot be opened (ELOOP: a symbolic link lies in its place,
// never followed).
bool edit_part_list(const std::function<void(QStringList&)>& edit) {
    const QString folder = platform::app_path(platform::kBackupFolder);
    QDir().mkpath(folder);
    // Every user backing up lists here: the list has the folder's group and bits from its making
    // (one an older program left with its maker's alone is mended by its owner).
    const int fd = platform::open_shared_file(part_list_path(), folder, O_RDWR | O_CREAT | O_CLOEXEC);
    if (fd < 0) return false;
    platform::share_rights_of(fd, folder);
    if (::flock(fd, LOCK_EX) == 0) {
        QFile list;
        if (list.open(fd, QIODevice::ReadWrite, QFileDevice::DontCloseHandle)) {
            QStringList parts =
                QString::fromUtf8(list.readAll()).split(u'\n', Qt::SkipEmptyParts);
            const QStringList before = parts;
            edit(parts);
            if (parts != before && list.resize(0) && list.seek(0)) {
                for (const QString& part : parts) list.write(part.toUtf8() + '\n');
                list.flush();
            }
        }
    }
    ::close(fd);
    return true;
}

// A part file on the list for as long as its backup is under way.
class ListedPart {
public:
    explicit ListedPart(const QString& path) : path_(QFileInfo(path).absoluteFilePath()) {
        listed_ = edit_part_list([this](QStringList& parts) { parts.append(path_); });
        link_ = !listed_ && errno == ELOOP;
    }
    ~ListedPart() {
        if (listed_) edit_part_list([this](QStringList& parts) { parts.removeOne(path_); });
    }
    ListedPart(const ListedPart&) = delete;
    ListedPart& operator=(const ListedPart&) = delete;
    // Not listed because a symbolic link lies where the list belongs.
    bool refused_link() const { return link_; }

private:
    QString path_;
    bool listed_ = false;
    bool link_ = false;
};

// Writes the backup of the main database to `target`: a snapshot under a name of its own beside
// the target, checked whole, then renamed over the target. "" when done, else why not; nothing
// is left under either name on failure (a file that was at the target stays as it was). The exit
// backup checks what a copy of pages can get wrong (Pages); the backup the operator asks for
// compares the indexes with their tables as well (Full).
QString write_checked_backup(const QString& target, const platform::DatabaseProgress& progress,
                             platform::CheckDepth check) {
    // The backup is of the database this program works on: should its name lead elsewhere now
    // (the data folder renamed, another file put in its place), it would back up another file, or
    // none, and say nothing of the work that is not where the name says.
    if (!platform::db_file_in_place(main_connection()))
        return platform::db_file_moved_text(main_database_path());
    const QString part_path = target + kPartSuffix;
    // Listed before it is made: a backup killed right after making it leaves it listed.
    const ListedPart listed(part_path);
    if (listed.refused_link())
        return platform::link_refused_text(platform::path_as_shown(part_list_path()));
    const PartFile part(part_path, kDataFolderWaitMs,
                        [&progress] { if (progress) progress(0, 0); });
    if (!part.ours()) {
        if (part.busy()) return QStringLiteral("另一个程序正在写同名的备份文件。");
        if (part.error() == ELOOP)
            return platform::link_refused_text(platform::path_as_shown(part_path));
        return QStringLiteral("无法写入所选文件（%1）。")
            .arg(platform::write_failure_text(part.error()));
    }
    // A link found where one of the program's files belongs (the database's log or index, the
    // part file's) is the cause, whatever the copy made of it.
    const auto fail = [&](const QString& reason) {
        QString link = program_file_link_in_data_folder();
        for (const char* tail : {"", "-wal", "-shm", "-journal"})
            if (link.isEmpty() && kind_at(part_path + QLatin1String(tail)) == S_IFLNK)
                link = platform::path_as_shown(part_path + QLatin1String(tail));
        part.remove();
        return link.isEmpty() ? reason : platform::link_refused_text(link);
    };
    QString error;
    switch (platform::db_snapshot_copy(main_database_path(), part_path, check, progress, &error)) {
        case platform::FileCheck::Whole:
            break;
        case platform::FileCheck::Damaged:
            return fail(QStringLiteral("写出的备份文件未通过完整性检查。"));
        case platform::FileCheck::Unreadable:
            return fail(QStringLiteral("无法写出备份文件：") + error + u'。');
    }
    // A copy of the database is as open as the database, no more: its group and its bits.
    platform::share_rights_of(part.fd(), main_database_path());
    // Only the part file itself goes in under the backup's name: not a link or another file put
    // under its name meanwhile.
    if (!names_file(part_path, id_of(part.fd())))
        return fail(QStringLiteral("无法写入所选文件（%1）。").arg(platform::write_failure_text(EIO)));
    // The copy is on the disk already (db_snapshot_copy syncs it).
    if (!rename_over(part_path, target, DataOf::Synced))
        return fail(QStringLiteral("无法写入所选文件（%1）。").arg(platform::write_failure_text(errno)));
    return QString();
}

const QString kIncomingSuffix = QStringLiteral(".new");
const QString kKeptSuffix = QStringLiteral(".old");

// The names of the files this program keeps beside the live database `live` in the data folder
// (other than the live file itself): its log, index and journal, the lock file, and the new and
// old files of a restore with theirs.
QStringList program_names_beside(const QString& live) {
    const QString base = QFileInfo(live).fileName();
    QStringList names{QFileInfo(platform::database_lock_path(live)).fileName()};
    for (const QString& database : {base, base + kIncomingSuffix, base + kKeptSuffix}) {
        if (database != base) names << database;
        for (const char* journal : {"-wal", "-shm", "-journal"})
            names << database + QLatin1String(journal);
    }
    return names;
}

// Whether `path` names one of the files this program keeps beside the live database in the data
// folder (program_names_beside), in any spelling that folder takes for it (a FAT stick ignores
// letter case). Such a file is never a backup, nor the source of one: the program writes, renames
// and removes it without a word.
bool is_program_file_in_data_folder(const QString& path) {
    const QString live = main_database_path();
    const QString folder = QFileInfo(live).absolutePath();
    const QFileInfo file(path);
    if (!same_existing_file(file.absolutePath(), folder)) return false;
    const bool ignore_case = platform::folder_ignores_case(folder);
    const QStringList names = program_names_beside(live);
    return std::any_of(names.begin(), names.end(), [&](const QString& name) {
        return platform::same_file_name(file.fileName(), name, ignore_case);
    });
}

// A copy beside the live file that is not to go live: removed with its journals, and `why` told.
// A link found where one of the program's files belongs is the cause, though, and stays to be
// named (it is never followed).
ReplaceOutcome drop_incoming(const QString& incoming, ReplaceOutcome why) {
    if (!program_file_link_in_data_folder().isEmpty()) return ReplaceOutcome::LinkInPlace;
    QFile::remove(incoming);
    remove_journal_files(incoming);
    return why;
}

// The file work of a replacement, while the live database is closed and held: the source copied
// beside the live file and checked, the live file kept under a second name and the copy renamed
// over it. Replaced leaves the old file kept; every other outcome leaves the live file as it was.
ReplaceOutcome replace_held_database(const QString& source, const QString& live,
                                     const platform::DatabaseProgress& progress) {
    const QString incoming = live + kIncomingSuffix;
    const QString kept = live + kKeptSuffix;
    // The chosen file as SQLite reads it: a file left by a program that was killed, or copied
    // while one ran, has committed work in its log beside it. Written into a file made afresh,
    // never through a link put under the name.
    switch (platform::db_copy_with_log(source, incoming, progress)) {
        case platform::LoggedCopy::Copied:
            break;
        case platform::LoggedCopy::CopyFailed:
            return drop_incoming(incoming, ReplaceOutcome::CopyFailed);
        case platform::LoggedCopy::LogUnreadable:
            return drop_incoming(incoming, ReplaceOutcome::LogBeside);
        case platform::LoggedCopy::SourceForbidden:
            return drop_incoming(incoming, ReplaceOutcome::SourceForbidden);
        case platform::LoggedCopy::LogForbidden:
            return drop_incoming(incoming, ReplaceOutcome::LogForbidden);
    }
    // The new database is the data folder's, not this user's alone: every user who could write
    // the live file can write it. It is the file just made (no link is opened), and only that
    // file goes live.
    FileId made;
    {
        const int fd = ::open(QFile::encodeName(incoming).constData(),
                              O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        made = id_of(fd);
        platform::share_rights_of(fd, live);
        // The check below reads every page: those of the copy that memory did not keep come in
        // at once, in the file's order.
        if (fd >= 0) ::posix_fadvise(fd, 0, 0, POSIX_FADV_WILLNEED);
        if (fd >= 0) ::close(fd);
    }
    if (!made.known) return drop_incoming(incoming, ReplaceOutcome::CopyFailed);
    // The copy is checked, not the source: it is what goes live, and the chosen file is left
    // exactly as it was. The whole check, indexes against their tables: a file that only reads
    // would put wrong answers in place of the live database (a payment found half, a bill
    // missed by its index).
    const DatabaseFileCheck check = check_database_file(incoming, progress);
    if (check != DatabaseFileCheck::Ours)
        return drop_incoming(incoming, check == DatabaseFileCheck::Damaged
                                           ? ReplaceOutcome::Damaged
                                           : ReplaceOutcome::NotADatabase);
    // Journal files left beside the live file belong to the old database and must never be
    // read as part of the new one; with the file held, no program is using them.
    remove_journal_files(live);
    if (!swap_in(incoming, made, live, kept))
        return drop_incoming(incoming, ReplaceOutcome::SwapFailed);
    return ReplaceOutcome::Replaced;
}

// Whether `name` is the part file of a backup under a name this program gives its backups (the
// date and time text and ".mdb"): "2026年3月7日9时5分.mdb.part". Any other part file in a backup
// folder may be another program's (a browser's download in a folder shared with it).
bool is_own_backup_part(const QString& name) {
    static const QRegularExpression own(QStringLiteral(
        "^\\d{4}年\\d{1,2}月\\d{1,2}日(\\d{1,2}时(\\d{1,2}分(\\d{1,2}秒)?)?)?\\.mdb\\.part$"));
    return own.match(name).hasMatch();
}

// Removes the part files of backups killed part-way in `folder` under the names this program
// gives its backups, leaving those a running backup holds.
void remove_backup_leftovers(const QString& folder) {
    if (folder.isEmpty()) return;
    const QDir dir(folder);
    for (const QString& name : dir.entryList({QStringLiteral("*") + kPartSuffix}, QDir::Files)) {
        if (!is_own_backup_part(name)) continue;
        const PartFile part(dir.filePath(name));
        if (part.ours()) part.remove();
    }
}

}  // namespace

BackupSettings read_backup_settings() {
    BackupSettings s;
    s.automatic = read_key(kBackupSection, QStringLiteral("自动备份"));
    s.cycle = read_key(kBackupSection, QStringLiteral("备份周期"));
    s.last_date = read_key(kBackupSection, QStringLiteral("备份日期"));
    s.overwrite = read_key(kBackupSection, QStringLiteral("覆盖备份"));
    s.last_file = read_key(kBackupSection, QStringLiteral("备份文件"));
    s.folder = read_key(kBackupSection, QStringLiteral("备份路径"));
    s.ask = read_key(kAskSection, QStringLiteral("提示"));
    return s;
}

QString backup_file_name(const QDateTime& moment) {
    return platform::to_text(moment) + QStringLiteral(".mdb");
}

QString automatic_backup_folder(const BackupSettings& settings) {
    if (!settings.folder.isEmpty()) return settings.folder;
    return platform::app_path(platform::kBackupFolder);
}

ExitBackupDecision decide_exit_backup(const BackupSettings& settings, const QDate& today) {
    if (settings.automatic != kTrue) return ExitBackupDecision::None;
    if (settings.cycle.isEmpty()) return ExitBackupDecision::None;
    if (settings.last_date.isEmpty()) return ExitBackupDecision::BackUp;
    const QDate last = platform::parse_date_text(settings.last_date).date();
    if (last.isValid()) {
        const int cycle = static_cast<int>(platform::to_number(settings.cycle));
        const QDate due = platform::add_days(last, cycle);
        if (today.daysTo(due) > 0) return ExitBackupDecision::None;
    }
    return settings.ask == kTrue ? ExitBackupDecision::AskFirst : ExitBackupDecision::BackUp;
}

AutomaticBackupOutcome backup_database(const platform::DatabaseProgress& progress) {
    AutomaticBackupOutcome outcome;
    const BackupSettings settings = read_backup_settings();
    const QDateTime moment = platform::now();
    const QString target = join_path(automatic_backup_folder(settings), backup_file_name(moment));
    const QString failure = write_checked_backup(target, progress, platform::CheckDepth::Pages);
    if (!failure.isEmpty()) {
        // The cause, as the manual backup names it (a full disk, a link in the program's place).
        outcome.message = {QStringLiteral("数据备份失败！\r\n") + failure,
                           platform::kDefaultCaption, platform::MsgIcon::Critical};
        return outcome;
    }
    // The previous backup goes only now that its successor is complete, and never when the
    // two are one file (two exits within the same second).
    if (settings.overwrite == kYes && !settings.last_file.isEmpty() &&
        !same_existing_file(settings.last_file, target))
        platform::file_delete(settings.last_file);
    platform::ini_write_texts(kBackupSection,
                              {{QStringLiteral("备份日期"), platform::date_ymd_text(moment.date())},
                               {QStringLiteral("备份文件"), target}});
    outcome.made = true;
    outcome.message = platform::information(QStringLiteral("数据备份成功 ！"));
    return outcome;
}

void prepare_exit_backup() {
    if (read_backup_settings().automatic == kTrue)
        platform::prepare_database_key(platform::db_handle(main_connection()));
}

ManualBackupResult backup_main_database_to(const QString& target,
                                           const platform::DatabaseProgress& progress) {
    ManualBackupResult result;
    // A backup onto the live file itself would be no backup at all.
    if (same_existing_file(target, main_database_path())) {
        result.reason = QStringLiteral("不能备份到正在使用的数据库文件上，请另选文件。");
        return result;
    }
    // Nor one under a name the program keeps for itself beside it: overwritten or removed by the
    // program at the next restore or start, or written over a log a program is using.
    if (is_program_file_in_data_folder(target)) {
        result.reason = QStringLiteral("不能备份到数据文件夹中本程序自用的文件上（数据库的日志、锁文件或"
                                       "恢复数据时的临时文件），请另选文件。");
        return result;
    }
    result.reason = write_checked_backup(target, progress, platform::CheckDepth::Full);
    result.made = result.reason.isEmpty();
    return result;
}

DatabaseFileCheck check_database_file(const QString& path,
                                      const platform::DatabaseProgress& progress) {
    switch (platform::db_check_file(path, kVersionRow, progress)) {
        case platform::FileCheck::Whole:
            return DatabaseFileCheck::Ours;
        case platform::FileCheck::Damaged:
            return DatabaseFileCheck::Damaged;
        case platform::FileCheck::Unreadable:
            break;
    }
    return DatabaseFileCheck::NotADatabase;
}

bool is_database_of_this_system(const QString& path) {
    return check_database_file(path) == DatabaseFileCheck::Ours;
}

QString program_file_link_in_data_folder() {
    const QString live = main_database_path();
    const QString folder = QFileInfo(live).absolutePath() + u'/';
    for (const QString& name : QStringList{QFileInfo(live).fileName()} + program_names_beside(live))
        if (kind_at(folder + name) == S_IFLNK) return platform::path_as_shown(folder + name);
    return QString();
}

QString replace_outcome_reason(ReplaceOutcome outcome, ReplaceSource source) {
    const bool shipped = source == ReplaceSource::Shipped;
    switch (outcome) {
        case ReplaceOutcome::Replaced:
            return QString();
        case ReplaceOutcome::SameFile:
            return QStringLiteral("所选文件就是正在使用的数据库文件。");
        case ReplaceOutcome::NotADatabase:
            return shipped ? QStringLiteral("安装时的数据文件（bak\\data.bak）不是本系统的数据库。")
                           : QStringLiteral("所选文件不是本系统的数据库。");
        case ReplaceOutcome::Damaged:
            return shipped ? QStringLiteral("安装时的数据文件（bak\\data.bak）已损坏，不能初始化！")
                           : QStringLiteral("备份文件已损坏，不能恢复！");
        case ReplaceOutcome::CopyFailed:
            return shipped
                       ? QStringLiteral("无法复制安装时的数据文件（磁盘空间不足或没有写入权限）。")
                       : QStringLiteral("无法复制所选文件（磁盘空间不足或没有写入权限）。");
        case ReplaceOutcome::SwapFailed:
            return QStringLiteral("无法替换正在使用的数据库文件。");
        case ReplaceOutcome::LinkInPlace:
            return platform::link_refused_text(program_file_link_in_data_folder());
        case ReplaceOutcome::LockUnwritable:
            return QStringLiteral("无法写入数据文件夹中的锁文件（DATA\\DATA.lock），不能确认其他收费程序都已关闭。"
                                  "请让该文件的所有者或系统管理员给所有使用本系统的用户加上它的写入权限，再") +
                   (shipped ? QStringLiteral("初始化。") : QStringLiteral("恢复数据。"));
        case ReplaceOutcome::LogBeside:
            return (shipped ? QStringLiteral("安装时的数据文件") : QStringLiteral("所选文件")) +
                   QStringLiteral("旁有它的日志文件（-wal），其中的数据无法一并读出（可能有程序正在使用该文件），"
                                  "请先关闭使用该文件的程序再试。");
        case ReplaceOutcome::InUse:
            return shipped ? QStringLiteral("其他程序正在使用数据库，请先关闭其他所有收费程序，再初始化。")
                           : QStringLiteral("其他程序正在使用数据库，请先关闭其他所有收费程序，再恢复数据。");
        case ReplaceOutcome::ProgramFile:
            return QStringLiteral("所选文件是数据文件夹中本程序自用的文件（数据库的日志、锁文件或恢复数据时的"
                                  "临时文件），不是备份，不能用来恢复数据，请另选文件。");
        case ReplaceOutcome::SourceForbidden:
            return shipped ? QStringLiteral("无法读取安装时的数据文件（bak\\data.bak）：没有读取它的权限。")
                           : QStringLiteral("无法读取所选文件：没有读取它的权限。");
        case ReplaceOutcome::LogForbidden:
            return (shipped ? QStringLiteral("安装时的数据文件") : QStringLiteral("所选文件")) +
                   QStringLiteral("旁有它的日志文件（-wal、-shm），没有读取它们的权限，其中的数据无法一并读出。"
                                  "请让文件的所有者或系统管理员加上读取权限再试。");
    }
    return QString();
}

void clean_backup_leftovers() {
    const BackupSettings settings = read_backup_settings();
    QStringList folders{platform::app_path(platform::kBackupFolder), settings.folder};
    if (!settings.last_file.isEmpty())
        folders << QFileInfo(join_path(settings.last_file, QString())).absolutePath();
    folders.removeDuplicates();
    for (const QString& folder : folders)
        remove_backup_leftovers(join_path(folder, QString()));
    // Wherever else a backup was killed part-way; a part file a running backup holds stays listed.
    edit_part_list([](QStringList& parts) {
        parts.removeIf([](const QString& path) {
            if (!QFileInfo::exists(path)) return true;
            const PartFile part(path);
            if (part.ours()) part.remove();
            return part.ours();
        });
    });
}

void clean_replacement_leftovers() {
    const QString live = main_database_path();
    // Only while no other program uses the data folder: a restore under way in another program
    // has these files in hand.
    const platform::SoleDatabaseUse alone(live);
    if (!alone.held()) return;
    const QString incoming = live + kIncomingSuffix;
    const QString kept = live + kKeptSuffix;
    // Killed between keeping the old file and renaming the new one over it: the old file is
    // the database (never the unchecked new one, nor a link in its place).
    if (kind_at(live) == 0 && kind_at(kept) == S_IFREG) rename_over(kept, live);
    for (const QString& leftover : {incoming, kept}) {
        QFile::remove(leftover);
        remove_journal_files(leftover);
    }
}

ReplaceOutcome replace_main_database(const QString& source,
                                     const platform::DatabaseProgress& progress) {
    const QString live = main_database_path();
    if (same_existing_file(source, live)) return ReplaceOutcome::SameFile;
    // The restore itself writes, renames and removes these: the chosen file would be gone after.
    if (is_program_file_in_data_folder(source)) return ReplaceOutcome::ProgramFile;
    if (!platform::file_exists(source)) return ReplaceOutcome::NotADatabase;
    // Nothing is written through a link where one of the program's files belongs.
    if (!program_file_link_in_data_folder().isEmpty()) return ReplaceOutcome::LinkInPlace;

    // No other program may have the database open while it is replaced: one that had would go on
    // writing into the old file, its work lost, and its journal files would be taken for the new
    // database's. So the data folder is this program's alone from the first step until the
    // database is open again, the fall-back included: refused at once while another program uses
    // it, and a program starting meanwhile waits, then opens the new file.
    const platform::SoleDatabaseUse alone(live);
    if (!alone.held())
        return alone.lock_file_is_link()      ? ReplaceOutcome::LinkInPlace
               : alone.lock_file_unwritable() ? ReplaceOutcome::LockUnwritable
                                              : ReplaceOutcome::InUse;
    // The key of the file to come is worked out (unless known already: a backup of this
    // database has its salt) while the database closes and the file is copied; the check and
    // the open that follow use it.
    platform::prepare_file_key(source);
    // Closed in the log's mode: leaving it would sync the file for nothing, as it is about to
    // be replaced (and a file put back reads the same either way).
    close_main_database(platform::CloseAs::ToBeReplaced);
    ReplaceOutcome outcome = ReplaceOutcome::Replaced;
    {
        // The file itself held too, against a program that opened it without the lock file.
        const platform::DatabaseFileHold hold(live);
        outcome = hold.held()                                      ? replace_held_database(source, live, progress)
                  : !program_file_link_in_data_folder().isEmpty() ? ReplaceOutcome::LinkInPlace
                                                                   : ReplaceOutcome::InUse;
    }
    if (outcome != ReplaceOutcome::Replaced) {
        reopen_main_database();
        return outcome;
    }
    const QString kept = live + kKeptSuffix;
    if (!reopen_main_database()) {
        // Put the old file back; the database the program had stays the one it has.
        remove_journal_files(live);
        rename_over(kept, live);
        reopen_main_database();
        return ReplaceOutcome::SwapFailed;
    }
    // Removing the old file frees every block of it, which takes a while for a big one: that
    // goes on while the program does.
    platform::file_delete_freeing_later(kept);
    return ReplaceOutcome::Replaced;
}

}  // namespace store
