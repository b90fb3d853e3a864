// The reductions page, its two windows and the late-fee window, driven as a clerk would: the
// settings list and its edits, the details query, deletion in both forms, the refusals on the
// totals rows and on a hidden key column, and the late-fee rule saved from its window.
#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>

#include "charging/late_fee_window.h"
#include "charging/reduction_page.h"
#include "charging/reduction_settings.h"
#include "charging/reduction_windows.h"
#include "charging/reductions_install.h"
#include "charging_fixture.h"
#include "platform/listview.h"
#include "shell/main_window.h"
#include "ui_late_fee_window.h"
#include "ui_reduction_page.h"
#include "ui_reduction_query_window.h"
#include "ui_reduction_settings_window.h"

namespace charging_test {
namespace {

// Reads every column of one list row through the platform list helpers, so a whole row can be
// compared with one expected QStringList.
QStringList row_cells(QTableView* list, int row) {
    QStringList cells;
    for (int c = 0; c < platform::listview_column_count(list); ++c)
        cells << platform::listview_cell_text(list, row, c);
    return cells;
}

// Seeds each test with households 0001 and 0002, household 0009 whose 性质 is 1 (the master meter
// the windows refuse), two streets and two settings: 0001 partial by amount, counted 3 times at
// 12.5, and 0002 full by quantity for good. The settings list therefore starts with two rows plus
// a totals row.
class ReductionWindows : public ChargingWindowTest {
protected:
    void SetUp() override {
        ChargingWindowTest::SetUp();
        // reduction_list_kind and edited_reduction_household are shared globals; clearing them
        // here and again in TearDown keeps one test's list kind or edited household from steering
        // the next.
        shell::reduction_list_kind.clear();
        charging::edited_reduction_household.clear();
        // The windows pre-fill the household box with this prefix, and a master-meter look-up puts
        // it back, as the add and focus tests check.
        shell::system_parameters.household_number_prefix = s("00");
        household("0001", "王五", "东区", "3号楼");
        household("0002", "赵六", "西区", "5号楼");
        exec(
            s("insert into 用户信息表 (户号,父号,用户名,居住街道,详细地址,性质) "
              "values ('0009','0','总表户','东区','9号楼',1)"));
        exec(s("insert into 街道(街道) values ('东区')"));
        exec(s("insert into 街道(街道) values ('西区')"));
        // Setting 0001 supplies the values the edit test expects in the window; setting 0002 is
        // the row the delete test removes.
        exec(
            s("insert into 减免设置 (户号,减免方式,减免期限,减免金额,减免次数,减免类型) "
              "values ('0001','部分减免','次数',12.5,3,'按金额')"));
        exec(
            s("insert into 减免设置 (户号,减免方式,减免期限,减免用量,减免次数,减免类型) "
              "values ('0002','全部减免','永久',0,0,'按用量')"));
    }
    void TearDown() override {
        shell::reduction_list_kind.clear();
        charging::edited_reduction_household.clear();
        ChargingTest::TearDown();
    }
    // The page's own list view, which every assertion below reads.
    QTableView* list() { return page.reduction_list(); }
    void select(int row) { platform::listview_select_row(list(), row); }

