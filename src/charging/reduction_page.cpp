/*
 * Page that shows either reduction settings or reduction detail records in one list and routes its
 * buttons. Each fill records which kind the list now holds in shell::reduction_list_kind. Edit and
 * delete read that kind to decide what the selected row's key means: 户号 for settings, 编号 for
 * details. Every action first checks its own named permission. Adding and editing open the
 * settings window modally, and deleting a detail record is checked before the clerk is asked.
 */
#include "charging/reduction_page.h"

#include <QPushButton>
#include <QTableView>

#include "charging/reduction_details.h"
#include "charging/reduction_settings.h"
#include "charging/reduction_windows.h"
#include "lists/list_columns.h"
#include "platform/convert.h"
#include "platform/dialogs.h"
#include "platform/listview.h"
#include "shell/main_window.h"
#include "shell/permission_prompts.h"
#include "shell/session.h"
#include "store/main_database.h"
#include "tariffs/reductions.h"
#include "ui_reduction_page.h"

namespace charging {

namespace {

using platform::inform;

// One extra row is reserved for the totals row, which is appended last and coloured to set it
// apart.
void fill(QTableView* list, const QString& kind, const ReductionList& rows) {
    lists::ListBuilder build(list, kind, list->window());
    build.reserve_rows(static_cast<int>(rows.rows.size()) + 1);
    for (const QStringList& row : rows.rows) build.append_row(row);
    build.colour_row(build.append_row(rows.totals));
    build.finish();
    // Edit and delete go by this kind, so it has to match the rows just shown.
    shell::reduction_list_kind = kind;
    list->setFocus();
}

bool ask_delete(const QString& question, QWidget* parent) {
    return platform::message_box(question, QStringLiteral("提示删除"), platform::MsgIcon::Question,
                                 platform::MsgButtons::YesNo, parent) == platform::MsgResult::Yes;
}

}  // namespace

ReductionPage::ReductionPage(QWidget* parent)
    : QWidget(parent), ui(std::make_unique<Ui::ReductionPage>()) {
    ui->setupUi(this);
    platform::setup_report_view(ui->减免管理__列表框);
    connect(ui->减免管理__减免查询, &QPushButton::clicked, this,
            [this] { on_reduction_query_click(); });
    connect(ui->减免管理_添加, &QPushButton::clicked, this, [this] { on_reduction_add_click(); });
    connect(ui->减免管理__减免修改, &QPushButton::clicked, this,
            [this] { on_reduction_edit_click(); });
    connect(ui->减免管理__列表框, &QTableView::doubleClicked, this,
            [this] { on_reduction_edit_click(); });
    connect(ui->减免管理__执行减免, &QPushButton::clicked, this,
            [this] { on_reduction_apply_click(); });
    connect(ui->减免管理_减免明细, &QPushButton::clicked, this,
            [this] { on_reduction_details_click(); });
    connect(ui->减免管理_删除, &QPushButton::clicked, this,
            [this] { on_reduction_delete_click(); });
}

ReductionPage::~ReductionPage() = default;

QTableView* ReductionPage::reduction_list() const { return ui->减免管理__列表框; }

void ReductionPage::fill_reduction_settings_list() {
    fill(ui->减免管理__列表框, kReductionSettingsKind,
         read_reduction_settings_list(store::main_connection()));
}

void ReductionPage::fill_reduction_details_list(const QString& sql) {
    fill(ui->减免管理__列表框, kReductionDetailsKind,
         read_reduction_details_list(store::main_connection(), sql));
}

void ReductionPage::on_reduction_query_click() {
    if (!shell::require_permission(QStringLiteral("减免查询"))) return;
    fill_reduction_settings_list();
}

void ReductionPage::on_reduction_add_click() {
    if (!shell::require_permission(QStringLiteral("减免添加"))) return;
    // Cleared so that no earlier edit's household carries over into the add window.
    edited_reduction_household.clear();
    ReductionSettingsWindow window(this, this->window());
    platform::window_open_modal(&window);
}

// If no column has the key as its title, column 0 is tried. The clerk is told to show the column
// only when that column's title differs as well.
QString ReductionPage::selected_key(const QString& key, const QString& nothing_selected) {
    QTableView* list = ui->减免管理__列表框;
    int column = platform::listview_column_index(list, key);
    if (column < 0) column = 0;
    if (platform::listview_column_title(list, column) != key) {
        inform(QStringLiteral("请在查询列在设置显示户号列!"));
        return {};
    }
    // No selection (row below zero) is treated like an empty cell.
    const int row = platform::listview_selected_row(list);
    const QString cell = row < 0 ? QString() : platform::listview_cell_text(list, row, column);
    // Neither totals row names a record.
    if (cell.isEmpty() || cell == kSettingsTotalsCell || cell == kDetailsTotalsCell) {
        inform(nothing_selected);
        return {};
    }
    return cell;
}

void ReductionPage::on_reduction_edit_click() {
    if (!shell::require_permission(QStringLiteral("减免修改"))) return;
    // Detail records cannot be edited; the list must hold settings.
    if (shell::reduction_list_kind != kReductionSettingsKind) {
        inform(QStringLiteral("只能修改减免设置!"));
        return;
    }
    const QString household =
        selected_key(QStringLiteral("户号"), QStringLiteral("请选择待修改的记录！"));
    if (household.isEmpty()) return;
    edited_reduction_household = household;
    ReductionSettingsWindow window(this, this->window());
    platform::window_open_modal(&window);
}

void ReductionPage::on_reduction_apply_click() {
    if (!shell::require_permission(QStringLiteral("执行减免"))) return;
    const tariffs::ReductionRunOutcome run =
        tariffs::execute_reductions(store::main_connection(), shell::program_context());
    // Each message gets its own box, in order; plain messages are shown with no icon.
    for (const tariffs::Message& message : run.messages)
        platform::message_box(
            message.text, message.caption,
            message.plain ? platform::MsgIcon::None : platform::MsgIcon::Information,
            platform::MsgButtons::Ok, this);
}

void ReductionPage::on_reduction_details_click() {
    if (!shell::require_permission(QStringLiteral("减免明细"))) return;
    ReductionQueryWindow window(this, this->window());
    platform::window_open_modal(&window);
}

void ReductionPage::on_reduction_delete_click() {
    if (!shell::require_permission(QStringLiteral("减免删除"))) return;
    // The key column follows what the list last held: 户号 for settings, 编号 for any other kind.
    const bool settings = shell::reduction_list_kind == kReductionSettingsKind;
    const QString key = selected_key(settings ? QStringLiteral("户号") : QStringLiteral("编号"),
                                     QStringLiteral("请选择待删除的记录！"));
    if (key.isEmpty()) return;
    if (settings)
        delete_setting(key);
    else
        delete_record(key);
}

void ReductionPage::delete_setting(const QString& household) {
    if (!ask_delete(reduction_setting_delete_question(household), this)) return;
    const ReductionOutcome outcome =
        delete_reduction_setting(store::main_connection(), household, shell::program_context());
    platform::show_messages(outcome.messages, this);
    // Only a successful delete refreshes the list, so after a failure the row stays where it was.
    if (outcome.done) fill_reduction_settings_list();
}

void ReductionPage::delete_record(const QString& number_text) {
    bool whole = false;
    // A 编号 cell that is not a whole number is reported as no selection.
    const qint64 number = number_text.trimmed().toLongLong(&whole);
    if (!whole) {
        inform(QStringLiteral("请选择待删除的记录！"));
        return;
    }
    // This check comes before the yes/no question, so a record that is gone or billed is refused
    // without asking. delete_reduction_record checks again inside its transaction.
    const ReductionOutcome check = check_reduction_record_delete(store::main_connection(), number);
    if (!check.done) {
        platform::show_messages(check.messages, this);
        return;
    }
    if (!ask_delete(reduction_record_delete_question(number), this)) return;
    // The list stays as it is; the deleted record's row goes at the next query.
    platform::show_messages(
        delete_reduction_record(store::main_connection(), number, shell::program_context())
            .messages,
        this);
}

// Opens the page on the settings list, which also sets the list kind to settings.
void on_main_menu_reductions_click(shell::MainWindow& window, ReductionPage& page) {
    window.select_content_page(shell::kPageReductions);
    page.fill_reduction_settings_list();
}

}  // namespace charging
