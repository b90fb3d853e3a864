/*
 * Two dialogs of the reductions page. ReductionSettingsWindow adds a household's reduction
 * setting, or edits one when edited_reduction_household is set at construction. Leaving the
 * household box runs the household lookup, and each choice box switches its value box between "--"
 * and empty. The save click copies every box into a ReductionSettingForm for
 * save_reduction_setting, then either focuses the box it names or closes and refills the page's
 * settings list. ReductionQueryWindow turns its radio buttons into a ReductionQuery and, on
 * acceptance, hands the statement from reduction_details_statement to the page's details list.
 * Both windows use store::main_connection and the household-number prefix from the system
 * parameters.
 */
#include "charging/reduction_windows.h"

#include <QComboBox>
#include <QDateEdit>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "charging/reduction_details.h"
#include "charging/reduction_page.h"
#include "charging/reduction_settings.h"
#include "platform/convert.h"
#include "platform/dialogs.h"
#include "platform/query.h"
#include "shell/system_parameters.h"
#include "store/main_database.h"
#include "ui_reduction_query_window.h"
#include "ui_reduction_settings_window.h"

namespace charging {

namespace {

// The household-number prefix from the system parameters; it prefills the household boxes and is
// what a refused master meter resets the box to.
const QString& prefix() { return shell::system_parameters.household_number_prefix; }

// Selecting after focusing lets the first keystroke replace the prefilled text instead of
// appending to it.
void focus_with_selection(QLineEdit* box) {
    box->setFocus();
    box->selectAll();
}

// The choice box shows `item` (one of its two items).
void choose(QComboBox* choice, const QString& item) {
    // findText gives -1 for text that is not an item; the box then keeps its current item rather
    // than showing nothing.
    const int index = choice->findText(item);
    if (index >= 0) choice->setCurrentIndex(index);
}

}  // namespace

// ---- ReductionSettingsWindow ------------------------------------------------------------------

ReductionSettingsWindow::ReductionSettingsWindow(ReductionPage* page, QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::ReductionSettingsWindow>()), page_(page) {
    ui->setupUi(this);
    // Nothing applies until a partial or counted reduction is chosen.
    for (QLineEdit* value :
         {ui->编辑框_减免金额, ui->编辑框_减免次数, ui->编辑框_减免用量, ui->编辑框_减免用量次数})
        value->setText(kNotApplicable);
    // Each choice box is paired with the value box it governs. QComboBox::activated fires only on
    // a user's choice, so the choose() calls in load_for_edit do not wipe the loaded values.
    const std::pair<QComboBox*, QLineEdit*> choices[] = {
        {ui->选择框_减免方式, ui->编辑框_减免金额},
        {ui->选择框_减免期限, ui->编辑框_减免次数},
        {ui->选择框_减免用量方式, ui->编辑框_减免用量},
        {ui->选择框_减免用量期限, ui->编辑框_减免用量次数}};
    for (const auto& [choice, value] : choices)
        connect(choice, &QComboBox::activated, this,
                [this, choice, value] { on_reduction_choice(choice, value); });
    // The filter on the household box turns leaving it into a lookup and Enter into a move to the
    // save button.
    ui->编辑框_户号->installEventFilter(this);
    connect(ui->按钮_添加, &QPushButton::clicked, this, [this] { on_reduction_save_click(); });
    connect(ui->按钮_返回, &QPushButton::clicked, this, [this] { reject(); });

    // The mode is fixed here; on save, the global is passed only when this window was opened for
    // editing.
    edit_ = !edited_reduction_household.isEmpty();
    if (edit_) {
        load_for_edit();
        return;
    }
    // Add mode starts with the prefix in the household box, selected so the operator can type over
    // it.
    ui->编辑框_户号->setText(prefix());
    focus_with_selection(ui->编辑框_户号);
}

// The filter is removed before the ui's widgets are destroyed, so events the box receives during
// teardown no longer reach eventFilter.
ReductionSettingsWindow::~ReductionSettingsWindow() { ui->编辑框_户号->removeEventFilter(this); }

bool ReductionSettingsWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == ui->编辑框_户号) {
        if (event->type() == QEvent::FocusOut) {
            // A box of our own or a switch to another program takes the focus for a moment:
            // that is no leaving of the box.
            const auto reason = static_cast<QFocusEvent*>(event)->reason();
            if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
                on_reduction_household_lookup();
        } else if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            // Moving the focus to 添加 makes the box lose focus, which runs the lookup through the
            // FocusOut branch. Returning true consumes the key so it goes no further.
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                ui->按钮_添加->setFocus();
                return true;
            }
        }
    }
    // Events of other objects, and other events of the box, go to the base filter.
    return QDialog::eventFilter(watched, event);
}

