/*
 * Builds the prepayment list page and its actions: quick queries by card or invoice, edit, void,
 * reprint and the context menu. It also holds the navigation handlers that open the add dialog and
 * the list page. The page registers itself through set_prepayment_page, and prepayment_page hands
 * it to code that has no pointer to it. Every list fill goes through fill_prepayment_list, which
 * streams rows from read_prepayment_rows into the table and ends with a totals row. Edit, void and
 * reprint find the chosen row by the receipt column's title, so they refuse when that column is
 * hidden or the totals row is selected.
 */
#include "charging/prepayment_page.h"

#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTableView>

#include "charging/charging_hooks.h"
#include "charging/list_page.h"
#include "charging/prepayment_entry_window.h"
#include "charging/prepayment_queries.h"
#include "charging/prepayment_query_window.h"
#include "charging/prepayments.h"
#include "lists/list_colours.h"
#include "lists/list_columns.h"
#include "platform/convert.h"
#include "platform/dialogs.h"
#include "platform/listview.h"
#include "platform/query.h"
#include "shell/main_window.h"
#include "shell/permission_prompts.h"
#include "shell/permissions.h"
#include "shell/session.h"
#include "store/main_database.h"
#include "tariffs/bills.h"
#include "ui_prepayment_page.h"

namespace charging {

namespace {

// A QPointer, so prepayment_page returns null once the page is destroyed instead of a dangling
// pointer.
QPointer<PrepaymentPage> g_page;

using platform::inform;

}  // namespace

PrepaymentPage* prepayment_page() { return g_page.data(); }
void set_prepayment_page(PrepaymentPage* page) { g_page = page; }

// Refreshes the colours, then hands ListFill's row-count, per-row and waiting callbacks to
// read_prepayment_rows while it reads the statement. finish appends the totals row built from the
// summed amounts and reports the read failure.
void fill_prepayment_list(QTableView* list, const QString& statement, QWidget* window) {
    if (!list) return;
    lists::refresh_list_colours(window, list, true);
    ListFill fill(list, kPrepayColumnClass, window);
    const PrepaymentListSummary summary =
        read_prepayment_rows(store::main_connection(), statement, fill.start(),
                             fill.row<kPrepayListCells>(), fill.waiting());
    fill.finish(prepayment_totals_row(summary.total), summary.failure);
}

PrepaymentPage::PrepaymentPage(QWidget* parent)
    : QWidget(parent), ui(std::make_unique<Ui::PrepaymentPage>()) {
    ui->setupUi(this);
    platform::setup_report_view(ui->预存明细_列表框);
    ui->预存明细_列表框->setContextMenuPolicy(Qt::CustomContextMenu);
    on_click(ui->预存明细_查询, this, &PrepaymentPage::on_main_prepay_query_click);
    on_click(ui->预存明细_按磁卡号, this, &PrepaymentPage::on_main_prepay_by_card_click);
    on_click(ui->预存明细_按发票号, this, &PrepaymentPage::on_main_prepay_by_invoice_click);
    on_click(ui->预存明细_修改, this, &PrepaymentPage::on_main_prepay_edit_click);
    on_click(ui->预存明细_删除, this, &PrepaymentPage::on_main_prepay_void_click);
    connect(ui->预存明细_列表框, &QTableView::doubleClicked, this,
            [this] { on_main_prepay_list_double_click(); });
    connect(ui->预存明细_列表框, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) {
                on_main_prepay_list_right_click(ui->预存明细_列表框->viewport()->mapToGlobal(at));
            });
}

PrepaymentPage::~PrepaymentPage() = default;

QTableView* PrepaymentPage::prepay_list() const { return ui->预存明细_列表框; }

// Text of the selected row at column; empty when nothing is selected or the column index is
// negative, as from a column lookup that found no title.
QString PrepaymentPage::selected_cell(int column) const {
    const int row = platform::listview_selected_row(ui->预存明细_列表框);
    if (row < 0 || column < 0) return {};
    return platform::listview_cell_text(ui->预存明细_列表框, row, column);
}

QString PrepaymentPage::receipt_cell() const {
    return selected_cell(platform::listview_column_index(ui->预存明细_列表框, kReceiptColumnTitle));
}

// Returns the selected receipt cell, or empty after row_chosen has refused. It refuses with
// nothing_selected for an empty cell or with the hidden-column message for a non-receipt cell, so
// callers only test for empty.
QString PrepaymentPage::chosen_receipt_cell(const QString& nothing_selected) const {
    const QString cell = receipt_cell();
    if (!row_chosen(!cell.isEmpty(), is_receipt_cell(cell), nothing_selected,
                    QStringLiteral("请在列设置中选择显示收据号列！")))
        return {};
    return cell;
}

void PrepaymentPage::on_main_prepay_query_click() {
    PrepaymentQueryWindow query(ui->预存明细_列表框, window());
    platform::window_open_modal(&query);
}

// An empty answer cancels; otherwise the list is refilled with the card or invoice statement under
// a wait cursor.
void PrepaymentPage::quick_query(const QString& prompt, const QString& caption, bool by_card) {
    const QString answer = ask_entry(prompt, caption, QString(), window());
    if (answer.isEmpty()) return;
    WaitCursor wait;
    fill_prepayment_list(
        ui->预存明细_列表框,
        by_card ? prepayments_by_card_statement(answer) : prepayments_by_invoice_statement(answer),
        window());
}

