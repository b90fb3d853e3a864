/*
 * Handles the administration menu entries and connects them to the main window.
 * install_administration creates the operation-log page and registers each action as a lambda that
 * holds the main window by pointer. It also sets the exit-backup action. Most handlers open a
 * modal window, and those guarded by require_administrator return at once when it refuses. Backup,
 * restore and initialise run their store work under a wait cursor and a progress scope that both
 * end before the result message appears. After a successful replace, restore and initialise also
 * reload the system parameters and upgrade the schema, in different orders.
 */
#include "shell/admin.h"

#include <QApplication>
#include <QCursor>

#include "lists/list_pages.h"
#include "lists/progress_window.h"
#include "platform/convert.h"
#include "platform/dialogs.h"
#include "platform/files.h"
#include "shell/action_names.h"
#include "shell/backup_settings_window.h"
#include "shell/change_password_window.h"
#include "shell/log_page.h"
#include "shell/main_window.h"
#include "shell/operator_accounts.h"
#include "shell/operators_window.h"
#include "shell/permission_prompts.h"
#include "shell/permissions.h"
#include "shell/permissions_window.h"
#include "shell/progress_on_demand.h"
#include "shell/session.h"
#include "shell/startup.h"
#include "shell/system_parameters.h"
#include "store/backup.h"
#include "store/main_database.h"

