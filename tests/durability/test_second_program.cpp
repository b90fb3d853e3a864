// A second program on the same file while this one restores, initialises or makes its exit
// backup: the file is never pulled from under the other program, and the other program is never
// held up by the backup.
#include <sqlcipher/sqlite3.h>

#include <QDir>
#include <QFileInfo>
#include <QThread>
#include <cstdio>
#include <functional>
#include <random>

#include "durability_fixture.h"
#include "platform/db_copy.h"
#include "store/backup.h"
#include "store/batch_scope.h"

namespace {

using namespace durability;

class SecondProgramTest : public RegisterTest {
protected:
    // Paid readings of the past in the restore tests' database: a restore then takes long
    // enough to report its progress now and then.
    static constexpr int kRestoreHistory = 5000;

    qint64 unpaid_bills_of(const QString& household) {
        return count(s("select count(*) from 总收费 where 收费标志=1 and 标志=1 and ") +
                     tariffs::household_bills_condition(household));
    }
    qint64 payment_logs() {
        return count(s("select count(*) from 日志管理 where 备注 like '添加收费记录%'"));
    }
    static qint64 deposits_in(const QString& file) {
        platform::Connection db;
        if (!platform::db_open_access_file(db, file)) return -1;
        return platform::query_integer(
            db, s("select count(*) from 预存明细 where 户号=") + platform::sql_quote(kDepositHousehold));
    }
    // The database put back as it was after the month's commit.
    void start_again() {
        store::close_main_database();
        const QString live = path(platform::kMainDatabaseFile);
        ASSERT_TRUE(QFile::remove(live));
        ASSERT_TRUE(QFile::copy(after_commit_, live));
        QFile::setPermissions(live, QFile::ReadOwner | QFile::WriteOwner);
        ASSERT_TRUE(store::reopen_main_database());
    }
    // Waits until the child has `file` open (it went as far as opening it, and may wait there for
    // a lock), or says it waits to open it; false when it did neither.
    static bool wait_until_opening(QProcess& child, const QString& file) {
        const QString fds = QStringLiteral("/proc/%1/fd").arg(child.processId());
        for (int i = 0; i < 30000; ++i) {
            for (const QFileInfo& fd : QDir(fds).entryInfoList(QDir::System | QDir::Files))
                if (fd.symLinkTarget() == file) return true;
            if (child.waitForReadyRead(1) && child.peek(64).startsWith("waiting")) return true;
        }
        return false;
    }
    // Writes the operator `before`, then restores `backup` while a second program starts at the
    // restore's `start_at`-th progress report (after the restore, when it makes fewer) and pays;
    // with `until_opening` the restore goes on only once that program opens the file or says it
    // waits to. Then this program writes the operator `after`, and the other program ends. A
    // fresh open while this program still has the file open (it reads the same log) finds the
    // database whole, `after` but not `before`, and the paying household's bills paid.
    void restore_while_a_program_starts(const QString& backup, int start_at, bool until_opening,
                                        const QString& before, const QString& after) {
        const QString live = QFileInfo(path(platform::kMainDatabaseFile)).canonicalFilePath();
        const auto add_operator = [&](const QString& name) {
            exec(s("insert into 收费员 (收费人员,密码,许可) values (") + platform::sql_quote(name) +
                 s(",'x',1)"));
        };
        add_operator(before);
        QProcess child;
        int reports = 0;
        const auto report = [&] {
            if (++reports != start_at) return;
            start_child(child, folder(), "payment", 0);
            ASSERT_TRUE(child.waitForStarted());
            if (until_opening) {
                ASSERT_TRUE(wait_until_opening(child, live));
            }
        };
        ASSERT_EQ(store::replace_main_database(backup, [&](int, int) { report(); }),
                  store::ReplaceOutcome::Replaced);
        while (reports < start_at) report();
        add_operator(after);
        ASSERT_TRUE(child.waitForFinished(60000));
        EXPECT_EQ(child.exitCode(), 0) << child.readAllStandardError().toStdString();

        const State state = read_state(folder());
        EXPECT_TRUE(state.faults.isEmpty()) << state.faults.join(u'\n').toStdString();
        platform::Connection fresh;
        ASSERT_TRUE(platform::db_open_access_file(fresh, live));
        EXPECT_EQ(platform::query_column(fresh, s("select 收费人员 from 收费员 where 收费人员 in (") +
                                                    platform::sql_quote(before) + u',' +
                                                    platform::sql_quote(after) + u')'),
                  QStringList{after});
        EXPECT_EQ(platform::query_integer(fresh, s("select count(*) from 总收费 where 收费标志=1 "
                                                   "and 标志=1 and ") +
                                                     tariffs::household_bills_condition(
                                                         kPayingHousehold)),
                  0);
    }

