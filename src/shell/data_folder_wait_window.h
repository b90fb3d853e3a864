#pragma once
// The window a starting program stands under while another program restores or initialises the
// data: it says what it waits for, shows that the wait goes on, and lets the operator stop
// waiting. It opens at the first report of the wait and closes with this object, so a start that
// does not wait shows none.
#include <QDialog>
#include <functional>
#include <memory>

namespace Ui {
class DataFolderWaitWindow;
}

namespace shell {

class DataFolderWaitWindow : public QDialog {
    Q_OBJECT
public:
    explicit DataFolderWaitWindow(QWidget* owner = nullptr);
    ~DataFolderWaitWindow() override;

    Ui::DataFolderWaitWindow* form() const { return ui.get(); }
    // 按钮_取消
    void on_wait_cancel_click();
    bool cancelled() const { return cancelled_; }

private:
    void reject() override;  // Esc and the close box stop waiting too

    std::unique_ptr<Ui::DataFolderWaitWindow> ui;
    bool cancelled_ = false;
};

// What the start-up hands the wait: each call shows the window (the first one opens it) and lets
// the operator's clicks in; false once the operator stopped waiting.
class DataFolderWait {
public:
    explicit DataFolderWait(QWidget* owner = nullptr) : owner_(owner) {}
    std::function<bool()> callback() {
        return [this] { return still_waiting(); };
    }

private:
    bool still_waiting();

    QWidget* owner_;
    std::unique_ptr<DataFolderWaitWindow> window_;
};

}  // namespace shell