void PrepaymentPage::on_main_prepay_by_card_click() {
    quick_query(QStringLiteral("请输入待查询的磁卡号码："),
                QStringLiteral("扣款明细查询--按磁卡号码"), true);
}

void PrepaymentPage::on_main_prepay_by_invoice_click() {
    quick_query(QStringLiteral("请输入待查询的发票号："), QStringLiteral("扣款明细查询--按发票号"),
                false);
}

// The mode must be set before the window is built, since its constructor reads it; a window whose
// setup failed is not shown.
void PrepaymentPage::open_entry_window() {
    prepayment_entry_mode = kPrepaymentModify;
    PrepaymentEntryWindow entry(ui->预存明细_列表框, window());
    if (entry.opened()) platform::window_open_modal(&entry);
}

// Needs the 预存修改 permission, a chosen receipt, and no owner refusal for Modify, checked in that
// order so each failure shows only its own message.
void PrepaymentPage::on_main_prepay_edit_click() {
    if (!shell::require_permission(QStringLiteral("预存修改"))) return;
    const QString cell = chosen_receipt_cell(QStringLiteral("请选择待修改的记录！"));
    if (cell.isEmpty()) return;
    const QString refusal =
        prepayment_owner_refusal(store::main_connection(), tariffs::serial_from_display_text(cell),
                                 shell::current_operator, RowAction::Modify);
    if (!refusal.isEmpty()) {
        inform(refusal);
        return;
    }
    open_entry_window();
}

// Double-click is limited to the administrator and skips the permission and owner checks of the
// edit button. Any non-empty first cell, the totals row included, reaches the entry window, whose
// own load refuses rows without a receipt.
void PrepaymentPage::on_main_prepay_list_double_click() {
    if (selected_cell(0).isEmpty()) return;
    if (shell::current_operator != shell::kAdministrator) {
        inform(QStringLiteral("您不是管理员不能操作!"));
        return;
    }
    open_entry_window();
}

// Voiding needs a selected row, the 预存作废 permission, a receipt and no owner refusal. It then shows
// what the void will affect and goes on only on Yes, with one beep before the question and one
// before the result.
void PrepaymentPage::on_main_prepay_void_click() {
    if (selected_cell(1).isEmpty()) {
        inform(QStringLiteral("请选择待作废的预存记录！"));
        return;
    }
    if (!shell::require_permission(QStringLiteral("预存作废"))) return;
    const QString cell = chosen_receipt_cell(QStringLiteral("请选择待作废的记录！"));
    if (cell.isEmpty()) return;
    const qint64 receipt = tariffs::serial_from_display_text(cell);
    const QString refusal = prepayment_owner_refusal(store::main_connection(), receipt,
                                                     shell::current_operator, RowAction::Void);
    if (!refusal.isEmpty()) {
        inform(refusal);
        return;
    }
    platform::beep();
    const PrepaymentVoidEffect effect = prepayment_void_effect(store::main_connection(), receipt);
    if (platform::message_box(prepayment_void_question(cell, effect), kPrepaymentVoidCaption,
                              platform::MsgIcon::Question, platform::MsgButtons::YesNo,
                              window()) != platform::MsgResult::Yes)
        return;
    const PrepaymentVoidOutcome outcome =
        void_prepayment(store::main_connection(), receipt, cell, shell::program_context());
    platform::beep();
    show_boxes(outcome.messages, window());
}

// Reprints one copy of the chosen receipt; its nothing-selected message is the same as the edit
// button's.
void PrepaymentPage::on_main_prepay_reprint_click() {
    if (!shell::require_permission(QStringLiteral("流水号重打"))) return;
    const QString cell = chosen_receipt_cell(QStringLiteral("请选择待修改的记录！"));
    if (cell.isEmpty()) return;
    print_prepay_receipts(tariffs::serial_from_display_text(cell), 1);
}

// Returns whether the menu was shown: no row, the totals row, or a main window without its prepay
// query menu leave it unshown.
bool PrepaymentPage::on_main_prepay_list_right_click(const QPoint& global_position) {
    const QString first = selected_cell(0);
    if (first.isEmpty() || first == kTotalsCell) return false;
    shell::MainWindow* main = shell::main_window();
    if (!main || !main->prepay_query_menu()) return false;
    main->prepay_query_menu()->popup(global_position);
    return true;
}

// Mode 0 selects adding. The list passed is the page's when the page exists, otherwise null, so an
// add can run before the page has been created.
void on_main_nav_add_prepayment_click(shell::MainWindow* window) {
    if (!shell::require_permission(QStringLiteral("预存添加"))) return;
    if (window) window->select_content_page(shell::kPageWelcome);
    prepayment_entry_mode = 0;
    PrepaymentPage* page = prepayment_page();
    PrepaymentEntryWindow entry(page ? page->prepay_list() : nullptr, window);
    if (entry.opened()) platform::window_open_modal(&entry);
}

// Opens the prepayments page with the visible columns configured for class 预存明细 and hands over the
// page's query button.
void on_main_nav_prepay_query_click(shell::MainWindow* window, PrepaymentPage& page) {
    open_list_page(
        window, shell::kPagePrepayments, page.prepay_list(),
        QStringLiteral("select 列名,列宽 from 查询列 where 显示='真' and 类名='预存明细'"),
        page.form()->预存明细_查询);
}

}  // namespace charging
