// Start-up and shutdown: the single-instance lock, the creation steps of the main window in
// their order and with their failures, and the close question with what it leaves behind.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QApplication>
#include <functional>
#include <memory>

#include "harness/fixture.h"
#include "lists/progress_window.h"
#include "shell/data_folder_wait_window.h"
#include "platform/db.h"
#include "platform/files.h"
#include "shell/login_window.h"
#include "shell/main_window.h"
#include "shell/program_state.h"
#include "shell/skin.h"
#include "shell/startup.h"
#include "shell_fixture.h"
#include "store/main_database.h"

namespace {

using platform::MsgIcon;
using platform::MsgResult;

// Takes the instance lock the way another running instance holds it; -1 when it cannot.
int hold_lock(const QString& path) {
    // flock locks belong to the open file description, so this lock conflicts even with the
    // program's own attempt from the same process. LOCK_NB fails at once instead of waiting. On
    // failure the descriptor is closed. On success the caller's close releases the lock.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return -1;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// What the progress windows showed: how many opened, and each one's bar as it closed.
class ProgressWindowWatch : public QObject {
public:
    // Installed on the application, so it sees Show and Hide events of every object. The
    // destructor removes it before the watch is gone.
    ProgressWindowWatch() { QCoreApplication::instance()->installEventFilter(this); }
    ~ProgressWindowWatch() override { QCoreApplication::instance()->removeEventFilter(this); }
    int shown = 0;
    QList<std::pair<int, int>> closed;  // (value, maximum)

    // Counts each progress window shown, and records its bar's value and maximum as it hides.
    // Returning false lets each event reach the window as usual.
    bool eventFilter(QObject* object, QEvent* event) override {
        auto* window = qobject_cast<lists::ProgressWindow*>(object);
        if (window && event->type() == QEvent::Show) ++shown;
        if (window && event->type() == QEvent::Hide)
            closed.append({window->progress_bar()->value(), window->progress_bar()->maximum()});
        return false;
    }
};

// The program folder as the start-up finds it: database closed, nobody logged in, and the
// instance lock in a folder of the test's own.
class StartupTest : public harness::ProgramFolderTest {
protected:
    // The database is closed and program variables are set up fresh, so on_main_window_created
    // starts as at a real start. The instance lock lives in a temporary folder of this test's own.
    void SetUp() override {
        ProgramFolderTest::SetUp();
        store::close_main_database();
        shell::init_program_variables();
        ASSERT_TRUE(lock_folder_.isValid());
        shell::set_instance_lock_folder_for_tests(lock_folder_.path());
    }

    // The exit backup action and the lock folder are cleared before variables are freed, so
    // nothing set here reaches the next test.
    void TearDown() override {
        shell::set_exit_backup_action({});
        shell::set_instance_lock_folder_for_tests(QString());
        shell::skin_reset();
        shell::free_program_variables();
        ProgramFolderTest::TearDown();
    }

    // The operator logs in through the real login window as 管理员 with the shipped password.
    void script_login(const QString& password = QStringLiteral("12345")) {
        ui.on_modal(QStringLiteral("shell::LoginWindow"), [password](QDialog* dialog) {
            auto* login = static_cast<shell::LoginWindow*>(dialog);
            dialog->findChild<QComboBox*>(QStringLiteral("组合框1"))
                ->setCurrentText(QStringLiteral("管理员"));
            dialog->findChild<QLineEdit*>(QStringLiteral("密码框"))->setText(password);
            login->on_login_ok_click();
            return dialog->result();
        });
    }

    // Records the tips window's parent, and whether the expected owner was already visible when
    // the tips opened.
    void script_tips_window(shell::MainWindow* expected_owner) {
        ui.on_modal(QStringLiteral("shell::NavigationTipsWindow"),
                    [this, expected_owner](QDialog* dialog) {
                        tips_owner_ = dialog->parentWidget();
                        tips_seen_visible_owner_ = expected_owner->isVisible();
                        return int(QDialog::Accepted);
                    });
        tips_expected_owner_ = expected_owner;
    }

    QTemporaryDir lock_folder_;
    QWidget* tips_owner_ = nullptr;
    QWidget* tips_expected_owner_ = nullptr;
    bool tips_seen_visible_owner_ = false;
};

TEST_F(StartupTest, SecondInstanceIsRefusedBeforeTheDatabaseIsTouched) {
    // Holding the lock in this process stands in for another running instance. The database file's
    // modification time is noted to prove it is never opened.
    const int other_instance = hold_lock(shell::instance_lock_path());
    ASSERT_GE(other_instance, 0);
    const QDateTime database_time = QFileInfo(path(platform::kMainDatabaseFile)).lastModified();

    shell::MainWindow window;
    ui.expect_box(QStringLiteral("收费系统已运行!"));
    // The program's end is thrown as ProgramEnded, so the test goes on to check what was shown and
    // what stayed untouched.
    EXPECT_THROW(shell::on_main_window_created(window), platform::ProgramEnded);
    ::close(other_instance);

    ASSERT_EQ(ui.boxes().size(), 1u);
    EXPECT_EQ(ui.boxes()[0].icon, MsgIcon::Warning);
    EXPECT_EQ(ui.exit_code(), 0);
    EXPECT_FALSE(platform::db_is_open(store::main_connection()));
    EXPECT_EQ(QFileInfo(path(platform::kMainDatabaseFile)).lastModified(), database_time);
    EXPECT_TRUE(ui.modal_windows().isEmpty()) << "no login window";
    EXPECT_FALSE(window.isVisible());
}

TEST_F(StartupTest, LockDiesWithTheProcessThatHeldIt) {
    const QString flock = QStandardPaths::findExecutable(QStringLiteral("flock"));
    if (flock.isEmpty()) GTEST_SKIP() << "flock(1) is not installed";
    const QString lock = shell::instance_lock_path();

    // A first instance in another process: it prints once it holds the lock and then waits.
    QProcess first;
    // flock(1) with -n fails instead of waiting, and -o keeps the lock from being inherited by the
    // command. The shell prints once it holds the lock and then waits in cat, so waitForReadyRead
    // means the lock is held.
    first.start(flock, {QStringLiteral("-n"), QStringLiteral("-o"), lock, QStringLiteral("-c"),
                        QStringLiteral("echo held; exec cat")});
    ASSERT_TRUE(first.waitForReadyRead(10000));
    EXPECT_TRUE(shell::is_another_instance_running());

    // The lock goes with the killed process's descriptor, so the next check must not see a running
    // instance.
    first.kill();
    ASSERT_TRUE(first.waitForFinished(10000));
    first.closeWriteChannel();
    EXPECT_FALSE(shell::is_another_instance_running())
        << "a killed instance must not block a start";
    // The first check took the lock for this process. Asking again from the same process must
    // still answer no.
    EXPECT_FALSE(shell::is_another_instance_running()) << "asking again from the instance itself";

    // This process holds it now: another start is refused.
    QProcess second;
    // A second flock -n from outside now fails with a non-zero exit code, because this process
    // holds the lock.
    second.start(flock, {QStringLiteral("-n"), lock, QStringLiteral("true")});
    ASSERT_TRUE(second.waitForFinished(10000));
    EXPECT_NE(second.exitCode(), 0);
}

// A missing database, or a missing data folder, ends the program without making either, and the
// message says which is missing, where, and what to do.
TEST_F(StartupTest, MissingDatabaseEndsTheProgramWithoutCreatingIt) {
    // Two cases: the database file removed, then the whole data folder. Each message is "数据连接失败!"
    // and CRLF, then the cause naming DATA.
    const QString data = QStringLiteral("DATA");
    const struct {
        const char* missing;
        std::function<bool()> remove;
        QString cause;
    } cases[] = {
        {"the database", [&] { return QFile::remove(path(platform::kMainDatabaseFile)); },
         "数据文件夹 " + data + " 中没有数据库文件 DATA.mdb：它被改名、移走或删除了。请把数据库文件放回"
         "该处（或把一个备份文件复制到该处并改名为 DATA.mdb）后再启动本程序。"},
        {"the data folder", [&] { return QDir(path("DATA")).removeRecursively(); },
         "找不到数据文件夹 " + data + "：它被改名、移走或删除了，或者它所在的U盘、移动硬盘没有接好。"
         "请把数据文件夹（其中有数据库文件 DATA.mdb）放回原处后再启动本程序。"},
    };
    // Both cases run in one fixture, so the second removes a folder that already lacks its
    // database, and message boxes accumulate to two.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.missing);
        ASSERT_TRUE(c.remove());
        shell::MainWindow window;
        ui.expect_box(QStringLiteral("数据连接失败!"));
        EXPECT_THROW(shell::on_main_window_created(window), platform::ProgramEnded);

        ASSERT_FALSE(ui.boxes().empty());
        EXPECT_EQ(ui.boxes().back().text, "数据连接失败!\r\n" + c.cause);
        EXPECT_EQ(ui.boxes().back().icon, MsgIcon::Information);
        EXPECT_EQ(ui.exit_code(), 0);
        // The failed start must not create the database, nor, after the second case, the data
        // folder.
        EXPECT_FALSE(QFile::exists(path(platform::kMainDatabaseFile)));
        EXPECT_TRUE(ui.modal_windows().isEmpty());
        EXPECT_FALSE(window.isVisible());
    }
    EXPECT_EQ(ui.boxes().size(), 2u);
    EXPECT_FALSE(QFileInfo::exists(path("DATA")));
}

// A program started while another restores or initialises the data waits under a window that
// says so; the operator stops waiting, and the program ends as when the database does not open,
// naming the cause.
TEST_F(StartupTest, WaitForAnotherProgramsRestoreSaysWhyAndCanBeCancelled) {
    // Another program folder, its data folder held as a restore holds it.
    const QString other = path("另一处");
    // A second program folder becomes the program directory. An OFD write lock on the first byte
    // of its DATA.lock stands in for another program restoring the data.
    harness::lay_out_program_folder(other);
    platform::set_program_directory_for_tests(other);
    const int restoring = ::open(QFile::encodeName(other + "/DATA/DATA.lock").constData(),
                                 O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(restoring, 0);
    struct flock whole {};
    whole.l_type = F_WRLCK;
    whole.l_whence = SEEK_SET;
    whole.l_len = 1;
    ASSERT_EQ(::fcntl(restoring, F_OFD_SETLK, &whole), 0);

    QString title, text;
    bool shown = false;
    // Runs 100 ms later inside the wait window's own event loop. It records whether the window is
    // visible, its title and its explanation, then clicks cancel.
    QTimer::singleShot(100, [&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* wait = qobject_cast<shell::DataFolderWaitWindow*>(w);
            if (!wait) continue;
            shown = wait->isVisible();
            title = wait->windowTitle();
            text = wait->findChild<QLabel*>("标签_说明")->text();
            wait->findChild<QPushButton*>("按钮_取消")->click();
        }
    });
    shell::MainWindow window;
    ui.expect_box("数据连接失败!\r\n另一个收费程序正在恢复或初始化数据，已取消等待。");
    // Cancelling ends the program like a failed database open, with the cause after the usual
    // prefix.
    EXPECT_THROW(shell::on_main_window_created(window), platform::ProgramEnded);
    ::close(restoring);
    EXPECT_TRUE(shown);
    EXPECT_EQ(title, "请稍候");
    EXPECT_EQ(text, "另一个收费程序正在恢复或初始化数据，完成后本程序将自动打开数据库。");
    EXPECT_EQ(ui.exit_code(), 0);
    EXPECT_TRUE(ui.modal_windows().isEmpty());
    EXPECT_FALSE(platform::db_is_open(store::main_connection()));
}

TEST_F(StartupTest, CancelledLoginEndsTheProgramBeforeTheWindowShows) {
    // Cancel is pressed through the window's handler and the dialog returns Rejected. The program
    // must end before the main window shows, registers hot keys or records an operator.
    ui.on_modal(QStringLiteral("shell::LoginWindow"), [](QDialog* dialog) {
        static_cast<shell::LoginWindow*>(dialog)->on_login_cancel_click();
        return int(QDialog::Rejected);
    });
    shell::MainWindow window;
    EXPECT_THROW(shell::on_main_window_created(window), platform::ProgramEnded);
    EXPECT_EQ(ui.exit_code(), 0);
    EXPECT_FALSE(window.isVisible());
    EXPECT_FALSE(window.hot_keys_registered());
    EXPECT_TRUE(shell::current_operator.isEmpty());
}

TEST_F(StartupTest, FirstStartBringsTheWindowUpAndShowsTheTips) {
    // A fresh pz.ini: no 导航命令 section, no pane width.
    shell::MainWindow window;
    // Login, then the tips window. The tips must open with this window as parent, and only after
    // the window is visible.
    script_login();
    script_tips_window(&window);
    shell::on_main_window_created(window);

    EXPECT_EQ(ui.modal_windows(), QStringList({QStringLiteral("shell::LoginWindow"),
                                               QStringLiteral("shell::NavigationTipsWindow")}));
    EXPECT_EQ(tips_owner_, &window);
    EXPECT_TRUE(tips_seen_visible_owner_) << "the tips come after the window is shown";
    EXPECT_TRUE(ui.box_texts().isEmpty());

    EXPECT_EQ(shell::current_operator, QStringLiteral("管理员"));
    EXPECT_TRUE(platform::db_is_open(store::main_connection()));
    // Logging in opens the database at the current schema version.
    EXPECT_EQ(store::schema_version(), store::kCurrentSchemaVersion);
    // The title is the 单位信息 text from pz followed by 收费系统.
    EXPECT_EQ(window.windowTitle(),
              value(QStringLiteral("select 文本 from pz where 项目名称='单位信息'")) +
                  QStringLiteral("收费系统"));
    EXPECT_EQ(window.status_panel_texts(),
              QStringList({QStringLiteral("当前版本：1.3"), QStringLiteral("当前用户：管理员")}));
    // Exactly two status panels, each fixed at 200 pixels wide.
    const QList<QLabel*> panels = window.statusBar()->findChildren<QLabel*>();
    ASSERT_EQ(panels.size(), 2);
    for (const QLabel* panel : panels) {
        EXPECT_EQ(panel->minimumWidth(), 200);
        EXPECT_EQ(panel->maximumWidth(), 200);
    }
    EXPECT_EQ(shell::household_form_source, QStringLiteral("假"));

    EXPECT_TRUE(window.hot_keys_registered());
    EXPECT_TRUE(window.isVisible());
    EXPECT_TRUE(window.windowState().testFlag(Qt::WindowMaximized));
    EXPECT_TRUE(window.navigation_tabs()->isVisible());
    EXPECT_TRUE(window.content_tabs()->isVisible());
    EXPECT_EQ(window.navigation_tabs()->currentIndex(), shell::kNavHouseholds);
    EXPECT_EQ(window.content_tabs()->currentIndex(), shell::kPageWelcome);

    // The first layout: default width stored, arrow in the collapsed-state picture.
    EXPECT_EQ(window.navigation_pane_width(), shell::kDefaultPaneWidth);
    // The first layout stores the pane width as the text "210".
    EXPECT_EQ(platform::ini_read_text(shell::kSplitterSection, shell::kSplitterKey),
              QStringLiteral("210"));
    EXPECT_FALSE(window.arrow_shows_open_state());

    // Logged in: the login row is there.
    EXPECT_EQ(count(QStringLiteral("select count(*) from 日志管理 where 当前项目='登陆'")), 1);
}

TEST_F(StartupTest, StartUpFollowsTheSettingsFile) {
    // Tips switched off and a stored pane width of 0. No tips window opens and the pane starts
    // collapsed to zero width.
    ASSERT_TRUE(platform::ini_write_text(QStringLiteral("导航命令"), QStringLiteral("提示"),
                                         QStringLiteral("假")));
    ASSERT_TRUE(platform::ini_write_text(shell::kSplitterSection, shell::kSplitterKey,
                                         QStringLiteral("0")));
    shell::MainWindow window;
    script_login();
    ProgressWindowWatch watch;
    shell::on_main_window_created(window);

    EXPECT_EQ(ui.modal_windows(), QStringList({QStringLiteral("shell::LoginWindow")}))
        << "no tips window";
    // No index is missing, so no progress window appears.
    EXPECT_EQ(watch.shown, 0) << "nothing to build, no progress window";
    EXPECT_EQ(window.navigation_pane_width(), 0);
    EXPECT_EQ(window.navigation_tabs()->width(), 0);
    EXPECT_FALSE(window.arrow_shows_open_state());
}

// The first start after an upgrade on a big register builds the indexes the database lacks: the
// progress window stands meanwhile and counts them; a start with nothing to build shows none.
TEST_F(StartupTest, BuildingMissingIndexesShowsTheProgressWindow) {
    {
        // Two indexes are dropped through a separate connection, which is closed at the end of
        // this block, before the start-up opens the database.
        platform::Connection db;
        ASSERT_TRUE(platform::db_open_access_file(db, path(platform::kMainDatabaseFile)));
        for (const char* index : {"总收费_收费日期金额", "抄表总表_抄表日期父号"})
            ASSERT_TRUE(
                platform::db_execute(db, QStringLiteral("DROP INDEX ") + QString::fromUtf8(index)));
    }
    shell::MainWindow window;
    script_login();
    script_tips_window(&window);
    ProgressWindowWatch watch;
    shell::on_main_window_created(window);
    // One progress window, closing at 2 of 2, one step for each missing index. Both indexes exist
    // afterwards.
    EXPECT_EQ(watch.shown, 1);
    EXPECT_EQ(watch.closed, (QList<std::pair<int, int>>{{2, 2}}));
    EXPECT_EQ(count(QStringLiteral("select count(*) from sqlite_master where name in "
                                   "('总收费_收费日期金额','抄表总表_抄表日期父号')")),
              2);
}

// ---- closing ----------------------------------------------------------------------------------

struct ClosePath {
    // Becomes the suffix of each parameterised test's name through the generator below.
    const char* name;  // test name suffix
    void (*close)(shell::MainWindow&);
};

// The close box, the menu entry 退出 and the navigation entry 系统设置4_退出 behave alike.
const ClosePath kClosePaths[] = {
    {"CloseBox", [](shell::MainWindow& w) { w.close(); }},
    {"Menu",
     [](shell::MainWindow& w) { w.findChild<QAction*>(QStringLiteral("菜单_退出"))->trigger(); }},
    {"NavigationEntry",
     [](shell::MainWindow& w) {
         w.findChild<QPushButton*>(QStringLiteral("系统设置4_退出"))->click();
     }},
};

class CloseFixture : public shell_test::ProgramStateTest {
protected:
    // An operator is set and the window is shown. The exit backup is replaced by a counter that
    // notes whether the database was still open when it ran.
    void SetUp() override {
        ProgramStateTest::SetUp();
        shell::current_operator = QStringLiteral("管理员");
        window_ = std::make_unique<shell::MainWindow>();
        window_->show();
        shell::set_exit_backup_action([this] {
            ++backups_;
            backup_saw_open_database_ = platform::db_is_open(store::main_connection());
        });
    }
    void TearDown() override {
        window_.reset();
        shell::set_exit_backup_action({});
        ProgramStateTest::TearDown();
    }

