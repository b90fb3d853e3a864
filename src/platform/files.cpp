/*
 * Program-relative paths, `pz.ini` settings and file operations: copying, deleting, folder case
 * probing and the texts shown when they fail. Two globals let tests replace the program folder and
 * the answer of the case probe; `program_directory` and `folder_ignores_case` read them. Each ini
 * call reads the whole file into a fresh parser. Writes save the whole file through a QSaveFile
 * and `commit_whole_file`, so the old file stays unless the new one is complete. `file_copy` and
 * `file_copy_afresh` share `write_copy`, which reports progress by chunk and syncs the copy to
 * disk before it returns.
 */
#include "platform/files.h"

#include <SimpleIni.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryDir>
#include <cerrno>
#include <string>
#include <thread>

#include "platform/ticking.h"

namespace platform {

namespace {

// Empty means no test override, and the executable's folder is used.
QString g_test_program_directory;
// Unset means the disk is probed.
std::optional<bool> g_test_folder_case;

QString ini_file_path() { return app_path(kIniFile); }

// Reads pz.ini into a fresh parser; a missing or unreadable file is an empty one.
void load_ini(CSimpleIniA& ini) {
    ini.SetUnicode(true);
    ini.SetMultiKey(false);
    QFile file(ini_file_path());
    // A missing file leaves the parser empty, so reads return their defaults and a write makes a
    // file holding only the written keys.
    if (!file.open(QIODevice::ReadOnly)) return;
    const QByteArray bytes = file.readAll();
    ini.LoadData(bytes.constData(), static_cast<size_t>(bytes.size()));
}

bool same_file(const QString& a, const QString& b) {
    struct stat sa {};
    struct stat sb {};
    if (::stat(QFile::encodeName(a).constData(), &sa) != 0) return false;
    if (::stat(QFile::encodeName(b).constData(), &sb) != 0) return false;
    // Device and inode together identify the file, so two paths reaching it by links or different
    // spellings compare equal. A path that cannot be stat'ed never does.
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

}  // namespace

QString program_directory() {
    if (!g_test_program_directory.isEmpty()) return g_test_program_directory;
    return QCoreApplication::applicationDirPath();
}

void set_program_directory_for_tests(const QString& path) {
    QString dir = QDir::fromNativeSeparators(path);
    while (dir.size() > 1 && dir.endsWith(QLatin1Char('/'))) dir.chop(1);
    g_test_program_directory = dir;
}

QString app_path(const QString& tail) {
    QString rel = tail;
    rel.replace(QLatin1Char('\\'), QLatin1Char('/'));
    QString collapsed;
    collapsed.reserve(rel.size());
    for (QChar c : rel) {
        // Leading slashes and runs of slashes are dropped, so the tail is always relative:
        // "\data\\pz.ini" joined to "/opt/x" gives "/opt/x/data/pz.ini". An empty tail gives the
        // folder itself.
        if (c == u'/' && (collapsed.isEmpty() || collapsed.back() == u'/')) continue;
        collapsed.append(c);
    }
    QString base = program_directory();
    if (collapsed.isEmpty()) return base;
    if (!base.endsWith(QLatin1Char('/'))) base += QLatin1Char('/');
    return base + collapsed;
}

QString ini_read_text(const QString& section, const QString& key, const QString& default_value) {
    CSimpleIniA ini;
    load_ini(ini);
    const QByteArray s = section.toUtf8();
    const QByteArray k = key.toUtf8();
    const char* value = ini.GetValue(s.constData(), k.constData(), nullptr);
    // Only an absent key gives the default; a key present with an empty value gives an empty text.
    if (!value) return default_value;
    return QString::fromUtf8(value);
}

bool ini_write_text(const QString& section, const QString& key, const QString& value) {
    return ini_write_texts(section, {{key, value}});
}

bool ini_write_texts(const QString& section, const QList<std::pair<QString, QString>>& values) {
    CSimpleIniA ini;
    load_ini(ini);
    const QByteArray s = section.toUtf8();
    for (const auto& [key, value] : values) {
        QString one_line = value;
        // An ini value is one line, so line breaks become spaces. "\r\n" is replaced first so that
        // it makes one space, not two.
        one_line.replace(QLatin1String("\r\n"), QLatin1String(" "));
        one_line.replace(QLatin1Char('\r'), QLatin1Char(' '));
        one_line.replace(QLatin1Char('\n'), QLatin1Char(' '));
        const QByteArray k = key.toUtf8();
        const QByteArray v = one_line.toUtf8();
        // A failure here returns before anything is written, so the file keeps all its old values.
        if (ini.SetValue(s.constData(), k.constData(), v.constData()) < 0) return false;
    }
    std::string data;
    // The second argument leaves out a byte-order mark.
    if (ini.Save(data, false) < 0) return false;
    // Written beside the file and renamed over it: a failed write keeps the old settings.
    QSaveFile file(ini_file_path());
    if (!file.open(QIODevice::WriteOnly)) return false;
    if (file.write(data.data(), static_cast<qint64>(data.size())) !=
        static_cast<qint64>(data.size())) {
        file.cancelWriting();
        return false;
    }
    return commit_whole_file(file);
}

bool file_exists(const QString& path) { return QFileInfo(path).isFile(); }

bool folder_exists(const QString& path) { return QFileInfo(path).isDir(); }

namespace {

// `name` with the case of each of its letters turned over ("Data.mdb" -> "dATA.MDB").
QString other_case(const QString& name) {
    QString other = name;
    for (QChar& c : other) c = c.isUpper() ? c.toLower() : c.toUpper();
    return other;
}

}  // namespace

bool folder_ignores_case(const QString& folder) {
    if (g_test_folder_case) return *g_test_folder_case;
    const QStringList names =
        QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    // Takes the first entry whose name changes when its case is turned over and that can be
    // stat'ed; names without letters are skipped. If the other spelling is missing, case matters.
    // If it reaches the same inode and is not listed itself, case is ignored: "Data.mdb" and
    // "dATA.MDB" resolving to one file gives true. A folder with no such entry falls back to its
    // file system's type.
    for (const QString& name : names) {
        const QString other = other_case(name);
        struct stat as_named {}, as_other {};
        if (other == name ||
            ::lstat(QFile::encodeName(folder + u'/' + name).constData(), &as_named) != 0)
            continue;
        if (::lstat(QFile::encodeName(folder + u'/' + other).constData(), &as_other) != 0)
            return false;
        return as_named.st_dev == as_other.st_dev && as_named.st_ino == as_other.st_ino &&
               !names.contains(other);
    }
    // FAT's and exFAT's own numbers (a folder on such a stick without a name in it yet).
    constexpr decltype(statfs::f_type) kFat = 0x4d44;
    constexpr decltype(statfs::f_type) kExFat = 0x2011BAB0;
    struct statfs system {};
    return ::statfs(QFile::encodeName(folder).constData(), &system) == 0 &&
           (system.f_type == kFat || system.f_type == kExFat);
}

bool same_file_name(const QString& a, const QString& b, bool ignore_case) {
    return a.compare(b, ignore_case ? Qt::CaseInsensitive : Qt::CaseSensitive) == 0;
}

void set_folder_case_for_tests(std::optional<bool> ignores_case) {
    g_test_folder_case = ignores_case;
}

// Takes an errno value and groups it into one of three texts: space used up, no permission, or any
// other disk error.
QString write_failure_text(int error) {
    switch (error) {
        case ENOSPC:
        case EDQUOT:
        case EFBIG:
            return QStringLiteral("磁盘空间不足");
        case EACCES:
        case EPERM:
        case EROFS:
            return QStringLiteral("没有写入权限");
        default:
            return QStringLiteral("磁盘读写错误");
    }
}

QString path_as_shown(const QString& path) {
    const QString folder = program_directory() + u'/';
    const QString whole = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    // A path outside the program folder is shown absolute. One inside is shown relative with
    // backslashes: "/opt/app/data/x.mdb" becomes "data\x.mdb" when the program folder is
    // "/opt/app".
    if (!whole.startsWith(folder)) return whole;
    return whole.mid(folder.size()).replace(u'/', u'\\');
}

QString link_refused_text(const QString& shown) {
    // With no path given, the text names a general place in the data folder.
    const QString where = shown.isEmpty() ? QStringLiteral("数据文件夹中本程序的一个文件处")
                                          : QStringLiteral("“%1”处").arg(shown);
    return where + QStringLiteral("是一个符号链接（指向别处的文件），不是本程序自己的文件。为免改动别处的"
                                  "文件，程序不会通过它读写。请让系统管理员删除这个链接后再试。");
}

namespace {

// Writes the rest of `source` into `copy` and through to the disk, telling `progress` as
// file_copy does; false when reading or writing fails.
bool write_copy(QFile& source, QFileDevice& copy,
                const std::function<void(int done, int total)>& progress) {
    constexpr qint64 kChunk = 1 << 20;
    // Counts whole chunks, rounded up: a 2.5 MB file gives 3. An empty file gives 0, and the loop
    // then never calls `progress`.
    const int total = static_cast<int>((source.size() + kChunk - 1) / kChunk);
    // One buffer for the whole copy: a fresh megabyte for each chunk is memory the system maps
    // and clears again every time.
    QByteArray chunk(kChunk, Qt::Uninitialized);
    qint64 got = 0;
    for (int done = 1; (got = source.read(chunk.data(), kChunk)) > 0; ++done) {
        if (copy.write(chunk.constData(), got) != got) return false;
        if (progress) progress(done, total);
    }
    // A negative `got` or an error on the source means the read failed partway.
    if (got < 0 || source.error() != QFileDevice::NoError || !copy.flush()) return false;
    // Most of a big copy is still in memory when its last byte is written, and the sync that
    // takes it to the disk can take seconds: it runs on a thread of its own while the copy is
    // told whole again and again, and the commit's own sync finds little left to do.
    bool synced = false;
    const int fd = copy.handle();
    run_while_ticking(progress_tick(progress, total, total),
                      [&] { synced = fd >= 0 && (::fsync(fd) == 0 || errno == EINVAL); });
    return synced;
}

}  // namespace

bool file_copy(const QString& from, const QString& to, bool overwrite,
               const std::function<void(int done, int total)>& progress) {
    if (!QFileInfo(from).isFile()) return false;
    // Copying a file onto itself succeeds without writing, so the source is never truncated.
    if (same_file(from, to)) return true;
    const QFileInfo target(to);
    // An existing target is replaced only with `overwrite`, and never when it is a folder.
    if (target.exists() && (!overwrite || target.isDir())) return false;
    QFile source(from);
    if (!source.open(QIODevice::ReadOnly)) return false;
    QSaveFile copy(to);
    if (!copy.open(QIODevice::WriteOnly)) return false;
    if (!write_copy(source, copy, progress)) {
        copy.cancelWriting();
        return false;
    }
    return commit_whole_file(copy);
}

bool file_copy_afresh(const QString& from, const QString& to,
                      const std::function<void(int done, int total)>& progress) {
    QFile source(from);
    // The source is opened before the target's name is removed, so copying onto the source's own
    // name still reads the old contents.
    if (!source.open(QIODevice::ReadOnly)) return false;
    const QByteArray name = QFile::encodeName(to);
    // A missing target is fine; any other unlink failure leaves the old file and returns false.
    if (::unlink(name.constData()) != 0 && errno != ENOENT) return false;
    // Made here, never opened through a link: one that took the name meanwhile fails the open.
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                          S_IRUSR | S_IWUSR);
    if (fd < 0) {
        struct stat st {};
        if (errno == EEXIST && ::lstat(name.constData(), &st) == 0 && S_ISLNK(st.st_mode))
            errno = ELOOP;
        return false;
    }
    QFile copy;
    // With AutoCloseHandle the QFile owns `fd` from here on. Only when this open fails is the
    // descriptor closed by hand.
    if (!copy.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        ::unlink(name.constData());
        return false;
    }
    if (!write_copy(source, copy, progress)) {
        const int error = errno;
        copy.close();
        ::unlink(name.constData());
        // The errno from the failed copy is put back, because close and unlink may change it.
        errno = error;
        return false;
    }
    copy.close();
    return true;
}

bool file_copy_scratch(const QString& from, const QString& to) {
    // Unlike `file_copy`, copying a file onto itself fails here. The target is removed first
    // because QFile::copy refuses an existing one; there is no progress and no sync.
    if (!QFileInfo(from).isFile() || same_file(from, to)) return false;
    if (QFileInfo::exists(to) && !QFile::remove(to)) return false;
    return QFile::copy(from, to);
}

bool commit_whole_file(QSaveFile& file) {
    if (!file.flush() || file.error() != QFileDevice::NoError) {
        // Cancelling discards the temporary file, so the target keeps its old contents.
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

bool file_delete(const QString& path) {
    // Only regular files are removed; a folder or missing path gives false.
    if (!QFileInfo(path).isFile()) return false;
    return QFile::remove(path);
}

bool file_delete_freeing_later(const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    // While a descriptor holds the file, removing the name frees nothing: the last close does.
    const int held = ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    const bool removed = ::unlink(name.constData()) == 0;
    // Closing on a detached thread keeps the caller from waiting while a large file's space is
    // freed at the last close. The result depends on the unlink alone, even when the open failed.
    if (held >= 0) std::thread([held] { ::close(held); }).detach();
    return removed;
}

bool make_directory(const QString& path) {
    if (path.isEmpty()) return false;
    // `mkpath` also makes missing parent folders and succeeds when the folder already exists.
    return QDir().mkpath(path);
}

QString md5_hex(const QString& text) {
    // 32 lowercase hex digits of the MD5 of the text's UTF-8 bytes.
    return QString::fromLatin1(
        QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Md5).toHex());
}

QString temp_folder() {
    // Made once per process, so each call returns the same folder, which is removed when the
    // static is destroyed at exit. If making it failed, each call returns the system's temp
    // folder.
    static QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/fee-office-XXXXXX"));
    if (!dir.isValid()) return QDir::tempPath();
    return dir.path();
}

namespace {
qsizetype last_separator(const QString& path) {
    // Either separator counts and the later one wins; -1 when there is none.
    return std::max(path.lastIndexOf(u'\\'), path.lastIndexOf(u'/'));
}
}  // namespace

QString path_directory_part(const QString& path) {
    const qsizetype at = last_separator(path);
    // The separator is kept: "a\b.txt" gives "a\". A path with no separator gives an empty text.
    return at < 0 ? QString() : path.left(at + 1);
}

QString path_file_name_part(const QString& path) {
    const qsizetype at = last_separator(path);
    // "a/b.txt" gives "b.txt". A path with no separator is returned whole.
    return at < 0 ? path : path.mid(at + 1);
}

}  // namespace platform