void ReductionSettingsWindow::load_for_edit() {
    const LoadedReductionSetting loaded =
        load_reduction_setting(store::main_connection(), edited_reduction_household);
    const ReductionSettingForm& f = loaded.form;
    // Without a stored setting, the form keeps its construction defaults (every value "--") but
    // still opens as 减免修改.
    if (loaded.found) {
        if (f.by_quantity) {
            choose(ui->选择框_减免用量方式, f.quantity_mode);
            ui->编辑框_减免用量->setText(f.quantity);
            choose(ui->选择框_减免用量期限, f.quantity_period);
            ui->编辑框_减免用量次数->setText(f.quantity_times);
            // Index 1 is the quantity side, matching on_reduction_save_click, which reads index 1
            // as by_quantity.
            ui->组合框_减免类型->setCurrentIndex(1);
        } else {
            choose(ui->选择框_减免方式, f.amount_mode);
            ui->编辑框_减免金额->setText(f.amount);
            choose(ui->选择框_减免期限, f.amount_period);
            ui->编辑框_减免次数->setText(f.amount_times);
            ui->组合框_减免类型->setCurrentIndex(0);
        }
    }
    ui->编辑框_户号->setText(edited_reduction_household);
    // The lookup fills name, street and address from the number, and reports a missing household
    // or master meter like the add mode does.
    on_reduction_household_lookup();
    ui->按钮_添加->setText(QStringLiteral("保存&B"));
    setWindowTitle(QStringLiteral("减免修改"));
    ui->按钮_添加->setFocus();
}

void ReductionSettingsWindow::on_reduction_household_lookup() {
    QLineEdit* box = ui->编辑框_户号;
    const ReductionHouseholdLookup lookup =
        look_up_reduction_household(store::main_connection(), box->text(), prefix());
    using Result = ReductionHouseholdLookup::Result;
    switch (lookup.result) {
        case Result::Nothing:
            // An empty box, or one holding only the prefix, is left untouched.
            return;
        case Result::Missing:
            platform::inform(kNoReductionHousehold);
            box->clear();
            box->setFocus();
            return;
        case Result::MasterMeter:
            platform::inform(kMasterMeterRefused);
            // The box goes back to the prefix rather than empty, ready for another number.
            box->setText(prefix());
            box->setFocus();
            return;
        case Result::Found:
            ui->编辑框_户名->setText(lookup.name);
            ui->编辑框_街道->setText(lookup.street);
            ui->编辑框_地址->setText(lookup.address);
            return;
    }
}

void ReductionSettingsWindow::on_reduction_choice(QComboBox* choice, QLineEdit* value) {
    // The first item of a choice needs no value and shows "--". Any other item empties the box for
    // a number; for example, choosing the second item of 选择框_减免方式 clears 编辑框_减免金额.
    if (choice->currentIndex() == 0)
        value->setText(kNotApplicable);
    else
        value->clear();
}

