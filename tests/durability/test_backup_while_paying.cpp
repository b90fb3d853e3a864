// Backups taken while a second program pays on the same file, checkpointing every commit into
// it: every backup, manual (the program's own connection open) and automatic (closed, as at
// exit), is reported made only as a whole database, with no half payment in it (a paid bill
// whose readings lack its serial, an unpaid one whose readings carry one).
#include <QDir>

#include "durability_fixture.h"
#include "store/backup.h"

namespace {

using namespace durability;

// Years of paid bills with their readings before this month's: a database of some megabytes,
// so a copy takes long enough for the second program to commit and checkpoint meanwhile, and a
// payment's pages (its bill, its readings, their index entries) lie far apart in the file.
class BackupWhilePayingTest : public RegisterTest {
protected:
    void SetUp() override {
        RegisterTest::SetUp();
        if (HasFatalFailure()) return;
        add_paid_history(20000);
    }
};

TEST_F(BackupWhilePayingTest, EveryBackupIsWholeAndHoldsNoHalfPayment) {
    QProcess paying;
    start_child(paying, folder(), "paying", 0);
    // The first payment is in: the second program is at work.
    ASSERT_TRUE(paying.waitForReadyRead(60000)) << paying.readAllStandardError().toStdString();

    // Each backup is checked as soon as it is made, and then removed: the stress run makes
    // hundreds.
    const auto check = [&](const QString& backup) {
        SCOPED_TRACE(backup.toStdString());
        const State state = read_database(backup);
        EXPECT_TRUE(state.faults.isEmpty()) << state.faults.join(u'\n').toStdString();
        QFile::remove(backup);
    };
    const int manual = rounds(6, 300);
    for (int i = 0; i < manual; ++i) {
        const QString target = path(QStringLiteral("bak/手动%1.mdb").arg(i));
        const store::ManualBackupResult made = store::backup_main_database_to(target);
        ASSERT_TRUE(made.ok()) << i << ": " << made.reason.toStdString();
        check(target);
    }
    store::close_main_database();
    platform::ini_write_text(s("备份方式"), s("备份路径"), path(s("bak")));
    const int automatic = rounds(3, 200);
    for (int i = 0; i < automatic; ++i) {
        set_clock(kToday.addSecs(i));
        const store::AutomaticBackupOutcome made = store::backup_database();
        ASSERT_TRUE(made.made) << i << ": " << made.message.text.toStdString();
        check(platform::ini_read_text(s("备份方式"), s("备份文件")));
    }
    ASSERT_TRUE(store::reopen_main_database());

    QFile stop(path(s("stop")));
    ASSERT_TRUE(stop.open(QIODevice::WriteOnly));
    stop.close();
    ASSERT_TRUE(paying.waitForFinished(60000));
    EXPECT_EQ(paying.exitCode(), 0) << paying.readAllStandardError().toStdString();
    // It went on paying all the while (a payment and its void per line).
    EXPECT_GT(QString::fromLatin1(paying.readAllStandardOutput()).count(s("paid")), 1);
    // Nothing is left: no part of a copy, no journal.
    EXPECT_EQ(QDir(path(s("bak"))).entryList({s("*.mdb*")}, QDir::Files), QStringList{});
}

// Whatever lets another program write into the file under a copy of its pages, a sound database
// still gives a whole backup. Here this program drops its own locks on the file in the middle of
// the copy (by opening and closing a descriptor of its own, as no code may), and another program
// then charges a reader's households and closes: taking itself for the last, it checkpoints into
// the file while the copy reads it.
TEST_F(BackupWhilePayingTest, ACopyDisturbedUnderItIsMadeAgain) {
    const QString target = path(s("bak/手动.mdb"));
    bool disturbed = false;
    ChildRun batch;
    const store::ManualBackupResult made =
        store::backup_main_database_to(target, [&](int done, int total) {
            if (disturbed || total == 0 || done >= total) return;
            disturbed = true;
            QFile own(path(platform::kMainDatabaseFile));
            ASSERT_TRUE(own.open(QIODevice::ReadOnly));
            own.close();
            batch = run_child(folder(), "batch", 0);
        });
    ASSERT_TRUE(disturbed);
    EXPECT_EQ(batch.exit_code, 0) << batch.error.toStdString();
    ASSERT_TRUE(made.ok()) << made.reason.toStdString();
    const State state = read_database(target);
    EXPECT_TRUE(state.faults.isEmpty()) << state.faults.join(u'\n').toStdString();
}

}  // namespace
