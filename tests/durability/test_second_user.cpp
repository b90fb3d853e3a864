// Two users of the computer on one data folder, each with a program of their own, as an office
// with two seats has them: two uids with their own groups, both in the office's group, which owns
// the data folder and the database. Whatever one user's program makes there (the lock file, a
// restored database, its -wal and -shm), the other can still write; a refusal names its real
// cause. Runs where this test may start programs under other uids (as root), and is skipped
// elsewhere.
#include <grp.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFileInfo>
#include <QMap>
#include <functional>

#include "durability_fixture.h"
#include "harness/office_users.h"
#include "harness/file_helpers.h"
#include "platform/db_copy.h"
#include "platform/files.h"
#include "store/backup.h"

namespace {

using namespace durability;

constexpr gid_t kOffice = harness::kOfficeGroup;
constexpr uid_t kFirst = harness::kFirstOfficeUser;
constexpr uid_t kSecond = harness::kSecondOfficeUser;
using harness::kNoSuchUser;

// The child's counter payment went in: the paying household has no unpaid bill left.
void expect_paying_household_paid(const QString& live) {
    platform::Connection db;
    ASSERT_TRUE(platform::db_open_access_file(db, live));
    EXPECT_EQ(platform::query_integer(db, s("select count(*) from 总收费 where 收费标志=1 and "
                                            "标志=1 and ") +
                                              tariffs::household_bills_condition(kPayingHousehold)),
              0);
}

struct stat stat_of(const QString& path) {
    struct stat st {};
    ::stat(QFile::encodeName(path).constData(), &st);
    return st;
}

class SecondUserTest : public RegisterTest {
protected:
    void SetUp() override {
        if (!harness::can_start_programs_as_others())
            GTEST_SKIP() << "needs to start programs under other uids";
        RegisterTest::SetUp();
    }

    // The child program started as `user` (its own group, and the office's), with the umask a
    // desktop session has.
    static void start_as(QProcess& child, uid_t user, const QString& folder, const char* action) {
        harness::start_as_office_user(child, user);
        start_child(child, folder, action, 0);
    }
    // The child run as `user` to its end. With `meanwhile`, it is told to run `action` only once
    // it is open and `meanwhile` has run, as a program open on a seat is while another user works
    // in the office's folder.
    ChildRun run_as(uid_t user, const QString& folder, const char* action,
                    const std::function<void()>& meanwhile = {}) {
        QProcess child;
        const QByteArray told = "told-" + QByteArray(action);
        start_as(child, user, folder, meanwhile ? told.constData() : action);
        ChildRun run;
        // The program cannot be run by that user here (a folder on its way they may not enter).
        if (!child.waitForStarted(60000)) {
            run.exit_code = kNoSuchUser;
            return run;
        }
        // A child that could not become its user says nothing, and ends.
        if (meanwhile) {
            if (next_line(child) == "ready") meanwhile();
            child.write("\n");
        }
        // Nothing more to say to it: a backup that would wait at its first page copied goes on.
        child.closeWriteChannel();
        if (!child.waitForFinished(60000)) {
            child.kill();
            child.waitForFinished();
            run.error = s("the child did not finish");
            return run;
        }
        run.exit_code = child.exitCode();
        run.error = QString::fromUtf8(child.readAllStandardOutput() + child.readAllStandardError());
        return run;
    }

    // A program folder of the office: the folder, the data folder and the database the first
    // user's, in the office's group, writable by the group; a backup to restore beside them.
    QString office_folder() {
        const QString folder = trial_folder(after_commit_);
        QFile::copy(after_commit_, folder + s("/恢复.mdb"));
        QDir().mkpath(folder + s("/bak"));
        // Every folder on the way to it may be entered.
        for (QString up = folder; up != QDir::rootPath() && up.startsWith(dir_path());
             up = QFileInfo(up).absolutePath())
            ::chmod(QFile::encodeName(up).constData(), 0755);
        for (const QString& tail : {s(""), s("/DATA"), s("/bak")}) {
            ::chown(QFile::encodeName(folder + tail).constData(), kFirst, kOffice);
            ::chmod(QFile::encodeName(folder + tail).constData(), 0775);
        }
        for (const QString& tail : {s("/DATA/DATA.mdb"), s("/pz.ini"), s("/恢复.mdb")}) {
            ::chown(QFile::encodeName(folder + tail).constData(), kFirst, kOffice);
            ::chmod(QFile::encodeName(folder + tail).constData(), 0664);
        }
        return folder;
    }
    QString dir_path() const { return QFileInfo(path(s("x"))).absolutePath(); }

