/*
 * Message helpers plus two base dialogs for editing tariff tables. MaintenanceListWindow::set_up
 * takes a list and optional buttons, builds the columns for table_, connects the buttons and fills
 * the rows. Subclasses supply add, delete_refusal, delete_question, remove and open_info, which
 * the click handlers call in a fixed order. MaintenanceInfoDialog saves on OK: a refused save
 * keeps the dialog open and focuses the named field. A successful save runs the after-save
 * callback that open_dialog sets to refill the owning list, then closes.
 */
#include "tariffs/maintenance_window.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>

#include "platform/dialogs.h"
#include "platform/listview.h"
#include "store/main_database.h"

namespace tariffs {

void show_outcome(const Outcome& outcome, QWidget* parent) {
    // Messages are shown one after another in order; a plain message gets no icon.
    for (const Message& message : outcome.messages)
        platform::message_box(message.text, message.caption,
                              message.plain ? platform::MsgIcon::None : platform::MsgIcon::Information,
                              message.buttons, parent);
}

bool ask(const Question& question, QWidget* parent) {
    platform::beep();
    // Only Ok or Yes count as consent, so closing the box declines.
    if (question.ok_cancel)
        return platform::message_box(question.text, question.caption, platform::MsgIcon::Question,
                                     platform::MsgButtons::OkCancel, parent) == platform::MsgResult::Ok;
    return platform::message_box(question.text, question.caption, platform::MsgIcon::Question,
                                 platform::MsgButtons::YesNo, parent) == platform::MsgResult::Yes;
}

void focus_box(QWidget* box, bool select_text) {
    // A field with no box, null here, is simply not focused.
    if (!box) return;
    box->setFocus();
    if (!select_text) return;
    // Only line edits get their text selected; other widgets just take focus.
    if (auto* edit = qobject_cast<QLineEdit*>(box)) edit->selectAll();
}

void set_combo_items(QComboBox* combo, const QStringList& items) {
    // The blocker stops currentIndexChanged for this scope, so refilling never triggers the
    // handlers connected to the combo.
    const QSignalBlocker quiet(combo);
    combo->clear();
    combo->addItems(items);
    combo->setCurrentIndex(-1);
}

void fix_combo(QComboBox* combo, const QString& value) {
    const QSignalBlocker quiet(combo);
    combo->clear();
    combo->addItem(value);
    combo->setCurrentIndex(0);
    // The single value is shown disabled, so it cannot be changed.
    combo->setEnabled(false);
}

// ---- the list window ----

MaintenanceListWindow::MaintenanceListWindow(TariffTable table, QWidget* parent) : QDialog(parent), table_(table) {}

void MaintenanceListWindow::set_up(const Units& units) {
    list_ = units.list;
    platform::setup_report_view(list_);
    // Columns come from the same table_ as the rows in fill_list, which keeps cells and titles
    // aligned.
    for (const ListColumn& column : tariff_list_columns(table_))
        platform::listview_insert_column(list_, column.title, column.width);
    if (units.add) connect(units.add, &QAbstractButton::clicked, this, [this] { on_add_click(); });
    if (units.modify) connect(units.modify, &QAbstractButton::clicked, this, [this] { on_modify_click(); });
    if (units.remove) connect(units.remove, &QAbstractButton::clicked, this, [this] { on_delete_click(); });
    if (units.close) connect(units.close, &QAbstractButton::clicked, this, [this] { on_close_click(); });
    connect(list_, &QTableView::doubleClicked, this, [this] {
        if (double_click_modifies_ && !selected_row().isEmpty()) open_info(kModeModify);
    });
    // The list is filled here, so callers run set_up after their widgets exist.
    fill_list();
}

void MaintenanceListWindow::fill_list() {
    platform::listview_begin_fill(list_);
    platform::listview_clear_rows(list_);
    for (const QStringList& cells : tariff_list_rows(store::main_connection(), table_))
        platform::listview_model(list_)->append_row(cells);
    platform::listview_end_fill(list_);
    // The set widths are the least a column gets: a title or value wider than that widens it.
    platform::listview_widen_columns_to_text(list_);
}

QStringList MaintenanceListWindow::selected_row() const {
    const int row = platform::listview_selected_row(list_);
    // No selection gives an empty list, whose value(0) is an empty string.
    if (row < 0) return {};
    QStringList cells;
    for (int column = 0; column < platform::listview_column_count(list_); ++column)
        cells << platform::listview_cell_text(list_, row, column);
    return cells;
}

QString MaintenanceListWindow::selected_cell(const QString& title) const {
    const int row = platform::listview_selected_row(list_);
    const int column = platform::listview_column_index(list_, title);
    // Empty when no row is selected or no column has that title.
    return row < 0 || column < 0 ? QString() : platform::listview_cell_text(list_, row, column);
}

void MaintenanceListWindow::on_add_click() { add(); }

void MaintenanceListWindow::on_modify_click() {
    // With a refusal text set and no row selected, the text is shown instead of opening the
    // editor.
    if (!modify_refusal_.isEmpty() && selected_row().value(0).isEmpty()) {
        platform::inform(modify_refusal_);
        return;
    }
    open_info(kModeModify);
}

void MaintenanceListWindow::on_delete_click() {
    const QStringList row = selected_row();
    // The refusal comes first, before the silent check, so it can speak even without a selection.
    const QString refusal = delete_refusal(row);
    if (!refusal.isEmpty()) {
        platform::inform(refusal);
        return;
    }
    if (silent_without_selection() && row.value(0).isEmpty()) return;
    if (!ask(delete_question(row), this)) return;
    const Outcome outcome = remove(row);
    show_outcome(outcome, this);
    // The list is refilled only when the removal succeeded.
    if (outcome.done) fill_list();
}

void MaintenanceListWindow::on_close_click() { reject(); }

void MaintenanceListWindow::open_dialog(MaintenanceInfoDialog& dialog) {
    // The callback is set before opening, so a successful save refreshes this list.
    dialog.set_after_save([this] { fill_list(); });
    platform::window_open_modal(&dialog);
}

// ---- the edit dialog ----

MaintenanceInfoDialog::MaintenanceInfoDialog(const QString& mode, QWidget* parent) : QDialog(parent), mode_(mode) {}

void MaintenanceInfoDialog::wire(QAbstractButton* ok, QAbstractButton* cancel) {
    connect(ok, &QAbstractButton::clicked, this, [this] { on_ok_click(); });
    // Each of these dialogs has one obvious action: Enter in any of its boxes saves.
    if (auto* button = qobject_cast<QPushButton*>(ok)) button->setDefault(true);
    connect(cancel, &QAbstractButton::clicked, this, [this] { on_cancel_click(); });
}

void MaintenanceInfoDialog::on_ok_click() {
    const Outcome outcome = save();
    show_outcome(outcome, this);
    if (!outcome.done) {
        focus_refusal(outcome);
        return;
    }
    // The callback may be unset when the dialog was not opened through open_dialog.
    if (after_save_) after_save_();
    accept();
}

void MaintenanceInfoDialog::on_cancel_click() { reject(); }

void MaintenanceInfoDialog::focus_refusal(const Outcome& outcome) {
    focus_box(field_box(outcome.focus), outcome.select_text);
}

}  // namespace tariffs
