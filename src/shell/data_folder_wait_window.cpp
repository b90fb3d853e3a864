/*
 * Implements the wait window and the polling callback behind it. The first call to still_waiting
 * creates the window and centres it over its owner. Every call then processes pending events so
 * the window paints and its button responds, and it reports whether cancel has been pressed.
 */
#include "shell/data_folder_wait_window.h"

#include <QCoreApplication>
#include <QPushButton>

#include "lists/progress_window.h"
#include "ui_data_folder_wait_window.h"

namespace shell {

DataFolderWaitWindow::DataFolderWaitWindow(QWidget* owner)
    : QDialog(owner), ui(std::make_unique<Ui::DataFolderWaitWindow>()) {
    ui->setupUi(this);
    connect(ui->按钮_取消, &QPushButton::clicked, this, [this] { on_wait_cancel_click(); });
}

DataFolderWaitWindow::~DataFolderWaitWindow() = default;

void DataFolderWaitWindow::on_wait_cancel_click() {
    cancelled_ = true;
    // The button is disabled after the first press, so a cancel cannot be undone.
    ui->按钮_取消->setEnabled(false);
}

void DataFolderWaitWindow::reject() { on_wait_cancel_click(); }

bool DataFolderWait::still_waiting() {
    if (!window_) {
        window_ = std::make_unique<DataFolderWaitWindow>(owner_);
        lists::show_centred_over_owner(window_.get());
    }
    // The wait runs on this thread: the window is painted and its button answered here.
    QCoreApplication::processEvents();
    return !window_->cancelled();
}

}  // namespace shell
