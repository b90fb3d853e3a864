// Every window of the program on an office screen of 1024 x 768: opened as the program opens
// it, with the program's font and each shipped skin, the window and its frame fit the screen's
// working area, every button it shows lies inside the screen, so none is out of reach, and every
// button and label it shows has room for its whole text.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPrintPreviewDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QStyleOptionFrame>
#include <QTabWidget>
#include <QTableView>
#include <QTextDocument>
#include <QToolButton>
#include <functional>
#include <memory>

#include "app/assembly.h"
#include "charging/balance_page.h"
#include "charging/batch_charging_window.h"
#include "charging/charge_query_window.h"
#include "charging/charge_record_edit_window.h"
#include "charging/charging_bill.h"
#include "charging/charging_window.h"
#include "charging/deduction_query_window.h"
#include "charging/late_fee_window.h"
#include "charging/prepayment_entry_window.h"
#include "charging/prepayment_query_window.h"
#include "charging/receipt_reprint_window.h"
#include "charging/reduction_page.h"
#include "charging/reduction_windows.h"
#include "harness/fixture.h"
#include "harness/screenshots.h"
#include "households/household_entry_window.h"
#include "households/household_meter_query_window.h"
#include "households/household_query_window.h"
#include "households/meter_info_window.h"
#include "households/meter_list_page.h"
#include "households/streets_window.h"
#include "lists/column_settings_window.h"
#include "lists/page_setup_window.h"
#include "platform/dialog_look.h"
#include "platform/elided_label.h"
#include "platform/convert.h"
#include "platform/listview.h"
#include "reading/fixed_readings_window.h"
#include "reading/handheld_windows.h"
#include "reading/meter_change_page.h"
#include "reading/meter_change_windows.h"
#include "reading/meter_readers_window.h"
#include "reading/reading_edit_window.h"
#include "reading/reading_entry_window.h"
#include "reading/reading_query_window.h"
#include "reports/card_printing_window.h"
#include "reports/print_parameters_window.h"
#include "reports/receipts.h"
#include "reports/statistics_entries.h"
#include "reports/statistics_page.h"
#include "shell/agreement_window.h"
#include "shell/backup_path_window.h"
#include "shell/backup_settings_window.h"
#include "shell/change_password_window.h"
#include "shell/colour_adjust_window.h"
#include "shell/help_window.h"
#include "shell/interface_settings_window.h"
#include "shell/log_query_window.h"
#include "shell/login_window.h"
#include "shell/main_window.h"
#include "shell/operator_info_window.h"
#include "shell/operators_window.h"
#include "shell/permissions_window.h"
#include "shell/program_state.h"
#include "shell/system_parameters.h"
#include "shell/tips_window.h"
#include "tariffs/direct_entry_windows.h"
#include "tariffs/fee_items_window.h"
#include "tariffs/invoice_page.h"
#include "tariffs/price_categories_window.h"
#include "tariffs/surcharges_window.h"
#include "tariffs/system_parameters_window.h"
#include "tariffs/tiered_prices_window.h"