    // Starts a seat (the child's "seat-" actions) and waits until it is open and idle.
    static void start_seat(QProcess& seat, const QString& folder, const char* action) {
        start_child(seat, folder, action, 0);
        ASSERT_TRUE(seat.waitForReadyRead(60000)) << seat.readAllStandardError().toStdString();
        ASSERT_EQ(seat.readLine().trimmed(), "ready");
    }
    // Closes a seat and checks it ended cleanly and the folder records no fault.
    void close_seat(QProcess& seat) {
        seat.closeWriteChannel();
        ASSERT_TRUE(seat.waitForFinished(60000));
        EXPECT_EQ(seat.exitCode(), 0) << seat.readAllStandardError().toStdString();
        const State state = read_state(folder());
        EXPECT_TRUE(state.faults.isEmpty()) << state.faults.join(u'\n').toStdString();
    }
    // Tells a seat to do one thing and waits for its answer.
    static QByteArray ask_seat(QProcess& seat, const char* command) {
        seat.write(QByteArray(command) + '\n');
        if (!seat.waitForReadyRead(60000)) return seat.readAllStandardError();
        return seat.readLine().trimmed();
    }
};

// A program left open on an idle seat, after opening with the automatic backup on or making a
// manual backup (work that reads the file, and so must leave the program's hold of it alone):
// restore and initialisation are still refused; another program that pays and closes does not
// take the idle one's log with it, so the idle program's next write is seen by a fresh open;
// a third deposits and closes; when all are closed every write is there.
TEST_F(SecondProgramTest, AnIdleProgramLosesNoWriteToTheOthersClosing) {
    const QString live = path(platform::kMainDatabaseFile);
    const QString backup = path(s("bak/之前.mdb"));
    ASSERT_TRUE(store::backup_main_database_to(backup).ok());
    const struct {
        const char* seat;
        const char* automatic;
    } cases[] = {{"seat-automatic", "真"}, {"seat-backup", "假"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.seat);
        start_again();
        platform::ini_write_text(s("备份方式"), s("自动备份"), s(c.automatic));
        platform::ini_write_text(s("备份方式"), s("备份周期"), s("0"));
        const qint64 deposits = deposits_in(live);
        ASSERT_GT(unpaid_bills_of(kPayingHousehold), 0);

        QProcess a;
        start_seat(a, folder(), c.seat);
        EXPECT_EQ(store::replace_main_database(backup), store::ReplaceOutcome::InUse);
        EXPECT_EQ(store::replace_main_database(path(s("bak/data.bak"))),
                  store::ReplaceOutcome::InUse);
        store::close_main_database();

        const ChildRun b = run_child(folder(), "payment", 0);
        EXPECT_EQ(b.exit_code, 0) << b.error.toStdString();
        EXPECT_EQ(ask_seat(a, "deposit"), "done");
        EXPECT_EQ(deposits_in(live), deposits + 1);
        const ChildRun c3 = run_child(folder(), "deposit", 0);
        EXPECT_EQ(c3.exit_code, 0) << c3.error.toStdString();
        ASSERT_NO_FATAL_FAILURE(close_seat(a));
        EXPECT_EQ(deposits_in(live), deposits + 2);
        ASSERT_TRUE(store::reopen_main_database());
        EXPECT_EQ(unpaid_bills_of(kPayingHousehold), 0);
    }
}

// The data folder renamed or removed under a program idle on its seat, or its database replaced
// by another file: the program's next payment and deposit would be told done and be missing from
// the data folder. Both are refused, saying why and what to do, and neither is in any file.
TEST_F(SecondProgramTest, NoPaymentIsToldDoneOnceTheDataFolderIsGone) {
    struct Case {
        const char* name;
        std::function<void(const QString& data)> move;
    };
    const Case cases[] = {
        {"data folder renamed",
         [](const QString& data) { ASSERT_TRUE(QDir().rename(data, data + s("改名"))); }},
        {"data folder removed",
         [](const QString& data) { ASSERT_TRUE(QDir(data).removeRecursively()); }},
        {"another database put in its place",
         [this](const QString& data) {
             ASSERT_TRUE(QDir().rename(data, data + s("改名")));
             ASSERT_TRUE(QDir().mkpath(data));
             ASSERT_TRUE(QFile::copy(after_commit_, data + s("/DATA.mdb")));
         }},
    };
    const qint64 deposits = deposits_in(after_commit_);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString trial = trial_folder(after_commit_);
        const QString data = trial + s("/DATA");
        const QString live = trial + u'/' + platform::kMainDatabaseFile;
        QProcess seat;
        ASSERT_NO_FATAL_FAILURE(start_seat(seat, trial, "seat-automatic"));
        c.move(data);
        // As the seat's program, in its own program folder, words it.
        platform::set_program_directory_for_tests(trial);
        const QString refused = s("failed ") + platform::db_file_moved_text(live);
        platform::set_program_directory_for_tests(folder());
        EXPECT_EQ(QString::fromUtf8(ask_seat(seat, "pay")), refused);
        EXPECT_EQ(QString::fromUtf8(ask_seat(seat, "deposit")), refused);
        seat.closeWriteChannel();
        ASSERT_TRUE(seat.waitForFinished(60000));
        EXPECT_EQ(seat.exitCode(), 0) << seat.readAllStandardError().toStdString();

        for (const QString& file : {data + s("改名/DATA.mdb"), live}) {
            if (!QFile::exists(file)) continue;
            SCOPED_TRACE(file.toStdString());
            EXPECT_EQ(deposits_in(file), deposits);
            platform::Connection db;
            ASSERT_TRUE(platform::db_open_access_file(db, file));
            EXPECT_GT(platform::query_integer(db, s("select count(*) from 总收费 where 收费标志=1 "
                                                    "and 标志=1 and ") +
                                                      tariffs::household_bills_condition(
                                                          kPayingHousehold)),
                      0);
        }
    }
}