    // A file of the first user's alone, as a private letter is: mode 600, the user's own group,
    // in a folder of theirs no one else may enter. `from` gives its contents (a letter's text
    // when empty).
    QString private_file(const QString& name, const QString& from = QString()) {
        const QString home = path(s("甲的文件夹%1").arg(++private_folders_));
        QDir().mkpath(home);
        const QString file = home + u'/' + name;
        if (from.isEmpty())
            harness::write_bytes(file, kLetter);
        else
            EXPECT_TRUE(QFile::rename(from, file));
        for (const QString& made : {home, file}) {
            ::chown(QFile::encodeName(made).constData(), kFirst, kFirst);
            ::chmod(QFile::encodeName(made).constData(), made == home ? 0700 : 0600);
        }
        private_bytes_[file] = harness::read_bytes(file);
        return file;
    }
    // The file is as it was made: nothing written into it or beside it, its rights its own.
    void expect_private_file_untouched(const QString& file) {
        SCOPED_TRACE(file.toStdString());
        EXPECT_EQ(harness::read_bytes(file), private_bytes_[file]);
        const struct stat st = stat_of(file);
        EXPECT_EQ(st.st_uid, kFirst);
        EXPECT_EQ(st.st_gid, static_cast<gid_t>(kFirst));
        EXPECT_EQ(st.st_mode & 07777, 0600u);
        EXPECT_EQ(QDir(QFileInfo(file).absolutePath()).entryList(QDir::Files),
                  QStringList{QFileInfo(file).fileName()});
    }
    // The second user puts a symbolic link under `name` in the office's folder, pointing at
    // `target`.
    static void plant_link(const QString& name, const QString& target) {
        QFile::remove(name);
        ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(name).constData()),
                  0);
        ::lchown(QFile::encodeName(name).constData(), kSecond, kSecond);
    }
    static bool is_link(const QString& name) {
        struct stat st {};
        return ::lstat(QFile::encodeName(name).constData(), &st) == 0 && S_ISLNK(st.st_mode);
    }
    static constexpr char kLetter[] = "甲的私人信件";

    // The database as a program left it that was killed with a payment in its log: the log
    // (-wal) and its index (-shm) beside the file, as the office's.
    static void leave_a_killed_programs_log(const QString& folder) {
        const QString live = folder + u'/' + platform::kMainDatabaseFile;
        const QString killed = folder + s("/killed.mdb");
        {
            platform::Connection program;
            ASSERT_TRUE(platform::db_open_access_file(program, live));
            ASSERT_TRUE(platform::db_execute(program, s("PRAGMA wal_autocheckpoint=0")));
            ASSERT_TRUE(platform::db_execute(
                program, s("insert into 收费员 (收费人员,密码,许可) values ('张三','x',1)")));
            for (const char* tail : {"", "-wal", "-shm"})
                ASSERT_TRUE(QFile::copy(live + tail, killed + tail)) << tail;
        }
        for (const char* tail : {"", "-wal", "-shm"}) {
            QFile::remove(live + tail);
            ASSERT_TRUE(QFile::rename(killed + tail, live + tail)) << tail;
            ::chown(QFile::encodeName(live + tail).constData(), kFirst, kOffice);
            ::chmod(QFile::encodeName(live + tail).constData(), 0664);
        }
    }
    // Whether the payment the killed program had in its log is in the database.
    static bool killed_programs_payment_kept(const QString& folder) {
        platform::Connection db;
        return platform::db_open_access_file(db, folder + u'/' + platform::kMainDatabaseFile) &&
               platform::query_integer(db, s("select count(*) from 收费员 where 收费人员='张三'")) == 1;
    }

    // The folder's settings with the automatic backup on at every exit, as the office has them.
    static void automatic_backup_on(const QString& folder) {
        QFile ini(folder + u'/' + platform::kIniFile);
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ini.write("[备份方式]\n自动备份=真\n备份周期=0\n");
    }
    // The next line a child prints, within a minute ("" when it prints none).
    static QByteArray next_line(QProcess& child) {
        while (!child.canReadLine())
            if (!child.waitForReadyRead(60000)) return child.readAllStandardOutput();
        return child.readLine().trimmed();
    }
    // The first user's exit backup, started and held at its first page copied: the database
    // closed, the backup's reader alone on it. False when the child cannot run as that user.
    bool hold_first_users_exit_backup(QProcess& first, const QString& folder) {
        start_as(first, kFirst, folder, "exit-backup");
        const QByteArray line = next_line(first);
        if (line.isEmpty() && first.waitForFinished(60000) && first.exitCode() == kNoSuchUser)
            return false;
        EXPECT_EQ(line, "copying") << first.readAllStandardError().toStdString();
        return line == "copying";
    }
    // Lets the held backup go on and checks it was made whole under the minute's name.
    void finish_first_users_exit_backup(QProcess& first, const QString& folder) {
        first.write("\n");
        first.closeWriteChannel();
        ASSERT_TRUE(first.waitForFinished(60000));
        EXPECT_EQ(first.exitCode(), 0) << first.readAllStandardError().toStdString();
        EXPECT_EQ(next_line(first), "made");
        const QString made = folder + s("/bak/") + store::backup_file_name(kToday);
        EXPECT_EQ(platform::db_check_file(made), platform::FileCheck::Whole);
    }