namespace shell {

namespace {

using platform::inform;

// Failures get a critical icon and only an OK button, where successes go through inform.
void stop_box(const QString& text) {
    platform::message_box(text, platform::kDefaultCaption, platform::MsgIcon::Critical,
                          platform::MsgButtons::Ok);
}

// The wait cursor for the length of a file operation.
class WaitCursor {
public:
    // The override cursor is pushed here and popped in the destructor, so every way out of the
    // enclosing block, early return or exception, restores the previous cursor.
    WaitCursor() { QApplication::setOverrideCursor(QCursor(Qt::WaitCursor)); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    // Copying is deleted so that each push is matched by exactly one restore.
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

// The upgrade after a file was put in place: an older backup may lack indexes that take a while
// to build on a big register.
void upgrade_showing_progress(QWidget* owner) {
    // The cursor and the progress object both live until the schema upgrade returns.
    WaitCursor wait;
    ProgressOnDemand progress(owner);
    store::upgrade_database_schema(progress.callback());
}

}  // namespace

void on_menu_operator_settings(QWidget* owner, const ShowPage& show_welcome_page) {
    // Nothing is shown when require_administrator refuses; the welcome page is not selected
    // either.
    if (!require_administrator()) return;
    // An empty ShowPage skips the page switch; the modal window opens either way.
    if (show_welcome_page) show_welcome_page();
    OperatorsWindow window(owner);
    platform::window_open_modal(&window);
}

// Returns the collector names. Only when there are none and the administrator is logged in does it
// offer the operators window, and then it reads the names again.
QStringList offer_collector_setup(QWidget* owner) {
    platform::Connection& db = store::main_connection();
    QStringList collectors = collector_names(db);
    // A non-administrator, or any case with collectors present, gets the list as it is, which may
    // be empty.
    if (!collectors.isEmpty() || current_operator != kAdministrator) return collectors;
    if (platform::message_box(kNoCollectorHint + QStringLiteral("\n现在打开操作人员设置吗？"),
                              platform::kDefaultCaption, platform::MsgIcon::Question,
                              platform::MsgButtons::YesNo, owner) != platform::MsgResult::Yes)
        return collectors;
    OperatorsWindow window(owner);
    platform::window_open_modal(&window);
    // Read again because the window may have added operators; it is still empty if none were
    // added.
    return collector_names(db);
}

void on_menu_operator_permissions(QWidget* owner, const ShowPage& show_welcome_page) {
    if (!require_administrator()) return;
    if (show_welcome_page) show_welcome_page();
    PermissionsWindow window(owner);
    platform::window_open_modal(&window);
}

void on_menu_log_management(LogPage* page, const ShowPage& show_log_page) {
    if (!require_administrator()) return;
    if (show_log_page) show_log_page();
    // A null page still gets the page switch, just no open_log_page call.
    if (page) page->open_log_page();
}

// Unlike the entries above, there is no require_administrator check here.
void on_main_nav_change_password_click(QWidget* owner, const ShowPage& show_welcome_page) {
    ChangePasswordWindow window(owner, show_welcome_page);
    platform::window_open_modal(&window);
}

void on_menu_backup_settings(QWidget* owner) {
    BackupSettingsWindow window(owner);
    platform::window_open_modal(&window);
}

// Database management opens the same backup settings window as the backup settings entry.
void on_menu_database_management(QWidget* owner) { on_menu_backup_settings(owner); }

void on_menu_backup_database(QWidget* owner) {
    platform::FileDialogRequest request;
    request.kind = platform::FileDialogRequest::Kind::Save;
    request.place = platform::FilePlace::Backup;
    // The suggested file name is derived from the current time.
    request.file_name = store::backup_file_name(platform::now());
    request.filter = kBackupFileFilter;
    const QString target = platform::common_dialog_show(request, owner);
    // An empty path means the dialog was cancelled; nothing is written.
    if (target.isEmpty()) return;
    store::ManualBackupResult result;
    {
        WaitCursor wait;
        lists::ProgressScope progress(owner);
        result = store::backup_main_database_to(target, progress.callback());
    }
    if (result.ok())
        inform(QStringLiteral("数据备份成功 ！"));
    else
        stop_box(QStringLiteral("数据备份失败！\r\n") + result.reason);
}

void on_menu_restore_database(QWidget* owner) {
    if (!require_administrator()) return;
    // The beep and a destructive-action question come first; only a Yes answer continues to the
    // file dialog.
    platform::beep();
    if (platform::ask_before_destroying(
            QStringLiteral("确认要恢复以前备份的数据吗?\r\n该操作不可逆,请慎重!"),
            platform::MsgButtons::YesNo, owner) != platform::MsgResult::Yes)
        return;
    platform::FileDialogRequest request;
    request.kind = platform::FileDialogRequest::Kind::Open;
    request.place = platform::FilePlace::Backup;
    request.filter = kBackupFileFilter;
    const QString source = platform::common_dialog_show(request, owner);
    if (source.isEmpty()) return;
    store::ReplaceOutcome outcome;
    {
        WaitCursor wait;
        lists::ProgressScope progress(owner);
        outcome = store::replace_main_database(source, progress.callback());
    }
    // Any outcome other than Replaced is reported with its reason and returns before parameters or
    // schema are touched.
    if (outcome != store::ReplaceOutcome::Replaced) {
        stop_box(QStringLiteral("数据恢复失败！\r\n") + store::replace_outcome_reason(outcome));
        return;
    }
    store::prepare_exit_backup();
    inform(QStringLiteral("数据恢复成功！\r\n为防止数据读写错误，建议重新启动系统！"));
    // Restore reloads the parameters before the schema upgrade; initialise below does the upgrade
    // first.
    load_system_parameters();
    upgrade_showing_progress(owner);
}

void on_menu_system_initialise(QWidget* owner) {
    if (!require_administrator()) return;
    platform::beep();
    if (platform::ask_before_destroying(QStringLiteral("确认要初始化所有数据,恢复到安装时数据状态吗?\r\n"
                                                       "建议执行此操作前先备份数据库!"),
                                        platform::MsgButtons::OkCancel,
                                        owner) != platform::MsgResult::Ok)
        return;
    store::ReplaceOutcome outcome;
    {
        WaitCursor wait;
        lists::ProgressScope progress(owner);
        // The source is the shipped database file found through app_path rather than a file chosen
        // by the operator.
        outcome = store::replace_main_database(platform::app_path(platform::kShippedDatabaseFile),
                                               progress.callback());
    }
    if (outcome != store::ReplaceOutcome::Replaced) {
        // This failure goes through inform, not stop_box, and its reason is worded for the shipped
        // source.
        inform(QStringLiteral("数据初始化失败！\r\n") +
               store::replace_outcome_reason(outcome, store::ReplaceSource::Shipped));
        return;
    }
    store::prepare_exit_backup();
    upgrade_showing_progress(owner);
    // The pristine database has its own parameters: the program must not go on with the old.
    load_system_parameters();
    inform(QStringLiteral("数据初始化成功！"));
}

void install_administration(MainWindow& window) {
    // The log page is created once and shared by the content area, the list wiring and the
    // log-management action below.
    auto* page = new LogPage;
    window.set_content_page_widget(kPageOperationLog, page);
    lists::wire_list_page(kPageOperationLog, page);

    // Every lambda keeps this raw pointer, so the window must outlive every call of a registered
    // action.
    MainWindow* w = &window;
    const ShowPage welcome = [w] { w->select_content_page(kPageWelcome); };
    window.register_action(action::kMenuOperatorSettings,
                           [w, welcome] { on_menu_operator_settings(w, welcome); });
    window.register_action(action::kMenuOperatorPermissions,
                           [w, welcome] { on_menu_operator_permissions(w, welcome); });
    // The log-management action builds its own ShowPage that selects the log page instead of the
    // welcome page.
    window.register_action(action::kMenuLogManagement, [w, page] {
        on_menu_log_management(page, [w] { w->select_content_page(kPageOperationLog); });
    });
    window.register_action(action::kMainNavChangePassword,
                           [w, welcome] { on_main_nav_change_password_click(w, welcome); });
    window.register_action(action::kMenuBackupSettings,
                           [w] { on_menu_backup_settings(w); });
    window.register_action(action::kMenuBackupDatabase,
                           [w] { on_menu_backup_database(w); });
    window.register_action(action::kMenuRestoreDatabase,
                           [w] { on_menu_restore_database(w); });
    window.register_action(action::kMenuSystemInitialise,
                           [w] { on_menu_system_initialise(w); });
    // run_exit_backup receives a runner that wraps whatever work it passes in a wait cursor and a
    // progress scope, and hands that work the progress callback.
    set_exit_backup_action([w] {
        store::run_exit_backup([w](const auto& work) {
            WaitCursor wait;
            lists::ProgressScope progress(w);
            work(progress.callback());
        });
    });
}

}  // namespace shell
