/*
 * Runs the dialog that takes a new prepayment or edits an existing one. The global
 * prepayment_entry_mode chooses which, and it must be set before the constructor runs because
 * on_window_create reads it straight away. Setup may clear opened_ (invoices used up, or the
 * selected row cannot be loaded), and callers check opened() before showing the dialog. The
 * household and card boxes look a household up on Enter. 收费 gathers the form into a PrepaymentForm
 * and hands it to modify_prepayment or take_prepayment; it then either moves focus to the field
 * the outcome names, or prints, refreshes the list in edit mode and closes.
 */
#include "charging/prepayment_entry_window.h"

#include <QApplication>
#include <QTableView>
#include <cmath>

#include "charging/charging_bill.h"
#include "charging/charging_hooks.h"
#include "charging/list_page.h"
#include "charging/prepayment_page.h"
#include "charging/prepayment_queries.h"
#include "charging/prepayments.h"
#include "platform/convert.h"
#include "platform/dialogs.h"
#include "platform/listview.h"
#include "platform/money.h"
#include "shell/admin.h"
#include "shell/permissions.h"
#include "shell/session.h"
#include "shell/settings_keys.h"
#include "shell/system_parameters.h"
#include "store/main_database.h"
#include "tariffs/bills.h"
#include "tariffs/invoices.h"
#include "ui_prepayment_entry_window.h"