private:
    int private_folders_ = 0;
    QMap<QString, QByteArray> private_bytes_;
};

// The first user's program makes the lock file; the second user restores; the first pays on the
// restored database, while the second user's program has it open (its -wal and -shm made by the
// second user). Every step succeeds, and every file the programs made is the office's to write.
TEST_F(SecondUserTest, EachUserKeepsEveryRightAfterTheOthersWork) {
    const QString folder = office_folder();
    const QString live = folder + u'/' + platform::kMainDatabaseFile;
    const QString lock = folder + s("/DATA/DATA.lock");

    ChildRun first = run_as(kFirst, folder, "payment");
    if (first.exit_code == kNoSuchUser) GTEST_SKIP() << "cannot start programs under other uids";
    ASSERT_EQ(first.exit_code, 0) << first.error.toStdString();
    for (const QString& file : {lock, live}) {
        SCOPED_TRACE(file.toStdString());
        EXPECT_EQ(stat_of(file).st_gid, kOffice);
        EXPECT_EQ(stat_of(file).st_mode & 0777, 0664u);
    }

    const ChildRun restore = run_as(kSecond, folder, "restore");
    ASSERT_EQ(restore.exit_code, 0) << restore.error.toStdString();
    EXPECT_EQ(stat_of(live).st_uid, kSecond);
    EXPECT_EQ(stat_of(live).st_gid, kOffice);
    EXPECT_EQ(stat_of(live).st_mode & 0777, 0664u);

    QProcess seat;
    start_as(seat, kSecond, folder, "seat-automatic");
    ASSERT_TRUE(seat.waitForReadyRead(60000)) << seat.readAllStandardError().toStdString();
    ASSERT_EQ(seat.readLine().trimmed(), "ready");
    for (const char* tail : {"-wal", "-shm"}) {
        SCOPED_TRACE(tail);
        EXPECT_EQ(stat_of(live + tail).st_uid, kSecond);
        EXPECT_EQ(stat_of(live + tail).st_gid, kOffice);
        EXPECT_EQ(stat_of(live + tail).st_mode & 0060, 0060u);
    }
    first = run_as(kFirst, folder, "payment");
    EXPECT_EQ(first.exit_code, 0) << first.error.toStdString();
    seat.closeWriteChannel();
    ASSERT_TRUE(seat.waitForFinished(60000));

    expect_paying_household_paid(live);
}

