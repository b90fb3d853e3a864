/*
 * Two maintenance list dialogs built on MaintenanceListWindow, one for monthly base-quantity
 * adjustments and one for banks. Each constructor wires its list and buttons through set_up, with
 * no modify button. The base class then calls back into add, delete_question, delete_refusal and
 * remove, which pass the entered values, or the selected row's first cell, to the tariffs
 * functions on the main connection. The list is refilled whenever the outcome is done. The menu
 * entry points check a permission before opening either dialog modally.
 */
#include "tariffs/direct_entry_windows.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>

#include "platform/convert.h"
#include "platform/dialogs.h"
#include "shell/main_window.h"
#include "shell/permission_prompts.h"
#include "store/main_database.h"
#include "ui_banks_window.h"
#include "ui_monthly_base_adjust_window.h"

namespace tariffs {

// ---- monthly base-quantity windows ----

MonthlyBaseAdjustWindow::MonthlyBaseAdjustWindow(QWidget* parent)
    : MaintenanceListWindow(TariffTable::BaseAdjustments, parent), ui(std::make_unique<Ui::MonthlyBaseAdjustWindow>()) {
    ui->setupUi(this);
    // Both ends of the period start at today's date.
    ui->日期框_起->setDate(platform::today());
    ui->日期框_止->setDate(platform::today());
    // The modify slot is nullptr, so no modify button is connected; set_up also fills the list at
    // once.
    set_up({ui->调整列表框, ui->按钮_添加, nullptr, ui->按钮_删除, ui->按钮_返回});
    // set_combo_items leaves no fee item selected, so the category combo stays empty until one is
    // picked.
    set_combo_items(ui->组合框_收费项目, fee_item_names(store::main_connection()));
    connect(ui->组合框_收费项目, &QComboBox::currentIndexChanged, this, [this] { on_fee_item_picked(); });
    focus_box(ui->编辑框_方数, true);
}

MonthlyBaseAdjustWindow::~MonthlyBaseAdjustWindow() = default;

// The price categories depend on the fee item, so the category combo is refilled on every pick.
void MonthlyBaseAdjustWindow::on_fee_item_picked() {
    const QString fee_item = ui->组合框_收费项目->currentText();
    // With no fee item, the category combo keeps the items it already has.
    if (fee_item.isEmpty()) return;
    set_combo_items(ui->组合框_价格类别, price_category_names(store::main_connection(), fee_item, true));
}

void MonthlyBaseAdjustWindow::add() {
    BaseAdjustment window;
    window.start = ui->日期框_起->date();
    window.end = ui->日期框_止->date();
    window.fee_item = ui->组合框_收费项目->currentText();
    window.category = ui->组合框_价格类别->currentText();
    // The quantity is passed as raw text; add_base_adjustment judges it and names the refused
    // field in the outcome.
    window.quantity = ui->编辑框_方数->text();
    const Outcome outcome =
        add_base_adjustment(store::main_connection(), window, shell::program_context());
    show_outcome(outcome, this);
    if (outcome.done) {
        fill_list();
        return;
    }
    // On a refusal, focus moves to the field the outcome names, and only the quantity box may also
    // get its text selected; any other field leaves focus where it is.
    switch (outcome.focus) {
        case Field::Category: ui->组合框_价格类别->setFocus(); break;
        case Field::FeeItem: ui->组合框_收费项目->setFocus(); break;
        case Field::Quantity:
            ui->编辑框_方数->setFocus();
            if (outcome.select_text) ui->编辑框_方数->selectAll();
            break;
        default: break;
    }
}

Question MonthlyBaseAdjustWindow::delete_question(const QStringList& row) {
    // With no row selected, row is empty and value(0) yields an empty string.
    return base_adjustment_delete_question(row.value(0));
}

Outcome MonthlyBaseAdjustWindow::remove(const QStringList& row) {
    return delete_base_adjustment(store::main_connection(), row.value(0), shell::program_context());
}

void on_menu_monthly_base_adjust(QWidget* owner) {
    // Without the permission, nothing opens.
    if (!shell::require_permission(QStringLiteral("单月收费设置"))) return;
    MonthlyBaseAdjustWindow window(owner);
    platform::window_open_modal(&window);
}

// ---- banks ----

BanksWindow::BanksWindow(QWidget* parent)
    : MaintenanceListWindow(TariffTable::Banks, parent), ui(std::make_unique<Ui::BanksWindow>()) {
    ui->setupUi(this);
    set_up({ui->超级列表框1, ui->按钮1, nullptr, ui->删除, ui->按钮3});
    // Enter in the name box adds the bank.
    connect(ui->编辑框1, &QLineEdit::returnPressed, ui->按钮1, &QPushButton::click);
    ui->编辑框1->setFocus();
}

BanksWindow::~BanksWindow() = default;

void BanksWindow::add() {
    const Outcome outcome =
        add_bank(store::main_connection(), ui->编辑框1->text(), shell::program_context());
    show_outcome(outcome, this);
    if (outcome.done) {
        fill_list();
        // After a bank is added, the name box is emptied and refocused so the next name can be
        // typed at once.
        ui->编辑框1->clear();
        ui->编辑框1->setFocus();
    } else if (outcome.focus == Field::Name) {
        ui->编辑框1->setFocus();
    }
}

// This refusal is checked before any question is asked, and a non-empty text stops the delete.
QString BanksWindow::delete_refusal(const QStringList& row) { return bank_delete_refusal(row.value(0)); }

Question BanksWindow::delete_question(const QStringList& row) { return bank_delete_question(row.value(0)); }

Outcome BanksWindow::remove(const QStringList& row) {
    return delete_bank(store::main_connection(), row.value(0), shell::program_context());
}

void on_menu_banks(QWidget* owner) {
    if (!shell::require_permission(QStringLiteral("开户银行设置"))) return;
    // The main window, when there is one, is switched to its welcome page before the dialog opens.
    if (shell::MainWindow* main = shell::main_window()) main->select_content_page(shell::kPageWelcome);
    BanksWindow window(owner);
    platform::window_open_modal(&window);
}

}  // namespace tariffs