namespace {

QString s(const char* utf8) { return QString::fromUtf8(utf8); }

// The office screen, less what the desktop takes: a task bar along one edge, and the window
// manager's border and title bar around each window; a maximised window keeps its title bar only.
constexpr int kScreenWidth = 1024;
constexpr int kScreenHeight = 768;
constexpr int kTaskBar = 40;
constexpr int kBorder = 8;
constexpr int kTitleBar = 32;
// What of a title bar is not the caption's: the window's icon and three buttons.
constexpr int kTitleBarButtons = 4 * kTitleBar;
const QRect kWorkingArea(0, 0, kScreenWidth, kScreenHeight - kTaskBar);

// Where a window's inside stands on the screen, and the most room it has there.
struct Placement {
    QPoint origin;
    QSize room;
};
// A window at the working area's top left corner, border and title bar included.
const Placement kNormal{{kBorder, kTitleBar + kBorder},
                        kWorkingArea.size() - QSize(2 * kBorder, kTitleBar + 2 * kBorder)};
const Placement kMaximised{{0, kTitleBar}, kWorkingArea.size() - QSize(0, kTitleBar)};

// What of a shown window does not fit the screen: its size, then each visible button lying
// (partly) outside the screen's working area or outside a unit that holds it.
QStringList misfits(QWidget* window, const Placement& placement = kNormal) {
    QStringList found;
    const QSize size = window->size();
    if (size.width() > placement.room.width() || size.height() > placement.room.height())
        found << QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
    for (QAbstractButton* button : window->findChildren<QAbstractButton*>()) {
        if (!button->isVisibleTo(window) || button->window() != window) continue;
        const QRect on_screen(button->mapTo(window, QPoint(0, 0)) + placement.origin,
                              button->size());
        // Nor cut off by a unit it lies in.
        bool clipped = false;
        for (QWidget* inside = button->parentWidget(); inside && inside != window;
             inside = inside->parentWidget())
            clipped = clipped || !inside->rect().contains(
                                     QRect(button->mapTo(inside, QPoint(0, 0)), button->size()));
        if (clipped || !kWorkingArea.contains(on_screen))
            found << (button->objectName().isEmpty() ? button->text() : button->objectName());
    }
    return found;
}

// A button's or label's text as it shows: mnemonic marks dropped ("&&" shows one '&').
QString shown_text(QString text) {
    text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    text.remove(u'&');
    text.replace(u'\x01', u'&');
    return text;
}

QString name_of(const QWidget* unit, const QString& text) {
    return (unit->objectName().isEmpty() ? QString() : unit->objectName() + QStringLiteral(" ")) +
           QStringLiteral("\"") + text + QStringLiteral("\"");
}

// The room a button leaves its caption: the style's contents rectangle less its icon.
int caption_room(const QAbstractButton* button) {
    QStyleOptionButton option;
    option.initFrom(button);
    option.text = button->text();
    option.icon = button->icon();
    option.iconSize = button->iconSize();
    QStyle::SubElement contents = QStyle::SE_PushButtonContents;
    if (qobject_cast<const QCheckBox*>(button)) contents = QStyle::SE_CheckBoxContents;
    if (qobject_cast<const QRadioButton*>(button)) contents = QStyle::SE_RadioButtonContents;
    if (auto* push = qobject_cast<const QPushButton*>(button); push && push->isDefault())
        option.features |= QStyleOptionButton::DefaultButton;
    if (auto* push = qobject_cast<const QPushButton*>(button); push && push->autoDefault())
        option.features |= QStyleOptionButton::AutoDefaultButton;
    int room = button->style()->subElementRect(contents, &option, button).width();
    if (qobject_cast<const QToolButton*>(button)) room = button->contentsRect().width() - 4;
    if (!button->icon().isNull()) room -= button->iconSize().width() + 4;
    return room;
}

// Each visible button, label and read-only edit box of a window whose text is cut: wider than
// the room it has, or, for a label that wraps or has several lines, taller.
QStringList cut_texts(QWidget* window) {
    QStringList found;
    for (QAbstractButton* button : window->findChildren<QAbstractButton*>()) {
        if (!button->isVisibleTo(window) || button->window() != window) continue;
        const auto* tool = qobject_cast<const QToolButton*>(button);
        if (tool && !tool->icon().isNull() && tool->toolButtonStyle() == Qt::ToolButtonIconOnly)
            continue;
        const QString text = shown_text(button->text());
        if (text.isEmpty()) continue;
        if (button->fontMetrics().horizontalAdvance(text) > caption_room(button))
            found << name_of(button, text);
    }
    // A read-only edit box showing a fixed text (a hint line) shows it whole as a label does.
    for (QLineEdit* edit : window->findChildren<QLineEdit*>()) {
        if (!edit->isVisibleTo(window) || edit->window() != window || !edit->isReadOnly() ||
            edit->text().isEmpty())
            continue;
        QStyleOptionFrame option;
        option.initFrom(edit);
        option.lineWidth = edit->hasFrame() ? edit->style()->pixelMetric(
                                                  QStyle::PM_DefaultFrameWidth, &option, edit)
                                            : 0;
        option.state |= QStyle::State_Sunken;
        const QMargins margins = edit->textMargins();
        const int room =
            edit->style()->subElementRect(QStyle::SE_LineEditContents, &option, edit).width() -
            margins.left() - margins.right() - 4;  // the edit box's own margin either side
        if (edit->fontMetrics().horizontalAdvance(edit->text()) > room)
            found << name_of(edit, edit->text());
    }
    for (QLabel* label : window->findChildren<QLabel*>()) {
        if (!label->isVisibleTo(window) || label->window() != window) continue;
        // A label that keeps a long text to its lines shows it cut with "…" and whole in its tool
        // tip.
        if (auto* lines = qobject_cast<platform::ElidedLabel*>(label)) {
            if (lines->elided() && lines->toolTip() != lines->text())
                found << name_of(label, label->text());
            continue;
        }
        QString text = label->text();
        if (text.isEmpty()) continue;
        if (label->textFormat() == Qt::RichText ||
            (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(text))) {
            QTextDocument document;
            document.setHtml(text);
            text = document.toPlainText();
        }
        if (label->buddy()) text = shown_text(text);
        const QRect room = label->contentsRect().marginsRemoved(
            QMargins(label->margin(), label->margin(), label->margin(), label->margin()));
        const QFontMetrics metrics = label->fontMetrics();
        const int flags = label->wordWrap() ? int(Qt::TextWordWrap) : 0;
        const QRect needed = metrics.boundingRect(QRect(0, 0, room.width(), 100000), flags, text);
        const bool several_lines = label->wordWrap() || text.contains(u'\n');
        if (needed.width() > room.width() || (several_lines && needed.height() > room.height()))
            found << name_of(label, text);
    }
    // A drop-down shows each of its choices whole in its closed box.
    for (QComboBox* combo : window->findChildren<QComboBox*>()) {
        if (!combo->isVisibleTo(window) || combo->window() != window) continue;
        QStyleOptionComboBox option;
        option.initFrom(combo);
        option.editable = combo->isEditable();
        const int room = combo->style()
                             ->subControlRect(QStyle::CC_ComboBox, &option,
                                              QStyle::SC_ComboBoxEditField, combo)
                             .width() -
                         2;  // the label's own margin either side
        for (int i = 0; i < combo->count(); ++i)
            if (combo->fontMetrics().horizontalAdvance(combo->itemText(i)) > room)
                found << name_of(combo, combo->itemText(i));
    }
    // The caption shows whole in the title bar, beside the window manager's icon and buttons.
    if (window->isWindow() && !window->windowTitle().isEmpty()) {
        QFont title = QApplication::font();
        title.setBold(true);
        if (QFontMetrics(title).horizontalAdvance(window->windowTitle()) + kTitleBarButtons >
            window->width())
            found << name_of(window, window->windowTitle());
    }
    // A list's column titles, whether it holds rows or not: each section as wide as the header
    // itself asks for its title (text, margins and sort arrow under the window's style).
    for (QTableView* list : window->findChildren<QTableView*>()) {
        if (!list->isVisibleTo(window) || list->window() != window) continue;
        const QHeaderView* header = list->horizontalHeader();
        if (!header->isVisibleTo(window)) continue;
        for (int column = 0; column < header->count(); ++column) {
            if (header->isSectionHidden(column) || header->sectionSize(column) == 0) continue;
            if (header->sectionSizeHint(column) > header->sectionSize(column))
                found << name_of(list, list->model()->headerData(column, Qt::Horizontal).toString());
        }
    }
    return found;
}

class WindowSizes : public harness::ProgramFolderTest {
protected:
    void SetUp() override {
        ProgramFolderTest::SetUp();
        shell::init_program_variables();
        // A collector, so that the counter has one to choose and asks nothing.
        shell::current_operator = s("李四");
        main_ = std::make_unique<shell::MainWindow>();
        app::assemble_program(*main_);
    }
    void TearDown() override {
        main_.reset();
        shell::free_program_variables();
        ProgramFolderTest::TearDown();
    }