// A lock file that only its maker may write (as a program of before left it): the other user's
// restore is refused for that cause, with what to do, not for another program that is not there.
TEST_F(SecondUserTest, ARestoreRefusedForTheLockFileSaysSo) {
    const QString folder = office_folder();
    const QString lock = folder + s("/DATA/DATA.lock");
    {
        QFile made(lock);
        ASSERT_TRUE(made.open(QIODevice::WriteOnly));
    }
    ::chown(QFile::encodeName(lock).constData(), kFirst, kFirst);
    ::chmod(QFile::encodeName(lock).constData(), 0644);

    const ChildRun restore = run_as(kSecond, folder, "restore");
    if (restore.exit_code == kNoSuchUser) GTEST_SKIP() << "cannot start programs under other uids";
    EXPECT_EQ(restore.exit_code, 1);
    EXPECT_TRUE(restore.error.contains(
              s("无法写入数据文件夹中的锁文件（DATA\\DATA.lock），不能确认其他收费程序都已关闭。"
                "请让该文件的所有者或系统管理员给所有使用本系统的用户加上它的写入权限，再恢复数据。")))
        << restore.error.toStdString();
    // Its owner's next start mends it.
    ASSERT_EQ(run_as(kFirst, folder, "payment").exit_code, 0);
    EXPECT_EQ(stat_of(lock).st_gid, kOffice);
    EXPECT_EQ(stat_of(lock).st_mode & 0777, 0664u);
    const ChildRun again = run_as(kSecond, folder, "restore");
    EXPECT_EQ(again.exit_code, 0) << again.error.toStdString();
}

// The second user starts while the first user's exit backup runs: the exit closed the database
// (its log and index went with it), and the backup's reader made them afresh. They have the
// database's group from their creation, so the second user's program opens the database and
// takes its payment; the backup is made all the same.
TEST_F(SecondUserTest, AProgramStartingDuringTheOtherUsersExitBackupOpensAndPays) {
    const QString folder = office_folder();
    const QString live = folder + u'/' + platform::kMainDatabaseFile;
    automatic_backup_on(folder);
    QProcess first;
    if (!hold_first_users_exit_backup(first, folder))
        GTEST_SKIP() << "cannot start programs under other uids";
    for (const char* tail : {"-wal", "-shm"}) {
        SCOPED_TRACE(tail);
        EXPECT_EQ(stat_of(live + tail).st_uid, kFirst);
        EXPECT_EQ(stat_of(live + tail).st_gid, kOffice);
        EXPECT_EQ(stat_of(live + tail).st_mode & 0777, 0664u);
    }
    const ChildRun second = run_as(kSecond, folder, "payment");
    EXPECT_EQ(second.exit_code, 0) << second.error.toStdString();
    ASSERT_NO_FATAL_FAILURE(finish_first_users_exit_backup(first, folder));
    EXPECT_EQ(QDir(folder + s("/bak")).entryList({s("*.part")}, QDir::Files), QStringList{});

    expect_paying_household_paid(live);
}

// The two users' seats close in the same minute, or the second makes a manual backup under the
// minute's name while the first's exit backup runs: the second waits for the first's part file,
// then writes its own backup under the name; both end with the backup made.
TEST_F(SecondUserTest, TwoUsersBackingUpUnderOneNameTakeTurns) {
    for (const char* second_action : {"exit-backup", "manual-backup"}) {
        SCOPED_TRACE(second_action);
        const QString folder = office_folder();
        automatic_backup_on(folder);
        QProcess first;
        if (!hold_first_users_exit_backup(first, folder))
            GTEST_SKIP() << "cannot start programs under other uids";
        QProcess second;
        start_as(second, kSecond, folder, second_action);
        second.closeWriteChannel();
        EXPECT_EQ(next_line(second), "waiting") << second.readAllStandardError().toStdString();
        ASSERT_NO_FATAL_FAILURE(finish_first_users_exit_backup(first, folder));
        ASSERT_TRUE(second.waitForFinished(60000));
        EXPECT_EQ(second.exitCode(), 0) << second.readAllStandardError().toStdString();
        EXPECT_TRUE(second.readAllStandardOutput().contains("made"));
        const QString made = folder + s("/bak/") + store::backup_file_name(kToday);
        EXPECT_EQ(stat_of(made).st_uid, kSecond);
        EXPECT_EQ(platform::db_check_file(made), platform::FileCheck::Whole);
        EXPECT_EQ(QDir(folder + s("/bak")).entryList({s("*.part")}, QDir::Files), QStringList{});
    }
}

