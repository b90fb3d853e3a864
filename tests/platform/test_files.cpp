#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include "harness/file_helpers.h"
#include "harness/scripted_ui.h"  // PrintTo(QString)
#include "platform/database_use.h"
#include "platform/files.h"

using namespace platform;

namespace {

using harness::read_bytes;
using harness::write_bytes;

// A program folder of its own for every test.
class ProgramFolder : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        set_program_directory_for_tests(dir_.path());
    }
    void TearDown() override { set_program_directory_for_tests(QString()); }
    QString path(const QString& name) const { return dir_.path() + u'/' + name; }

    QTemporaryDir dir_;
};

}  // namespace

TEST_F(ProgramFolder, AppPathJoinsBackslashTailsUnderTheProgramFolder) {
    const QString expected = dir_.path() + QStringLiteral("/DATA/DATA.mdb");
    EXPECT_EQ(app_path(QStringLiteral("\\DATA\\DATA.mdb")), expected);
    EXPECT_EQ(app_path(QStringLiteral("DATA/DATA.mdb")), expected);
    EXPECT_EQ(app_path(QStringLiteral("/DATA//DATA.mdb")), expected);
    EXPECT_EQ(app_path(kMainDatabaseFile), expected);
    EXPECT_EQ(app_path(kIniFile), dir_.path() + QStringLiteral("/pz.ini"));
    EXPECT_EQ(app_path(QString()), dir_.path());
    // A folder given with a trailing separator gives no doubled one.
    set_program_directory_for_tests(dir_.path() + u'/');
    EXPECT_EQ(app_path(QStringLiteral("\\bak\\data.bak")),
              dir_.path() + QStringLiteral("/bak/data.bak"));
    set_program_directory_for_tests(QString());
    EXPECT_EQ(program_directory(), QCoreApplication::applicationDirPath());
}

TEST_F(ProgramFolder, IniRoundTripKeepsChineseReadable) {
    EXPECT_FALSE(file_exists(path("pz.ini")));
    EXPECT_EQ(ini_read_text(QStringLiteral("备份方式"), QStringLiteral("备份周期")), QString());
    EXPECT_EQ(
        ini_read_text(QStringLiteral("导航命令"), QStringLiteral("提示"), QStringLiteral("真")),
        QStringLiteral("真"));

    ASSERT_TRUE(ini_write_text(QStringLiteral("备份方式"), QStringLiteral("备份路径"),
                               QStringLiteral("/home/收费/备份")));
    ASSERT_TRUE(
        ini_write_text(QStringLiteral("分割条"), QStringLiteral("数值"), QStringLiteral("210")));
    ASSERT_TRUE(ini_write_text(QStringLiteral("备份方式"), QStringLiteral("自动备份"),
                               QStringLiteral("真")));
    ASSERT_TRUE(ini_write_text(QStringLiteral("备份方式"), QStringLiteral("自动备份"),
                               QStringLiteral("假")));

    EXPECT_EQ(ini_read_text(QStringLiteral("备份方式"), QStringLiteral("备份路径")),
              QStringLiteral("/home/收费/备份"));
    EXPECT_EQ(
        ini_read_text(QStringLiteral("备份方式"), QStringLiteral("自动备份"), QStringLiteral("真")),
        QStringLiteral("假"));
    EXPECT_EQ(ini_read_text(QStringLiteral("分割条"), QStringLiteral("数值")),
              QStringLiteral("210"));
    // ASCII letters in names match regardless of case, as the settings file always has.
    ASSERT_TRUE(
        ini_write_text(QStringLiteral("Aero特效"), QStringLiteral("开关"), QStringLiteral("开")));
    EXPECT_EQ(ini_read_text(QStringLiteral("AERO特效"), QStringLiteral("开关")),
              QStringLiteral("开"));

    const QByteArray bytes = read_bytes(path("pz.ini"));
    EXPECT_FALSE(bytes.startsWith("\xEF\xBB\xBF"));  // no byte-order mark
    const QString text = QString::fromUtf8(bytes);
    EXPECT_TRUE(text.contains(QStringLiteral("[备份方式]")));
    EXPECT_TRUE(text.contains(QStringLiteral("自动备份")));
    EXPECT_EQ(text.count(QStringLiteral("自动备份")), 1);
}