    template <typename Page>
    Page* page(int number) const {
        auto* p = qobject_cast<Page*>(main_->content_page_widget(number));
        EXPECT_NE(p, nullptr) << number;
        return p;
    }

    // The main window as a first start shows it: maximised, the navigation pane at its width.
    void show_main_window_maximised() {
        main_->resize(kMaximised.room);
        main_->show();
        main_->layout_navigation_bar();
    }

    std::unique_ptr<shell::MainWindow> main_;
};

using Factory = std::function<std::unique_ptr<QWidget>(shell::MainWindow*)>;

template <typename W>
Factory plain() {
    return [](shell::MainWindow* main) { return std::make_unique<W>(main); };
}

TEST_F(WindowSizes, EveryDialogFitsTheScreenWithItsButtons) {
    QTableView list;
    auto* meters = page<households::MeterListPage>(shell::kPageMeters);
    auto* reductions = page<charging::ReductionPage>(shell::kPageReductions);
    auto* changes = page<reading::MeterChangePage>(shell::kPageMeterChanges);
    auto* handheld = page<reading::HandheldPage>(shell::kPageHandheld);
    ASSERT_TRUE(meters && reductions && changes && handheld);
    reading::FixedReadingsWindow fixed(main_.get());
    auto* list_ptr = &list;
    const std::vector<std::pair<const char*, Factory>> windows = {
        {"窗口收费", plain<charging::CounterChargingWindow>()},
        {"磁卡收费", plain<charging::CardChargingWindow>()},
        {"卡片打印", plain<reports::CardPrintingWindow>()},
        {"打印参数设置", plain<reports::PrintParametersWindow>()},
        {"批量收费", plain<charging::BatchChargingWindow>()},
        {"滞纳金设置", plain<charging::LateFeeWindow>()},
        {"收据重打", plain<charging::ReceiptReprintWindow>()},
        {"收费查询",
         [=](auto* m) { return std::make_unique<charging::ChargeQueryWindow>(list_ptr, m); }},
        {"收费修改",
         [](auto* m) { return std::make_unique<charging::ChargeRecordEditWindow>(0, m); }},
        {"扣款查询",
         [=](auto* m) { return std::make_unique<charging::DeductionQueryWindow>(list_ptr, m); }},
        {"预存添加",
         [=](auto* m) { return std::make_unique<charging::PrepaymentEntryWindow>(list_ptr, m); }},
        {"预存查询",
         [=](auto* m) { return std::make_unique<charging::PrepaymentQueryWindow>(list_ptr, m); }},
        {"用户结余",
         [=](auto* m) { return std::make_unique<charging::HouseholdBalanceWindow>(list_ptr, m); }},
        {"减免设置",
         [=](auto* m) {
             return std::make_unique<charging::ReductionSettingsWindow>(reductions, m);
         }},
        {"减免查询",
         [=](auto* m) { return std::make_unique<charging::ReductionQueryWindow>(reductions, m); }},
        {"用户添加", plain<households::HouseholdEntryWindow>()},
        {"用户查询", plain<households::HouseholdQueryWindow>()},
        {"居住街道", plain<households::StreetsWindow>()},
        {"用户表信息",
         [=](auto* m) { return std::make_unique<households::MeterInfoWindow>(meters, m); }},
        {"用户表查询",
         [=](auto* m) {
             return std::make_unique<households::HouseholdMeterQueryWindow>(meters, m);
         }},
        {"抄表录入",
         [=](auto* m) { return std::make_unique<reading::ReadingEntryWindow>(list_ptr, m); }},
        {"抄表修改", [](auto* m) { return std::make_unique<reading::ReadingEditWindow>(0, m); }},
        {"抄表查询",
         [=](auto* m) { return std::make_unique<reading::ReadingQueryWindow>(list_ptr, m); }},
        {"抄表人员", plain<reading::MeterReadersWindow>()},
        {"固定抄表", plain<reading::FixedReadingsWindow>()},
        {"固定抄表信息",
         [&fixed](auto* m) {
             return std::make_unique<reading::FixedReadingInfoWindow>(&fixed, m);
         }},
        {"换表录入",
         [=](auto* m) { return std::make_unique<reading::MeterChangeEntryWindow>(changes, m); }},
        {"换表查询",
         [=](auto* m) { return std::make_unique<reading::MeterChangeQueryWindow>(changes, m); }},
        {"抄表机导出条件",
         [=](auto* m) {
             return std::make_unique<reading::ReadingDataConditionsWindow>(handheld, m);
         }},
        {"抄表机导出",
         [](auto* m) {
             return std::make_unique<reading::ReadingDataExportWindow>(
                 std::vector<reading::HandheldRow>{}, m);
         }},
        {"抄表机导入", plain<reading::HandheldImportWindow>()},
        {"系统参数", plain<tariffs::SystemParametersWindow>()},
        {"收费项目", plain<tariffs::FeeItemsWindow>()},
        {"收费项目信息", plain<tariffs::FeeItemInfoWindow>()},
        {"价格类别", plain<tariffs::PriceCategoriesWindow>()},
        {"价格类别信息", plain<tariffs::PriceCategoryInfoWindow>()},
        {"阶梯价格", plain<tariffs::TieredPricesWindow>()},
        {"阶梯价格信息", plain<tariffs::TierInfoWindow>()},
        {"附加费", plain<tariffs::SurchargesWindow>()},
        {"附加费信息", plain<tariffs::SurchargeInfoWindow>()},
        {"开户银行", plain<tariffs::BanksWindow>()},
        {"月基数调整", plain<tariffs::MonthlyBaseAdjustWindow>()},
        {"发票信息", plain<tariffs::InvoiceInfoWindow>()},
        {"登录", plain<shell::LoginWindow>()},
        {"操作人员", plain<shell::OperatorsWindow>()},
        {"操作人员信息", plain<shell::OperatorInfoWindow>()},
        {"权限设置", plain<shell::PermissionsWindow>()},
        {"修改密码", plain<shell::ChangePasswordWindow>()},
        {"日志查询", plain<shell::LogQueryWindow>()},
        {"备份设置", plain<shell::BackupSettingsWindow>()},
        {"备份路径", plain<shell::BackupPathWindow>()},
        {"界面设置", plain<shell::UiSettingsWindow>()},
        {"颜色调整", [](auto*) { return std::make_unique<shell::ColourAdjustWindow>(); }},
        {"导航提示", plain<shell::NavigationTipsWindow>()},
        {"许可协议", plain<shell::AgreementWindow>()},
        {"帮助", plain<shell::HelpWindow>()},
        {"列设置",
         [](auto* m) {
             return std::make_unique<lists::ColumnSettingsWindow>(shell::kPageHouseholdQuery, m);
         }},
        {"页面设置", plain<lists::PageSetupWindow>()},
    };
    const dialog_look::ProgramFont font;
    for (const QString& skin : dialog_look::kSkins) {
        const dialog_look::SkinOn on(skin);
        for (const auto& [caption, make] : windows) {
            // The meter form opened on no selected row says so first.
            if (QString::fromUtf8(caption) == s("用户表信息")) ui.expect_box(s("显示编号列"));
            const std::unique_ptr<QWidget> window = make(main_.get());
            ASSERT_NE(window, nullptr) << caption;
            window->show();
            QApplication::processEvents();  // the layout requests of the skin's polish
            EXPECT_EQ(misfits(window.get()), QStringList()) << caption << " " << skin.toStdString();
            EXPECT_EQ(cut_texts(window.get()), QStringList())
                << caption << " " << skin.toStdString();
            if (skin == dialog_look::kSkins.front())
                harness::screenshot(window.get(), QString::fromUtf8(caption));
            window->hide();
        }
    }
}

// Long streets and addresses found by a search or shown for the household neither widen the
// counter past the screen nor push its buttons off it.
TEST_F(WindowSizes, TheCounterStillFitsWithLongTextsShown) {
    const QString street = s("幸福家园小区东区第十二组团");
    const QString address = s("十二号楼三单元四零二室东侧阁楼");
    exec(s("insert into 用户信息表 (户号,父号,用户名,居住街道,详细地址,磁卡号码,助记词,性质) "
           "values ('0001','0','欧阳王五六','") +
         street + s("','") + address + s("','','oy',0)"));
    exec(
        s("insert into 用户表管理 (户号,父号,收费项目,抄表人员,状态,计量编号) values "
          "('000101','0001','水费','张三','正常','M-2024-000000000001')"));
    const dialog_look::ProgramFont font;
    const dialog_look::SkinOn on(dialog_look::kSkins.front());
    charging::CounterChargingWindow window(main_.get());
    window.show();
    window.findChild<QComboBox*>(s("组合框_查询方式"))->setCurrentText(charging::kSearchByName);
    window.findChild<QLineEdit*>(s("编辑框_查询内容"))->setText(s("欧阳"));
    window.on_counter_household_search_click();
    ASSERT_EQ(platform::listview_row_count(window.findChild<QTableView*>(s("抄表机_列表框"))), 1);
    window.findChild<QLineEdit*>(s("编辑框_户号"))->setText(s("0001"));
    ui.expect_box(charging::kNothingToPay);
    window.on_counter_query_click();
    EXPECT_EQ(window.findChild<QLabel*>(s("标签_详细地址"))->text(), address);
    QApplication::processEvents();
    EXPECT_EQ(misfits(&window), QStringList());
    EXPECT_EQ(cut_texts(&window), QStringList());
}

// An address as long as the register holds (80 characters) and a long street keep to their
// lines in the counter's 用户信息, cut with "…" and whole in their tool tips, so the readings and
// surcharges below keep rows enough to read on the office screen.
TEST_F(WindowSizes, TheCounterKeepsItsListsReadableWithALongAddress) {
    const QString address =
        s("和平区幸福大街128号阳光花园小区东门进入左转第7号楼2单元301室，靠近社区服务中心与"
          "菜市场之间的小路尽头，物业登记的地址用于核对收费窗口上的文字是否完整无缺");
    ASSERT_EQ(address.size(), 80);
    const QString street = s("幸福家园小区东区第十二组团北侧商业街与人民路交叉口向东二百米处");
    exec(s("insert into 用户信息表 (户号,父号,用户名,居住街道,详细地址,磁卡号码,助记词,性质) "
           "values ('0001','0','欧阳王五六','") +
         street + s("','") + address + s("','','oy',0)"));
    exec(
        s("insert into 用户表管理 (户号,父号,收费项目,价格类别,抄表人员,状态,计量编号) values "
          "('000101','0001','水费','居民','张三','正常','M1')"));
    // Six months unpaid, each with two surcharges.
    for (int month = 1; month <= 6; ++month) {
        const QString bill = QString::number(1000000000 + month);
        const QString day = s("'2024-0%1-01'").arg(month);
        exec(s("insert into 抄表总表 (户号,父号,起方,止方,用量,水损,抄表日期,收费项目,价格类别,"
               "抄表人员,是否收费,收据号,价格,实收量) values ('000101','0001',%1,%2,10,0,%3,"
               "'水费','居民','张三',1,%4,2.5,10)")
                 .arg(month * 10)
                 .arg(month * 10 + 10)
                 .arg(day, bill));
        for (const char* name : {"污水费", "垃圾费"})
            exec(s("insert into 月附加费 (户号,附加费名称,用量,价格,金额,收费日期,收据号,收费标志,"
                   "收费项目,价格类别) values ('0001','%1',10,0.8,8,%2,%3,1,'水费','居民')")
                     .arg(s(name), day, bill));
        exec(s("insert into 总收费 (户号,收据号,标志,收费标志,收费项目,价格类别,抄表日期,收费日期,"
               "收费人员,实收量,价格,水费金额,附加费金额,应收金额,实收金额) values "
               "('0001',%1,1,1,'水费','居民',%2,%2,'未知',10,2.5,25,16,41,41)")
                 .arg(bill, day));
    }
    const dialog_look::ProgramFont font;
    for (const QString& skin : dialog_look::kSkins) {
        SCOPED_TRACE(skin.toStdString());
        const dialog_look::SkinOn on(skin);
        charging::CounterChargingWindow window(main_.get());
        window.show();
        window.findChild<QLineEdit*>(s("编辑框_户号"))->setText(s("0001"));
        window.on_counter_query_click();
        QApplication::processEvents();

        for (const auto& [name, whole] :
             {std::pair{"标签_详细地址", address}, {"标签_居住街道", street}}) {
            auto* label = window.findChild<platform::ElidedLabel*>(s(name));
            ASSERT_NE(label, nullptr) << name;
            EXPECT_EQ(label->text(), whole) << name;
            EXPECT_EQ(label->toolTip(), whole) << name;
            EXPECT_TRUE(label->elided()) << name;
            const QStringList lines = label->shown_lines();
            ASSERT_EQ(lines.size(), label->lines()) << name;
            EXPECT_TRUE(lines.last().endsWith(s("…"))) << name;
            EXPECT_TRUE(whole.startsWith(lines.join(QString()).chopped(1))) << name;
            EXPECT_LE(label->height(), label->lines() * label->fontMetrics().lineSpacing() + 4)
                << name;
        }
        // The address on two lines of the group's width: more than half of it shows.
        auto* shown = window.findChild<platform::ElidedLabel*>(s("标签_详细地址"));
        EXPECT_EQ(shown->lines(), 2);
        EXPECT_GT(shown->shown_lines().join(QString()).size(), address.size() / 2);
        // Each list shows three whole rows, as it does for a short address.
        for (const char* list : {"表单", "表单1"}) {
            auto* view = window.findChild<QTableView*>(s(list));
            ASSERT_GE(view->model()->rowCount(), 6) << list;
            EXPECT_GE(view->viewport()->height(), 3 * view->verticalHeader()->defaultSectionSize())
                << list;
        }
        EXPECT_EQ(misfits(&window), QStringList());
        EXPECT_EQ(cut_texts(&window), QStringList());
        if (skin == dialog_look::kSkins.front())
            harness::screenshot(&window, s("窗口收费_长地址"));
    }
}

// A usage of 0.1 between two readings shows as the office writes it, in the readings and on the
// surcharge line, and leaves the counter within the screen; a name of 40 characters shows from
// its start.
TEST_F(WindowSizes, TheCounterShowsFiguresAsWrittenAndALongNameFromItsStart) {
    const QString name = s("欧阳建国") + QString(33, QChar(u'甲')) + s("账户户");
    ASSERT_EQ(name.size(), 40);
    exec(s("insert into 用户信息表 (户号,父号,用户名,居住街道,详细地址,磁卡号码,助记词,性质) "
           "values ('0001','0','") +
         name + s("','东街','一号','','oy',0)"));
    exec(
        s("insert into 用户表管理 (户号,父号,收费项目,价格类别,抄表人员,状态,计量编号) values "
          "('000101','0001','水费','居民','张三','正常','M1')"));
    const QString usage = platform::sql_number(215.1 - 215);
    ASSERT_EQ(usage, s("0.09999999999999"));
    exec(s("insert into 抄表总表 (户号,父号,起方,止方,用量,水损,抄表日期,收费项目,价格类别,"
           "抄表人员,是否收费,收据号,价格,实收量) values ('000101','0001',215,215.1,") +
         usage + s(",0,'2024-03-01','水费','居民','张三',1,1000000001,2.5,") + usage + u')');
    exec(s("insert into 月附加费 (户号,附加费名称,用量,价格,金额,收费日期,收据号,收费标志,收费项目,"
           "价格类别) values ('0001','污水费',") +
         usage + s(",0.8,0.08,'2024-03-01',1000000001,1,'水费','居民')"));
    exec(
        s("insert into 总收费 (户号,收据号,标志,收费标志,收费项目,价格类别,抄表日期,收费日期,"
          "收费人员,实收量,价格,水费金额,附加费金额,应收金额,实收金额) values "
          "('0001',1000000001,1,1,'水费','居民','2024-03-01','2024-03-01','未知',0.1,2.5,0.25,"
          "0.08,0.33,0.33)"));
    const dialog_look::ProgramFont font;
    const dialog_look::SkinOn on(dialog_look::kSkins.front());
    charging::CounterChargingWindow window(main_.get());
    window.show();
    auto* household = window.findChild<QLineEdit*>(s("编辑框_户号"));
    household->setText(s("0001"));
    window.on_counter_query_click();
    QApplication::processEvents();
    QStringList shown;
    for (const char* list : {"表单", "表单1"}) {
        const QAbstractItemModel* model = window.findChild<QTableView*>(s(list))->model();
        for (int row = 0; row < model->rowCount(); ++row)
            for (int column = 0; column < model->columnCount(); ++column)
                shown << model->index(row, column).data().toString();
    }
    EXPECT_EQ(shown.filter(s("0.0999")), QStringList());
    EXPECT_GE(shown.count(s("0.1")), 2) << shown.join(u' ').toStdString();  // usage, surcharge
    auto* name_box = window.findChild<QLineEdit*>(s("编辑框_用户名"));
    EXPECT_EQ(name_box->text(), name);
    // The box shows the name's first characters: at its left edge stands the first one.
    EXPECT_LE(name_box->cursorPositionAt(QPoint(name_box->contentsRect().left() + 4,
                                                name_box->height() / 2)),
              1);
    EXPECT_EQ(misfits(&window), QStringList());
    EXPECT_EQ(cut_texts(&window), QStringList());
    harness::screenshot(&window, s("窗口收费_长户名"));
}

TEST_F(WindowSizes, TheMainWindowFitsTheScreenOnEveryPage) {
    const dialog_look::ProgramFont font;
    for (const QString& skin : dialog_look::kSkins) {
        const dialog_look::SkinOn on(skin);
        show_main_window_maximised();
        EXPECT_EQ(main_->size(), kMaximised.room) << skin.toStdString();
        for (int nav = 0; nav < shell::kNavigationPageCount; ++nav) {
            main_->select_navigation_page(nav);
            EXPECT_EQ(misfits(main_.get(), kMaximised), QStringList()) << "navigation " << nav;
            EXPECT_EQ(cut_texts(main_.get()), QStringList()) << "navigation " << nav;
        }
        for (int page = 0; page < shell::kContentPageCount; ++page) {
            main_->select_content_page(page);
            EXPECT_EQ(misfits(main_.get(), kMaximised), QStringList())
                << "page " << page << " " << skin.toStdString();
            EXPECT_EQ(cut_texts(main_.get()), QStringList())
                << "page " << page << " " << skin.toStdString();
        }
        main_->hide();
    }
}

// A report's column titles show whole on the office screen in every skin: in the empty grid
// each entry prepares before 查询, and in the report 查询 shows (an office's first day: no rows).
TEST_F(WindowSizes, ReportTitlesShowWholeBeforeAndAfterAQuery) {
    auto* stats = page<reports::StatisticsPage>(shell::kPageStatistics);
    ASSERT_NE(stats, nullptr);
    shell::load_system_parameters();
    const dialog_look::ProgramFont font;
    for (const QString& skin : dialog_look::kSkins) {
        const dialog_look::SkinOn on(skin);
        show_main_window_maximised();
        main_->select_content_page(shell::kPageStatistics);
        for (const reports::StatisticsEntry& entry : reports::statistics_entries()) {
            const std::string what = entry.report_name.toStdString() + " " + skin.toStdString();
            stats->prepare_for(entry);
            QApplication::processEvents();
            EXPECT_EQ(cut_texts(main_.get()), QStringList()) << what << " before 查询";
            harness::screenshot(main_.get(), entry.report_name + QStringLiteral("_") +
                                                 QFileInfo(skin).baseName());
            stats->on_main_stats_run_click();
            QApplication::processEvents();
            EXPECT_EQ(cut_texts(main_.get()), QStringList()) << what << " after 查询";
        }
        main_->hide();
    }
}

// The receipt previews fill the screen's working area with their frame, the title bar too.
TEST_F(WindowSizes, ReceiptPreviewsFitTheScreenFrameIncluded) {
    exec(
        s("insert into 预存明细 (收据号,户号,预存金额,预存日期,收费人员,发票号,标志) values "
          "(1000000005,'0002',100,'2024-03-05','李四','',1)"));
    QStringList titles;
    ui.on_modal("QPrintPreviewDialog", [&titles](QDialog* preview) {
        titles << preview->windowTitle();
        const QRect area = preview->screen()->availableGeometry();
        const QRect frame = preview->frameGeometry();
        EXPECT_TRUE(area.contains(frame)) << preview->windowTitle().toStdString();
        EXPECT_GE(frame.width() * 10, area.width() * 9);
        EXPECT_GE(frame.height() * 10, area.height() * 9);
        EXPECT_EQ(cut_texts(preview), QStringList());
        return int(QDialog::Rejected);
    });
    reports::print_charge_receipt(1000000005);
    reports::print_prepay_receipt(1000000005);
    EXPECT_EQ(titles, QStringList({s("收费发票打印"), s("预存发票打印")}));
}

}  // namespace