// A restore the second user cannot read, or whose log beside it the second user cannot read, is
// refused for that cause, not for a full disk or a program using the file.
TEST_F(SecondUserTest, ARestoreOfAFileThatCannotBeReadSaysSo) {
    const QString unreadable_file = s("无法读取所选文件：没有读取它的权限。");
    const QString unreadable_log =
        s("所选文件旁有它的日志文件（-wal、-shm），没有读取它们的权限，其中的数据无法一并读出。"
          "请让文件的所有者或系统管理员加上读取权限再试。");
    const struct {
        const char* what;
        bool logged;       // left by a program still running: a log and index beside it
        const char* tail;  // the file made unreadable: 恢复.mdb's own or its log's
        QString reason;
    } cases[] = {
        {"backup", false, "", unreadable_file},
        {"its log", true, "-wal", unreadable_log},
        {"its index", true, "-shm", unreadable_log},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString folder = office_folder();
        const QString chosen = folder + s("/恢复.mdb");
        // As a program still running left it: payments in its log, beside its index.
        if (c.logged) {
            const QString running = folder + s("/运行中.mdb");
            ASSERT_TRUE(QFile::copy(chosen, running));
            platform::Connection other;
            ASSERT_TRUE(platform::db_open_access_file(other, running));
            ASSERT_TRUE(platform::db_execute(other, s("PRAGMA wal_autocheckpoint=0")));
            ASSERT_TRUE(platform::db_execute(
                other, s("insert into 收费员 (收费人员,密码,许可) values ('张三','x',1)")));
            for (const char* tail : {"-wal", "-shm"}) {
                QFile::remove(chosen + tail);
                ASSERT_TRUE(QFile::copy(running + tail, chosen + tail));
                ::chown(QFile::encodeName(chosen + tail).constData(), kFirst, kOffice);
                ::chmod(QFile::encodeName(chosen + tail).constData(), 0664);
            }
        }
        ::chmod(QFile::encodeName(chosen + c.tail).constData(), 0600);
        const ChildRun restore = run_as(kSecond, folder, "restore");
        if (restore.exit_code == kNoSuchUser) GTEST_SKIP() << "cannot start programs under other uids";
        EXPECT_EQ(restore.exit_code, 1);
        EXPECT_TRUE(restore.error.contains(c.reason)) << restore.error.toStdString();
    }
}

// While the first user's program runs, the second user puts a symbolic link where the part file
// of its next backup goes, or where bak's list of part files lies, pointing at the first user's
// private letter. The
// first user's exit backup, and a manual backup under the same name, write nothing through it:
// refused, naming the link; the letter is as it was, and no backup is told made.
TEST_F(SecondUserTest, ABackupNeverWritesThroughALinkTheOtherUserPut) {
    const QString name = store::backup_file_name(kToday);
    for (const char* action : {"exit-backup", "manual-backup"}) {
        for (const QString& planted : {name + s(".part"), s("parts.txt")}) {
            SCOPED_TRACE(std::string(action) + " " + planted.toStdString());
            const QString folder = office_folder();
            automatic_backup_on(folder);
            const QString letter = private_file(s("信.txt"));
            const ChildRun backup = run_as(kFirst, folder, action, [&] {
                plant_link(folder + s("/bak/") + planted, letter);
            });
            if (backup.exit_code == kNoSuchUser)
                GTEST_SKIP() << "cannot start programs under other uids";
            EXPECT_EQ(backup.exit_code, 1) << backup.error.toStdString();
            EXPECT_TRUE(backup.error.contains(platform::link_refused_text(s("bak\\") + planted)))
                << backup.error.toStdString();
            expect_private_file_untouched(letter);
            EXPECT_FALSE(QFileInfo::exists(folder + s("/bak/") + name));
        }
    }
}

