// Qt's own windows in Chinese on a machine whose own language is not: the translations the
// program installs, and the file dialog under each skin (its list, its texts, its icons).
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractProxyModel>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLabel>
#include <QLocale>
#include <QTemporaryDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTreeView>

#include "dialog_look.h"
#include "harness/screenshots.h"
#include "platform/chinese_ui.h"
#include "platform/dialogs.h"

namespace {

using dialog_look::reads_english;

// Goes through QCoreApplication::translate, so the text is looked up in whatever translators are
// installed at the moment of the call. When none of them has it, the source text comes back
// unchanged, which the checks for unknown texts rely on.
QString tr(const char* context, const char* text, const char* disambiguation = nullptr) {
    return QCoreApplication::translate(context, text, disambiguation);
}

// The ChineseUi lives only inside the inner block. The checks after the block therefore run once
// its destructor has finished, and they show that the translations and the default locale it set
// have been taken away again.
TEST(ChineseUi, QtsOwnTextsAndOursAreChineseWhileItLives) {
    // The default locale is captured first, so the last check proves that exactly the earlier
    // locale comes back, not merely some locale that is not Chinese.
    const QLocale before = QLocale();
    {
        const platform::ChineseUi chinese;
        EXPECT_TRUE(chinese.qt_translation_loaded());
        EXPECT_EQ(QLocale().language(), QLocale::Chinese);
        EXPECT_EQ(QLocale().territory(), QLocale::China);
        // From Qt's own translation.
        EXPECT_EQ(tr("QFileDialog", "Look in:"), "查找范围：");
        EXPECT_EQ(tr("QPrintPreviewDialog", "Page Setup"), "页面设置");
        // From ours, where Qt's has nothing (Qt asks with a disambiguation).
        EXPECT_EQ(tr("QAbstractFileIconProvider", "Folder", "All other platforms"), "文件夹");
        EXPECT_EQ(tr("QAbstractFileIconProvider", "Drive"), "驱动器");
        EXPECT_EQ(tr("QPrintSettingsOutput", "Long side"), "长边");
        // What neither knows stays as it is.
        EXPECT_EQ(tr("QFileDialog", "no such text"), "no such text");
    }
    // One text from Qt's translation and one from the program's own now read in English again, so
    // both translators were removed.
    EXPECT_EQ(tr("QAbstractFileIconProvider", "Folder"), "Folder");
    EXPECT_EQ(tr("QFileDialog", "Look in:"), "Look in:");
    EXPECT_EQ(QLocale(), before);
}

// Processes events until `done` holds; false when the file model's thread took too long.
template <class F>
bool wait_for(F done) {
    // The wait is capped at 10000 ms. Each pass processes events for up to 20 ms, so results the
    // file model posts from its thread can arrive between checks. A timeout returns false rather
    // than failing here, so the caller's ASSERT reports it in its own context.
    QDeadlineTimer deadline(10000);
    while (!done()) {
        if (deadline.hasExpired()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

// Uses one folder holding a subfolder and a 3000-byte file with a fixed modification time. For
// each skin it opens a save dialog in Detail view and checks the cells, the headers, every visible
// text and the tool button icons.
TEST(FileDialog, SpeaksChineseWithItsIconsUnderEverySkin) {
    const platform::ChineseUi chinese;
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkdir("子目录"));
    QFile file(dir.filePath("用户.xlsx"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The 3000 bytes give the expected size text: 3000 / 1024 = 2.9297, which shows as "2.93 kB".
    file.write(QByteArray(3000, 'x'));
    ASSERT_TRUE(file.flush());
    // With a fixed modification time, the expected date cell can be computed rather than read from
    // the clock.
    const QDateTime modified(QDate(2026, 12, 10), QTime(16, 43, 41));
    ASSERT_TRUE(file.setFileTime(modified, QFileDevice::FileModificationTime));
    file.close();

    for (const QString& skin : dialog_look::kSkins) {
        SCOPED_TRACE(skin.toStdString());
        // The skin is held only for this pass of the loop, since `look` is destroyed at the end of
        // each iteration.
        const dialog_look::SkinOn look(skin);
        platform::FileDialogRequest request;
        request.kind = platform::FileDialogRequest::Kind::Save;
        request.title = "导出";
        request.directory = dir.path();
        request.file_name = "新文件.xlsx";
        // The filter is in the "label|pattern" form. The last test shows make_file_dialog turning
        // such a filter into Qt's "label (pattern)" form.
        request.filter = "Excel文件(*.xlsx)|*.xlsx";
        const std::unique_ptr<QFileDialog> dialog = platform::make_file_dialog(request);
        // Detail view gives the tree view its four columns: name, size, type and modification
        // date.
        dialog->setViewMode(QFileDialog::Detail);
        dialog->resize(900, 560);
        dialog->show();

        // "treeView" is the object name of the detail view in Qt's own widget dialog. Its model is
        // a proxy over the QFileSystemModel, so paths are looked up in the source model and mapped
        // to proxy rows.
        auto* view = dialog->findChild<QTreeView*>("treeView");
        ASSERT_NE(view, nullptr);
        auto* list = qobject_cast<QAbstractProxyModel*>(view->model());
        ASSERT_NE(list, nullptr);
        auto* files = qobject_cast<QFileSystemModel*>(list->sourceModel());
        ASSERT_NE(files, nullptr);
        const QModelIndex folder = list->mapFromSource(files->index(dir.filePath("子目录")));
        const QModelIndex xlsx = list->mapFromSource(files->index(dir.filePath("用户.xlsx")));
        // These two cells, the file's date (column 3) and the folder's type (column 2), are filled
        // in later than the names. Waiting until both are non-empty means every cell read below
        // holds its final text.
        ASSERT_TRUE(wait_for([&] {
            return list->index(xlsx.row(), 3, xlsx.parent()).data().toString().size() > 0 &&
                   list->index(folder.row(), 2, folder.parent()).data().toString().size() > 0;
        }));
        // Builds a fresh index from the row and parent of an index taken earlier, at the column
        // asked for. Only row and parent are reused.
        auto cell = [&](const QModelIndex& row, int column) {
            return list->index(row.row(), column, row.parent()).data().toString();
        };

        EXPECT_EQ(cell(folder, 0), "子目录");
        EXPECT_EQ(cell(folder, 2), "文件夹");
        // The expected text comes from an explicit Chinese/China locale in short format, so the
        // result does not depend on the machine's own language.
        EXPECT_EQ(
            cell(xlsx, 3),
            QLocale(QLocale::Chinese, QLocale::China).toString(modified, QLocale::ShortFormat));
        EXPECT_FALSE(reads_english(cell(xlsx, 3))) << cell(xlsx, 3).toStdString();
        EXPECT_EQ(cell(xlsx, 1), "2.93 kB");
        // The type is the desktop's own name of the file type, in Chinese ("Excel 2007 电子表格").
        EXPECT_TRUE(cell(xlsx, 2).contains(QRegularExpression("\\p{Han}")))
            << cell(xlsx, 2).toStdString();
        // Header texts are read through the proxy for columns 0 to 3 and must be Qt's Chinese
        // ones.
        QStringList headers;
        for (int c = 0; c < 4; ++c)
            headers << list->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
        EXPECT_EQ(headers, (QStringList{"名称", "大小", "类型", "修改日期"}));

        // Every caption, label and tool tip the operator sees is Chinese.
        for (QLabel* label : dialog->findChildren<QLabel*>()) {
            // Only visible widgets are checked, because findChildren also returns labels and
            // buttons the dialog does not show.
            if (!label->isVisible()) continue;
            EXPECT_FALSE(reads_english(label->text())) << label->text().toStdString();
        }
        for (QAbstractButton* button : dialog->findChildren<QAbstractButton*>()) {
            if (!button->isVisible()) continue;
            EXPECT_FALSE(reads_english(button->text())) << button->text().toStdString();
            EXPECT_FALSE(reads_english(button->toolTip())) << button->toolTip().toStdString();
        }
        EXPECT_EQ(dialog->windowTitle(), "导出");

        // The six tool buttons draw their icons whatever the skin pads buttons with.
        EXPECT_EQ(dialog->findChildren<QToolButton*>().size(), 6);
        EXPECT_EQ(dialog_look::tool_buttons_without_icons(dialog.get()), QStringList());
    }
}

// Two backups of one day differ only in the hour at the end of their names: the restore's
// dialog, at the size it opens with, shows every name whole under every skin.
TEST(FileDialog, BackupNamesShowWhole) {
    // The ProgramFont object is held for the whole test, so it applies under every skin in the
    // loop.
    const platform::ChineseUi chinese;
    const dialog_look::ProgramFont font;
    QTemporaryDir dir;
    // The three names share a date and differ in length. The longest one decides whether column 0
    // is wide enough.
    const QStringList names = {"2026年12月11日19时25分52秒.mdb", "2026年12月11日9时5分.mdb",
                               "2026年12月11日.mdb"};
    for (const QString& name : names) {
        QFile file(dir.filePath(name));
        // Each file is created empty and closed when `file` leaves scope at the end of the
        // iteration.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    for (const QString& skin : dialog_look::kSkins) {
        SCOPED_TRACE(skin.toStdString());
        const dialog_look::SkinOn look(skin);
        platform::FileDialogRequest request;
        request.kind = platform::FileDialogRequest::Kind::Open;
        request.directory = dir.path();
        request.filter = "Access文件|*.mdb";
        const std::unique_ptr<QFileDialog> dialog = platform::make_file_dialog(request);
        auto* files = dialog->findChild<QFileSystemModel*>();
        ASSERT_NE(files, nullptr);
        bool loaded = false;
        // The signal is connected before show() so the first load cannot be missed. `dialog` is
        // declared after `loaded`, so it is destroyed first and the lambda never writes to a dead
        // bool.
        QObject::connect(files, &QFileSystemModel::directoryLoaded, dialog.get(),
                         [&loaded] { loaded = true; });
        dialog->show();
        auto* view = dialog->findChild<QTreeView*>("treeView");
        ASSERT_NE(view, nullptr);
        ASSERT_TRUE(view->isVisible());
        // The test waits for both the load signal and all three rows under the view's root, since
        // either one alone can come first.
        ASSERT_TRUE(wait_for([&] {
            return loaded &&
                   view->model()->rowCount(view->rootIndex()) == names.size();
        }));
        // Runs whatever the last load queued before any width is measured.
        QCoreApplication::processEvents();
        QStringList shown;
        for (int row = 0; row < names.size(); ++row) {
            const QModelIndex name = view->model()->index(row, 0, view->rootIndex());
            shown << name.data().toString();
            QStyleOptionViewItem option;
            option.initFrom(view);
            option.rect = view->visualRect(name);
            // The view's icon size is used when it is valid, and otherwise the style's small icon
            // metric. This way the icon's width is counted in the delegate's size hint.
            option.decorationSize = view->iconSize().isValid()
                                        ? view->iconSize()
                                        : QSize(view->style()->pixelMetric(QStyle::PM_SmallIconSize),
                                                view->style()->pixelMetric(QStyle::PM_SmallIconSize));
            // The delegate's size hint is the width the name needs to show whole. It must fit
            // inside column 0.
            const int needed = view->itemDelegateForIndex(name)->sizeHint(option, name).width();
            EXPECT_LE(needed, view->columnWidth(0)) << name.data().toString().toStdString();
        }
        // The size and date columns beside them too, where the screen has the room.
        const int room = dialog->screen()->availableGeometry().width();
        // The columns are required to fit only when the dialog is more than 20 px narrower than
        // the screen's available width. On a smaller screen the dialog cannot grow enough to show
        // them all.
        if (dialog->width() < room - 20) {
            EXPECT_LE(view->header()->length(), view->viewport()->width());
        }
        EXPECT_LE(dialog->frameGeometry().right(), dialog->screen()->availableGeometry().right());
        // Both lists are sorted before comparing, because the view's order follows its own sort
        // rather than the order the files were created in.
        shown.sort();
        QStringList expected = names;
        expected.sort();
        EXPECT_EQ(shown, expected);
        harness::screenshot(dialog.get(), "数据恢复_" + QFileInfo(skin).baseName());
    }
}

// The requests differ only in kind. Every dialog must be Qt's widget dialog, which is what lets
// the other tests find its children by name.
TEST(FileDialog, EachKindChoosesWhatItAsksFor) {
    QTemporaryDir dir;
    struct Case {
        platform::FileDialogRequest::Kind kind;
        QFileDialog::FileMode mode;
        QFileDialog::AcceptMode accept;
    };
    using Kind = platform::FileDialogRequest::Kind;
    for (const Case& c : {Case{Kind::Open, QFileDialog::ExistingFile, QFileDialog::AcceptOpen},
                          Case{Kind::Save, QFileDialog::AnyFile, QFileDialog::AcceptSave},
                          Case{Kind::Folder, QFileDialog::Directory, QFileDialog::AcceptOpen}}) {
        platform::FileDialogRequest request;
        request.kind = c.kind;
        request.directory = dir.path();
        request.file_name = "2026年3月8日9时5分.mdb";
        request.filter = "Access文件|*.mdb";
        const auto dialog = platform::make_file_dialog(request);
        EXPECT_EQ(dialog->fileMode(), c.mode);
        EXPECT_EQ(dialog->acceptMode(), c.accept);
        EXPECT_TRUE(dialog->testOption(QFileDialog::DontUseNativeDialog));
        // Both sides are made canonical, so a temporary path reached through a link compares equal
        // to its target.
        EXPECT_EQ(QDir(dialog->directory()).canonicalPath(), QDir(dir.path()).canonicalPath());
        if (c.kind == Kind::Folder) {
            EXPECT_TRUE(dialog->testOption(QFileDialog::ShowDirsOnly));
        } else {
            EXPECT_EQ(dialog->nameFilters(), QStringList{"Access文件 (*.mdb)"});
            // For Open and Save, chosen_file on a dialog that was never accepted gives the preset
            // file name inside the requested directory.
            EXPECT_EQ(platform::chosen_file(*dialog), dir.filePath("2026年3月8日9时5分.mdb"));
        }
    }
}

}  // namespace