void ReductionSettingsWindow::on_reduction_save_click() {
    // Both sides are read whatever the type; save_reduction_setting decides which side applies
    // from by_quantity.
    ReductionSettingForm form;
    form.household = ui->编辑框_户号->text();
    form.by_quantity = ui->组合框_减免类型->currentIndex() == 1;
    form.amount_mode = ui->选择框_减免方式->currentText();
    form.amount = ui->编辑框_减免金额->text();
    form.amount_period = ui->选择框_减免期限->currentText();
    form.amount_times = ui->编辑框_减免次数->text();
    form.quantity_mode = ui->选择框_减免用量方式->currentText();
    form.quantity = ui->编辑框_减免用量->text();
    form.quantity_period = ui->选择框_减免用量期限->currentText();
    form.quantity_times = ui->编辑框_减免用量次数->text();
    const ReductionOutcome outcome =
        save_reduction_setting(store::main_connection(), form,
                               edit_ ? edited_reduction_household : QString(),
                               shell::program_context());
    // Messages are shown on success too, where a failed log row is reported before the success.
    platform::show_messages(outcome.messages, this);
    if (!outcome.done) {
        // The outcome's field is mapped to its box; with None the focus stays where it is.
        QLineEdit* box = nullptr;
        switch (outcome.focus) {
            case ReductionField::Household:
                box = ui->编辑框_户号;
                break;
            case ReductionField::Amount:
                box = ui->编辑框_减免金额;
                break;
            case ReductionField::AmountTimes:
                box = ui->编辑框_减免次数;
                break;
            case ReductionField::Quantity:
                box = ui->编辑框_减免用量;
                break;
            case ReductionField::QuantityTimes:
                box = ui->编辑框_减免用量次数;
                break;
            case ReductionField::None:
                break;
        }
        if (box) {
            box->setFocus();
            if (outcome.select_text) box->selectAll();
        }
        return;
    }
    // The dialog is accepted before the page refills its list, and page_ may be null, in which
    // case nothing is refilled.
    accept();
    if (page_) page_->fill_reduction_settings_list();
}

// ---- ReductionQueryWindow ---------------------------------------------------------------------

ReductionQueryWindow::ReductionQueryWindow(ReductionPage* page, QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::ReductionQueryWindow>()), page_(page) {
    ui->setupUi(this);
    // Both ends of the date range start at today.
    ui->日期框_起->setDate(platform::today());
    ui->日期框_止->setDate(platform::today());
    connect(ui->确定, &QPushButton::clicked, this, [this] { on_reduction_query_ok_click(); });
    connect(ui->按钮_取消, &QPushButton::clicked, this, [this] { reject(); });
    const QStringList streets =
        platform::query_column(store::main_connection(), QStringLiteral("select * from 街道"));
    ui->组合框_街道->addItems(streets);
    // With no streets, index -1 leaves the box showing nothing instead of an empty first item.
    ui->组合框_街道->setCurrentIndex(streets.isEmpty() ? -1 : 0);
    ui->单选框_按户号->setChecked(true);
    ui->编辑框_户号起->setText(prefix());
    focus_with_selection(ui->编辑框_户号起);
}

ReductionQueryWindow::~ReductionQueryWindow() = default;

void ReductionQueryWindow::on_reduction_query_ok_click() {
    ReductionQuery query;
    // The street radio is checked first and then the date radio; anything else searches by
    // household number.
    if (ui->单选框_街道->isChecked()) {
        query.by = ReductionQuery::By::Street;
        query.text = ui->组合框_街道->currentText();
    } else if (ui->单选框_减免日期->isChecked()) {
        query.by = ReductionQuery::By::Date;
        query.from = ui->日期框_起->date();
        query.to = ui->日期框_止->date();
    } else {
        query.by = ReductionQuery::By::Household;
        query.text = ui->编辑框_户号起->text();
    }
    const ReductionQueryStatement statement = reduction_details_statement(query);
    // A refused query keeps the dialog open with the focus on the household box, whichever search
    // was chosen.
    if (!statement.refusal.isEmpty()) {
        platform::inform(statement.refusal);
        ui->编辑框_户号起->setFocus();
        return;
    }
    accept();
    // The page fills its details list from the SQL only after the dialog has closed.
    if (page_) page_->fill_reduction_details_list(statement.sql);
}

}  // namespace charging