// Beside a program idle on its seat, this one changes the schema (a scratch table dropped and made
// again, as a print's work tables are, its date column then known from the schema) and runs two
// imports whose rows stand or fall together, one whole and one with a failing row. The idle
// program's deposit, a third program's payment and the whole import are all kept; nothing of
// the failed import is.
TEST_F(SecondProgramTest, AnIdleProgramLosesNothingToSchemaChangesOrWholeRunImports) {
    start_again();
    platform::ini_write_text(s("备份方式"), s("自动备份"), s("假"));
    const QString live = path(platform::kMainDatabaseFile);
    const qint64 deposits = deposits_in(live);
    QProcess a;
    start_seat(a, folder(), "seat-backup");

    platform::Connection& db = store::main_connection();
    for (const char* sql :
         {"create table 草稿 (日期 varchar(20))", "drop table 草稿",
          "create table 草稿 (日期 date)", "insert into 草稿 (日期) values ('2024-3-7')"})
        ASSERT_TRUE(platform::db_execute(db, s(sql)))
            << sql << platform::db_last_error(db).toStdString();
    // Three streets, two rows a batch; the second import's last row fails.
    const auto import = [&](const char* prefix, bool fails) {
        store::BatchScope run(db, 2, store::BatchScope::Keep::WholeRunOnly);
        for (int i = 1; i <= 3; ++i)
            if (!run.add_statements({QStringLiteral("insert into 街道 (街道) values ('%1%2')")
                                         .arg(s(prefix))
                                         .arg(i)}))
                break;
        if (fails) run.add_statements({s("insert into 没有的表 values (1)")});
        return run.finish();
    };
    EXPECT_TRUE(import("整街", false));
    EXPECT_FALSE(import("半街", true));
    store::close_main_database();

    EXPECT_EQ(ask_seat(a, "deposit"), "done");
    const ChildRun b = run_child(folder(), "payment", 0);
    EXPECT_EQ(b.exit_code, 0) << b.error.toStdString();
    ASSERT_NO_FATAL_FAILURE(close_seat(a));
    EXPECT_EQ(deposits_in(live), deposits + 1);
    ASSERT_TRUE(store::reopen_main_database());
    EXPECT_EQ(unpaid_bills_of(kPayingHousehold), 0);
    EXPECT_EQ(count(s("select count(*) from 街道 where 街道 like '整街%'")), 3);
    EXPECT_EQ(count(s("select count(*) from 街道 where 街道 like '半街%'")), 0);
    EXPECT_EQ(platform::query_text(store::main_connection(), s("select 日期 from 草稿")),
              s("2024-03-07"));
}

