// Two programs of one program folder print receipts at the same moment, as two seats of the
// counter do (two users of the computer, sharing the office's group, where the tests may start
// programs under other uids). Each receipt, from its build to the end of its preview and the
// print pressed there, shows its own payment: every printed page reads as the same receipt
// printed with no other program at work.
#include <sys/stat.h>

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <optional>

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

    Program programs_[2];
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

}  // namespace
}  // namespace reports_test
