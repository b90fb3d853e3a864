/*
 * Builds the counter and card charging dialogs on one form, differing only by `kind_`: the
 * caption, the lookup key (household number or card number), and which shell-wide list of bill
 * numbers they fill. A query finds the household, checks for unpaid bills, applies late fees, then
 * loads and shows the charging bill. `shown_bill_`, `shown_household_` and the shell bill-number
 * slot hold what is on screen until the next query. Typing into 实收 reworks 本期结余 and the change
 * against `shown_bill_`. Charging builds one PaymentRequest from that shown state, runs the entry
 * and underpayment checks, then calls take_payment. The navigation functions open either window
 * modally once permission is granted.
 */
#include "charging/charging_window.h"

#include <QComboBox>
#include <QFontMetrics>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScrollBar>
#include <QTableView>
#include <algorithm>

#include "charging/charging_hooks.h"
#include "charging/list_page.h"
#include "charging/payments.h"
#include "platform/convert.h"
#include "platform/dialogs.h"
#include "platform/files.h"
#include "platform/listview.h"
#include "platform/query.h"
#include "reading/confirmation_sound.h"
#include "shell/admin.h"
#include "shell/main_window.h"
#include "shell/operation_log.h"
#include "shell/permission_prompts.h"
#include "shell/permissions.h"
#include "shell/run_context.h"
#include "shell/session.h"
#include "shell/settings_keys.h"
#include "shell/system_parameters.h"
#include "store/main_database.h"
#include "tariffs/invoices.h"
#include "tariffs/late_fees.h"
#include "ui_charging_window.h"