// While the other program has the database open, restore and initialisation are refused with
// the reason, and both programs' data stay whole: this program's rows, and the other's payments
// (it pays and voids, and would fail at the first void that found no payment). Once it is
// closed, the restore goes ahead.
TEST_F(SecondProgramTest, RestoreAndInitialisationWaitUntilTheOtherProgramIsClosed) {
    const QString backup = path(s("bak/之前.mdb"));
    ASSERT_TRUE(store::backup_main_database_to(backup).ok());
    exec(s("insert into 收费员 (收费人员,密码,许可) values ('王五','y',1)"));
    const qint64 logs_before = payment_logs();

    QProcess paying;
    start_child(paying, folder(), "paying", 0);
    ASSERT_TRUE(paying.waitForReadyRead(60000)) << paying.readAllStandardError().toStdString();
    const struct {
        const char* what;
        QString source;
        store::ReplaceSource kind;
        const char* reason;
    } asked[] = {
        {"restore", backup, store::ReplaceSource::Backup,
         "其他程序正在使用数据库，请先关闭其他所有收费程序，再恢复数据。"},
        {"initialisation", path(s("bak/data.bak")), store::ReplaceSource::Shipped,
         "其他程序正在使用数据库，请先关闭其他所有收费程序，再初始化。"},
    };
    for (const auto& a : asked) {
        SCOPED_TRACE(a.what);
        const store::ReplaceOutcome outcome = store::replace_main_database(a.source);
        EXPECT_EQ(outcome, store::ReplaceOutcome::InUse);
        EXPECT_EQ(store::replace_outcome_reason(outcome, a.kind), s(a.reason));
        EXPECT_TRUE(platform::db_is_open(store::main_connection()));
        EXPECT_EQ(count(s("select count(*) from 收费员 where 收费人员='王五'")), 1);
        EXPECT_EQ(QDir(path(s("DATA"))).entryList(QDir::Files).filter(s(".mdb.")), QStringList{});
    }

    QFile stop(path(s("stop")));
    ASSERT_TRUE(stop.open(QIODevice::WriteOnly));
    stop.close();
    ASSERT_TRUE(paying.waitForFinished(60000));
    EXPECT_EQ(paying.exitCode(), 0) << paying.readAllStandardError().toStdString();
    const State state = read_state(folder());
    EXPECT_TRUE(state.faults.isEmpty()) << state.faults.join(u'\n').toStdString();
    EXPECT_GT(payment_logs(), logs_before);
    EXPECT_EQ(count(s("select count(*) from 收费员 where 收费人员='王五'")), 1);

    EXPECT_EQ(store::replace_main_database(backup), store::ReplaceOutcome::Replaced);
    EXPECT_EQ(count(s("select count(*) from 收费员 where 收费人员='王五'")), 0);
}

// The exit backup of a program that had the file alone (so the close left the log) while a
// second program starts and takes a payment: the payment commits, and the backup is made.
TEST_F(SecondProgramTest, AProgramStartingDuringTheExitBackupTakesItsPayment) {
    ASSERT_GT(unpaid_bills_of(kPayingHousehold), 0);
    store::close_main_database();
    ChildRun payment;
    bool started = false;
    const store::AutomaticBackupOutcome made = store::backup_database([&](int, int) {
        if (started) return;
        started = true;
        payment = run_child(folder(), "payment", 0);
    });
    EXPECT_TRUE(made.made) << made.message.text.toStdString();
    ASSERT_TRUE(started);
    EXPECT_EQ(payment.exit_code, 0) << payment.error.toStdString();
    ASSERT_TRUE(store::reopen_main_database());
    EXPECT_EQ(unpaid_bills_of(kPayingHousehold), 0);
    const State state = read_state(folder());
    EXPECT_TRUE(state.faults.isEmpty()) << state.faults.join(u'\n').toStdString();
}

// A program that starts while a restore is under way waits for it, then works on the restored
// file: it neither reads the old file nor, closing, takes the log of the new one with it. This
// program's write after the restore is seen by a fresh open while it is still open, and the other
// program's payment is in the restored database.
TEST_F(SecondProgramTest, AProgramStartingDuringARestoreWorksOnTheRestoredFile) {
    // History enough for the restore's check of the file to report its progress.
    add_paid_history(kRestoreHistory);
    const QString backup = path(s("bak/之前.mdb"));
    ASSERT_TRUE(store::backup_main_database_to(backup).ok());
    restore_while_a_program_starts(backup, 1, true, s("旧文件"), s("新文件"));
}

