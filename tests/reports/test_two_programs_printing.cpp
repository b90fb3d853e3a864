// Two programs of one program folder print receipts at the same moment, as two seats of the
// counter do (two users of the computer, sharing the office's group, where the tests may start
// programs under other uids). Each receipt, from its build to the end of its preview and the
// print pressed there, shows its own payment: every printed page reads as the same receipt
// printed with no other program at work.
#include <sys/stat.h>

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <optional>

#include "harness/file_helpers.h"
#include "harness/office_users.h"
#include "harness/pdf_text.h"
#include "receipt_fixture.h"

namespace reports_test {
namespace {

using harness::kFirstOfficeUser;
using harness::kOfficeGroup;
using harness::kSecondOfficeUser;

class TwoProgramsPrinting : public ReceiptTest {
protected:
    // 0002's payment: one water reading and a surcharge of its own.
    static constexpr qint64 kOtherSerial = 1000000002;

    void SetUp() override {
        ReceiptTest::SetUp();
        add_two_bill_payment();
        add_reading({"000201", "0002", 10, 30, 20, 0, "2024-02-22", s("水费"), s("居民水"), 601,
                     kOtherSerial});
        add_bill({"0002", 601, kOtherSerial, s("水费"), s("居民水"), 58, 0, 0, 0, 0, 0, 58, 0, 0,
                  "2024-03-05", s("王出纳"), "FP002"});
        add_surcharge(601, s("垃圾清运费"), 20, 0.4, 8, s("水费"), s("居民水"));
        // The programs open the database themselves.
        store::close_main_database();
    }
    void TearDown() override {
        for (Program& program : programs_) {
            program.process.closeWriteChannel();
            if (!program.process.waitForFinished(60000)) program.process.kill();
        }
        ReceiptTest::TearDown();
    }

    struct Program {
        QProcess process;
        QString name;
    };

    // The program folder as an office has it: the folder and what lies in it the first user's,
    // in the office's group and writable by it, the folders on the way open to all.
    void share_with_the_office() {
        const QString temporary = QDir::tempPath() + u'/';
        for (QString up = folder(); up.startsWith(temporary); up = QFileInfo(up).absolutePath())
            ::chmod(QFile::encodeName(up).constData(), (stat_of(up).st_mode & 07777) | 0755);
        const auto share = [](const QString& file, mode_t mode) {
            ::chown(QFile::encodeName(file).constData(), kFirstOfficeUser, kOfficeGroup);
            ::chmod(QFile::encodeName(file).constData(), mode);
        };
        share(folder(), 0775);
        for (const QString& sub : {s("DATA"), s("bak"), s("grf")}) {
            share(path(sub), 0775);
            for (const QString& file : QDir(path(sub)).entryList(QDir::Files))
                share(path(sub + u'/' + file), 0664);
        }
        share(path(platform::kIniFile), 0664);
    }
    static struct stat stat_of(const QString& file) {
        struct stat st {};
        ::stat(QFile::encodeName(file).constData(), &st);
        return st;
    }

    // Starts a program on the folder, as `user` (umask 022, the office's group beside its own)
    // when given; true once it is ready.
    bool start(Program& program, const QString& name, std::optional<uid_t> user) {
        program.name = name;
        if (!temporary_.isEmpty()) {
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            environment.insert(QStringLiteral("TMPDIR"), temporary_);
            program.process.setProcessEnvironment(environment);
        }
        if (user)
            harness::start_as_office_user(program.process, *user);
        else
            program.process.setChildProcessModifier({});
        program.process.start(QStringLiteral(RECEIPT_CHILD), {folder()});
        return read_line(program) == "ready";
    }
    QByteArray read_line(Program& program) {
        while (!program.process.canReadLine())
            if (!program.process.waitForReadyRead(60000)) return {};
        return program.process.readLine().trimmed();
    }
    void send(Program& program, const QString& line) {
        program.process.write((line + u'\n').toUtf8());
        program.process.waitForBytesWritten(60000);
    }
    // Waits for the end of a command; it showed no box.
    void expect_done(Program& program) {
        EXPECT_EQ(read_line(program), "done 0")
            << program.name.toStdString() << ": "
            << program.process.readAllStandardError().toStdString();
    }