namespace charging {

namespace {

// Invoice steps run only when the system parameter invoice_management equals exactly this text;
// any other value counts as invoices not managed.
const QString kInvoiceOn = QStringLiteral("开启");

// Clears rows before columns, so calling it again replaces the whole layout; each pair is a column
// title and its starting width, inserted left to right.
void set_columns(QTableView* view, const std::vector<std::pair<QString, int>>& columns) {
    platform::listview_clear_rows(view);
    platform::listview_clear_columns(view);
    for (const auto& [title, width] : columns) platform::listview_insert_column(view, title, width);
}

// A list never narrower than its columns, so the layout cannot cut the last ones off.
void keep_columns_visible(QTableView* view) {
    // The header's full length plus both frame edges plus the scroll bar's hinted width. For 表单
    // the header starts at 60+60+60+50+60+70+100 = 460 pixels, so the list is at least 460 plus
    // frames plus scroll bar wide, and more once columns were widened to their text.
    view->setMinimumWidth(view->horizontalHeader()->length() + 2 * view->frameWidth() +
                          view->verticalScrollBar()->sizeHint().width());
}

// Row i of `rows` becomes row i of the view and cell c goes into column c; the fill is bracketed
// by begin/end so the view is rebuilt once rather than per cell.
void fill_rows(QTableView* view, const QList<QStringList>& rows) {
    platform::listview_begin_fill(view);
    for (const QStringList& cells : rows) {
        const int row = platform::listview_insert_row(view);
        for (int c = 0; c < cells.size(); ++c)
            platform::listview_set_cell_text(view, row, c, cells[c]);
    }
    platform::listview_end_fill(view);
    // The set widths are the least a column gets: a price or amount wider than that widens it.
    platform::listview_widen_columns_to_text(view);
}

}  // namespace

ChargingWindow::ChargingWindow(Kind kind, QWidget* parent)
    : QDialog(parent), kind_(kind), ui(std::make_unique<Ui::ChargingWindowForm>()) {
    // The form must exist before any line below touches a widget of it.
    ui->setupUi(this);
    platform::setup_report_view(ui->表单);
    platform::setup_report_view(ui->表单1);
    if (kind_ == Kind::Card) {
        // The card window has no household search.
        delete ui->分组框_户号查询;
        // The pointer is nulled after the delete so nothing reached through form() is left
        // pointing at a destroyed group box.
        ui->分组框_户号查询 = nullptr;
        ui->标签_编辑框_户号->setText(QStringLiteral("卡号："));
    }
    ui->日期框_收费日期->setDate(platform::today());
    set_up_keyboard();
    connect(ui->查询按钮, &QPushButton::clicked, this, [this] { on_query_click(); });
    // Every edit of 实收, including the setText done by show_bill, reworks 本期结余 and the change.
    connect(ui->实收, &QLineEdit::textChanged, this, [this] { on_received_changed(); });
    // 本次找零 follows what it is worked out from as it is typed, so no change of an earlier
    // amount stays beside a new one.
    connect(ui->收款金额, &QLineEdit::textChanged, this, [this] { show_change(); });
    connect(ui->找零计算, &QPushButton::clicked, this, [this] { on_change_calc_click(); });
    connect(ui->收费按钮, &QPushButton::clicked, this, [this] { on_charge_click(); });
    connect(ui->按钮3, &QPushButton::clicked, this, [this] { on_close_click(); });
    // Runs last because it reads widgets set up above; it may leave opened_ false, which the
    // navigation function checks before showing the window.
    on_window_create();
}

ChargingWindow::~ChargingWindow() = default;

// A cashier works the counter from the keyboard: 户号, Enter, amount, Enter (change), Enter
// (charge). Every button has an Alt key, Tab goes 户号 → 本次收款 → 收费 without walking
// through the date's fields, and the collector combo is wide enough for a name.
void ChargingWindow::set_up_keyboard() {
    // The letter after & becomes the button's Alt shortcut.
    ui->查询按钮->setText(QStringLiteral("查  询&Q"));
    ui->收费按钮->setText(QStringLiteral("收  费&S"));
    ui->找零计算->setText(QStringLiteral("找零计算&Z"));
    ui->按钮3->setText(QStringLiteral("返  回&F"));
    ui->收费人员选择框->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    ui->收费人员选择框->setMinimumContentsLength(8);
    // No button is ever a default one, so an Enter elsewhere never charges by surprise; Enter
    // on the focused 收费 button charges.
    for (QWidget* unit : std::initializer_list<QWidget*>{ui->编辑框_户号, ui->编辑框_用户名,
                                                         ui->实收, ui->收款金额, ui->收费按钮})
        unit->installEventFilter(this);
    QWidget* chain[] = {ui->编辑框_户号,    ui->收款金额,       ui->收费按钮,   ui->实收,
                        ui->找零计算,       ui->收费人员选择框, ui->打印选择框, ui->打印张数,
                        ui->按钮3,          ui->编辑框_用户名,  ui->查询按钮,   ui->找零,
                        ui->日期框_收费日期};
    // Links each widget to the next one, starting from the second, so Tab follows the array from
    // 户号 to the date box.
    for (std::size_t i = 1; i < std::size(chain); ++i) setTabOrder(chain[i - 1], chain[i]);
}

bool ChargingWindow::eventFilter(QObject* watched, QEvent* event) {
    // Anything other than a key press goes through the dialog's normal filtering.
    if (event->type() != QEvent::KeyPress) return QDialog::eventFilter(watched, event);
    const int key = static_cast<QKeyEvent*>(event)->key();
    // Both the main Return key and the keypad Enter are handled; every other key passes through.
    if (key != Qt::Key_Return && key != Qt::Key_Enter) return QDialog::eventFilter(watched, event);
    // The Enter is used up here, so it never reaches a button that has just got the focus.
    if (watched == ui->编辑框_户号 || watched == ui->编辑框_用户名)
        on_query_click();
    else if (watched == ui->实收)
        ui->收款金额->setFocus();
    else if (watched == ui->收款金额)
        on_amount_entered();
    else if (watched == ui->收费按钮 && ui->收费按钮->isEnabled())
        ui->收费按钮->click();
    else
        return QDialog::eventFilter(watched, event);
    return true;
}

void ChargingWindow::on_amount_entered() {
    // An empty amount means the cashier was handed the exact sum: no change to work out.
    if (!platform::text_trim(ui->收款金额->text()).isEmpty() && !work_out_change()) return;
    if (ui->收费按钮->isEnabled()) ui->收费按钮->setFocus();
}

CashEntry ChargingWindow::show_change() {
    // cash_handed reads both 本次收款 and 实收, so the change always compares the sum handed over with
    // the amount currently in 实收.
    const CashEntry cash = cash_handed(ui->收款金额->text(), ui->实收->text());
    ui->找零->setText(change_text(cash));
    return cash;
}

// Used on Enter and by the 找零计算 button; the silent show_change is used while typing.
bool ChargingWindow::work_out_change() {
    const CashEntry cash = show_change();
    if (cash.is_amount) return true;
    platform::inform(cash_short_text(cash));
    focus_cash();
    return false;
}

void ChargingWindow::clear_bill(bool clear_household) {
    if (clear_household) {
        ui->编辑框_用户名->clear();
        ui->标签_详细地址->clear();
        ui->标签_居住街道->clear();
        ui->标签_用户性质->clear();
    }
    // An empty bill also resets shown_bill_ and the shell bill-number slot, so nothing of the
    // previous household stays payable.
    show_bill(ChargingBill{});
    ui->实收->clear();
    ui->收款金额->clear();
    ui->找零->clear();
    ui->收费按钮->setEnabled(false);
    // With the 户号 text selected, the cashier's next keystrokes replace it.
    ui->编辑框_户号->selectAll();
    ui->编辑框_户号->setFocus();
}

QString ChargingWindow::base_caption() const {
    return kind_ == Kind::Counter ? QStringLiteral("窗口收费") : QStringLiteral("磁卡收费");
}

// The numbers live in shell globals, one list per kind, so anything reading
// shell::counter_bill_numbers or shell::card_bill_numbers sees the bills this window currently
// shows.
std::vector<qint64>& ChargingWindow::bill_numbers_slot() {
    return kind_ == Kind::Counter ? shell::counter_bill_numbers : shell::card_bill_numbers;
}
const std::vector<qint64>& ChargingWindow::bill_numbers() const {
    return kind_ == Kind::Counter ? shell::counter_bill_numbers : shell::card_bill_numbers;
}

bool ChargingWindow::refresh_invoice(bool on_opening) {
    // With invoices unmanaged there is nothing to refresh or refuse.
    if (shell::system_parameters.invoice_management != kInvoiceOn) return true;
    // The administrator is refused only on opening and only when invoices are managed; later
    // queries skip this check.
    if (on_opening && shell::current_operator == shell::kAdministrator) {
        platform::inform(QStringLiteral("管理员不能收费!"));
        return false;
    }
    const tariffs::InvoiceRecount recount = tariffs::refresh_current_invoice_number();
    // Each recount failure gets its own box, but the check below still decides whether the window
    // may go on.
    for (const QString& failure : recount.failures)
        platform::message_box(failure, QString(), platform::MsgIcon::None, platform::MsgButtons::Ok,
                              this);
    // An empty number after the recount means no invoice is left to charge on.
    if (tariffs::current_invoice_number().isEmpty()) {
        platform::inform(QStringLiteral("发票已经用完，请设置发票！"));
        return false;
    }
    setWindowTitle(base_caption() + QStringLiteral("  当前发票号：") +
                   tariffs::current_invoice_number());
    return true;
}

void ChargingWindow::on_window_create() {
    setWindowTitle(base_caption());
    if (!refresh_invoice(true)) {
        // The navigation function sees this through opened() and never shows the window.
        opened_ = false;
        return;
    }
    if (shell::system_parameters.invoice_management != kInvoiceOn)
        shell::current_invoice_number.clear();

    ui->收费人员选择框->clear();
    // The administrator reaches this point only when invoices are unmanaged, because
    // refresh_invoice(true) refuses them otherwise. They pick a collector from the offered list,
    // which starts with none selected; other operators are fixed as their own collector.
    if (shell::current_operator == shell::kAdministrator) {
        ui->收费人员选择框->addItems(shell::offer_collector_setup(this));
        ui->收费人员选择框->setCurrentIndex(-1);
    } else {
        ui->收费人员选择框->addItem(shell::current_operator);
        ui->收费人员选择框->setCurrentIndex(0);
    }
    ui->打印张数->setText(shell::settings::receipt_copies_text());

    set_columns(ui->表单, {{QStringLiteral("项目"), 60},
                           {QStringLiteral("起数"), 60},
                           {QStringLiteral("止数"), 60},
                           {QStringLiteral("用量"), 50},
                           {QStringLiteral("价格"), 60},
                           {QStringLiteral("金额"), 70},
                           {QStringLiteral("抄表日期"), 100}});
    set_columns(ui->表单1, {{QStringLiteral("项目"), 90},
                            {QStringLiteral("名称"), 90},
                            {QStringLiteral("用量"), 90},
                            {QStringLiteral("价格"), 90},
                            {QStringLiteral("金额"), 90}});
    keep_columns_visible(ui->表单);
    keep_columns_visible(ui->表单1);
    // Starts this kind's shell list empty, so numbers left by an earlier window of the same kind
    // are not taken as shown.
    bill_numbers_slot().clear();
    ui->编辑框_户号->setText(
        kind_ == Kind::Counter ? shell::system_parameters.household_number_prefix : QString());
    // Puts the cursor after the prefix, so the cashier types only the rest of the number.
    ui->编辑框_户号->end(false);
    ui->编辑框_户号->setFocus();
}

void ChargingWindow::on_query_click() {
    // A query may not start once the invoices have run out; the administrator check is not
    // repeated here.
    if (!refresh_invoice(false)) return;
    const QString prefix = shell::system_parameters.household_number_prefix;
    const QString entry = ui->编辑框_户号->text();
    LookupBy by;
    QString key;
    // An entry equal to the prefix alone counts as empty. With prefix "01", an entry of "01" (or "
    // 01 " after trimming) falls through to a name lookup.
    if (!entry.isEmpty() && platform::text_trim(entry) != prefix) {
        by = kind_ == Kind::Counter ? LookupBy::Number : LookupBy::Card;
        key = entry;
    } else if (!ui->编辑框_用户名->text().isEmpty()) {
        by = LookupBy::Name;
        key = ui->编辑框_用户名->text();
    } else {
        platform::inform(kind_ == Kind::Counter ? QStringLiteral("用户姓名或户号不能为空！")
                                                : QStringLiteral("用户姓名或卡号不能为空！"));
        ui->编辑框_户号->setFocus();
        ui->收费按钮->setEnabled(false);
        return;
    }
    platform::Connection& db = store::main_connection();
    const HouseholdFound found = find_household(db, by, key);
    if (!found.found) {
        platform::inform(kNoSuchHousehold);
        // Nothing of the household shown before may stay payable under a number just refused.
        clear_bill(by != LookupBy::Name);
        return;
    }
    ui->编辑框_用户名->setText(found.name);
    // A long name shows from its start, as it is written, not its tail where the cursor ends.
    ui->编辑框_用户名->setCursorPosition(0);
    ui->编辑框_用户名->setToolTip(found.name);
    ui->标签_详细地址->setText(found.address);
    ui->标签_居住街道->setText(found.street);
    // In the counter window 户号 takes the number found, so a name lookup fills it in; the card
    // window keeps the card number typed.
    if (kind_ == Kind::Counter) ui->编辑框_户号->setText(found.number);
    ui->标签_用户性质->setText(found.meter_label());
    if (count_unpaid_bills(db, found.number) == 0) {
        platform::inform(kNothingToPay, kNothingToPayCaption);
        // The household stays shown; only its bill and figures are cleared.
        clear_bill(false);
        return;
    }
    const shell::RunContext context = shell::program_context();
    // Late fees are written before the bill is loaded, so the figures shown already include them.
    tariffs::apply_late_fees_to_unpaid_charges(db, found.number, context.parameters,
                                               context.today());
    fill_charging_bill(found.number);
    // What the log row names: the household shown (the card for the card window), whatever
    // the entry box holds by the time 收费 is pressed.
    charged_entry_ = kind_ == Kind::Counter ? found.number : entry;
    // Set only after a successful load, and charging always pays this household rather than
    // whatever 户号 holds by then.
    shown_household_ = found.number;
    ui->收款金额->clear();
    ui->找零->clear();
    // The next thing the cashier types is the sum handed over.
    ui->收款金额->setFocus();
}

void ChargingWindow::fill_charging_bill(const QString& household) {
    const ChargingBill bill = load_charging_bill(store::main_connection(), household, carry_over_on());
    // A bill that could not be read is replaced by an empty one, which also disables 收费.
    if (!bill.error.isEmpty()) {
        platform::message_box(bill.error, platform::kDefaultCaption, platform::MsgIcon::None,
                              platform::MsgButtons::Ok, this);
        show_bill(ChargingBill{});
        return;
    }
    show_bill(bill);
}

bool ChargingWindow::carry_over_on() {
    return shell::system_parameters.personal_account == QStringLiteral("开启");
}

void ChargingWindow::show_bill(const ChargingBill& bill) {
    platform::listview_clear_rows(ui->表单);
    platform::listview_clear_rows(ui->表单1);
    // Must be set before 实收 is filled below: that setText fires on_received_changed, which reworks
    // 本月结余 from shown_bill_.
    shown_bill_ = bill;
    bill_numbers_slot() = bill.bill_numbers;
    fill_rows(ui->表单, bill.readings);
    fill_rows(ui->表单1, bill.surcharges);
    // The bill's columns all stay in sight; the household search list scrolls sideways instead,
    // so that long addresses do not widen the window past the screen.
    keep_columns_visible(ui->表单);
    keep_columns_visible(ui->表单1);
    ui->本月金额->setText(bill.amount_billed_text());
    ui->实收->setText(bill.to_collect_text());
    ui->滞纳金->setText(bill.late_fee_text());
    ui->上月结存->setText(bill.carry_in_text());
    // Set after 实收, so the bill's own carry-out text replaces the one on_received_changed wrote
    // for that same 实收.
    ui->本月结余->setText(bill.carry_out_text());
    // Read back from the two-decimal text, so carry_over() is the rounded figure on screen.
    carry_over_ = platform::to_number(ui->本月结余->text());
    ui->应收->setText(bill.due_text());
    ui->减免金额->setText(bill.reduction_text());
    ui->预存扣款->setText(bill.prepaid_text());
    // A debt to the prepaid balance is no part of these bills: shown for the cashier to ask for.
    ui->预存结余提示->setText(bill.prepaid_debt_text());
    // Nothing listed, nothing to charge: the bills may have been paid since the unpaid test.
    ui->收费按钮->setEnabled(!bill.bill_numbers.empty());
}

void ChargingWindow::on_received_changed() {
    // 本期结余 follows the typed 实收 through the figures of the bill shown, not through any reread of
    // the bills.
    ui->本月结余->setText(shown_bill_.carry_out_after_received(ui->实收->text()));
    show_change();
}

void ChargingWindow::on_change_calc_click() { work_out_change(); }

void ChargingWindow::on_charge_click() {
    PaymentRequest request;
    request.household = shown_household_;
    // The bill numbers are those of the last show_bill, which a refused or empty load leaves
    // empty.
    request.bills = bill_numbers();
    request.collector = ui->收费人员选择框->currentText();
    request.date = ui->日期框_收费日期->date();
    request.invoice_number = shell::current_invoice_number;
    request.rule = kind_ == Kind::Counter ? SerialRule::Counter : SerialRule::Coded;
    // The change of carry is worked out from the 实收 typed, so paying more or less than the bills
    // ask moves 本期结余 by that difference.
    request.carry_over = shown_bill_.carry_over_change(ui->实收->text());
    request.chain = carry_over_on();
    request.rounding = shell::rounding_mode(shell::system_parameters);
    // Carries the chain stamp read with the bill, so a payment is refused if the chain changed
    // since the bill was shown.
    request.chain_stamp = shown_bill_.chain_stamp;
    request.chain_stamp_read_at = shown_bill_.chain_stamp_read_at;
    request.received_text = ui->实收->text();
    request.cash = cash_handed(ui->收款金额->text(), ui->实收->text());
    // The change is on screen before anything is charged or printed, whichever key charged.
    ui->找零->setText(change_text(request.cash));
    // Refused as the payment itself would refuse it, before any question about a shortfall.
    if (const std::optional<PaymentOutcome> refused = entry_refusal(request)) {
        show_refusal(*refused);
        return;
    }
    // Three outcomes: Refuse sends the cashier back to 实收, Ask needs an OK, and any other step
    // goes straight to the payment.
    const UnderpaymentCheck shortfall = check_underpayment(request, carry_over_on());
    if (shortfall.step == UnderpaymentStep::Refuse) {
        platform::inform(shortfall.text);
        ui->实收->setFocus();
        return;
    }
    if (shortfall.step == UnderpaymentStep::Ask) {
        if (platform::message_box(shortfall.text, platform::kDefaultCaption,
                                  platform::MsgIcon::Question, platform::MsgButtons::OkCancel,
                                  this) != platform::MsgResult::Ok)
            return;
        // Set only after the cashier confirmed, so take_payment knows the shortfall was accepted.
        request.arrears_confirmed = true;
    }
    // The module and action words are fixed, so the card window logs under 窗口收费 too; only
    // charged_entry_ tells the two windows' rows apart.
    request.log =
        PaymentLog{shell::program_context(), QStringLiteral("收费管理"), QStringLiteral("窗口收费"),
                   QStringLiteral("添加收费记录") + charged_entry_};
    const PaymentOutcome outcome = take_payment(store::main_connection(), request,
                                                shell::system_parameters.payment_serial_digits);
    if (!outcome.done) {
        show_refusal(outcome);
        return;
    }
    show_boxes(outcome.messages, this);
    platform::play_sound(reading::confirmation_sound_path());
    // The paid bills stay listed, but with 收费 disabled another Enter cannot pay them twice; a new
    // query enables it again.
    ui->收费按钮->setEnabled(false);
    if (outcome.log_failed) platform::inform(QStringLiteral("添加日志失败！"));
    if (ui->打印选择框->isChecked())
        print_charge_receipts(outcome.serial, receipt_copies(ui->打印张数->text()));
    // 户号 is reset, with the cursor after the prefix, ready for the next household.
    ui->编辑框_户号->setText(
        kind_ == Kind::Counter ? shell::system_parameters.household_number_prefix : QString());
    ui->编辑框_户号->end(false);
    ui->编辑框_户号->setFocus();
}

void ChargingWindow::show_refusal(const PaymentOutcome& outcome) {
    show_boxes(outcome.messages, this);
    // The focus steps run in this order, so when several flags are set the last one applied (本次收款
    // before 收费人员 before 实收) keeps the focus.
    if (outcome.focus_received) {
        ui->实收->selectAll();
        ui->实收->setFocus();
    }
    if (outcome.focus_collector) ui->收费人员选择框->setFocus();
    if (outcome.focus_cash) focus_cash();
    // Bills that changed since they were shown may not be charged as listed; a new query shows
    // them again.
    if (outcome.bills_changed) ui->收费按钮->setEnabled(false);
}

void ChargingWindow::focus_cash() {
    ui->收款金额->setFocus();
    ui->收款金额->selectAll();
}

void ChargingWindow::on_close_click() { close(); }

CounterChargingWindow::CounterChargingWindow(QWidget* parent)
    : ChargingWindow(Kind::Counter, parent) {
    setObjectName(QStringLiteral("CounterChargingWindow"));
    form()->组合框_查询方式->addItems({kSearchByName, kSearchByMeter, kSearchByStreet});
    // With no mode selected the combo's text matches none of the three modes, so a search finds
    // nothing until one is picked.
    form()->组合框_查询方式->setCurrentIndex(-1);
    platform::setup_report_view(form()->抄表机_列表框);
    set_columns(form()->抄表机_列表框, {{QStringLiteral("户号"), 70},
                                        {QStringLiteral("用户名"), 70},
                                        {QStringLiteral("电表编号"), 80},
                                        {QStringLiteral("居住街道"), 70},
                                        {QStringLiteral("详细地址"), 100}});
    keep_columns_visible(form()->抄表机_列表框);
    connect(form()->编辑框_查询内容, &QLineEdit::returnPressed, this,
            [this] { on_counter_household_search_click(); });
    connect(form()->按钮_户号查询, &QPushButton::clicked, this,
            [this] { on_counter_household_search_click(); });
    connect(form()->抄表机_列表框, &QTableView::doubleClicked, this,
            [this] { on_counter_household_list_double_click(); });
}

void CounterChargingWindow::on_counter_household_search_click() {
    const QString content = platform::text_trim(form()->编辑框_查询内容->text());
    if (content.isEmpty()) {
        platform::inform(QStringLiteral("请输入查询内容！"));
        form()->编辑框_查询内容->setFocus();
        return;
    }
    // The old results are cleared even when the search then finds nothing.
    platform::listview_clear_rows(form()->抄表机_列表框);
    const QList<QStringList> rows = search_households(
        store::main_connection(), form()->组合框_查询方式->currentText(), content);
    QList<QStringList> shown;
    for (const QStringList& r : rows)
        shown.append({r.value(0), r.value(1), r.value(2), r.value(3), r.value(4)});
    fill_rows(form()->抄表机_列表框, shown);
}

void CounterChargingWindow::on_counter_household_list_double_click() {
    const int row = platform::listview_selected_row(form()->抄表机_列表框);
    if (row < 0) return;
    // Column 0 holds 户号; the counter window looks it up as a household number.
    const QString number = platform::listview_cell_text(form()->抄表机_列表框, row, 0);
    if (number.isEmpty()) return;
    form()->编辑框_户号->setText(number);
    on_query_click();
}

CardChargingWindow::CardChargingWindow(QWidget* parent) : ChargingWindow(Kind::Card, parent) {
    setObjectName(QStringLiteral("CardChargingWindow"));
}

namespace {

template <typename Window>
void open_charging_window(shell::MainWindow* main_window, const QString& item) {
    // No window is built without the permission.
    if (!shell::require_permission(item)) return;
    if (main_window) main_window->select_content_page(shell::kPageWelcome);
    Window window(main_window);
    // A window refused on opening is destroyed here without ever being shown.
    if (!window.opened()) return;
    // The window lives on this stack frame, so the call returns only once the modal window has
    // closed.
    platform::window_open_modal(&window);
}

}  // namespace

void on_main_nav_counter_charging_click(shell::MainWindow* main_window) {
    open_charging_window<CounterChargingWindow>(main_window, QStringLiteral("窗口收费"));
}

void on_main_nav_card_charging_click(shell::MainWindow* main_window) {
    open_charging_window<CardChargingWindow>(main_window, QStringLiteral("磁卡收费"));
}

}  // namespace charging