namespace charging {

namespace {

// Compared against the invoice_management system parameter; only this value turns on invoice
// counting and the invoice number in the title for a new prepayment.
const QString kInvoiceOn = QStringLiteral("开启");

}  // namespace

PrepaymentEntryWindow::PrepaymentEntryWindow(QTableView* prepay_list, QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::PrepaymentEntryWindow>()), list_(prepay_list) {
    ui->setupUi(this);
    connect(ui->编辑框_户号, &QLineEdit::returnPressed, this,
            [this] { on_prepay_household_enter(); });
    connect(ui->编辑框_磁卡号码, &QLineEdit::returnPressed, this,
            [this] { on_prepay_household_enter(); });
    connect(ui->按钮_收费, &QPushButton::clicked, this, [this] { on_prepay_charge_click(); });
    connect(ui->按钮_取消, &QPushButton::clicked, this, [this] { on_prepay_cancel_click(); });
    on_window_create();
}

PrepaymentEntryWindow::~PrepaymentEntryWindow() = default;

// Refills the collector box from the stored collector list. With a null selected nothing is
// chosen; otherwise the stored collector is selected, and a name no longer in the list falls back
// to the first entry rather than leaving the box blank.
void PrepaymentEntryWindow::fill_collectors(const QString* selected) {
    ui->收费人员选择框->clear();
    ui->收费人员选择框->addItems(prepayment_collectors(store::main_connection()));
    if (!selected) {
        ui->收费人员选择框->setCurrentIndex(-1);  // the administrator must choose
        return;
    }
    const int at = ui->收费人员选择框->findText(*selected);
    ui->收费人员选择框->setCurrentIndex(at >= 0 ? at : 0);
}

void PrepaymentEntryWindow::on_window_create() {
    // Invoice numbers matter only when adding. Each recount failure gets its own box, and an empty
    // current invoice number ends setup early with opened_ false, so the dialog is not shown.
    const bool modify = prepayment_entry_mode == kPrepaymentModify;
    if (!modify && shell::system_parameters.invoice_management == kInvoiceOn) {
        const tariffs::InvoiceRecount recount = tariffs::refresh_current_invoice_number();
        for (const QString& failure : recount.failures)
            platform::message_box(failure, QString(), platform::MsgIcon::None,
                                  platform::MsgButtons::Ok, this);
        if (tariffs::current_invoice_number().isEmpty()) {
            platform::inform(QStringLiteral("发票已经用完，请设置发票！"));
            opened_ = false;
            return;
        }
        setWindowTitle(QStringLiteral("预存添加  当前发票号：") +
                       tariffs::current_invoice_number());
    }
    // The copies box is filled in every case. The household box gets the number prefix, selected
    // so typing replaces it, only when receipt_copies_text reports false through default_copies.
    bool default_copies = false;
    ui->编辑框_打印发票张数->setText(shell::settings::receipt_copies_text(&default_copies));
    if (!default_copies) {
        ui->编辑框_户号->setText(shell::system_parameters.household_number_prefix);
        ui->编辑框_户号->selectAll();
        ui->编辑框_户号->setFocus();
    }
    // Edit mode stops here: the collector box and the date come from the stored row instead of the
    // operator and today.
    if (modify) {
        if (!load_selected_row()) opened_ = false;
        return;
    }
    // The administrator may pick any collector and must choose one; any other operator can record
    // prepayments only under their own name.
    if (shell::current_operator == shell::kAdministrator) {
        shell::offer_collector_setup(this);
        fill_collectors(nullptr);
    } else {
        ui->收费人员选择框->clear();
        ui->收费人员选择框->addItem(shell::current_operator);
        ui->收费人员选择框->setCurrentIndex(0);
    }
    ui->日期框_预存收费->setDate(platform::today());
}

// Reads the receipt number from the list's selected row, loads that prepayment and fills the form,
// returning false to stop the dialog opening. receipt_ and former_amount_ are kept for
// on_prepay_charge_click, which passes both to modify_prepayment.
bool PrepaymentEntryWindow::load_selected_row() {
    const int column = platform::listview_column_index(list_, kReceiptColumnTitle);
    // A null list or no selection gives row -1, and a missing receipt column gives column -1;
    // either leaves the cell empty, which fails the check below.
    const int row = list_ ? platform::listview_selected_row(list_) : -1;
    const QString cell =
        column < 0 || row < 0 ? QString() : platform::listview_cell_text(list_, row, column);
    receipt_ = tariffs::serial_from_display_text(cell);
    const StoredPrepayment stored = load_prepayment(store::main_connection(), receipt_);
    if (!stored.found || !is_receipt_cell(cell)) {
        // Nothing to load (the totals row, or the receipt column hidden): an empty form would
        // save into no row.
        platform::inform(QStringLiteral("请在列设置中选择显示收据号列！"));
        return false;
    }
    // Flag 2 marks a voided prepayment, the same value the list shows as 作废.
    if (stored.flag == 2) {
        platform::inform(QStringLiteral("此收据已经作废不能修改！"));
        return false;
    }
    former_amount_ = stored.amount;
    ui->编辑框_户号->setText(tariffs::half_width(stored.household));
    ui->编辑框_户号->selectAll();
    ui->编辑框_预存金额->setText(platform::format_number(stored.amount, 2));
    ui->日期框_预存收费->setDate(stored.date.isValid() ? stored.date : platform::today());
    fill_collectors(&stored.collector);
    setWindowTitle(QStringLiteral("预存修改－收据号(") + tariffs::serial_display_text(receipt_) +
                   QStringLiteral(")"));
    return true;
}

void PrepaymentEntryWindow::on_prepay_household_enter() {
    // Both boxes are trimmed and written back, so the lookup and the saved form see the same text;
    // with both empty, Enter does nothing.
    ui->编辑框_户号->setText(platform::text_trim(ui->编辑框_户号->text()));
    ui->编辑框_磁卡号码->setText(platform::text_trim(ui->编辑框_磁卡号码->text()));
    if (ui->编辑框_户号->text().isEmpty() && ui->编辑框_磁卡号码->text().isEmpty()) return;
    const PrepayHousehold found = find_prepaying_household(
        store::main_connection(), ui->编辑框_户号->text(), ui->编辑框_磁卡号码->text());
    // An unknown household resets the number box to the prefix. A found one overwrites number and
    // card with the stored values, so entering either one finds the other. Focus moves to the
    // amount in both cases.
    if (!found.found) {
        platform::inform(QStringLiteral("无此用户,请重新输入用户信息！"));
        ui->编辑框_户号->setText(shell::system_parameters.household_number_prefix);
    } else {
        ui->编辑框_街道->setText(found.street);
        ui->编辑框_户名->setText(found.name);
        ui->编辑框_地址->setText(found.address);
        ui->编辑框_磁卡号码->setText(found.card);
        ui->编辑框_户号->setText(found.number);
    }
    ui->编辑框_预存金额->setFocus();
}

void PrepaymentEntryWindow::on_prepay_charge_click() {
    PrepaymentForm entry;
    entry.household = ui->编辑框_户号->text();
    entry.collector = ui->收费人员选择框->currentText();
    entry.amount = ui->编辑框_预存金额->text();
    entry.date = ui->日期框_预存收费->date();
    entry.name = ui->编辑框_户名->text();
    const bool modify = prepayment_entry_mode == kPrepaymentModify;
    // The wait cursor lives only for the database work, so the message boxes below appear with the
    // normal cursor.
    PrepaymentOutcome outcome;
    {
        WaitCursor wait;
        const shell::RunContext context = shell::program_context();
        outcome = modify ? modify_prepayment(store::main_connection(), receipt_, former_amount_,
                                             entry, context)
                         : take_prepayment(store::main_connection(), entry,
                                           shell::current_invoice_number, context);
    }
    // Messages are shown whether or not the save succeeded. On failure the dialog stays open and
    // the outcome's focus names the field to correct, with select_text choosing whether its text
    // is selected for retyping.
    show_boxes(outcome.messages, this);
    if (!outcome.done) {
        switch (outcome.focus) {
            case PrepayField::Household:
                ui->编辑框_户号->setFocus();
                if (outcome.select_text) ui->编辑框_户号->selectAll();
                break;
            case PrepayField::Collector:
                ui->收费人员选择框->setFocus();
                break;
            case PrepayField::Amount:
                ui->编辑框_预存金额->setFocus();
                if (outcome.select_text) ui->编辑框_预存金额->selectAll();
                break;
            case PrepayField::None:
                break;
        }
        return;
    }
    // The receipt is printed with the total of the bills the prepayment settled, summed from
    // outcome.settlement.settled; for example, two settled bills of 30.5 and 12 pass 42.5.
    if (ui->选择框_打印->isChecked()) {
        double settled = 0;
        for (const SettledBill& bill : outcome.settlement.settled) settled += bill.amount;
        print_prepay_receipts(outcome.receipt, receipt_copies(ui->编辑框_打印发票张数->text()),
                              settled);
    }
    // After an edit the list is refilled with the prepayments of the saved date, which may differ
    // from the list's former query.
    if (modify && list_)
        fill_prepayment_list(list_, prepayments_of_day_statement(entry.date), window());
    accept();
}

void PrepaymentEntryWindow::on_prepay_cancel_click() { reject(); }

}  // namespace charging
