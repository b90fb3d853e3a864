// A program at the counter printing charge receipts on a program folder, beside another:
//   receipt_child <program folder>
// It removes the print folders its user's killed programs left and opens the folder's database,
// as the program does at its start, prints "ready" and runs one command per line of its input,
// each receipt built and shown in the print preview (the program's default), which prints it
// into a PDF file:
//   "print <serial> <pdf>"   the receipt of a payment serial;
//   "hold <serial> <pdf>"    the same, but the open preview prints "held" and waits for a line
//                            of input before it prints;
//   "repeat <serial> <count> <prefix>"   that many receipts, into <prefix>1.pdf, <prefix>2.pdf ...
// Each command ends with "done <faults>": the message boxes it showed (their texts go to the
// standard error) and the receipts it did not print. The end of the input closes the program.
#include <QApplication>
#include <QDialog>
#include <QPrintPreviewDialog>
#include <cstdio>
#include <iostream>
#include <string>

#include "platform/dialogs.h"
#include "platform/files.h"
#include "platform/grid.h"
#include "reports/print_folder.h"
#include "reports/receipts.h"
#include "shell/system_parameters.h"
#include "store/main_database.h"

namespace {

// Boxes are counted and told on the standard error; a preview prints into the current PDF.
class CounterBackend : public platform::UiBackend {
public:
    QString pdf;
    bool hold = false;
    int boxes = 0;

    platform::MsgResult message_box(const QString& text, const QString&, platform::MsgIcon,
                                    platform::MsgButtons, QWidget*) override {
        ++boxes;
        std::fprintf(stderr, "box: %s\n", text.toUtf8().constData());
        return platform::MsgResult::Ok;
    }
    bool input_box(const QString&, const QString&, const QString&, QString*, QWidget*) override {
        return false;
    }
    QString file_dialog(const platform::FileDialogRequest&, QWidget*) override { return {}; }
    int run_modal(QDialog* window) override {
        auto* preview = qobject_cast<QPrintPreviewDialog*>(window);
        if (!preview) return QDialog::Rejected;
        if (hold) {
            std::printf("held\n");
            std::fflush(stdout);
            std::string go;
            std::getline(std::cin, go);
        }
        return platform::print_preview_to_pdf(*preview, pdf) ? QDialog::Accepted
                                                             : QDialog::Rejected;
    }
    void beep() override {}
    void play_sound(const QString&) override {}
    [[noreturn]] void end_program(int exit_code) override { std::exit(exit_code); }
};

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: receipt_child <folder>\n");
        return 2;
    }
    CounterBackend backend;
    platform::set_ui_backend(&backend);
    platform::set_program_directory_for_tests(QString::fromLocal8Bit(argv[1]));
    reports::remove_print_folder_leftovers();
    if (store::open_main_database_waiting([] { return true; }) != store::MainOpen::Opened) {
        std::fprintf(stderr, "open failed\n");
        return 3;
    }
    store::bind_main_record_sets();
    shell::load_system_parameters();
    std::printf("ready\n");
    std::fflush(stdout);

    std::string line;
    while (std::getline(std::cin, line)) {
        const QStringList words = QString::fromStdString(line).split(u' ', Qt::SkipEmptyParts);
        const QString command = words.value(0);
        const qint64 serial = words.value(1).toLongLong();
        backend.boxes = 0;
        if (command == QLatin1String("print") || command == QLatin1String("hold")) {
            backend.pdf = words.value(2);
            backend.hold = command == QLatin1String("hold");
            if (!reports::print_charge_receipt(serial)) ++backend.boxes;
        } else if (command == QLatin1String("repeat")) {
            backend.hold = false;
            const int count = words.value(2).toInt();
            for (int i = 1; i <= count; ++i) {
                backend.pdf = words.value(3) + QString::number(i) + QStringLiteral(".pdf");
                if (!reports::print_charge_receipt(serial)) ++backend.boxes;
            }
        } else {
            std::fprintf(stderr, "unknown command %s\n", line.c_str());
            ++backend.boxes;
        }
        std::printf("done %d\n", backend.boxes);
        std::fflush(stdout);
    }
    store::close_main_database();
    platform::set_ui_backend(nullptr);
    return 0;
}