// Restores while a second program starts at a moment drawn at random (fixed seed) from the
// restore's first progress report to a little after its end: every round as above.
TEST_F(SecondProgramTest, RestoresWhileProgramsStart) {
    add_paid_history(kRestoreHistory);
    const QString backup = path(s("bak/之前.mdb"));
    ASSERT_TRUE(store::backup_main_database_to(backup).ok());
    // A restore with no other program: how many progress reports one makes.
    int reports = 0;
    ASSERT_EQ(store::replace_main_database(backup, [&](int, int) { ++reports; }),
              store::ReplaceOutcome::Replaced);
    ASSERT_GT(reports, 0);

    std::mt19937 random(20240320);
    const int restores = rounds(4, 100);
    for (int round = 0; round < restores; ++round) {
        SCOPED_TRACE(round);
        const int start_at = 1 + static_cast<int>(random() % (reports + reports / 4 + 1));
        restore_while_a_program_starts(backup, start_at, false, s("旧%1").arg(round),
                                       s("新%1").arg(round));
        if (HasFatalFailure()) return;
    }
}

// A program that opens the file just as a restore renames the new one over it waits on the old
// file while the restore holds it; once the hold ends it works on the new file, never on the old
// one that nobody will see again.
TEST_F(SecondProgramTest, AProgramOpeningDuringTheSwapWorksOnTheNewFile) {
    const QString live = path(s("DATA/DATA.mdb"));
    const QString fresh = path(s("新的.mdb"));
    store::close_main_database();
    ASSERT_TRUE(QFile::copy(live, fresh));
    {
        platform::Connection old;
        ASSERT_TRUE(platform::db_open_access_file(old, live));
        ASSERT_TRUE(platform::db_execute(
            old, s("insert into 收费员 (收费人员,密码,许可) values ('旧文件','x',1)")));
    }

    QProcess child;
    {
        const platform::DatabaseFileHold hold(live);
        ASSERT_TRUE(hold.held());
        start_child(child, folder(), "payment", 0);
        ASSERT_TRUE(child.waitForStarted());
        // The child has the old file open (and waits for its first read).
        const QString fds = QStringLiteral("/proc/%1/fd").arg(child.processId());
        const QString target = QFileInfo(live).canonicalFilePath();
        bool opened = false;
        for (int i = 0; i < 30000 && !opened; ++i) {
            for (const QFileInfo& fd : QDir(fds).entryInfoList(QDir::System | QDir::Files))
                opened = opened || fd.symLinkTarget() == target;
            if (!opened) QThread::msleep(1);
        }
        ASSERT_TRUE(opened);
        ASSERT_EQ(std::rename(QFile::encodeName(fresh).constData(),
                              QFile::encodeName(live).constData()),
                  0);
    }
    ASSERT_TRUE(child.waitForFinished(60000));
    EXPECT_EQ(child.exitCode(), 0) << child.readAllStandardError().toStdString();

    ASSERT_TRUE(store::reopen_main_database());
    EXPECT_EQ(count(s("select count(*) from 收费员 where 收费人员='旧文件'")), 0);
    EXPECT_EQ(unpaid_bills_of(kPayingHousehold), 0);
}

// A program may end while the key of its exit backup is still being worked out (a login cancelled
// at once, an end right after a restore). Ending tears down the library the connections encrypt
// with; the key's work uses none of it, so it still gives the file's key after that library has
// ended, and a program ending at once ends cleanly, round after round.
TEST_F(SecondProgramTest, AProgramEndingWhileTheExitBackupsKeyIsWorkedOutEndsCleanly) {
    const QString folder = trial_folder(after_commit_);
    QProcess child;
    start_child(child, folder, "key-after-crypto-ends", 0);
    ASSERT_TRUE(child.waitForFinished(60000));
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(child.exitCode(), 0) << child.readAllStandardError().toStdString();
    const QByteArray key = child.readAllStandardOutput().trimmed();
    ASSERT_TRUE(key.startsWith("x'")) << key.toStdString();
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open_v2(QFile::encodeName(folder + u'/' + platform::kMainDatabaseFile)
                                  .constData(),
                              &raw, SQLITE_OPEN_READONLY, nullptr),
              SQLITE_OK);
    sqlite3_key(raw, key.constData(), static_cast<int>(key.size()));
    EXPECT_EQ(sqlite3_exec(raw, "SELECT count(*) FROM 总收费", nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(raw);

    QFile ini(folder + u'/' + platform::kIniFile);
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ini.write("[备份方式]\n自动备份=真\n备份周期=0\n");
    ini.close();
    for (int round = 0; round < rounds(3, 100); ++round) {
        SCOPED_TRACE(round);
        QProcess ending;
        start_child(ending, folder, "end-at-once", 0);
        ASSERT_TRUE(ending.waitForFinished(60000));
        EXPECT_EQ(ending.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(ending.exitCode(), 0) << ending.readAllStandardError().toStdString();
    }
}

}  // namespace