TEST_F(ProgramFolder, IniIsReadAfreshOnEveryCall) {
    ASSERT_TRUE(
        ini_write_text(QStringLiteral("标题"), QStringLiteral("标题名称"), QStringLiteral("甲")));
    EXPECT_EQ(ini_read_text(QStringLiteral("标题"), QStringLiteral("标题名称")),
              QStringLiteral("甲"));
    // Another program edits the file, with a byte-order mark and CRLF line ends.
    write_bytes(path("pz.ini"), QStringLiteral("\uFEFF[标题]\r\n标题名称=乙 \r\n").toUtf8());
    EXPECT_EQ(ini_read_text(QStringLiteral("标题"), QStringLiteral("标题名称")),
              QStringLiteral("乙"));
    // A write keeps what another program put there.
    ASSERT_TRUE(ini_write_text(QStringLiteral("打印设置"), QStringLiteral("发票张数"),
                               QStringLiteral("3")));
    EXPECT_EQ(ini_read_text(QStringLiteral("标题"), QStringLiteral("标题名称")),
              QStringLiteral("乙"));
    QFile::remove(path("pz.ini"));
    EXPECT_EQ(
        ini_read_text(QStringLiteral("标题"), QStringLiteral("标题名称"), QStringLiteral("无")),
        QStringLiteral("无"));
}

TEST_F(ProgramFolder, IniValueWithLineBreaksCannotBreakTheFile) {
    ASSERT_TRUE(ini_write_text(QStringLiteral("标题"), QStringLiteral("标题名称"),
                               QStringLiteral("一\r\n[皮肤]\n位置=坏")));
    EXPECT_EQ(ini_read_text(QStringLiteral("皮肤"), QStringLiteral("位置")), QString());
    EXPECT_EQ(ini_read_text(QStringLiteral("标题"), QStringLiteral("标题名称")),
              QStringLiteral("一 [皮肤] 位置=坏"));
}

// Keys written together land together, each as a write of its own would leave it, and the rest
// of the file stays.
TEST_F(ProgramFolder, IniKeysWrittenTogetherLandTogether) {
    ASSERT_TRUE(ini_write_text(QStringLiteral("备份方式"), QStringLiteral("自动备份"),
                               QStringLiteral("真")));
    ASSERT_TRUE(ini_write_texts(QStringLiteral("备份方式"),
                                {{QStringLiteral("备份日期"), QStringLiteral("2026-3-8")},
                                 {QStringLiteral("备份文件"), QStringLiteral("/备份/一\n二.mdb")}}));
    EXPECT_EQ(ini_read_text(QStringLiteral("备份方式"), QStringLiteral("自动备份")),
              QStringLiteral("真"));
    EXPECT_EQ(ini_read_text(QStringLiteral("备份方式"), QStringLiteral("备份日期")),
              QStringLiteral("2026-3-8"));
    EXPECT_EQ(ini_read_text(QStringLiteral("备份方式"), QStringLiteral("备份文件")),
              QStringLiteral("/备份/一 二.mdb"));
}

TEST_F(ProgramFolder, FileDeletedFreeingLaterIsGoneAtOnce) {
    write_bytes(path("大.mdb"), QByteArray(1 << 20, 'x'));
    EXPECT_TRUE(file_delete_freeing_later(path("大.mdb")));
    EXPECT_FALSE(QFile::exists(path("大.mdb")));
    EXPECT_FALSE(file_delete_freeing_later(path("大.mdb")));
}

TEST(Md5Hex, LowercaseDigestOfUtf8Bytes) {
    EXPECT_EQ(md5_hex(QStringLiteral("123")), QStringLiteral("202cb962ac59075b964b07152d234b70"));
    EXPECT_EQ(md5_hex(QString()), QStringLiteral("d41d8cd98f00b204e9800998ecf8427e"));
    EXPECT_EQ(md5_hex(QStringLiteral("管理员")),
              QStringLiteral("b1dae9bc5cabbc13e4bee21af11cdb8d"));
}

