// The 收费查询 page in the main window, driven as a clerk would: the entry, the query window's
// three tabs, the quick look-ups, voiding and editing a payment from the list, the popup's
// reprint and the receipt reprint window.
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableView>

#include "charging/charge_queries.h"
#include "charging/charge_queries_install.h"
#include "charging/charge_query_page.h"
#include "charging/charge_query_window.h"
#include "charging/charge_record_edit_window.h"
#include "charging/charging_hooks.h"
#include "charging/payment_changes.h"
#include "charging/payments.h"
#include "charging/receipt_reprint.h"
#include "charging/receipt_reprint_window.h"
#include "charging_fixture.h"
#include "harness/failing_reads.h"
#include "platform/listview.h"
#include "shell/action_names.h"
#include "shell/main_window.h"
#include "ui_charge_query_page.h"
#include "ui_charge_query_window.h"
#include "ui_charge_record_edit_window.h"
#include "ui_receipt_reprint_window.h"

namespace charging_test {
namespace {

namespace a = shell::action;

// Runs the page on a real main window with its charge queries installed. Two payments are made:
// bills 101 and 102 with invoice F-1 get 1000000001, and bill 201 gets 1000000002.
class ChargeQueryPageTest : public ChargingWindowTest {
protected:
    void SetUp() override {
        ChargingWindowTest::SetUp();
        window = std::make_unique<shell::MainWindow>();
        charging::install_charge_queries(*window);
        page = charging::charge_query_page();
        list = page->query_list();
        household("0001", "王五", "东区", "3号楼", "C77");
        household("0002", "赵六", "西区", "5号楼", "C88");
        bill("0001", 101, 50, 50);
        // This bill is paid 29.5 of 30, so the first payment's total is 50 + 29.5 = 79.50.
        bill("0001", 102, 30, 29.5);
        bill("0002", 201, 12.5, 12.5);
        bill("0002", 202, 7, 7);
        exec(s("insert into 收费员 (收费人员) values ('李四'),('张三')"));
        first = pay({101, 102}, "李四", "F-1");
        second = pay({201}, "张三");
        // The printer hook records each serial and reports success, so nothing is printed.
        charging::charge_receipt_printer() = [this](qint64 n) {
            printed.push_back(n);
            return true;
        };
        // The wait between reprints is recorded in milliseconds instead of being slept.
        charging::reprint_waiter() = [this](int ms) { waits.push_back(ms); };
    }
    void TearDown() override {
        // The window goes first, while the database it uses is still open.
        window.reset();
        ChargingTest::TearDown();
    }
    qint64 pay(std::vector<qint64> bills, const char* collector, const char* invoice = "") {
        charging::PaymentRequest r;
        r.bills = std::move(bills);
        r.household = owner_of_bill(r.bills.front());
        r.collector = s(collector);
        r.date = QDate(2024, 3, 18);
        r.invoice_number = s(invoice);
        return charging::take_payment(db(), r, 9).serial;
    }
    void grant(const char* who, const char* item) {
        // Gives the operator the named item in the permission table, with 权限标识 1.
        exec(s("insert into 权限管理 (权限标识,当前项目,人员姓名) values (1,") + q(s(item)) + u',' +
             q(s(who)) + u')');
    }
    // Lists the household's paid bills through the quick look-up.
    void list_household(const char* number) {
        // The answer to the input box is queued before the click that asks for it.
        ui.expect_input(s(number));
        page->on_main_charge_by_household_click();
    }
    // Includes the totals row, and whatever row stands in its place.
    QStringList column(int c) {
        QStringList out;
        for (int r = 0; r < platform::listview_row_count(list); ++r)
            out << platform::listview_cell_text(list, r, c);
        return out;
    }
    QStringList titles() {
        QStringList out;
        for (int c = 0; c < platform::listview_column_count(list); ++c)
            out << platform::listview_column_title(list, c);
        return out;
    }