// A link the second user put in the data folder where one of the program's files belongs (the
// lock file every program holds, the database's log or index, the database itself), pointing at
// a private file of the first user's (a letter; for the database, the user's private copy of
// it): the first user's program does not start on it, naming the link, and writes nothing
// through it.
TEST_F(SecondUserTest, AStartRefusesALinkWhereTheProgramsFileBelongs) {
    for (const char* name : {"DATA.lock", "DATA.mdb-wal", "DATA.mdb-shm", "DATA.mdb"}) {
        SCOPED_TRACE(name);
        const QString folder = office_folder();
        const QString in_place = folder + s("/DATA/") + name;
        const bool database = QFileInfo(in_place).fileName() == s("DATA.mdb");
        const QString target =
            private_file(database ? s("私人.mdb") : s("信.txt"), database ? in_place : QString());
        plant_link(in_place, target);
        const ChildRun start = run_as(kFirst, folder, "payment");
        if (start.exit_code == kNoSuchUser) GTEST_SKIP() << "cannot start programs under other uids";
        EXPECT_EQ(start.exit_code, 3) << start.error.toStdString();
        EXPECT_TRUE(start.error.contains(platform::link_refused_text(s("DATA\\") + name)))
            << start.error.toStdString();
        expect_private_file_untouched(target);
        EXPECT_TRUE(is_link(in_place));
    }
}

// A link in place of the lock file that points nowhere is named as what it is, not taken for a
// lock file the user may not write.
TEST_F(SecondUserTest, ADanglingLinkInPlaceOfTheLockFileIsNamed) {
    const QString folder = office_folder();
    plant_link(folder + s("/DATA/DATA.lock"), folder + s("/没有这个文件"));
    const ChildRun restore = run_as(kSecond, folder, "restore");
    if (restore.exit_code == kNoSuchUser) GTEST_SKIP() << "cannot start programs under other uids";
    EXPECT_EQ(restore.exit_code, 3);
    EXPECT_TRUE(restore.error.contains(platform::link_refused_text(s("DATA\\DATA.lock"))))
        << restore.error.toStdString();
    EXPECT_FALSE(restore.error.contains(s("权限"))) << restore.error.toStdString();
    EXPECT_FALSE(QFileInfo::exists(folder + s("/没有这个文件")));
}

// While the first user's program runs, the second user puts a link where a restore writes its
// copy beside the live file, pointing at the first user's private letter: the first user's
// restore writes nothing through it and puts nothing in the live file's place, refused, naming
// the link.
TEST_F(SecondUserTest, ARestoreNeverWritesThroughALinkTheOtherUserPut) {
    const QString folder = office_folder();
    const QString live = folder + u'/' + platform::kMainDatabaseFile;
    const QString letter = private_file(s("信.txt"));
    const ChildRun restore =
        run_as(kFirst, folder, "restore", [&] { plant_link(live + s(".new"), letter); });
    if (restore.exit_code == kNoSuchUser) GTEST_SKIP() << "cannot start programs under other uids";
    EXPECT_EQ(restore.exit_code, 1) << restore.error.toStdString();
    EXPECT_TRUE(restore.error.contains(platform::link_refused_text(s("DATA\\DATA.mdb.new"))))
        << restore.error.toStdString();
    expect_private_file_untouched(letter);
    EXPECT_FALSE(is_link(live));
    EXPECT_EQ(platform::db_check_file(live), platform::FileCheck::Whole);
}