    qint64 exit_rows() {
        return count(QStringLiteral("select count(*) from 日志管理 where 当前项目='退出'"));
    }

    std::unique_ptr<shell::MainWindow> window_;
    int backups_ = 0;
    // Starts true, so a backup that never ran would still fail the check that it saw a closed
    // database.
    bool backup_saw_open_database_ = true;
};

class CloseTest : public CloseFixture, public ::testing::WithParamInterface<ClosePath> {};

TEST_P(CloseTest, NoKeepsEverythingOpen) {
    // Answering No to the question must leave the window shown, the database open, and no exit row
    // or backup. One beep accompanies the question.
    ui.expect_box(QStringLiteral("程序即将退出，确定关闭吗？"), MsgResult::No);
    GetParam().close(*window_);

    ASSERT_EQ(ui.boxes().size(), 1u);
    EXPECT_EQ(ui.boxes()[0].icon, MsgIcon::Question);
    EXPECT_EQ(ui.boxes()[0].buttons, platform::MsgButtons::YesNo);
    EXPECT_EQ(ui.beep_count(), 1);
    EXPECT_FALSE(ui.exit_code().has_value());
    EXPECT_TRUE(window_->isVisible());
    EXPECT_TRUE(platform::db_is_open(store::main_connection()));
    EXPECT_EQ(exit_rows(), 0);
    EXPECT_EQ(backups_, 0);
}

TEST_P(CloseTest, YesLogsClosesTheDatabaseBacksUpAndEnds) {
    // Installs on_program_exit as the clean-up that ending the program runs.
    platform::set_exit_cleanup(&shell::on_program_exit);
    ui.expect_box(QStringLiteral("程序即将退出，确定关闭吗？"), MsgResult::Yes);
    GetParam().close(*window_);

    EXPECT_EQ(ui.box_texts(), QStringList({QStringLiteral("程序即将退出，确定关闭吗？")}));
    EXPECT_EQ(ui.exit_code(), 0);
    EXPECT_FALSE(platform::db_is_open(store::main_connection()));
    EXPECT_EQ(backups_, 1);
    EXPECT_FALSE(backup_saw_open_database_) << "the backup copies a closed database";
    EXPECT_EQ(shell::page_setup_object, nullptr) << "the exit clean-up ran";

    // The database was closed on exit. It is reopened to read the exit row written before closing.
    reopen();
    EXPECT_EQ(rows(QStringLiteral(
                  "select 操作人员, 上级项目, 当前项目, 备注 from 日志管理 where 当前项目='退出'")),
              QList<QStringList>({{QStringLiteral("管理员"), QStringLiteral("人员信息"),
                                   QStringLiteral("退出"), QStringLiteral("退出系统。")}}));
}

// Names each instance after its close path.
INSTANTIATE_TEST_SUITE_P(ClosePaths, CloseTest, ::testing::ValuesIn(kClosePaths),
                         [](const auto& info) { return std::string(info.param.name); });

// The program may end without the close question, its database still open (the session ending
// ends the event loop): the exit clean-up closes it, while the libraries it encrypts with are
// still there.
TEST_F(CloseFixture, TheExitCleanUpClosesADatabaseStillOpen) {
    // end_program(0) is thrown as ProgramEnded, and the installed clean-up closes the database
    // that was still open.
    platform::set_exit_cleanup(&shell::on_program_exit);
    ASSERT_TRUE(platform::db_is_open(store::main_connection()));
    EXPECT_THROW(platform::end_program(0), platform::ProgramEnded);
    EXPECT_FALSE(platform::db_is_open(store::main_connection()));
}

TEST_F(CloseFixture, FailedLogRowIsReportedAndClosingGoesOn) {
    // Without the log table the exit row cannot be written. The failure is reported, and closing
    // still closes the database and runs the backup once.
    exec(QStringLiteral("drop table 日志管理"));
    ui.expect_box(QStringLiteral("程序即将退出，确定关闭吗？"), MsgResult::Yes)
        .expect_box(QStringLiteral("添加日志失败！"));
    // The menu handler is called directly, so its ProgramEnded reaches EXPECT_THROW.
    EXPECT_THROW(window_->on_menu_exit(), platform::ProgramEnded);
    EXPECT_EQ(ui.boxes().at(1).icon, MsgIcon::Information);
    EXPECT_EQ(ui.exit_code(), 0);
    EXPECT_FALSE(platform::db_is_open(store::main_connection()));
    EXPECT_EQ(backups_, 1);
}

}  // namespace