    std::unique_ptr<shell::MainWindow> window;
    charging::ChargeQueryPage* page = nullptr;
    QTableView* list = nullptr;
    qint64 first = 0, second = 0;
    std::vector<qint64> printed;
    std::vector<int> waits;
};

TEST_F(ChargeQueryPageTest, EntryShowsThePaidColumnsWithoutRows) {
    // The query kind starts as arrears, so entering the page must reset it to paid.
    shell::charge_query_kind = charging::kUnpaidChargeKind;
    // Hiding 发票号 leaves 11 of the 12 paid columns. 系统流水 is then still at index 7.
    exec(s("update 查询列 set 显示='假' where 类名='收费查询' and 列名='发票号'"));
    EXPECT_TRUE(window->run_action(s(a::kMainNavChargeQuery)));
    EXPECT_EQ(window->content_tabs()->currentIndex(), shell::kPageChargeQuery);
    EXPECT_EQ(shell::charge_query_kind, charging::kPaidChargeKind);
    EXPECT_EQ(platform::listview_row_count(list), 0);
    EXPECT_EQ(titles().size(), 11);
    EXPECT_EQ(titles()[7], s("系统流水"));
    // Entering the page shows no message box.
    EXPECT_TRUE(ui.box_texts().isEmpty());
}

TEST_F(ChargeQueryPageTest, PaidTabRefusesAnEmptyTickedComboThenLists) {
    shell::current_operator = s("李四");
    grant("李四", "收费查询");
    int runs = 0;
    // The handler drives the modal window and returns its result, as if the clerk closed it.
    ui.on_modal(s("charging::ChargeQueryWindow"), [&](QDialog* d) {
        auto* w = static_cast<charging::ChargeQueryWindow*>(d);
        Ui::ChargeQueryWindow* f = w->form();
        ++runs;
        EXPECT_EQ(w->windowTitle(), s("收费查询"));
        EXPECT_EQ(f->年选择框->value(), 2024);
        EXPECT_EQ(f->月选择框->value(), 3);
        EXPECT_EQ(f->未收费日期_起->date(), QDate(2024, 3, 1));
        // The collector box lists both collectors from 收费员 plus a 预存扣款 entry.
        EXPECT_EQ(f->已收费组合框_收费人员->count(), 3);  // 李四, 张三, 预存扣款
        EXPECT_EQ(f->已收费组合框_收费人员->itemText(2), s("预存扣款"));
        f->已收费选择框_收费人员->setChecked(true);
        w->on_charge_query_paid_ok_click();
        // The refused OK leaves the window open, so the expected box is shown and the clerk can
        // fix the value.
        EXPECT_EQ(w->result(), QDialog::Rejected);  // still open
        f->已收费组合框_收费人员->setCurrentText(s("李四"));
        f->已收费日期_起->setDate(QDate(2024, 3, 1));
        w->on_charge_query_paid_ok_click();
        return w->result();
    });
    // The refusal box is queued before the click that opens the window.
    ui.expect_box(s("收费人费不能为空!"));
    page->form()->收费_查询->click();
    // The handler ran once, so the refusal did not close and reopen the window.
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(column(0), (QStringList{s("0001"), s("0001"), s("合计")}));
    EXPECT_EQ(column(7), (QStringList{s("№000000001"), s("№000000001"), s("")}));
    EXPECT_EQ(platform::listview_cell_text(list, 2, 1), s("发票张数:1"));
    // The totals row gives one serial, and 50.00 + 29.50 = 79.50.
    EXPECT_EQ(platform::listview_cell_text(list, 2, 3), s("79.50"));
}

TEST_F(ChargeQueryPageTest, ArrearsTabAndVoidTab) {
    ui.on_modal(s("charging::ChargeQueryWindow"), [](QDialog* d) {
        auto* w = static_cast<charging::ChargeQueryWindow*>(d);
        w->form()->选择夹_窗口->setCurrentIndex(1);
        EXPECT_TRUE(w->form()->未收费按钮_确定->isDefault());
        // Unlike the paid tab, the arrears tab accepts a ticked street left empty. Here it matches
        // no household.
        w->form()->未收费选择框_居住街道->setChecked(true);  // empty street: accepted
        w->on_charge_query_unpaid_ok_click();
        return w->result();
    });
    page->on_main_charge_query_click();
    EXPECT_EQ(shell::charge_query_kind, charging::kUnpaidChargeKind);
    EXPECT_EQ(titles().size(), 16);
    EXPECT_EQ(column(0), (QStringList{s("合计：")}));
    // With no row selected the popup is not allowed.
    EXPECT_TRUE(page->popup_allowed() == false);
    platform::listview_select_row(list, 0);
    // The arrears totals row starts with "合计：", so it is not treated as the paid totals row.
    EXPECT_TRUE(page->popup_allowed());  // "合计：" is no paid totals row
    ui.expect_box(s("只能修改已收费的记录!"));
    // Editing refuses because the list is an arrears list.
    page->on_main_charge_edit_click();
    ui.expect_box(s("请在列设置中选择显示系统流水列！"));
    // Voiding asks for the serial column, which the arrears list does not have.
    page->on_main_charge_void_click();

    ui.on_modal(s("charging::ChargeQueryWindow"), [](QDialog* d) {
        auto* w = static_cast<charging::ChargeQueryWindow*>(d);
        w->form()->选择夹_窗口->setCurrentIndex(1);
        w->on_charge_query_unpaid_ok_click();
        return w->result();
    });
    page->on_main_charge_query_click();
    // Only bill 202 of household 0002 is unpaid.
    EXPECT_EQ(column(0), (QStringList{s("0002"), s("合计：")}));
    EXPECT_EQ(platform::listview_cell_text(list, 0, 10), s("7.00"));
    // The work table of the default operator holds just the one bill. The totals row is added when
    // the table is listed.
    EXPECT_EQ(value(s("select count(*) from [T_WSFCX管理员]")), s("1"));

    // Voiding the first payment leaves one 标志=2 row for the void tab to list.
    charging::void_payment(db(), first, context());
    ui.on_modal(s("charging::ChargeQueryWindow"), [](QDialog* d) {
        auto* w = static_cast<charging::ChargeQueryWindow*>(d);
        w->form()->选择夹_窗口->setCurrentIndex(2);
        w->on_charge_query_void_ok_click();
        return w->result();
    });
    page->on_main_charge_query_click();
    EXPECT_EQ(shell::charge_query_kind, charging::kPaidChargeKind);
    // The voided payment lists as a single row carrying its serial, then the totals row.
    EXPECT_EQ(column(7), (QStringList{s("№000000001"), s("")}));
    // That row carries the whole payment, 50 + 29.5.
    EXPECT_EQ(platform::listview_cell_text(list, 0, 3), s("79.50"));
}

TEST_F(ChargeQueryPageTest, QuickLookUps) {
    ui.expect_input(s("№000000002"));
    page->on_main_charge_by_serial_click();
    EXPECT_EQ(column(0), (QStringList{s("0002"), s("合计")}));
    // The serial look-up asks with this caption and starts the box with the sign already typed.
    EXPECT_EQ(ui.inputs().back().caption, s("已收费查询--按流水号"));
    EXPECT_EQ(ui.inputs().back().initial, s("№"));
    ui.expect_input(s("000000002"));  // as the receipt shows it after "№"
    page->on_main_charge_by_serial_click();
    EXPECT_EQ(column(0), (QStringList{s("0002"), s("合计")}));
    ui.expect_input(s("1000000001"));
    page->on_main_charge_by_serial_click();
    // The full stored serial finds the first payment's two bills plus the totals row.
    EXPECT_EQ(column(0).size(), 3);

    // Each look-up that finds nothing says so in a box.
    ui.expect_input(s("abc")).expect_box(s("无效收据号!"));
    page->on_main_charge_by_serial_click();
    ui.expect_input(s("nope")).expect_box(s("无效发票号!"));
    page->on_main_charge_by_invoice_click();
    ui.expect_input(s("F-1"));
    page->on_main_charge_by_invoice_click();
    EXPECT_EQ(column(0).size(), 3);
    ui.expect_input(s("C88"));
    page->on_main_charge_by_card_click();
    EXPECT_EQ(column(0), (QStringList{s("0002"), s("合计")}));
    // Cancelling the input runs no look-up, so the list keeps the card result.
    ui.cancel_input();
    page->on_main_charge_by_household_click();
    EXPECT_EQ(column(0), (QStringList{s("0002"), s("合计")}));  // unchanged

    // This operator has no grant, so the look-up is refused.
    shell::current_operator = s("张三");
    ui.expect_box(s("您没有取得授权！"));
    page->on_main_charge_by_card_click();
}

// A list read part-way (a stand-in failure on the second void row of the void tab): the row
// read, then the row that says the list was not read to its end in place of the totals, and the
// database's text in a box once the list is shown.
TEST_F(ChargeQueryPageTest, AListReadPartWaySaysSoInPlaceOfItsTotals) {
    // These two bills are marked 标志=2 directly. The read fails on the second one.
    bill("0001", 301, 5, 5);
    bill("0002", 302, 6, 6);
    exec(s("update 总收费 set 标志=2 where 收据号 in (301,302)"));
    const harness::FailingReads failing(db(), "总收费", "收据号=302");
    // The database's text is queued as the one box shown after the list.
    ui.expect_box(s("数据库读取失败：数据库操作失败（读取失败）"));
    // Read in the order the bills lie, every column by its plain name (through the stand-in's
    // view a column named as table.column takes that as its name).
    charging::fill_paid_charge_list(
        list, s("select * from 用户信息表,总收费 where 用户信息表.户号=总收费.户号 and 总收费.标志=2"),
        window.get());
    // The row read comes first, then a row saying the read failed in place of the totals.
    EXPECT_EQ(column(0), (QStringList{s("0001"), s("数据库读取失败")}));
    EXPECT_EQ(column(3), (QStringList{s("5.00"), s("")}));
    EXPECT_EQ(ui.boxes().size(), 1u);
    platform::listview_select_row(list, 1);
    // The failure row holds no bill, so it gets no popup.
    EXPECT_FALSE(page->popup_allowed());  // no bill
}

// The operator is given both query and void rights, and is the first payment's collector.
TEST_F(ChargeQueryPageTest, VoidFromTheListAsTheCollector) {
    shell::current_operator = s("李四");
    grant("李四", "收费查询");
    grant("李四", "收费作废");
    list_household("0001");
    // With no row selected, voiding asks for a row.
    ui.expect_box(s("请选择待作废的记录！"));
    page->on_main_charge_void_click();
    platform::listview_select_row(list, 2);  // the totals row has no serial
    ui.expect_box(s("请选择待作废的记录！"));
    page->on_main_charge_void_click();

    // Bill 201 was collected by the other collector, so this operator may not void it.
    list_household("0002");
    platform::listview_select_row(list, 0);
    ui.expect_box(s("只有管理员或该条记录的收费人员才能作废。"));
    page->on_main_charge_void_click();

    list_household("0001");
    platform::listview_select_row(list, 1);
    // The confirmation is answered Cancel, so nothing is voided.
    ui.expect_box(s("确定作废流水号为【№000000001】的记录吗？"), platform::MsgResult::Cancel);
    page->on_main_charge_void_click();
    EXPECT_EQ(ui.boxes().back().caption, s("警告"));
    EXPECT_EQ(ui.boxes().back().icon, platform::MsgIcon::Question);
    EXPECT_EQ(ui.boxes().back().buttons, platform::MsgButtons::OkCancel);
    // No 标志=2 row exists after the cancel.
    EXPECT_EQ(count(s("select count(*) from 总收费 where 标志=2")), 0);

    const int beeps = ui.beep_count();
    // The popup's void is confirmed with OK, then reports success.
    ui.expect_box(s("确定作废"), platform::MsgResult::Ok).expect_box(s("作废成功！"));
    window->run_action(s(a::kMainChargePopupVoid));
    // A successful void beeps once.
    EXPECT_EQ(ui.beep_count(), beeps + 1);
    // Household 0001's two bills now count under 收费标志=1.
    EXPECT_EQ(count(s("select count(*) from 总收费 where 收费标志=1 and 户号='0001'")), 2);
    // The one void row holds the payment's total, 50 + 29.5.
    EXPECT_EQ(value(s("select 实收金额 from 总收费 where 标志=2")), s("79.5"));
    // The list is shown again: the voided payment is no longer among the paid ones.
    EXPECT_EQ(column(0), (QStringList{s("合计")}));
}

TEST_F(ChargeQueryPageTest, HiddenSerialColumnIsAskedFor) {
    // Hiding 系统流水 makes voiding ask for it and editing ask for the 收据号 column.
    exec(s("update 查询列 set 显示='假' where 类名='收费查询' and 列名='系统流水'"));
    list_household("0001");
    platform::listview_select_row(list, 0);
    ui.expect_box(s("请在列设置中选择显示系统流水列！"));
    page->on_main_charge_void_click();
    ui.expect_box(s("请在列设置中选择显示收据号列！"));
    page->on_main_charge_edit_click();
}

TEST_F(ChargeQueryPageTest, EditTheLastBillOrTheOneDoubleClicked) {
    list_household("0001");
    platform::listview_select_row(list, 0);
    // A serial with two bills edits the last one by default and says so before the window opens.
    ui.expect_box(s("该流水号下有2条收费记录,默认修改最后一条记录!"));
    ui.on_modal(s("charging::ChargeRecordEditWindow"), [this](QDialog* d) {
        auto* w = static_cast<charging::ChargeRecordEditWindow*>(d);
        Ui::ChargeRecordEditWindow* f = w->form();
        EXPECT_EQ(w->windowTitle(), s("修改收费记录"));
        // That notice has no icon.
        EXPECT_EQ(ui.boxes().back().icon, platform::MsgIcon::None);
        // Bill number 102 shows as №02: its leading 1 becomes the sign.
        EXPECT_EQ(f->编辑框_收据号->text(), s("№02"));
        EXPECT_EQ(f->实收->text(), s("29.50"));
        EXPECT_EQ(f->组合框_收费人员->currentText(), s("李四"));
        EXPECT_EQ(f->收费日期框->date(), QDate(2024, 3, 18));
        EXPECT_EQ(platform::listview_row_count(f->表单), 2);
        EXPECT_EQ(charging::edited_bill_number, 102);

        // Double-clicking the edit list's first row switches to bill 101.
        w->on_edit_list_double_click(0);
        EXPECT_EQ(f->编辑框_收据号->text(), s("№01"));
        EXPECT_EQ(f->实收->text(), s("50.00"));
        EXPECT_EQ(charging::edited_bill_number, 101);

        // A box that holds no amount is named and the cursor goes back to it.
        f->实收->setText(s("abc"));
        // An amount that is not a number is refused, and the window stays open.
        ui.expect_box(s("实收金额不是有效的金额（只能是数字，最多两位小数），请重新输入！"));
        w->on_edit_save_click();
        EXPECT_EQ(w->result(), QDialog::Rejected);
        EXPECT_EQ(w->focusWidget(), f->实收);
        f->实收->setText(s("48"));
        // "5O" ends with a letter, so it is not a valid amount. The box is focused with the text
        // selected.
        f->应收金额->setText(s("5O"));
        ui.expect_box(s("应收金额不是有效的金额（只能是数字，最多两位小数），请重新输入！"));
        w->on_edit_save_click();
        EXPECT_EQ(w->result(), QDialog::Rejected);
        EXPECT_EQ(w->focusWidget(), f->应收金额);
        EXPECT_EQ(f->应收金额->selectedText(), s("5O"));
        f->应收金额->setText(s("50"));
        f->实收->setText(s("48"));
        // An empty cost box is saved as 0 and shows 0 afterwards.
        f->成本金额->setText(s(""));
        f->组合框_收费人员->setCurrentText(s("张三"));
        ui.expect_box(s("修改成功！"));
        w->on_edit_save_click();
        EXPECT_EQ(f->成本金额->text(), s("0"));
        return w->result();
    });
    // The first row selected opens the window; the handler saves bill 101's changes.
    page->on_main_charge_edit_click();
    EXPECT_EQ(rows(s("select 实收金额,收费人员,成本金额 from 总收费 where 收据号=101")),
              (QList<QStringList>{{s("48"), s("张三"), s("0")}}));
    // Bill 102 keeps its paid 29.5.
    EXPECT_EQ(value(s("select 实收金额 from 总收费 where 收据号=102")), s("29.5"));
    // The log entry names the bill and each changed field, old value then new.
    EXPECT_EQ(value(s("select 备注 from 日志管理 where 当前项目='收费修改'")),
              s("修改收据号：№01把原实收金额：50修改为：48把原收费人员：李四修改为：张三"));

    // The first bill of the serial now names 张三: 李四 may no longer edit it; without the
    // right nobody but the administrator may.
    shell::current_operator = s("李四");
    // Even with the right, the bill's collector now differs from this operator, so the edit is
    // refused.
    grant("李四", "收费修改");
    ui.expect_box(s("只有管理员或该条记录的收费人员才能修改！"));
    page->on_main_charge_edit_click();
    // An operator with no right is refused before the collector is checked.
    shell::current_operator = s("王八");
    ui.expect_box(s("您没有取得授权！"));
    page->on_main_charge_edit_click();
}

TEST_F(ChargeQueryPageTest, PopupOnDataRowsAndItsReprint) {
    list_household("0001");
    // Row 2 is the paid totals row of household 0001.
    platform::listview_select_row(list, 2);
    EXPECT_FALSE(page->popup_allowed());  // the paid totals row
    platform::listview_select_row(list, 1);
    EXPECT_TRUE(page->popup_allowed());
    // A right-click selects the row under the mouse and pops the menu up there, not on the
    // totals row.
    window->show();
    // The window is shown so the menu can become visible.
    window->run_action(s(a::kMainNavChargeQuery));
    list_household("0001");
    QMenu* menu = window->charge_query_menu();
    // A right-click on the totals row shows no menu.
    page->on_main_charge_list_right_click(list->visualRect(list->model()->index(2, 0)).center());
    EXPECT_FALSE(menu->isVisible());
    // A right-click on a data row selects that row and shows the menu.
    page->on_main_charge_list_right_click(list->visualRect(list->model()->index(1, 0)).center());
    EXPECT_EQ(platform::listview_selected_row(list), 1);
    EXPECT_TRUE(menu->isVisible());
    menu->hide();
    const QList<QAction*> items = menu->actions();
    ASSERT_EQ(items.size(), 7);
    EXPECT_TRUE(items[1]->isEnabled());

    // 导出 proposes the page's file name; cancelling writes nothing.
    ui.expect_file(QString());
    window->run_action(s(a::kMainChargePopupExport));
    ASSERT_EQ(ui.file_requests().size(), 1u);
    EXPECT_EQ(ui.file_requests()[0].file_name, s("收费查询明细表.xls"));

    // Reprint prints the selected row's serial once and logs it in display form.
    window->run_action(s(a::kMainChargePopupReprint));
    EXPECT_EQ(printed, (std::vector<qint64>{first}));
    EXPECT_EQ(value(s("select 备注 from 日志管理 where 当前项目='流水号重打'")),
              s("打印流水号：№000000001"));
    // Clearing the selection makes reprint ask for a row.
    platform::listview_select_row(list, -1);
    ui.expect_box(s("请选择待修改的记录！"));
    window->run_action(s(a::kMainChargePopupReprint));
    shell::current_operator = s("李四");
    // An operator with no right is refused, and nothing more is printed.
    ui.expect_box(s("您没有取得授权！"));
    window->run_action(s(a::kMainChargePopupReprint));
    EXPECT_EQ(printed.size(), 1u);
}

TEST_F(ChargeQueryPageTest, ReprintWindowRangeAndRefusals) {
    ui.on_modal(s("charging::ReceiptReprintWindow"), [this](QDialog* d) {
        auto* w = static_cast<charging::ReceiptReprintWindow*>(d);
        Ui::ReceiptReprintWindow* f = w->form();
        EXPECT_EQ(w->windowTitle(), s("收据重新打印"));
        EXPECT_EQ(f->透明标签1->text(), s("流水号："));
        // Scheme 1 relabels the first number as 收据号; scheme 0 restores 流水号.
        f->组合框_打印方案->setCurrentIndex(1);
        EXPECT_EQ(f->透明标签1->text(), s("收据号："));
        f->组合框_打印方案->setCurrentIndex(0);
        EXPECT_EQ(f->透明标签1->text(), s("流水号："));
        // Typing the first number copies it into the second box.
        f->编辑框_收据号1->setText(s("№000000001"));
        EXPECT_EQ(f->编辑框_收据号2->text(), s("№000000001"));

        // A copy count of 0 is refused.
        f->编辑框_张数->setText(s("0"));
        ui.expect_box(s("发票张数不能小于０!"));
        w->on_reprint_print_click();
        f->编辑框_张数->setText(s("1"));
        // Numbers typed without "№" are the digits the receipts show after it.
        f->编辑框_收据号1->setText(s("2"));
        f->编辑框_收据号2->setText(s("1"));
        ui.expect_box(s("流水号2必须大于等于收据号1"));
        w->on_reprint_print_click();
        EXPECT_TRUE(printed.empty());

        // The range covers serials 1000000001 to 1000000009. Only the two existing payments print.
        f->编辑框_收据号1->setText(s("000000001"));
        f->编辑框_收据号2->setText(s("№000000009"));
        f->编辑框_时间->setText(s("2"));
        w->on_reprint_print_click();
        EXPECT_EQ(printed, (std::vector<qint64>{first, second}));
        // A delay of "2" becomes a 2000 ms wait after each of the two prints.
        EXPECT_EQ(waits, (std::vector<int>{2000, 2000}));
        // The handler closes the window without accepting it.
        return QDialog::Rejected;
    });
    window->run_action(s(a::kMainMenuReprintReceipt));
    // The window opened exactly once for the granted operator.
    EXPECT_EQ(ui.modal_windows().size(), 1);

    shell::current_operator = s("李四");
    ui.expect_box(s("您没有取得授权！"));
    window->run_action(s(a::kMainMenuReprintReceipt));
    // For an operator with no right, no new window opens.
    EXPECT_EQ(ui.modal_windows().size(), 1);
}

}  // namespace
}  // namespace charging_test