    charging::ReductionPage page;
};

// The query button fills the settings list and records its kind. Row 2 is the totals row, "用户数"
// with the household count 2, and the amount 12.5 is shown with two decimals as "12.50".
TEST_F(ReductionWindows, SettingsListAndItsTotalsRow) {
    page.on_reduction_query_click();
    EXPECT_EQ(shell::reduction_list_kind, s("减免设置"));
    ASSERT_EQ(platform::listview_row_count(list()), 3);
    EXPECT_EQ(platform::listview_column_title(list(), 0), s("户号"));
    EXPECT_EQ(row_cells(list(), 0),
              (QStringList{s("0001"), s("王五"), s("东区"), s("3号楼"), s("部分减免"), s("次数"),
                           s("12.50"), s("3"), s("0"), s("按金额")}));
    EXPECT_EQ(row_cells(list(), 2).mid(0, 2), (QStringList{s("用户数"), s("2")}));

    // Selecting the totals row makes both edit and delete refuse with a message box instead of
    // opening a window; the boxes are expected in the order the two clicks raise them.
    select(2);
    ui.expect_box(s("请选择待修改的记录！")).expect_box(s("请选择待删除的记录！"));
    page.on_reduction_edit_click();
    page.on_reduction_delete_click();
    EXPECT_TRUE(ui.modal_windows().isEmpty());
}

// ui.on_modal registers a handler that runs when a dialog of that class opens; the lambda drives
// the window and returns its result. The type combo shows "按金额减免" for the stored "按金额".
TEST_F(ReductionWindows, EditLoadsTheSelectedSettingAndSavesIt) {
    page.fill_reduction_settings_list();
    select(0);
    ui.on_modal(s("ReductionSettingsWindow"), [&](QDialog* d) {
        auto* w = static_cast<charging::ReductionSettingsWindow*>(d);
        Ui::ReductionSettingsWindow* f = w->form();
        EXPECT_EQ(w->windowTitle(), s("减免修改"));
        EXPECT_EQ(f->按钮_添加->text(), s("保存&B"));
        EXPECT_EQ(f->编辑框_户号->text(), s("0001"));
        EXPECT_EQ(f->编辑框_户名->text(), s("王五"));
        EXPECT_EQ(f->编辑框_地址->text(), s("3号楼"));
        EXPECT_EQ(f->选择框_减免方式->currentText(), s("部分减免"));
        EXPECT_EQ(f->编辑框_减免金额->text(), s("12.50"));
        EXPECT_EQ(f->选择框_减免期限->currentText(), s("次数"));
        EXPECT_EQ(f->编辑框_减免次数->text(), s("3"));
        EXPECT_EQ(f->组合框_减免类型->currentText(), s("按金额减免"));
        // Choosing "永久" clears the count with "--".
        f->选择框_减免期限->setCurrentIndex(0);
        // setCurrentIndex alone does not emit activated, which Qt raises only for a user's choice,
        // so the test emits it to run the window's handler that writes "--".
        emit f->选择框_减免期限->activated(0);
        EXPECT_EQ(f->编辑框_减免次数->text(), s("--"));
        f->编辑框_减免金额->setText(s("20"));
        ui.expect_box(s("修改成功！"));
        f->按钮_添加->click();
        return w->result();
    });
    // The edit button opens the window for the selected row 0, so the handler above runs inside
    // this call.
    page.on_reduction_edit_click();
    // After the save 永久 is stored with a count of 0 and the amount as 20; the refilled list shows
    // the amount as "20.00" and the count column as "--".
    EXPECT_EQ(rows(s("select 减免期限,减免金额,减免次数 from 减免设置 where 户号='0001'")),
              (QList<QStringList>{{s("永久"), s("20"), s("0")}}));
    EXPECT_EQ(platform::listview_cell_text(list(), 0, 6), s("20.00"));
    EXPECT_EQ(platform::listview_cell_text(list(), 0, 7), s("--"));
}

// With every setting deleted the window opens as an add, titled 减免设置, and the household box holds
// the prefix "00" fully selected, so typing replaces it.
TEST_F(ReductionWindows, AddThroughTheWindow) {
    exec(s("delete from 减免设置"));
    page.fill_reduction_settings_list();
    ui.on_modal(s("ReductionSettingsWindow"), [&](QDialog* d) {
        auto* w = static_cast<charging::ReductionSettingsWindow*>(d);
        Ui::ReductionSettingsWindow* f = w->form();
        EXPECT_EQ(w->windowTitle(), s("减免设置"));
        EXPECT_EQ(f->编辑框_户号->text(), s("00"));
        EXPECT_EQ(f->编辑框_户号->selectedText(), s("00"));

        // A master-meter household goes back to the prefix.
        f->编辑框_户号->setText(s("0009"));
        ui.expect_box(s("用户性质为总表无效!"));
        w->on_reduction_household_lookup();
        EXPECT_EQ(f->编辑框_户号->text(), s("00"));
        // An unknown household empties the box rather than restoring the prefix.
        f->编辑框_户号->setText(s("0404"));
        ui.expect_box(s("无此用户！"));
        w->on_reduction_household_lookup();
        EXPECT_EQ(f->编辑框_户号->text(), s(""));

        // A found household fills the name and street boxes from its record.
        f->编辑框_户号->setText(s("0002"));
        w->on_reduction_household_lookup();
        EXPECT_EQ(f->编辑框_户名->text(), s("赵六"));
        EXPECT_EQ(f->编辑框_街道->text(), s("西区"));
        // Index 1 of the type combo is the by-quantity choice and index 1 of the quantity mode is
        // 部分减免, as the stored row shows; activating partial empties the quantity box.
        f->组合框_减免类型->setCurrentIndex(1);
        f->选择框_减免用量方式->setCurrentIndex(1);
        emit f->选择框_减免用量方式->activated(1);
        EXPECT_EQ(f->编辑框_减免用量->text(), s(""));
        // An empty partial quantity is refused with the amount message, and the window stays open
        // so the clerk can correct it.
        ui.expect_box(s("减免金额不能小于0！"));
        f->按钮_添加->click();
        EXPECT_TRUE(w->isVisible());
        f->编辑框_减免用量->setText(s("6"));
        ui.expect_box(s("添加成功！"));
        f->按钮_添加->click();
        return w->result();
    });
    page.on_reduction_add_click();
    EXPECT_EQ(rows(s("select 户号,减免方式,减免期限,减免用量,减免类型 from 减免设置")),
              (QList<QStringList>{{s("0002"), s("部分减免"), s("永久"), s("6"), s("按用量")}}));
    // The list is refilled with the new setting plus its totals row, 2 rows in all.
    ASSERT_EQ(platform::listview_row_count(list()), 2);
    EXPECT_EQ(platform::listview_cell_text(list(), 0, 0), s("0002"));
}

// Focus only moves inside an active window, so the window is shown, activated and made the
// application's active window before the household box takes focus.
TEST_F(ReductionWindows, LeavingTheHouseholdBoxLooksItUpAndEnterMovesOn) {
    charging::ReductionSettingsWindow w(&page);
    Ui::ReductionSettingsWindow* f = w.form();
    w.show();
    w.activateWindow();
    QApplication::setActiveWindow(&w);
    f->编辑框_户号->setFocus();
    // processEvents delivers the pending activation and focus events so hasFocus reflects them.
    QApplication::processEvents();
    ASSERT_TRUE(f->编辑框_户号->hasFocus());

    f->编辑框_户号->setText(s("0001"));
    // Return in the household box looks the household up and moves focus to the add button, as the
    // next two checks show.
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(f->编辑框_户号, &enter);
    QApplication::processEvents();
    EXPECT_TRUE(f->按钮_添加->hasFocus());
    EXPECT_EQ(f->编辑框_户名->text(), s("王五"));

    f->编辑框_户号->setFocus();
    f->编辑框_户号->setText(s("0009"));
    ui.expect_box(s("用户性质为总表无效!"));
    // Moving focus away from the household box runs the look-up too; on the master meter it
    // restores the prefix and pulls focus back to the household box.
    f->编辑框_地址->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(f->编辑框_户号->text(), s("00"));
    EXPECT_TRUE(f->编辑框_户号->hasFocus());
}

// Answering No to the confirmation leaves both settings in place; answering Yes deletes 0002 and
// shows the success box.
TEST_F(ReductionWindows, DeleteASetting) {
    page.fill_reduction_settings_list();
    select(1);
    ui.expect_box(s("确定要删除减免设置【0002】的记录吗？"), platform::MsgResult::No);
    page.on_reduction_delete_click();
    EXPECT_EQ(count(s("select count(*) from 减免设置")), 2);

    ui.expect_box(s("确定要删除减免设置【0002】的记录吗？"), platform::MsgResult::Yes)
        .expect_box(s("删除减免设置成功!"));
    page.on_reduction_delete_click();
    // boxes() holds every box shown, in order: [0] is the first question, [1] the second question,
    // checked here for its caption and question icon, and [2] the success.
    EXPECT_EQ(ui.boxes()[1].caption, s("提示删除"));
    EXPECT_EQ(ui.boxes()[1].icon, platform::MsgIcon::Question);
    EXPECT_EQ(rows(s("select 户号 from 减免设置")), (QList<QStringList>{{s("0001")}}));
    // The list is refilled after the delete: setting 0001 plus the totals row.
    EXPECT_EQ(platform::listview_row_count(list()), 2);
}

// Readings 41 and 42 are billed and the uncharged reduction of 0001 (收据号 0) names them; the record
// of 0002 carries receipt 1000007, which the delete below treats as charged.
TEST_F(ReductionWindows, DetailsQueryListsAndDeletesAnUnchargedRecord) {
    exec(
        s("insert into 抄表总表 (编号,户号,父号,用量,抄表日期,是否收费,收据号) values "
          "(41,'0001','0001',5,'2024-3-1',1,90),(42,'0001','0001',6,'2024-3-1',1,90)"));
    exec(
        s("insert into 减免明细 (户号,减免金额,减免用量,抄表ID,减免日期,收据号,减免类型) values "
          "('0001',12.5,0,'41|42|','2024-3-2',0,'按金额'),"
          "('0002',0,4,'43|','2024-3-5',1000007,'按用量')"));
    page.fill_reduction_settings_list();
    ui.on_modal(s("ReductionQueryWindow"), [&](QDialog* d) {
        auto* w = static_cast<charging::ReductionQueryWindow*>(d);
        Ui::ReductionQueryWindow* f = w->form();
        // The query window opens by household with the prefix "00", and 东区, the first street, in
        // its street box.
        EXPECT_TRUE(f->单选框_按户号->isChecked());
        EXPECT_EQ(f->编辑框_户号起->text(), s("00"));
        EXPECT_EQ(f->组合框_街道->currentText(), s("东区"));
        // An empty household is refused and the window stays open; switching to the date range 3-1
        // to 3-5 takes both records, dated 3-2 and 3-5.
        f->编辑框_户号起->clear();
        ui.expect_box(s("户号不能为空！"));
        f->确定->click();
        EXPECT_TRUE(w->isVisible());
        f->单选框_减免日期->setChecked(true);
        f->日期框_起->setDate(QDate(2024, 3, 1));
        f->日期框_止->setDate(QDate(2024, 3, 5));
        f->确定->click();
        return w->result();
    });
    page.on_reduction_details_click();
    EXPECT_EQ(shell::reduction_list_kind, s("减免明细"));
    ASSERT_EQ(platform::listview_row_count(list()), 3);
    // Each details row shows the record number, the household's name and address, the amount as
    // "12.50", the readings without their trailing "|" and the date in Chinese form. The totals
    // row sums amounts 12.5+0 = 12.50 and quantities 0+4 = 4 over 2 records.
    EXPECT_EQ(row_cells(list(), 0),
              (QStringList{s("1"), s("0001"), s("王五"), s("东区"), s("3号楼"), s("12.50"), s("0"),
                           s("41|42"), s("2024年3月2日"), s("按金额")}));
    EXPECT_EQ(row_cells(list(), 2).mid(0, 7),
              (QStringList{s("合计:"), s("2"), s(""), s(""), s(""), s("12.50"), s("4")}));

    // Edit refuses on a details list: only settings can be edited.
    ui.expect_box(s("只能修改减免设置!"));
    page.on_reduction_edit_click();

    // The totals row refuses delete; row 1, whose receipt is nonzero, is refused with a pointer to
    // the charging query.
    select(2);
    ui.expect_box(s("请选择待删除的记录！"));
    page.on_reduction_delete_click();
    select(1);
    ui.expect_box(s("该明细记录在收费管理中有收费记录,请在收费查询中删除!"));
    page.on_reduction_delete_click();

    // Deleting the uncharged record 1 also sets both its readings, 41 and 42, back to 是否收费=0,
    // which the count of 2 confirms.
    select(0);
    ui.expect_box(s("确定要删除减免明细编号【1】的记录吗？"), platform::MsgResult::Yes)
        .expect_box(s("删除减免明细成功!"));
    page.on_reduction_delete_click();
    EXPECT_EQ(count(s("select count(*) from 减免明细")), 1);
    EXPECT_EQ(count(s("select count(*) from 抄表总表 where 是否收费=0")), 2);
    // The list is not refilled; deleting the row again says the record is gone.
    EXPECT_EQ(platform::listview_row_count(list()), 3);
    ui.expect_box(s("该减免明细记录已不存在！"));
    page.on_reduction_delete_click();
}

// Hiding the details 编号 column and the settings 户号 column leaves the page no key to act on, so
// delete refuses on the details list and both delete and edit refuse on the settings list, each
// with the same message; neither table changes.
TEST_F(ReductionWindows, AHiddenKeyColumnRefusesDeleteInBothForms) {
    exec(
        s("insert into 减免明细 (户号,减免金额,减免用量,抄表ID,减免日期,收据号,减免类型) values "
          "('0001',1,0,'1|','2024-3-2',0,'按金额')"));
    exec(s("update 查询列 set 显示='假' where 类名='减免明细' and 列名='编号'"));
    exec(s("update 查询列 set 显示='假' where 类名='减免设置' and 列名='户号'"));
    // fill_reduction_details_list takes the query text itself, here listing the one record of 0001
    // with 用户表 joined for the name and address.
    page.fill_reduction_details_list(
        s("select 减免明细.编号,减免明细.户号,用户表.用户名,用户表.居住街道,"
          "用户表.详细地址,减免明细.减免金额,减免明细.抄表ID,减免明细.减免日期,"
          "减免明细.减免用量,减免明细.减免类型 from 减免明细,用户表 "
          "where 用户表.户号=减免明细.户号"));
    select(0);
    ui.expect_box(s("请在查询列在设置显示户号列!"));
    page.on_reduction_delete_click();
    page.fill_reduction_settings_list();
    select(0);
    ui.expect_box(s("请在查询列在设置显示户号列!")).expect_box(s("请在查询列在设置显示户号列!"));
    page.on_reduction_delete_click();
    page.on_reduction_edit_click();
    EXPECT_EQ(count(s("select count(*) from 减免明细")), 1);
    EXPECT_EQ(count(s("select count(*) from 减免设置")), 2);
}

// The page has no navigation entry: its menu item shows to whoever holds a reduction right.
TEST_F(ReductionWindows, MenuEntryShowsToHoldersOfAReductionRight) {
    // install_reductions adds the 减免管理 entry to the main window; its visibility is decided when
    // the 基本设置 menu is about to show.
    shell::MainWindow window;
    charging::install_reductions(window);
    auto* entry = window.findChild<QAction*>(s("菜单_减免管理"));
    auto* menu = window.findChild<QMenu*>(s("菜单_基本设置"));
    ASSERT_TRUE(entry && menu);
    // Sets the operator and emits aboutToShow, so the entry's visibility is recomputed for that
    // operator before it is read.
    const auto visible_to = [&](const char* who) {
        shell::current_operator = s(who);
        emit menu->aboutToShow();
        return entry->isVisible();
    };
    EXPECT_TRUE(visible_to("管理员"));
    // 李四 holds no right yet; the 权限管理 row granting 减免查询 makes the entry appear.
    EXPECT_FALSE(visible_to("李四"));
    exec(s("insert into 权限管理 (权限标识,当前项目,人员姓名) values (1,'减免查询','李四')"));
    EXPECT_TRUE(visible_to("李四"));
    // The menu slot, called by name, switches the content tabs to the reductions page.
    ASSERT_TRUE(window.run_action(s("on_main_menu_reductions_click")));
    EXPECT_EQ(window.content_tabs()->currentIndex(), shell::kPageReductions);
}

TEST_F(ReductionWindows, PermissionsAndTheReductionRun) {
    // Without any right, each of the six page buttons and the late-fee entry shows the same
    // refusal and opens no window; seven boxes are expected, one per call, in call order.
    shell::current_operator = s("李四");
    ui.expect_box(s("您没有取得授权！"))
        .expect_box(s("您没有取得授权！"))
        .expect_box(s("您没有取得授权！"))
        .expect_box(s("您没有取得授权！"))
        .expect_box(s("您没有取得授权！"))
        .expect_box(s("您没有取得授权！"))
        .expect_box(s("您没有取得授权！"));
    page.on_reduction_query_click();
    page.on_reduction_add_click();
    page.on_reduction_edit_click();
    page.on_reduction_apply_click();
    page.on_reduction_details_click();
    page.on_reduction_delete_click();
    charging::on_main_menu_late_fee_click();
    EXPECT_TRUE(ui.modal_windows().isEmpty());

    // Granting only 执行减免 lets the run through, and it reports success although it has nothing to
    // reduce.
    exec(s("insert into 权限管理 (当前项目,人员姓名,权限标识) values ('执行减免','李四',1)"));
    ui.expect_box(s("执行成功！"));
    page.on_reduction_apply_click();
    // Nothing to reduce: no record, and no log row.
    EXPECT_EQ(count(s("select count(*) from 日志管理")), 0);
}

TEST_F(ReductionWindows, LateFeeWindowOpensOnTheRuleAndSavesIt) {
    // The late-fee rule lives in pz rows; load_system_parameters reads them into system_parameters
    // so the window opens on the stored state, mode and value.
    exec(s("update pz set 文本='开启' where 项目名称='滞纳金计费'"));
    exec(s("update pz set 文本='固定金额' where 项目名称='滞纳金计费方式'"));
    exec(s("update pz set 文本='2' where 项目名称='滞纳金值'"));
    shell::load_system_parameters();
    ui.on_modal(s("LateFeeWindow"), [&](QDialog* d) {
        auto* w = static_cast<charging::LateFeeWindow*>(d);
        Ui::LateFeeWindow* f = w->form();
        EXPECT_EQ(w->windowTitle(), s("滞纳金设置"));
        EXPECT_EQ(f->组合框_状态->currentText(), s("开启"));
        EXPECT_EQ(f->组合框_计算方式->currentText(), s("固定金额"));
        EXPECT_EQ(f->编辑框_利率->text(), s("2"));
        // The day combo holds 29 entries, among them "28" and "每月最后一天", the latter shown here.
        EXPECT_EQ(f->组合框_日期->count(), 29);
        EXPECT_EQ(f->组合框_日期->currentText(), s("每月最后一天"));
        // The two labels follow the mode: a fixed amount is per month in yuan, a rate per day in
        // per mille, and switching mode keeps the typed value.
        EXPECT_EQ(f->标签3->text(), s("滞纳金固定金额："));
        EXPECT_EQ(f->标签4->text(), s("元 (/月)"));
        f->编辑框_利率->setText(s("1.50"));
        f->组合框_计算方式->setCurrentText(s("按利率"));
        EXPECT_EQ(f->标签3->text(), s("滞纳金税率设置："));
        EXPECT_EQ(f->标签4->text(), s("‰ (/天)"));
        EXPECT_EQ(f->编辑框_利率->text(), s("1.50"));
        // Index -1 leaves no day chosen, which is saved as an empty 结算日期.
        f->组合框_日期->setCurrentIndex(-1);
        ui.expect_box(s("保存成功！"));
        f->按钮_保存->click();
        return w->result();
    });
    // The menu entry opens the window once and the handler above answers it.
    charging::on_main_menu_late_fee_click();
    EXPECT_EQ(ui.modal_windows().size(), 1);
    // Reads one pz text by its 项目名称; the typed "1.50" comes back as "1.5", and the saved mode also
    // reaches system_parameters.
    const auto stored = [&](const char* key) {
        return value(s("select 文本 from pz where 项目名称=") + q(s(key)));
    };
    EXPECT_EQ(stored("滞纳金计费"), s("开启"));
    EXPECT_EQ(stored("滞纳金计费方式"), s("按利率"));
    EXPECT_EQ(stored("滞纳金值"), s("1.5"));
    EXPECT_EQ(stored("滞纳金结算日期"), s(""));
    EXPECT_EQ(shell::system_parameters.late_fee_mode, s("按利率"));

    // A day stored as "28" opens on "28"; 返回 closes without writing.
    exec(s("update pz set 文本='28' where 项目名称='滞纳金结算日期'"));
    shell::load_system_parameters();
    // Built directly rather than through the menu, so nothing is shown modally; clicking 返回 sets
    // its result to Rejected.
    charging::LateFeeWindow w;
    EXPECT_EQ(w.form()->组合框_日期->currentText(), s("28"));
    w.form()->按钮_返回->click();
    EXPECT_EQ(w.result(), QDialog::Rejected);
}

}  // namespace
}  // namespace charging_test