TEST_F(ProgramFolder, FileCopyOverwriteRulesAndCopyOntoItself) {
    const QString a = path("a.mdb");
    const QString b = path("b.mdb");
    write_bytes(a, "first");
    ASSERT_TRUE(file_copy(a, b, false));
    EXPECT_EQ(read_bytes(b), "first");

    write_bytes(a, "second");
    EXPECT_FALSE(file_copy(a, b, false));
    EXPECT_EQ(read_bytes(b), "first");
    EXPECT_TRUE(file_copy(a, b, true));
    EXPECT_EQ(read_bytes(b), "second");

    // Onto itself, by the same and by another spelling of the path: nothing is truncated.
    EXPECT_TRUE(file_copy(a, a, true));
    EXPECT_TRUE(file_copy(a, dir_.path() + QStringLiteral("/./a.mdb"), true));
    EXPECT_EQ(read_bytes(a), "second");

    EXPECT_FALSE(file_copy(path("missing.mdb"), path("c.mdb"), true));
    EXPECT_FALSE(file_exists(path("c.mdb")));
    EXPECT_FALSE(file_copy(a, path("no/such/folder/c.mdb"), true));
    ASSERT_TRUE(make_directory(path("sub/deeper")));
    EXPECT_TRUE(folder_exists(path("sub/deeper")));
    EXPECT_FALSE(file_copy(a, path("sub"), true));  // a folder is not replaced
    EXPECT_TRUE(file_copy(a, path("sub/deeper/a.bak"), false));
    EXPECT_EQ(read_bytes(path("sub/deeper/a.bak")), "second");
}

// A big copy (a restore's) tells how far it is, megabyte by megabyte, to the whole file, and the
// whole again for as long as it takes the disk to have it.
TEST_F(ProgramFolder, FileCopyTellsItsProgress) {
    const QString a = path("a.mdb");
    QByteArray bytes(2 * 1024 * 1024 + 10, 'x');
    bytes[bytes.size() - 1] = 'y';
    write_bytes(a, bytes);
    QList<QPair<int, int>> told;
    ASSERT_TRUE(file_copy(a, path("b.mdb"), false,
                          [&told](int done, int total) { told.append({done, total}); }));
    while (told.size() > 3 && told.last() == qMakePair(3, 3)) told.removeLast();
    EXPECT_EQ(told, (QList<QPair<int, int>>{{1, 3}, {2, 3}, {3, 3}}));
    EXPECT_EQ(read_bytes(path("b.mdb")), bytes);
}

TEST_F(ProgramFolder, ACopyCutShortByAFullDiskFailsAndKeepsTheOldFile) {
    const QString a = path("a.mdb");
    const QString b = path("b.mdb");
    write_bytes(b, "old backup");
    write_bytes(a, QByteArray(64 * 1024, 'x'));
    {
        harness::FileSizeLimit limit(1024);
        EXPECT_FALSE(file_copy(a, b, true));
    }
    EXPECT_EQ(read_bytes(b), "old backup");
}

// A file another user of the office group may point elsewhere with a symbolic link: the target
// of the link (a file of someone else's, mode 600), and what lies under the name.
struct Planted {
    QByteArray target_bytes;
    mode_t target_mode = 0;
    bool name_is_link = false;
};
Planted planted(const QString& target, const QString& name) {
    Planted p;
    p.target_bytes = read_bytes(target);
    struct stat st {};
    if (::stat(QFile::encodeName(target).constData(), &st) == 0) p.target_mode = st.st_mode & 07777;
    p.name_is_link = ::lstat(QFile::encodeName(name).constData(), &st) == 0 && S_ISLNK(st.st_mode);
    return p;
}

