/*
 * Two modal dialogs for fixed readings: a list window that shows, deletes and generates the rows,
 * and an info window that adds or edits one row. The list window sets fixed_reading_edit_mode and
 * opens the info window with itself as list_window_. The info window reads the selected 编号 through
 * selected_id, both when loading and when saving, and refills the list after a save. Every
 * database call uses store::main_connection() and shell::program_context().
 * on_main_nav_fixed_reading_click checks the permission before opening the list.
 */
#include "reading/fixed_readings_window.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <cmath>

#include "platform/convert.h"
#include "platform/db.h"
#include "platform/dialogs.h"
#include "platform/listview.h"
#include "platform/query.h"
#include "reading/fixed_readings.h"
#include "reading/reading_install.h"
#include "shell/main_window.h"
#include "shell/permission_prompts.h"
#include "shell/system_parameters.h"
#include "store/main_database.h"
#include "ui_fixed_reading_info_window.h"
#include "ui_fixed_readings_window.h"

namespace reading {

namespace {

using platform::inform;

// The household-number prefix from the system parameters. It is the account box's starting text,
// and a box holding only it is not reported as an unknown meter.
const QString& prefix() { return shell::system_parameters.household_number_prefix; }

// Turns 编号 text into an integer, truncated toward zero. Magnitudes of 9e15 or more give 0, which
// keeps the cast within qint64. A NaN also gives 0, because the comparison fails. Example: "12.0"
// gives 12.
qint64 whole_id(const QString& text) {
    const double value = std::trunc(platform::to_number(text));
    return std::fabs(value) < 9e15 ? static_cast<qint64>(value) : 0;
}

}  // namespace

// ---- FixedReadingsWindow ----------------------------------------------------------------------

FixedReadingsWindow::FixedReadingsWindow(QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::FixedReadingsWindow>()) {
    ui->setupUi(this);
    QTableView* list = ui->抄表机_列表框;
    platform::setup_report_view(list);
    // The column order must match the cells that fill_fixed_readings_list appends for each row.
    const struct {
        const char16_t* title;
        int width;
    } columns[] = {{u"编号", 50},     {u"抄表户号", 70}, {u"用户姓名", 70},
                   {u"收费项目", 70}, {u"价格类别", 70}, {u"居住街道", 70},
                   {u"详细地址", 70}, {u"固定用量", 70}, {u"损耗", 50}};
    for (const auto& c : columns)
        platform::listview_insert_column(list, QString::fromUtf16(c.title), c.width);
    connect(ui->按钮1, &QPushButton::clicked, this, [this] { on_fixed_readings_add_click(); });
    // 删除1 opens the edit, while 删除 below deletes.
    connect(ui->删除1, &QPushButton::clicked, this, [this] { on_fixed_readings_modify_click(); });
    connect(ui->删除, &QPushButton::clicked, this, [this] { on_fixed_readings_delete_click(); });
    connect(ui->按钮2, &QPushButton::clicked, this, [this] { on_fixed_readings_generate_click(); });
    connect(ui->按钮3, &QPushButton::clicked, this, [this] { reject(); });
    fill_fixed_readings_list();
}

FixedReadingsWindow::~FixedReadingsWindow() = default;

QTableView* FixedReadingsWindow::fixed_list() const { return ui->抄表机_列表框; }

// Column 0 holds 编号. The result is empty when no row is selected, which the modify and delete
// handlers treat as no choice.
QString FixedReadingsWindow::selected_id() const {
    const int row = platform::listview_selected_row(ui->抄表机_列表框);
    return row < 0 ? QString() : platform::listview_cell_text(ui->抄表机_列表框, row, 0);
}

void FixedReadingsWindow::fill_fixed_readings_list() {
    QTableView* list = ui->抄表机_列表框;
    // Clearing happens between begin_fill and end_fill. A failed query leaves the list empty.
    platform::listview_begin_fill(list);
    platform::listview_clear_rows(list);
    platform::RecordSet records;
    if (platform::query_open(records, store::main_connection(), fixed_readings_list_statement())) {
        auto text = [&](const char16_t* name) {
            return platform::recordset_field_text(records, QString::fromUtf16(name));
        };
        auto number = [&](const char16_t* name) {
            return platform::to_text(
                platform::recordset_field_number(records, QString::fromUtf16(name)));
        };
        for (; !platform::recordset_eof(records); platform::recordset_move_next(records))
            platform::listview_model(list)->append_row(
                {QString::number(whole_id(text(u"编号"))), text(u"户号"), text(u"用户名"),
                 text(u"收费项目"), text(u"价格类别"), text(u"居住街道"), text(u"详细地址"),
                 number(u"固定用量"), number(u"水损")});
    }
    platform::listview_end_fill(list);
}

void FixedReadingsWindow::open_info_window() {
    // The window lives on the stack for the modal run. Its save refills this list, so no refill is
    // needed here.
    FixedReadingInfoWindow info(this, this);
    platform::window_open_modal(&info);
}

void FixedReadingsWindow::on_fixed_readings_add_click() {
    fixed_reading_edit_mode = 0;
    open_info_window();
}

void FixedReadingsWindow::on_fixed_readings_modify_click() {
    if (selected_id().isEmpty()) {
        inform(QStringLiteral("请选择待修改的内容！"));
        return;
    }
    fixed_reading_edit_mode = 1;
    open_info_window();
}

void FixedReadingsWindow::on_fixed_readings_delete_click() {
    const QString id = selected_id();
    // An empty selection returns silently, unlike modify, which explains.
    if (id.isEmpty()) return;
    if (platform::message_box(
            QStringLiteral("确定删除编号为【") + id + QStringLiteral("】的记录吗？"),
            QStringLiteral("警告"), platform::MsgIcon::Question,
            platform::MsgButtons::OkCancel) != platform::MsgResult::Ok)
        return;
    const FixedDeleteOutcome out =
        delete_fixed_reading(store::main_connection(), whole_id(id), shell::program_context());
    // The log failure is reported first, then the outcome's own message.
    if (out.log_failed) inform(QStringLiteral("添加日志失败！"));
    inform(out.message);
    if (out.deleted) fill_fixed_readings_list();
}

void FixedReadingsWindow::on_fixed_readings_generate_click() {
    const FixedGenerationOutcome out =
        generate_fixed_readings(store::main_connection(), shell::program_context());
    if (out.log_failed) inform(QStringLiteral("添加日志失败！"));
    // A Failed run shows the database's text under the default caption; every other outcome uses
    // inform.
    if (out.result == FixedGenerationOutcome::Result::Failed)
        platform::message_box(out.message, platform::kDefaultCaption, platform::MsgIcon::None);
    else
        inform(out.message);
    // Only Done closes the list and opens the monthly readings. NoRows and MeterMissing leave the
    // list open.
    if (out.result != FixedGenerationOutcome::Result::Done) return;
    accept();
    show_monthly_readings();
}

// ---- FixedReadingInfoWindow -------------------------------------------------------------------

FixedReadingInfoWindow::FixedReadingInfoWindow(FixedReadingsWindow* list_window, QWidget* parent)
    : QDialog(parent),
      ui(std::make_unique<Ui::FixedReadingInfoWindow>()),
      list_window_(list_window) {
    ui->setupUi(this);
    ui->编辑框_户号->installEventFilter(this);
    connect(ui->按钮_收费, &QPushButton::clicked, this, [this] { on_fixed_reading_save_click(); });
    connect(ui->按钮_取消, &QPushButton::clicked, this, [this] { reject(); });
    // In edit mode the row comes from the current selection. A null list_window_ gives id 0.
    if (fixed_reading_edit_mode == 1) {
        const FixedMeterInfo row =
            load_fixed_reading(store::main_connection(),
                               whole_id(list_window_ ? list_window_->selected_id() : QString()));
        ui->编辑框_户号->setText(row.account);
        ui->编辑框_户名->setText(row.name);
        ui->编辑框_街道->setText(row.street);
        ui->编辑框_地址->setText(row.address);
        ui->编辑框_收费项目->setText(row.fee_item);
        ui->编辑框_价格类别->setText(row.category);
        ui->编辑框_用量->setText(platform::to_text(row.usage));
        ui->编辑框_水损->setText(platform::to_text(row.loss));
        ui->编辑框_户号->selectAll();
        setWindowTitle(QStringLiteral("修改固定抄表"));
    } else {
        // In add mode the box starts with the prefix and the cursor at its end, so typing
        // continues the number.
        ui->编辑框_户号->setText(prefix());
        ui->编辑框_户号->setCursorPosition(ui->编辑框_户号->text().size());
    }
}

// Removes the filter installed in the constructor before the box goes with the ui.
FixedReadingInfoWindow::~FixedReadingInfoWindow() { ui->编辑框_户号->removeEventFilter(this); }

bool FixedReadingInfoWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == ui->编辑框_户号) {
        if (event->type() == QEvent::FocusOut) {
            const auto reason = static_cast<QFocusEvent*>(event)->reason();
            // Focus lost by switching windows or opening a popup does not trigger the look-up;
            // only focus moved within the dialog does.
            if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
                on_fixed_reading_account_lookup();
        } else if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                ui->编辑框_用量->setFocus();
                // Enter moves to the usage box and is consumed, so it does not reach the dialog's
                // default button.
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

void FixedReadingInfoWindow::on_fixed_reading_account_lookup() {
    QLineEdit* box = ui->编辑框_户号;
    if (box->text().isEmpty()) return;
    const FixedMeterInfo meter = find_fixed_meter(store::main_connection(), box->text());
    // Text that is only the prefix is not reported, so tabbing past an untouched box raises no
    // message.
    if (!meter.found && box->text() != prefix()) {
        inform(QStringLiteral("请在计量管理中设置计量表！"));
        box->setText(prefix());
        box->setFocus();
        return;
    }
    // A found meter's stored account replaces the typed text, which was trimmed for the look-up.
    box->setText(meter.account);
    ui->编辑框_户名->setText(meter.name);
    ui->编辑框_街道->setText(meter.street);
    ui->编辑框_地址->setText(meter.address);
    ui->编辑框_收费项目->setText(meter.fee_item);
    ui->编辑框_价格类别->setText(meter.category);
}

void FixedReadingInfoWindow::on_fixed_reading_save_click() {
    FixedReadingForm form;
    form.edit = fixed_reading_edit_mode == 1;
    // The id is taken in add mode too; save_fixed_reading uses it only when edit is true.
    form.id = whole_id(list_window_ ? list_window_->selected_id() : QString());
    form.account = ui->编辑框_户号->text();
    form.usage_text = ui->编辑框_用量->text();
    form.loss_text = ui->编辑框_水损->text();
    const FixedReadingOutcome out =
        save_fixed_reading(store::main_connection(), form, shell::program_context());
    // The loss is written back whether the save is refused or not, once save_fixed_reading has set
    // it.
    if (!out.loss_text.isEmpty()) ui->编辑框_水损->setText(out.loss_text);
    if (out.log_failed) inform(QStringLiteral("添加日志失败！"));
    inform(out.message);
    // Only a refusal keeps the window open. A failed save closes it and refills the list just as a
    // saved one does.
    if (out.result == FixedReadingOutcome::Result::Refused) {
        switch (out.focus) {
            case FixedReadingOutcome::Focus::Account:
                ui->编辑框_户号->setFocus();
                break;
            case FixedReadingOutcome::Focus::AccountSelected:
                ui->编辑框_户号->selectAll();
                ui->编辑框_户号->setFocus();
                break;
            case FixedReadingOutcome::Focus::Usage:
                ui->编辑框_用量->selectAll();
                ui->编辑框_用量->setFocus();
                break;
            case FixedReadingOutcome::Focus::Loss:
                ui->编辑框_水损->selectAll();
                ui->编辑框_水损->setFocus();
                break;
            case FixedReadingOutcome::Focus::None:
                break;
        }
        return;
    }
    accept();
    if (list_window_) list_window_->fill_fixed_readings_list();
}

void on_main_nav_fixed_reading_click(shell::MainWindow* window) {
    // A denied permission returns before the page changes or any window opens.
    if (!shell::require_permission(QStringLiteral("固定抄表"))) return;
    if (window) window->select_content_page(shell::kPageWelcome);
    FixedReadingsWindow fixed(window);
    platform::window_open_modal(&fixed);
}

}  // namespace reading