// A start refused for a cause the files show says what it is and what to do, after
// "数据连接失败!". On a stick whose write protection is on, with the log of a program that was killed
// beside the database: the log can be read only where it can be written. Once the stick can be
// written again, the start opens and the killed program's work is kept.
TEST_F(SecondUserTest, AStartOnAWriteProtectedStickBesideAKilledProgramsLogSaysSo) {
    const QString folder = office_folder();
    ASSERT_NO_FATAL_FAILURE(leave_a_killed_programs_log(folder));
    // The first user's program, the program folder seen through a mount that cannot be written
    // (of the child's own: it goes with the child).
    const QByteArray stick = QFile::encodeName(folder);
    QProcess child;
    child.setChildProcessModifier([stick] {
        const gid_t groups[] = {kOffice};
        if (::unshare(CLONE_NEWNS) != 0 ||
            ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount(stick.constData(), stick.constData(), nullptr, MS_BIND | MS_REC, nullptr) != 0 ||
            ::mount(nullptr, stick.constData(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY,
                    nullptr) != 0 ||
            ::setgroups(1, groups) != 0 || ::setgid(kFirst) != 0 || ::setuid(kFirst) != 0)
            ::_exit(kNoSuchUser);
        ::umask(022);
    });
    start_child(child, folder, "payment", 0);
    ASSERT_TRUE(child.waitForFinished(60000));
    if (child.exitCode() == kNoSuchUser) GTEST_SKIP() << "cannot mount or start programs as others";
    const QString error = QString::fromUtf8(child.readAllStandardError());
    EXPECT_EQ(child.exitCode(), 3) << error.toStdString();
    EXPECT_TRUE(error.contains(
        s("数据文件夹 %1 所在的磁盘是只读的（U盘的写保护开关打开了，或磁盘以只读方式接入），而数据库旁"
          "有收费程序上次没有正常退出时留下的日志文件 DATA.mdb-wal，其中的数据只有在能写入的磁盘上"
          "才能读出。请关闭写保护或让磁盘可以写入后再启动本程序；不要删除该文件。")
            .arg(s("DATA"))))
        << error.toStdString();

    const ChildRun writable = run_as(kFirst, folder, "payment");
    EXPECT_EQ(writable.exit_code, 0) << writable.error.toStdString();
    EXPECT_TRUE(killed_programs_payment_kept(folder));
}

// The log and index of a killed program of an older version, which made them with its user's own
// group: the other user cannot write them. The start says whose they are and what to do; once
// their maker's program of this version has run, the other user's starts, and the killed
// program's work is kept.
TEST_F(SecondUserTest, AStartRefusedForTheOtherUsersLogSaysWhoseItIsAndWhatToDo) {
    const QString folder = office_folder();
    const QString live = folder + u'/' + platform::kMainDatabaseFile;
    ASSERT_NO_FATAL_FAILURE(leave_a_killed_programs_log(folder));
    for (const char* tail : {"-wal", "-shm"}) {
        ::chown(QFile::encodeName(live + tail).constData(), kSecond, kSecond);
        ::chmod(QFile::encodeName(live + tail).constData(), 0644);
    }
    const ChildRun refused = run_as(kFirst, folder, "payment");
    if (refused.exit_code == kNoSuchUser) GTEST_SKIP() << "cannot start programs under other uids";
    EXPECT_EQ(refused.exit_code, 3) << refused.error.toStdString();
    EXPECT_TRUE(refused.error.contains(
        s("数据库旁的文件 %1-wal 属于用户 %2、组 %2，本用户（%3）不能读写它（它可能是旧版本的收费程序"
          "留下的）。请让用户 %2 启动并正常退出一次本程序，或请系统管理员把它的组改为 %4 并加上组的"
          "读写权限，再启动本程序；不要删除该文件，其中可能有还没有写入数据库的数据。")
            .arg(s("DATA\\DATA.mdb"))
            .arg(kSecond)
            .arg(kFirst)
            .arg(kOffice)))
        << refused.error.toStdString();

    const ChildRun maker = run_as(kSecond, folder, "payment");
    EXPECT_EQ(maker.exit_code, 0) << maker.error.toStdString();
    const ChildRun again = run_as(kFirst, folder, "payment");
    EXPECT_EQ(again.exit_code, 0) << again.error.toStdString();
    EXPECT_TRUE(killed_programs_payment_kept(folder));
}

}  // namespace