// A copy made afresh takes its name for a file of its own: a link under the name goes, never
// followed, and the file it pointed at stays as it was. The copy is this user's alone.
TEST_F(ProgramFolder, AFreshCopyNeverWritesThroughALink) {
    write_bytes(path("源.mdb"), "the restored database");
    write_bytes(path("信.txt"), "a private letter");
    ASSERT_EQ(::chmod(QFile::encodeName(path("信.txt")).constData(), 0600), 0);
    ASSERT_EQ(::symlink(QFile::encodeName(path("信.txt")).constData(),
                        QFile::encodeName(path("副本.mdb")).constData()),
              0);
    ASSERT_TRUE(file_copy_afresh(path("源.mdb"), path("副本.mdb")));
    const Planted after = planted(path("信.txt"), path("副本.mdb"));
    EXPECT_EQ(after.target_bytes, "a private letter");
    EXPECT_EQ(after.target_mode, 0600u);
    EXPECT_FALSE(after.name_is_link);
    EXPECT_EQ(read_bytes(path("副本.mdb")), "the restored database");
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(path("副本.mdb")).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// The program's own files beside the database are never opened through a link under their name,
// dangling or not, whatever the open asks: refused with ELOOP, and the file the link points at is
// neither written, nor given other rights.
TEST_F(ProgramFolder, ASharedFileIsNeverOpenedThroughALink) {
    write_bytes(path("DATA.mdb"), "database");
    write_bytes(path("信.txt"), "a private letter");
    ASSERT_EQ(::chmod(QFile::encodeName(path("信.txt")).constData(), 0600), 0);
    for (const char* target : {"信.txt", "没有这个文件"}) {
        SCOPED_TRACE(target);
        QFile::remove(path("DATA.lock"));
        ASSERT_EQ(::symlink(QFile::encodeName(path(target)).constData(),
                            QFile::encodeName(path("DATA.lock")).constData()),
                  0);
        for (const int flags : {O_RDWR | O_CREAT, O_RDWR | O_CREAT | O_EXCL, O_RDWR, O_RDONLY}) {
            SCOPED_TRACE(flags);
            errno = 0;
            EXPECT_EQ(open_shared_file(path("DATA.lock"), path("DATA.mdb"), flags | O_CLOEXEC), -1);
            EXPECT_EQ(errno, ELOOP);
        }
        const Planted after = planted(path("信.txt"), path("DATA.lock"));
        EXPECT_EQ(after.target_bytes, "a private letter");
        EXPECT_EQ(after.target_mode, 0600u);
        EXPECT_TRUE(after.name_is_link);
        EXPECT_FALSE(QFile::exists(path("没有这个文件")));
    }
}

// Whether a folder's names ignore letter case is asked of the folder: another spelling of a name
// in it that finds the same file, and is no name of its own. This disk keeps letter case: an
// empty folder, one with a name, and one whose second spelling of a name is a hard link listed
// beside it all tell case apart. A stick that ignores case cannot be made here; its answer is
// given to the program in the tests of the data folder's names.
TEST_F(ProgramFolder, AFolderTellsWhetherItsNamesIgnoreLetterCase) {
    EXPECT_FALSE(folder_ignores_case(dir_.path()));
    write_bytes(path("DATA.mdb"), "database");
    EXPECT_FALSE(folder_ignores_case(dir_.path()));
    ASSERT_EQ(::link(QFile::encodeName(path("DATA.mdb")).constData(),
                     QFile::encodeName(path("data.MDB")).constData()),
              0);
    EXPECT_FALSE(folder_ignores_case(dir_.path()));

    set_folder_case_for_tests(true);
    EXPECT_TRUE(folder_ignores_case(dir_.path()));
    set_folder_case_for_tests(std::nullopt);
    EXPECT_FALSE(folder_ignores_case(dir_.path()));

    EXPECT_TRUE(same_file_name(QStringLiteral("Data.Mdb.New"), QStringLiteral("DATA.mdb.new"), true));
    EXPECT_FALSE(same_file_name(QStringLiteral("Data.Mdb.New"), QStringLiteral("DATA.mdb.new"), false));
    EXPECT_TRUE(same_file_name(QStringLiteral("DATA.lock"), QStringLiteral("DATA.lock"), false));
    EXPECT_FALSE(same_file_name(QStringLiteral("DATA.lock2"), QStringLiteral("DATA.lock"), true));
}

TEST_F(ProgramFolder, FileDeleteAndExists) {
    write_bytes(path("x.tmp"), "x");
    EXPECT_TRUE(file_exists(path("x.tmp")));
    EXPECT_FALSE(file_exists(dir_.path()));  // a folder is no file
    EXPECT_TRUE(file_delete(path("x.tmp")));
    EXPECT_FALSE(file_exists(path("x.tmp")));
    EXPECT_FALSE(file_delete(path("x.tmp")));
}

TEST(TempFolder, OnePrivateWritableFolderPerRun) {
    const QString folder = temp_folder();
    ASSERT_FALSE(folder.isEmpty());
    EXPECT_TRUE(folder_exists(folder));
    EXPECT_EQ(temp_folder(), folder);
    EXPECT_FALSE(folder.endsWith(u'/'));
    QFile f(folder + QStringLiteral("/db.tmp"));
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
}
