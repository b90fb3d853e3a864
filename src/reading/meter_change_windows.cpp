/*
 * Two dialogs over the meter-change functions. The entry window fills a MeterChangeForm from its
 * widgets and passes it to save_meter_change, then turns the outcome into a message, a focused
 * field or acceptance. The query window turns its checked radio button into a MeterChangeQuery,
 * asks meter_change_query_condition for a clause and has the page's list refilled with it. The
 * entry window reads meter_change_edit_mode once, in its constructor, so that global must be set
 * before the window is built; in edit mode it takes the change's 编号 from the page.
 */
#include "reading/meter_change_windows.h"

#include <QComboBox>
#include <QDateEdit>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "platform/convert.h"
#include "platform/dialogs.h"
#include "platform/query.h"
#include "reading/meter_change_page.h"
#include "reading/meter_changes.h"
#include "shell/permissions.h"
#include "shell/session.h"
#include "shell/system_parameters.h"
#include "store/main_database.h"
#include "ui_meter_change_entry_window.h"
#include "ui_meter_change_query_window.h"

namespace reading {

namespace {

using platform::inform;

const QString& prefix() { return shell::system_parameters.household_number_prefix; }

// Puts the prefix in the box with the caret after it, so the clerk types only the rest of the
// household number.
void prefix_with_caret(QLineEdit* box) {
    box->setText(prefix());
    box->setCursorPosition(box->text().size());
    box->setFocus();
}

}  // namespace

// ---- MeterChangeEntryWindow -------------------------------------------------------------------

MeterChangeEntryWindow::MeterChangeEntryWindow(MeterChangePage* page, QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::MeterChangeEntryWindow>()), page_(page) {
    ui->setupUi(this);
    ui->日期框_预存收费->setDate(platform::today());
    // The filter runs the account look-up when the box loses focus and turns Enter into a jump to
    // the new-number box; the destructor removes it again.
    ui->编辑框_户号->installEventFilter(this);
    connect(ui->按钮_收费, &QPushButton::clicked, this, [this] { on_meter_change_save_click(); });
    connect(ui->按钮_取消, &QPushButton::clicked, this, [this] { reject(); });

    // Months 1 to 12 are listed unpadded, matching the 'Y-M' execution text; with no month chosen
    // the save refuses with the month message.
    for (int month = 1; month <= 12; ++month) ui->组合框_月->addItem(QString::number(month));
    ui->组合框_月->setCurrentIndex(-1);
    // Edit mode returns before the operator list, year and prefix are set up, because
    // load_change_for_edit fills those from the stored change instead.
    edit_ = meter_change_edit_mode == 1;
    if (edit_) {
        load_change_for_edit();
        return;
    }
    // A non-administrator may record a change only under their own name, already chosen; the
    // administrator picks from change_operator_names, starting with none chosen, which the save
    // refuses until one is picked.
    if (shell::current_operator != shell::kAdministrator) {
        ui->选择框_操作人员->addItem(shell::current_operator);
        ui->选择框_操作人员->setCurrentIndex(0);
    } else {
        ui->选择框_操作人员->addItems(change_operator_names(store::main_connection()));
        ui->选择框_操作人员->setCurrentIndex(-1);
    }
    ui->编辑框_年->setText(QString::number(platform::today().year()));
    prefix_with_caret(ui->编辑框_户号);
}

MeterChangeEntryWindow::~MeterChangeEntryWindow() { ui->编辑框_户号->removeEventFilter(this); }

bool MeterChangeEntryWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == ui->编辑框_户号) {
        if (event->type() == QEvent::FocusOut) {
            const auto reason = static_cast<QFocusEvent*>(event)->reason();
            // Focus lost to another window or to a popup does not count as leaving the box; any
            // other focus loss runs the look-up, which may clear the box or reset it to the
            // prefix.
            if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
                on_meter_change_account_lookup();
        } else if (event->type() == QEvent::KeyPress && !edit_) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                ui->编辑框_新表编号->setFocus();
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

void MeterChangeEntryWindow::load_change_for_edit() {
    edited_meter_change_number = page_ ? page_->selected_change_number() : QString();
    // The fraction is truncated, and a value whose magnitude is not below 9e15, NaN included,
    // becomes id 0.
    const double id = std::trunc(platform::to_number(edited_meter_change_number));
    const MeterChangeRow row = load_meter_change(
        store::main_connection(), std::fabs(id) < 9e15 ? static_cast<qint64>(id) : 0);
    ui->编辑框_户号->setText(row.account);
    // The look-up fills the meter-number box with the account's current number; the next line
    // overwrites it with the change's stored old number, so this order must stay.
    on_meter_change_account_lookup();
    ui->编辑框_水表编号->setText(row.old_number);
    ui->编辑框_新表编号->setText(row.new_number);
    ui->编辑框_换表起方->setText(platform::to_text(row.start));
    if (row.change_date.isValid()) ui->日期框_预存收费->setDate(row.change_date);
    // The stored execution text is 'Y-M'; appending '-1' makes it the month's first day, e.g.
    // '2024-3' parses as 2024-03-01 and selects month index 2.
    const QDateTime execution = platform::parse_date_text(row.execution + QStringLiteral("-1"));
    if (execution.isValid()) {
        ui->编辑框_年->setText(QString::number(execution.date().year()));
        ui->组合框_月->setCurrentIndex(execution.date().month() - 1);
    }
    const QStringList operators = change_operator_names(store::main_connection());
    ui->选择框_操作人员->addItems(operators);
    const int chosen = operators.indexOf(row.operator_name);
    // The stored operator is selected if still listed, otherwise the first name, or none when the
    // list is empty.
    ui->选择框_操作人员->setCurrentIndex(chosen >= 0 ? chosen : (operators.isEmpty() ? -1 : 0));
    setWindowTitle(QStringLiteral("换表修改"));
    ui->按钮_收费->setFocus();
}

void MeterChangeEntryWindow::on_meter_change_account_lookup() {
    QLineEdit* box = ui->编辑框_户号;
    // An empty box is left alone, so passing through it does nothing.
    if (box->text().isEmpty()) return;
    const MeterChangeAccount account =
        find_meter_change_account(store::main_connection(), box->text());
    // A box holding only the prefix is not refused: found is false, so the display boxes below are
    // set from the empty account and blanked.
    if (!account.found && box->text() != prefix()) {
        inform(QStringLiteral("无此用户！"));
        box->clear();
        box->setFocus();
        return;
    }
    // A composite household is refused and the box is reset to the prefix, selected so the next
    // keystroke replaces it.
    if (account.composite) {
        inform(QStringLiteral("用户性质为总表无效!"));
        box->setText(prefix());
        box->selectAll();
        box->setFocus();
        return;
    }
    ui->编辑框_户名->setText(account.name);
    ui->编辑框_街道->setText(account.street);
    ui->编辑框_地址->setText(account.address);
    ui->编辑框_收费项目->setText(account.fee_item);
    ui->编辑框_水表编号->setText(account.meter_number);
}

void MeterChangeEntryWindow::on_meter_change_save_click() {
    // The form carries the raw widget texts; trimming and every check happen in save_meter_change.
    MeterChangeForm form;
    form.edit = edit_;
    form.edited_id = edited_meter_change_number;
    form.account = ui->编辑框_户号->text();
    form.operator_name = ui->选择框_操作人员->currentText();
    form.year_text = ui->编辑框_年->text();
    form.month_text = ui->组合框_月->currentText();
    form.new_number = ui->编辑框_新表编号->text();
    form.old_number = ui->编辑框_水表编号->text();
    form.start_text = ui->编辑框_换表起方->text();
    form.change_date = ui->日期框_预存收费->date();
    const MeterChangeOutcome out =
        save_meter_change(store::main_connection(), form, shell::program_context());
    // Refused leaves the window open with the named field focused; Failed only shows the error;
    // Done shows the success text, then the log warning if the log row failed, and closes with
    // accept.
    switch (out.result) {
        case MeterChangeOutcome::Result::Refused:
            inform(out.message);
            switch (out.focus) {
                case MeterChangeOutcome::Focus::Account:
                    ui->编辑框_户号->setFocus();
                    break;
                case MeterChangeOutcome::Focus::Operator:
                    ui->选择框_操作人员->setFocus();
                    break;
                case MeterChangeOutcome::Focus::Year:
                    ui->编辑框_年->setFocus();
                    break;
                case MeterChangeOutcome::Focus::Month:
                    ui->组合框_月->setFocus();
                    break;
                case MeterChangeOutcome::Focus::Start:
                    ui->编辑框_换表起方->setFocus();
                    ui->编辑框_换表起方->selectAll();
                    break;
                case MeterChangeOutcome::Focus::None:
                    break;
            }
            return;
        case MeterChangeOutcome::Result::Failed:
            inform(out.message);
            return;
        case MeterChangeOutcome::Result::Done:
            inform(out.message);
            if (out.log_failed) inform(QStringLiteral("添加日志失败！"));
            accept();
            return;
    }
}

// ---- MeterChangeQueryWindow -------------------------------------------------------------------

MeterChangeQueryWindow::MeterChangeQueryWindow(MeterChangePage* page, QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::MeterChangeQueryWindow>()), page_(page) {
    ui->setupUi(this);
    ui->日期框_起->setDate(platform::today());
    ui->日期框_止->setDate(platform::today());
    connect(ui->按钮_确定, &QPushButton::clicked, this,
            [this] { on_meter_change_query_ok_click(); });
    connect(ui->按钮_取消, &QPushButton::clicked, this, [this] { reject(); });

    // Street names are deduplicated keeping their first-seen order.
    QStringList streets;
    for (const QString& street :
         platform::query_column(store::main_connection(), QStringLiteral("select 街道 from 街道")))
        if (!streets.contains(street)) streets << street;
    ui->组合框_居住街道->addItems(streets);
    ui->组合框_居住街道->setCurrentIndex(streets.isEmpty() ? -1 : 0);
    const QStringList operators = change_operator_names(store::main_connection());
    ui->组合框_操作人员->addItems(operators);
    ui->组合框_操作人员->setCurrentIndex(operators.isEmpty() ? -1 : 0);
    // Index -1 means no sort, which meter_change_query_condition turns into no ORDER BY.
    ui->组合框_排序->setCurrentIndex(-1);
    ui->单选框_按户号->setChecked(true);
    prefix_with_caret(ui->编辑框_户号);
}

MeterChangeQueryWindow::~MeterChangeQueryWindow() = default;

void MeterChangeQueryWindow::on_meter_change_query_ok_click() {
    MeterChangeQuery query;
    query.order = ui->组合框_排序->currentIndex();
    // Remembers the widget to refocus on a refusal; the date criterion has none because it is
    // never refused.
    QWidget* input = nullptr;
    if (ui->单选框_按户号->isChecked()) {
        query.criterion = MeterChangeCriterion::Account;
        query.text = ui->编辑框_户号->text();
        input = ui->编辑框_户号;
    } else if (ui->单选框_户名->isChecked()) {
        query.criterion = MeterChangeCriterion::Name;
        query.text = ui->编辑框_户名->text();
        input = ui->编辑框_户名;
    } else if (ui->单选框_水表编号->isChecked()) {
        query.criterion = MeterChangeCriterion::MeterNumber;
        query.text = ui->编辑框_水表编号->text();
        input = ui->编辑框_水表编号;
    } else if (ui->单选框_居住街道->isChecked()) {
        query.criterion = MeterChangeCriterion::Street;
        query.text = ui->组合框_居住街道->currentText();
        input = ui->组合框_居住街道;
    } else if (ui->单选框_预存日期->isChecked()) {
        query.criterion = MeterChangeCriterion::ChangeDate;
        query.from = ui->日期框_起->date();
        query.to = ui->日期框_止->date();
    } else if (ui->单选框_操作人员->isChecked()) {
        query.criterion = MeterChangeCriterion::Operator;
        query.text = ui->组合框_操作人员->currentText();
        input = ui->组合框_操作人员;
    }
    // If no button is checked the criterion stays None, which yields an empty clause and no
    // refusal, so the list is refilled unfiltered and unsorted.
    const MeterChangeCondition condition = meter_change_query_condition(query);
    if (!condition.refusal.isEmpty()) {
        inform(condition.refusal);
        if (input) input->setFocus();
        return;
    }
    // The dialog is accepted before the list of the page it was opened from is refilled, with the
    // parent widget passed along.
    accept();
    if (page_) fill_meter_change_list(parentWidget(), page_->change_list(), condition.clause);
}

}  // namespace reading