    QString pdf(const QString& name) const { return folder() + u'/' + name + s(".pdf"); }
    static QString text_of(const QString& file) { return harness::read_pdf(file).all(); }

    // The print folders in the programs' temporary folder, by name; with `pid`, that process's.
    QStringList print_folders(qint64 pid = 0) const {
        const QString prefix =
            s("feeoffice-print-") + (pid ? QString::number(pid) + u'-' : QString());
        return QDir(temporary_).entryList({prefix + u'*'}, QDir::AllEntries | QDir::System);
    }

    // The temporary folder the programs are started with (their TMPDIR); the tests' own when
    // empty.
    QString temporary_;
    Program programs_[6];
};

TEST_F(TwoProgramsPrinting, EachProgramPrintsItsOwnReceipt) {
    // Two users of the computer where this test may start programs under other uids; one
    // user's two programs where the machine does not let it.
    bool two_users = harness::can_start_programs_as_others();
    if (two_users) share_with_the_office();
    Program& first = programs_[0];
    Program& second = programs_[1];
    if (!start(first, s("the first program"),
               two_users ? std::optional<uid_t>(kFirstOfficeUser) : std::nullopt)) {
        ASSERT_TRUE(two_users && first.process.waitForFinished(60000) &&
                    first.process.exitCode() == harness::kNoSuchUser)
            << first.process.readAllStandardError().toStdString();
        two_users = false;
        ASSERT_TRUE(start(first, s("the first program"), std::nullopt))
            << first.process.readAllStandardError().toStdString();
    }
    ASSERT_TRUE(start(second, s("the second program"),
                      two_users ? std::optional<uid_t>(kSecondOfficeUser) : std::nullopt))
        << second.process.readAllStandardError().toStdString();

    // Each receipt printed with the other program idle: what every later copy must read.
    send(first, s("print %1 %2").arg(kSerial).arg(pdf(s("own1"))));
    expect_done(first);
    send(second, s("print %1 %2").arg(kOtherSerial).arg(pdf(s("own2"))));
    expect_done(second);
    const QString own[] = {text_of(pdf(s("own1"))), text_of(pdf(s("own2")))};
    if (two_users) {
        EXPECT_EQ(stat_of(pdf(s("own1"))).st_uid, kFirstOfficeUser);
        EXPECT_EQ(stat_of(pdf(s("own2"))).st_uid, kSecondOfficeUser);
    }
    for (const char* expected : {"张三", "№000000001", "贰佰柒拾叁元整", "污水处理费", "第三阶梯"})
        EXPECT_TRUE(own[0].contains(s(expected))) << expected << "\n" << own[0].toStdString();
    for (const char* expected : {"李四", "№000000002", "伍拾捌元整", "垃圾清运费", "王出纳"})
        EXPECT_TRUE(own[1].contains(s(expected))) << expected << "\n" << own[1].toStdString();

    // One program's preview is open while the other builds and prints its receipt; then the
    // first prints from its preview. Both ways round.
    const qint64 serials[] = {kSerial, kOtherSerial};
    for (int holding = 0; holding < 2; ++holding) {
        SCOPED_TRACE(holding == 0 ? "the first holds its preview" : "the second holds its preview");
        Program& held = programs_[holding];
        Program& other = programs_[1 - holding];
        const QString held_pdf = pdf(s("held%1").arg(holding));
        const QString other_pdf = pdf(s("beside%1").arg(holding));
        send(held, s("hold %1 %2").arg(serials[holding]).arg(held_pdf));
        ASSERT_EQ(read_line(held), "held");
        send(other, s("print %1 %2").arg(serials[1 - holding]).arg(other_pdf));
        expect_done(other);
        send(held, s("go"));
        expect_done(held);
        EXPECT_EQ(text_of(held_pdf), own[holding]);
        EXPECT_EQ(text_of(other_pdf), own[1 - holding]);
    }

    // Both print receipt after receipt at the same time.
    constexpr int kRounds = 15;
    send(first, s("repeat %1 %2 %3").arg(kSerial).arg(kRounds).arg(folder() + s("/a")));
    send(second, s("repeat %1 %2 %3").arg(kOtherSerial).arg(kRounds).arg(folder() + s("/b")));
    expect_done(first);
    expect_done(second);
    for (int i = 1; i <= kRounds; ++i) {
        EXPECT_EQ(text_of(pdf(s("a%1").arg(i))), own[0]) << "round " << i;
        EXPECT_EQ(text_of(pdf(s("b%1").arg(i))), own[1]) << "round " << i;
    }
}

// A temporary folder the program cannot write stops the receipt with one message naming it and
// the cause, and nothing is printed. Run as another user where the tests may start one (the
// superuser writes any folder).
TEST_F(TwoProgramsPrinting, AnUnwritableTemporaryFolderStopsTheReceiptWithOneMessage) {
    const bool as_other = harness::can_start_programs_as_others();
    if (as_other) share_with_the_office();
    temporary_ = folder() + s("/tmp");
    ASSERT_TRUE(QDir().mkpath(temporary_));
    ::chmod(QFile::encodeName(temporary_).constData(), 0555);
    Program& program = programs_[0];
    if (!start(program, s("the program"),
               as_other ? std::optional<uid_t>(kFirstOfficeUser) : std::nullopt)) {
        ASSERT_TRUE(as_other && program.process.waitForFinished(60000) &&
                    program.process.exitCode() == harness::kNoSuchUser)
            << program.process.readAllStandardError().toStdString();
        GTEST_SKIP() << "no other user to run the program as";
    }
    send(program, s("print %1 %2").arg(kSerial).arg(pdf(s("receipt"))));
    // One box, and the receipt not printed.
    EXPECT_EQ(read_line(program), "done 2");
    const QStringList told = QString::fromUtf8(program.process.readAllStandardError())
                                 .split(u'\n')
                                 .filter(QRegularExpression(s("^box: ")));
    EXPECT_EQ(told, QStringList{
                        s("box: 无法在临时文件夹 %1 中建立打印数据库：没有写入权限。发票没有打印。")
                            .arg(temporary_)});
    EXPECT_FALSE(QFile::exists(pdf(s("receipt"))));
    ::chmod(QFile::encodeName(temporary_).constData(), 0755);
}

// Each program's print folder is its own while it runs and goes with its end; one killed leaves
// its folder, and the next start of the same user's program removes it: only the folders its
// user's programs made and no running program holds. Another user's, a running program's, one
// holding other files and a link of the same name stay.
TEST_F(TwoProgramsPrinting, AKilledProgramsPrintFolderGoesAtItsUsersNextStart) {
    const bool two_users = harness::can_start_programs_as_others();
    if (two_users) share_with_the_office();
    temporary_ = folder() + s("/tmp");
    ASSERT_TRUE(QDir().mkpath(temporary_));
    ::chmod(QFile::encodeName(temporary_).constData(), 01777);
    const auto as = [two_users](uid_t user) {
        return two_users ? std::optional<uid_t>(user) : std::nullopt;
    };
    const auto print_once = [this](Program& program, const QString& name) {
        send(program, s("print %1 %2").arg(kSerial).arg(pdf(name)));
        expect_done(program);
    };

    // Three programs of the first user print, then are killed (each start would remove the
    // folders of those killed before it).
    QStringList killed;
    qint64 dead = 0;
    for (int i = 0; i < 3; ++i) {
        Program& program = programs_[i];
        ASSERT_TRUE(start(program, s("killed %1").arg(i), as(kFirstOfficeUser)))
            << program.process.readAllStandardError().toStdString();
        print_once(program, s("killed%1").arg(i));
        const QStringList own = print_folders(program.process.processId());
        ASSERT_EQ(own.size(), 1);
        killed << own;
    }
    for (int i = 0; i < 3; ++i) {
        dead = programs_[i].process.processId();
        programs_[i].process.kill();
        ASSERT_TRUE(programs_[i].process.waitForFinished(60000));
    }
    for (const QString& name : killed) EXPECT_TRUE(QFileInfo(temporary_ + u'/' + name).isDir());

    // One of the first user's keeps running; one of the second user's is killed.
    Program& running = programs_[3];
    ASSERT_TRUE(start(running, s("running"), as(kFirstOfficeUser)));
    print_once(running, s("running"));
    const QStringList running_folder = print_folders(running.process.processId());
    ASSERT_EQ(running_folder.size(), 1);
    QStringList others;
    if (two_users) {
        Program& other = programs_[4];
        ASSERT_TRUE(start(other, s("the second user's"), as(kSecondOfficeUser)));
        print_once(other, s("other"));
        others = print_folders(other.process.processId());
        ASSERT_EQ(others.size(), 1);
        other.process.kill();
        ASSERT_TRUE(other.process.waitForFinished(60000));
    }
    // Look-alikes of a dead process, the first user's: a folder holding a file of its own, and a
    // link to a folder with a print database in it.
    const QString holding = temporary_ + s("/feeoffice-print-%1-Letter").arg(dead);
    const QString target = folder() + s("/elsewhere");
    const QString linked = temporary_ + s("/feeoffice-print-%1-Linked").arg(dead);
    ASSERT_TRUE(QDir().mkpath(holding));
    ASSERT_TRUE(QDir().mkpath(target));
    harness::write_bytes(holding + s("/letter.txt"), "mine");
    harness::write_bytes(holding + s("/print.mdb"), "x");
    harness::write_bytes(target + s("/print.mdb"), "kept");
    ASSERT_TRUE(QFile::link(target, linked));
    for (const QString& made : {holding, target}) {
        ::chmod(QFile::encodeName(made).constData(), 0700);
        if (two_users) {
            for (const QString& file : QDir(made).entryList(QDir::Files))
                ::chown(QFile::encodeName(made + u'/' + file).constData(), kFirstOfficeUser,
                        kFirstOfficeUser);
            ::chown(QFile::encodeName(made).constData(), kFirstOfficeUser, kFirstOfficeUser);
        }
    }
    if (two_users)
        ::lchown(QFile::encodeName(linked).constData(), kFirstOfficeUser, kFirstOfficeUser);

    // The first user's next program starts.
    Program& next = programs_[5];
    ASSERT_TRUE(start(next, s("the next"), as(kFirstOfficeUser)));
    for (const QString& name : killed)
        EXPECT_FALSE(QFileInfo::exists(temporary_ + u'/' + name)) << name.toStdString();
    for (const QString& name : running_folder + others)
        EXPECT_TRUE(QFileInfo(temporary_ + u'/' + name).isDir()) << name.toStdString();
    EXPECT_TRUE(QFileInfo::exists(holding + s("/letter.txt")));
    EXPECT_TRUE(QFileInfo(linked).isSymLink());
    EXPECT_EQ(harness::read_bytes(target + s("/print.mdb")), "kept");
    // The running program still prints from its folder, and takes it away at its end.
    print_once(running, s("running2"));
    EXPECT_TRUE(text_of(pdf(s("running2"))).contains(s("贰佰柒拾叁元整")));
    running.process.closeWriteChannel();
    ASSERT_TRUE(running.process.waitForFinished(60000));
    EXPECT_FALSE(QFileInfo::exists(temporary_ + u'/' + running_folder.first()));
}

}  // namespace
}  // namespace reports_test
