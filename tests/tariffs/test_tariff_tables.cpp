// The price book's maintenance windows driven through their own buttons: fee items, price
// categories, tiers, surcharges, monthly base-quantity windows and banks, with their refusals,
// messages, log rows and the rows written.
#include <gtest/gtest.h>

#ifndef SQLITE_HAS_CODEC
// Defined before the SQLCipher header so that the header is read with codec support switched on;
// the header is needed only for the direct sqlite3_exec call in the base-quantity failure test.
#define SQLITE_HAS_CODEC 1
#endif
#include <sqlcipher/sqlite3.h>

#include <QHeaderView>
#include <memory>

#include "harness/screenshots.h"
#include "shell/skin.h"
#include "tariff_window_fixture.h"
#include "tariffs/direct_entry_windows.h"
#include "tariffs/fee_items_window.h"
#include "tariffs/price_categories_window.h"
#include "tariffs/surcharges_window.h"
#include "tariffs/tariff_tables.h"
#include "tariffs/tiered_prices_window.h"

using namespace tariffs_test;
using platform::MsgResult;

namespace {

// ---- fee items ----

class FeeItems : public TariffTest {
protected:
    // Prepares the FeeItemInfoWindow that the 按钮1 click opens: the name is typed in, and a billing
    // mode is chosen only when one is given. Otherwise the dialog's own default mode is what gets
    // saved.
    void add(tariffs::FeeItemsWindow& w, const QString& name, const QString& mode = {}) {
        on_dialog("tariffs::FeeItemInfoWindow", "按钮_确定", [name, mode](QDialog* d) {
            edit(d, "编辑框_项目名称")->setText(name);
            if (!mode.isEmpty()) choose(combo(d, "组合框_计费模式"), mode);
        });
        button(&w, "按钮1")->click();
    }
};

// Four adds on one window: a padded name is stored trimmed, its exact repeat is refused, a lone
// full-width space counts as an empty name, and a name containing a quote is stored as typed.
TEST_F(FeeItems, AddsTrimmedNamesOnceAndListsThemInOrder) {
    tariffs::FeeItemsWindow w;
    EXPECT_EQ(w.windowTitle(), s("收费项目"));
    QTableView* list = unit<QTableView>(&w, "超级列表框_收费项目");
    EXPECT_EQ(platform::listview_column_title(list, 1), s("收费模式"));
    // The set width is the least the column gets; a mode's name wider than that widens it.
    EXPECT_GE(platform::listview_column_width(list, 1), 85);
    EXPECT_GE(platform::listview_column_width(list, 1),
              list->fontMetrics().horizontalAdvance(s("实际用量模式")));

    ui.expect_box(s("执行成功!"));
    add(w, s("  燃气 "));
    ui.expect_box(s("收费项目重复!"));
    add(w, s("燃气"));
    ui.expect_box(s("项目名称不能为空！"));
    add(w, s("　"));
    // A quote is part of the name, not of the statement.
    ui.expect_box(s("执行成功!"));
    add(w, s("O'Gas"));

    // There are five rows: the three seeded fee items first, then the two added ones in the order
    // they were added. A new item defaults to 实际用量模式, with 关闭 three times and 个位.
    EXPECT_EQ(listed(list).size(), 5);
    EXPECT_EQ(listed(list).at(3),
              (QStringList{s("燃气"), s("实际用量模式"), s("关闭"), s("关闭"), s("关闭"), s("个位")}));
    EXPECT_EQ(listed(list).at(4).first(), s("O'Gas"));
    // The log note shows "O Gas" with a space where the quote was, while the list and the table
    // keep "O'Gas".
    EXPECT_EQ(log_rows_text(), s("基本设置|收费项目设置|添加收费项目【燃气】\n"
                                 "基本设置|收费项目设置|添加收费项目【O Gas】"));
}

// The row is inserted with non-default modes, so the modify dialog must load each mode from the
// table rather than show its defaults, and it must keep the name box disabled.
TEST_F(FeeItems, ModifyKeepsTheNameAndRestoresTheModes) {
    exec(s("insert into 收费项目 (项目名称,计费模式,收零用量,阶梯收费,自动损耗,损耗位数) values "
           "('燃气','基本用量模式','开启','开启','关闭','十分位')"));
    tariffs::FeeItemsWindow w;
    QTableView* list = unit<QTableView>(&w, "超级列表框_收费项目");

    // With no selection, 修改 shows only a message and opens no dialog.
    ui.expect_box(s("请选择待修改的收费项目!"));
    button(&w, "修改")->click();
    EXPECT_TRUE(ui.modal_windows().isEmpty());

    select_row(list, s("项目名称"), s("燃气"));
    ui.on_modal(s("tariffs::FeeItemInfoWindow"), [](QDialog* d) {
        EXPECT_FALSE(edit(d, "编辑框_项目名称")->isEnabled());
        EXPECT_EQ(button(d, "按钮_确定")->text(), s("保  存&Q"));
        EXPECT_EQ(combo(d, "组合框_计费模式")->currentText(), s("基本用量模式"));
        EXPECT_EQ(combo(d, "组合框_收零用量")->currentText(), s("开启"));
        EXPECT_EQ(combo(d, "组合框_阶梯收费")->currentText(), s("开启"));
        EXPECT_EQ(combo(d, "组合框_损耗位数")->currentText(), s("十分位"));
        // Picking actual usage switches zero usage off; it may be switched on again.
        choose(combo(d, "组合框_计费模式"), s("实际用量模式"));
        EXPECT_EQ(combo(d, "组合框_收零用量")->currentText(), s("关闭"));
        choose(combo(d, "组合框_收零用量"), s("开启"));
        choose(combo(d, "组合框_损耗位数"), s("百分位"));
        button(d, "按钮_确定")->click();
        return d->result();
    });
    ui.expect_box(s("执行成功!"));
    button(&w, "修改")->click();
    // The stored row reflects the manual re-enable of 收零用量 after the switch to 实际用量模式 turned it
    // off, as well as the new 损耗位数.
    EXPECT_EQ(rows(s("select 计费模式,收零用量,阶梯收费,损耗位数 from 收费项目 where 项目名称='燃气'")),
              (QList<QStringList>{{s("实际用量模式"), s("开启"), s("开启"), s("百分位")}}));
    EXPECT_EQ(value(s("select 备注 from 日志管理")), s("修改收费项目【燃气】"));
}

// The three seeded items are refused by name whenever they are selected. 燃气 goes only after Ok,
// and the earlier Cancel leaves all four rows.
TEST_F(FeeItems, SystemItemsStayOthersGoAfterOk) {
    exec(s("insert into 收费项目 (项目名称) values ('燃气')"));
    exec(s("insert into 水价类别 (编号,水价类别,收费项目,价格) values (2,'民用','燃气',3)"));
    tariffs::FeeItemsWindow w;
    QTableView* list = unit<QTableView>(&w, "超级列表框_收费项目");
    QPushButton* remove = button(&w, "删除");

    ui.expect_box(s("请选择待删除的收费项目!"));
    remove->click();
    for (const char* name : {"物业", "电费", "水费"}) {
        select_row(list, s("项目名称"), s(name));
        ui.expect_box(s("收费项目【") + s(name) + s("】为系统默认，不能删除！"));
        remove->click();
    }
    select_row(list, s("项目名称"), s("燃气"));
    ui.expect_box(s("确定要删除收费项目【燃气】的记录吗？"), MsgResult::Cancel);
    remove->click();
    // The delete confirmation is a 警告 box with Ok and Cancel, and the last box recorded at this
    // point is that confirmation.
    EXPECT_EQ(ui.boxes().back().caption, s("警告"));
    EXPECT_EQ(ui.boxes().back().buttons, platform::MsgButtons::OkCancel);
    EXPECT_EQ(count(s("select count(*) from 收费项目")), 4);

    ui.expect_box(s("确定要删除收费项目【燃气】"), MsgResult::Ok).expect_box(s("删除成功!"));
    remove->click();
    EXPECT_EQ(count(s("select count(*) from 收费项目")), 3);
    EXPECT_EQ(listed(list).size(), 3);
    // Nothing follows the delete: the category keeps its fee item's name.
    EXPECT_EQ(count(s("select count(*) from 水价类别 where 收费项目='燃气'")), 1);
    EXPECT_EQ(ui.beep_count(), 2);
}

// Without a 权限管理 row for 收费项目设置 the entry is refused. Once a row for 张三 with 权限标识 1 exists, the
// same entry opens FeeItemsWindow modally.
TEST_F(FeeItems, MenuEntryNeedsThePermission) {
    shell::current_operator = s("张三");
    ui.expect_box(s("您没有取得授权！"));
    tariffs::on_menu_fee_items();
    EXPECT_TRUE(ui.modal_windows().isEmpty());
    exec(s("insert into 权限管理 (当前项目,人员姓名,权限标识) values ('收费项目设置','张三',1)"));
    ui.on_modal(s("tariffs::FeeItemsWindow"), [](QDialog* w) { return w->result(); });
    tariffs::on_menu_fee_items();
    EXPECT_EQ(ui.modal_windows(), QStringList{s("tariffs::FeeItemsWindow")});
}

// ---- price categories ----

class PriceCategories : public TariffTest {
protected:
    // Fills the category dialog. An empty item leaves the fee-item combo unpicked, which is how
    // the missing fee item refusal is reached. Base and rate default to empty text, which the list
    // at the end shows stored as 0.
    void add(tariffs::PriceCategoriesWindow& w, const QString& item, const QString& name, const QString& price,
             const QString& base = {}, const QString& rate = {}) {
        on_dialog("tariffs::PriceCategoryInfoWindow", "按钮_确定", [=](QDialog* d) {
            if (!item.isEmpty()) choose(combo(d, "组合框_收费项目"), item);
            edit(d, "编辑框_名称")->setText(name);
            edit(d, "编辑框_价格")->setText(price);
            edit(d, "编辑框_基本方")->setText(base);
            edit(d, "编辑框_比例")->setText(rate);
        });
        button(&w, "按钮1")->click();
    }
};

// The refusals come in this order: missing fee item, blank name, then a price not above zero. Even
// 0.00000001 gets the 小于等于0 message.
TEST_F(PriceCategories, AddsWithItsChecksAndNumbersByRowCount) {
    tariffs::PriceCategoriesWindow w;
    QTableView* list = unit<QTableView>(&w, "超级列表框1");
    ui.expect_box(s("收费项目不能为空,请选择收费项目或在收费项目设置中添加!"));
    add(w, {}, s("居民"), s("2"));
    ui.expect_box(s("类别名称不能为空!"));
    add(w, s("水费"), s(" "), s("2"));
    ui.expect_box(s("类别价格不能小于等于0!"));
    add(w, s("水费"), s("居民"), s("0.00000001"));

    ui.expect_box(s("添加成功！"));
    add(w, s("水费"), s("居民"), s("2.5"), s("3"), s("5"));
    EXPECT_EQ(ui.boxes().back().caption, s("提示"));
    ui.expect_box(s("待添加的类别名称重复!"));
    add(w, s("水费"), s("居民"), s("3"));
    // The same name under another fee item, and the mixed-use category, are categories too.
    ui.expect_box(s("添加成功！")).expect_box(s("添加成功！"));
    add(w, s("电费"), s("居民"), s("0.56"));
    add(w, s("水费"), s("混合用水"), s("3"));

    // 编号 follows the row count. The seeded 住宅 row is 1 and each successful add takes the next
    // number, 2 to 4, whichever fee item it belongs to. Prices are listed with four decimals.
    EXPECT_EQ(listed(list), (QList<QStringList>{
                                {s("物业"), s("住宅"), s("1.2000"), s("0"), s("0"), s("1")},
                                {s("水费"), s("居民"), s("2.5000"), s("3"), s("5"), s("2")},
                                {s("电费"), s("居民"), s("0.5600"), s("0"), s("0"), s("3")},
                                {s("水费"), s("混合用水"), s("3.0000"), s("0"), s("0"), s("4")},
                            }));
    EXPECT_EQ(value(s("select 备注 from 日志管理 order by ID")), s("添加收费项目：水费价格类别：居民 基本度数：3编号：2"));
}

// 商业 exists under both 水费 and 电费. Renaming 水费's 商业 to 居民 is refused because 水费 already has a 居民,
// while 电费's 商业 must survive the rename that later succeeds.
TEST_F(PriceCategories, RenameIsRefusedOntoANameTheFeeItemHasAndDeleteTakesOnePair) {
    exec(s("insert into 水价类别 (编号,水价类别,收费项目,价格,基本方,电损率) values (2,'居民','水费',2.5,0,0)"));
    exec(s("insert into 水价类别 (编号,水价类别,收费项目,价格,基本方,电损率) values (3,'商业','水费',4,0,0)"));
    exec(s("insert into 水价类别 (编号,水价类别,收费项目,价格,基本方,电损率) values (4,'商业','电费',1,0,0)"));
    tariffs::PriceCategoriesWindow w;
    QTableView* list = unit<QTableView>(&w, "超级列表框1");
    select_row(list, s("编号"), s("3"));

    // Each call modifies the selected row, 编号 3. The fee-item combo is disabled in the dialog, so
    // only the name and the price can change.
    auto modify = [&](const QString& name, const QString& price) {
        ui.on_modal(s("tariffs::PriceCategoryInfoWindow"), [=](QDialog* d) {
            EXPECT_FALSE(combo(d, "组合框_收费项目")->isEnabled());
            EXPECT_EQ(combo(d, "组合框_收费项目")->currentText(), s("水费"));
            edit(d, "编辑框_名称")->setText(name);
            edit(d, "编辑框_价格")->setText(price);
            button(d, "按钮_确定")->click();
            return d->result();
        });
        button(&w, "修改")->click();
    };
    ui.expect_box(s("类别名称【居民】已存在,不能重复!"));
    modify(s("居民"), s("4"));
    ui.expect_box(s("修改成功！"));
    modify(s("工业"), s("4.5"));
    EXPECT_EQ(rows(s("select 水价类别,价格 from 水价类别 where 编号=3")), (QList<QStringList>{{s("工业"), s("4.5")}}));
    // The other fee item's same-named category is untouched.
    EXPECT_EQ(value(s("select 价格 from 水价类别 where 收费项目='电费'")), s("1"));

    // Selecting by 收费项目 picks 电费's row, and the delete removes only that fee item and category
    // pair, leaving three of the four rows; its log note names only the category.
    select_row(list, s("收费项目"), s("电费"));
    ui.expect_box(s("确认要删除收费项目【电费】及价格类别【商业】吗？\r\n该操作不可逆,请慎重!"), MsgResult::Yes)
        .expect_box(s("删除收费项目【电费】及价格类别【商业】成功！"));
    button(&w, "删除")->click();
    EXPECT_EQ(count(s("select count(*) from 水价类别")), 3);
    EXPECT_EQ(value(s("select 备注 from 日志管理 order by ID desc")), s("删除价格类别【商业】"));
}

// ---- tiers ----

class Tiers : public TariffTest {
protected:
    // Two categories are both named 居民 under different fee items, so the tier checks can show that
    // tiers are kept per fee item.
    void SetUp() override {
        TariffTest::SetUp();
        exec(s("insert into 水价类别 (编号,水价类别,收费项目,价格) values (2,'居民','水费',2)"));
        exec(s("insert into 水价类别 (编号,水价类别,收费项目,价格) values (3,'居民','电费',1)"));
    }
    // Adds a tier through the dialog; `start_seen` gets the start box's text after the pick.
    void add(tariffs::TieredPricesWindow& w, const QString& item, const QString& stop, const QString& price = s("2"),
             QString* start_seen = nullptr) {
        // Each new dialog opens with 起量 0. After the fee item and category are picked, the start
        // box is refilled from the tiers already stored, and start_seen captures that refilled
        // value.
        on_dialog("tariffs::TierInfoWindow", "按钮_确定", [=](QDialog* d) {
            EXPECT_EQ(edit(d, "编辑框_起量")->text(), s("0"));
            choose(combo(d, "组合框_收费项目"), item);
            choose(combo(d, "组合框_类别名称"), s("居民"));
            if (start_seen) *start_seen = edit(d, "编辑框_起量")->text();
            edit(d, "编辑框_价格")->setText(price);
            edit(d, "编辑框_止量")->setText(stop);
        });
        button(&w, "按钮1")->click();
    }
    QList<QStringList> tiers(const QString& item) {
        return rows(s("select 阶梯序号,阶梯起量,阶梯止量,类别价格 from 阶梯信息 where 收费项目=") +
                    platform::sql_quote(item) + s(" order by 阶梯序号"));
    }
};

// A stop of 0 against a start of 0 gives two boxes: the bound message, then the refusal to change
// the start. The start stays 0 and nothing is saved.
TEST_F(Tiers, NextStartAndBoundRules) {
    tariffs::TieredPricesWindow w;
    QString start;
    ui.expect_box(s("类别名称【居民】第【1】阶梯方量不能小于等于第【0】阶梯方量【0】方"))
        .expect_box(s("对不起不能改变阶梯起量!"));
    add(w, s("水费"), s("0"), s("2"), &start);
    EXPECT_EQ(start, s("0"));

    ui.expect_box(s("添加成功！"));
    add(w, s("水费"), s("100"), s("2.1"));
    ui.expect_box(s("止量不能小于起量!"));
    // Tier 1 now ends at 100, so the start is refilled as 101 and a stop of 100 is refused as
    // lower than the start.
    add(w, s("水费"), s("100"), s("3"), &start);
    EXPECT_EQ(start, s("101"));
    ui.expect_box(s("类别价格不能小于等于0!"));
    add(w, s("水费"), s("200"), s("0"));
    ui.expect_box(s("添加成功！"));
    add(w, s("水费"), s("200"), s("3"));

    EXPECT_EQ(tiers(s("水费")), (QList<QStringList>{{s("1"), s("0"), s("100"), s("2.1")},
                                                   {s("2"), s("101"), s("200"), s("3")}}));
    // The list shows the range as start至stop and the price with four decimals, and its last column
    // is the category's 编号 2.
    EXPECT_EQ(listed(unit<QTableView>(&w, "超级列表框1")).at(1),
              (QStringList{s("水费"), s("居民"), s("3.0000"), s("101至200"), s("2")}));
    EXPECT_EQ(value(s("select 备注 from 日志管理 order by ID desc")),
              s("添加收费项目：水费类别名称：居民 价格：3 起量：101 止量：200 编号：2"));
}

TEST_F(Tiers, NumbersStayUniqueAfterADeleteAndOtherFeeItemsAreUntouched) {
    // Three tiers for each of 水费 and 电费. Each tier runs from (k-1)*100+1 to k*100, except that k=1
    // starts at 0, which gives 0–100, 101–200 and 201–300.
    for (const char* item : {"水费", "电费"})
        for (int k = 1; k <= 3; ++k)
            exec(s("insert into 阶梯信息 (类别名称,收费项目,阶梯序号,阶梯起量,阶梯止量,类别价格) values ('居民','") +
                 s(item) + s("',") + QString::number(k) + u',' + QString::number(k == 1 ? 0 : (k - 1) * 100 + 1) +
                 u',' + QString::number(k * 100) + s(",2)"));
    tariffs::TieredPricesWindow w;
    QTableView* list = unit<QTableView>(&w, "超级列表框1");

    ui.expect_box(s("请选择待删除的阶梯类别！"));
    button(&w, "删除")->click();

    platform::listview_select_row(list, 1);  // 水费 tier 2
    ui.expect_box(s("确认要删除类别名称【居民】且阶梯序号【2】的设置吗？\r\n该操作不可逆,请慎重!"), MsgResult::Yes)
        .expect_box(s("删除成功！"));
    button(&w, "删除")->click();
    EXPECT_EQ(tiers(s("水费")).size(), 2);
    EXPECT_EQ(tiers(s("电费")).size(), 3);
    EXPECT_EQ(rows(s("select 当前项目,备注 from 日志管理")),
              (QList<QStringList>{{s("阶梯气价设置"), s("删除类别名称：居民 阶梯序号：2")}}));

    // After tier 2 is deleted, two 水费 tiers remain, yet the new tier is numbered 4 and starts at
    // 301, one past the highest stop of 300, so a 序号 is never reused.
    ui.expect_box(s("添加成功！"));
    add(w, s("水费"), s("400"));
    EXPECT_EQ(tiers(s("水费")).last(), (QStringList{s("4"), s("301"), s("400"), s("2")}));

    // Modifying 水费 tier 3 takes its previous bound from 水费's tiers and changes 水费 only.
    select_row(list, s("阶梯区间"), s("201至300"));
    // This confirms the selected row is 水费's, since 电费 has a tier with the same range.
    ASSERT_EQ(platform::listview_cell_text(list, platform::listview_selected_row(list), 0), s("水费"));
    ui.on_modal(s("tariffs::TierInfoWindow"), [](QDialog* d) {
        EXPECT_FALSE(combo(d, "组合框_类别名称")->isEnabled());
        EXPECT_EQ(edit(d, "编辑框_起量")->text(), s("201"));
        EXPECT_EQ(edit(d, "编辑框_止量")->text(), s("300"));
        edit(d, "编辑框_止量")->setText(s("350"));
        edit(d, "编辑框_价格")->setText(s("2.8"));
        button(d, "按钮_确定")->click();
        return d->result();
    });
    ui.expect_box(s("修改成功！"));
    button(&w, "修改")->click();
    EXPECT_EQ(tiers(s("水费")).at(1), (QStringList{s("3"), s("201"), s("350"), s("2.8")}));
    // 电费's tier 3 keeps its stop of 300 and its price of 2.
    EXPECT_EQ(tiers(s("电费")).at(2), (QStringList{s("3"), s("201"), s("300"), s("2")}));
}

// ---- surcharges ----

TEST_F(TariffTest, SurchargesAddRefuseDuplicatesAndDeleteWithinTheirFeeItem) {
    // The same surcharge name is added under 水费 and 电费, and a padded repeat within 水费 is refused.
    // Each row is then modified or deleted through its fee item.
    exec(s("insert into 水价类别 (编号,水价类别,收费项目,价格) values (2,'居民','水费',2)"));
    exec(s("insert into 水价类别 (编号,水价类别,收费项目,价格) values (3,'居民','电费',1)"));
    tariffs::SurchargesWindow w;
    QTableView* list = unit<QTableView>(&w, "超级列表框1");
    auto add = [&](const QString& item, const QString& name, const QString& price, const QString& method) {
        on_dialog("tariffs::SurchargeInfoWindow", "按钮_确定", [=](QDialog* d) {
            // Each dialog opens on 按用量, and picking a fee item leaves the category unselected
            // until it is chosen.
            EXPECT_EQ(combo(d, "组合框_计费方式")->currentText(), s("按用量"));
            choose(combo(d, "组合框_收费项目"), item);
            EXPECT_EQ(combo(d, "组合框_类别名称")->currentIndex(), -1);
            choose(combo(d, "组合框_类别名称"), s("居民"));
            choose(combo(d, "组合框_计费方式"), method);
            edit(d, "编辑框_名称")->setText(name);
            edit(d, "编辑框_价格")->setText(price);
        });
        button(&w, "按钮1")->click();
    };
    ui.expect_box(s("附加费名称不能为空!"));
    add(s("水费"), s(" "), s("1"), s("按用量"));
    ui.expect_box(s("附加费价格不能小于等于0!"));
    add(s("水费"), s("污水处理费"), s("0"), s("按用量"));
    ui.expect_box(s("添加成功！")).expect_box(s("添加成功！"));
    add(s("水费"), s("污水处理费"), s("0.8"), s("按用量"));
    add(s("电费"), s("污水处理费"), s("5"), s("固定金额"));
    ui.expect_box(s("待添加的附加费名称重复!"));
    // The leading space is trimmed, so the name matches 水费's existing 污水处理费 and is refused.
    add(s("水费"), s(" 污水处理费"), s("1"), s("按用量"));

    EXPECT_EQ(listed(list), (QList<QStringList>{{s("水费"), s("居民"), s("按用量"), s("污水处理费"), s("0.80")},
                                                {s("电费"), s("居民"), s("固定金额"), s("污水处理费"), s("5.00")}}));

    select_row(list, s("收费项目"), s("电费"));
    ui.on_modal(s("tariffs::SurchargeInfoWindow"), [](QDialog* d) {
        EXPECT_EQ(combo(d, "组合框_计费方式")->currentText(), s("固定金额"));
        EXPECT_EQ(edit(d, "编辑框_价格")->text(), s("5.00"));
        edit(d, "编辑框_价格")->setText(s("6"));
        button(d, "按钮_确定")->click();
        return d->result();
    });
    ui.expect_box(s("修改成功！"));
    button(&w, "修改")->click();
    // The list shows two decimals, but the stored price keeps the plain text: 0.8 for 水费 and the
    // new 6 for 电费, so the modify touched only the selected fee item's row.
    EXPECT_EQ(value(s("select 价格 from 附加费 where 收费项目='水费'")), s("0.8"));
    EXPECT_EQ(value(s("select 价格 from 附加费 where 收费项目='电费'")), s("6"));

    select_row(list, s("收费项目"), s("水费"));
    ui.expect_box(s("确认要删除电价类别【居民】附加费为【污水处理费】吗？"), MsgResult::Yes)
        .expect_box(s("删除电价类别【居民】附加费为【污水处理费】成功！"));
    button(&w, "删除")->click();
    EXPECT_EQ(ui.boxes().back().caption, s("删除成功"));
    // Only 电费's row remains, so the delete is keyed by fee item as well as by category and name.
    EXPECT_EQ(rows(s("select 收费项目 from 附加费")), (QList<QStringList>{{s("电费")}}));
}

// ---- monthly base-quantity windows ----

TEST_F(TariffTest, BaseQuantityWindowsAddInOrderOfChecksAndDeleteByNumber) {
    exec(s("insert into 水价类别 (编号,水价类别,收费项目,价格) values (2,'居民','水费',2)"));
    tariffs::MonthlyBaseAdjustWindow w;
    QTableView* list = unit<QTableView>(&w, "调整列表框");
    QPushButton* add = button(&w, "按钮_添加");
    // The fee-item combo lists the three seeded items in that order, and the category combo fills
    // only once a fee item is picked.
    EXPECT_EQ(items(combo(&w, "组合框_收费项目")), (QStringList{s("物业"), s("电费"), s("水费")}));

    // The checks come in this order: category first, then a quantity above zero.
    ui.expect_box(s("请选择价格类别！"));
    add->click();
    choose(combo(&w, "组合框_收费项目"), s("水费"));
    EXPECT_EQ(items(combo(&w, "组合框_价格类别")), QStringList{s("居民")});
    choose(combo(&w, "组合框_价格类别"), s("居民"));
    ui.expect_box(s("方数不能小于等于0！"));
    add->click();

    unit<QDateEdit>(&w, "日期框_起")->setDate(QDate(2012, 9, 5));
    unit<QDateEdit>(&w, "日期框_止")->setDate(QDate(2012, 9, 30));
    edit(&w, "编辑框_方数")->setText(s("7.5"));
    ui.expect_box(s("添加成功！"));
    add->click();
    // Dates are stored as yyyy-MM-dd and listed as 2012年9月5日. The quantity box keeps 7.5 after the
    // add.
    EXPECT_EQ(rows(s("select 抄表日起,抄表日止,用水类型,基本方,收费项目 from 基本方调整")),
              (QList<QStringList>{{s("2012-09-05"), s("2012-09-30"), s("居民"), s("7.5"), s("水费")}}));
    EXPECT_EQ(listed(list), (QList<QStringList>{{s("1"), s("2012年9月5日"), s("2012年9月30日"), s("水费"), s("居民"),
                                                 s("7.5")}}));
    EXPECT_EQ(edit(&w, "编辑框_方数")->text(), s("7.5"));

    button(&w, "按钮_删除")->click();  // nothing selected: nothing happens
    platform::listview_select_row(list, 0);
    ui.expect_box(s("确认要删除编号【1】的记录吗？"), MsgResult::Yes).expect_box(s("删除成功！"));
    button(&w, "按钮_删除")->click();
    EXPECT_EQ(count(s("select count(*) from 基本方调整")), 0);
    EXPECT_EQ(log_rows_text(), s("基本设置|单月收费设置|添加单月基本用量调整条件！\n"
                                 "基本设置|单月收费设置|删除单月基本方调整条件编号：1"));
}

// A failed add or delete shows the database's text in a box with Cancel, Try Again and
// Continue; whichever is pressed, the box closes and nothing more happens.
TEST_F(TariffTest, BaseQuantityWindowFailureBoxOffersThreeButtonsThatEachClose) {
    // One row already exists, so each round's delete has a row to select.
    exec(s("insert into 水价类别 (编号,水价类别,收费项目,价格) values (2,'居民','水费',2)"));
    exec(s("insert into 基本方调整 (抄表日起,抄表日止,用水类型,基本方,收费项目) values "
           "('2012-9-1','2012-9-30','居民',5,'水费')"));
    // Triggers straight through SQLite make both statements fail.
    for (const char* trigger :
         {"CREATE TRIGGER no_add BEFORE INSERT ON 基本方调整 BEGIN SELECT RAISE(ABORT,'disk is full'); END",
          "CREATE TRIGGER no_delete BEFORE DELETE ON 基本方调整 BEGIN SELECT RAISE(ABORT,'database is locked'); END"}) {
        // Each trigger is created directly on the main connection's raw handle, and
        // db_schema_changed is called after it. From then on, every insert or delete the window
        // runs is aborted with the trigger's text, and that text is what the box shows.
        ASSERT_EQ(sqlite3_exec(platform::db_handle(store::main_connection()), trigger, nullptr, nullptr, nullptr), SQLITE_OK);
        platform::db_schema_changed(store::main_connection());
    }
    tariffs::MonthlyBaseAdjustWindow w;
    QTableView* list = unit<QTableView>(&w, "调整列表框");
    choose(combo(&w, "组合框_收费项目"), s("水费"));
    choose(combo(&w, "组合框_价格类别"), s("居民"));
    edit(&w, "编辑框_方数")->setText(s("7"));
    // Each pass answers both failure boxes the same way. The box counts allow one new box for the
    // failed add and two for the delete, namely the Yes confirmation and the failure, so no answer
    // leads to a retry or a further box.
    for (const MsgResult answer : {MsgResult::Cancel, MsgResult::TryAgain, MsgResult::Continue}) {
        const size_t before = ui.boxes().size();
        ui.expect_box(s("disk is full"), answer);
        button(&w, "按钮_添加")->click();
        ASSERT_EQ(ui.boxes().size(), before + 1);
        EXPECT_EQ(ui.boxes().back().buttons, platform::MsgButtons::CancelTryContinue);
        EXPECT_EQ(ui.boxes().back().icon, platform::MsgIcon::None);

        platform::listview_select_row(list, 0);
        ui.expect_box(s("确认要删除编号【1】的记录吗？"), MsgResult::Yes)
            .expect_box(s("database is locked"), answer);
        button(&w, "按钮_删除")->click();
        ASSERT_EQ(ui.boxes().size(), before + 3);
        EXPECT_EQ(ui.boxes().back().buttons, platform::MsgButtons::CancelTryContinue);
    }
    // The seeded row survives every delete attempt, and no log row is written.
    EXPECT_EQ(count(s("select count(*) from 基本方调整")), 1);
    EXPECT_EQ(log_rows_text(), QString());
}

// ---- banks ----

TEST_F(TariffTest, BanksAddTrimmedNamesOnceAndDeleteAfterYes) {
    // A padded name is stored trimmed and the box is emptied after the add. A trailing full-width
    // space trims to the same name, so that add is refused.
    tariffs::BanksWindow w;
    QTableView* list = unit<QTableView>(&w, "超级列表框1");
    QLineEdit* name = edit(&w, "编辑框1");
    ui.expect_box(s("待添加的开户银行名称不能为空！"));
    button(&w, "按钮1")->click();
    name->setText(s(" 农业银行 "));
    ui.expect_box(s("添加开户银行【农业银行】成功！"));
    button(&w, "按钮1")->click();
    EXPECT_TRUE(name->text().isEmpty());
    name->setText(s("农业银行　"));
    ui.expect_box(s("待添加的开户银行名称重复！"));
    button(&w, "按钮1")->click();
    EXPECT_EQ(listed(list), (QList<QStringList>{{s("农业银行")}}));

    ui.expect_box(s("请选择待删除的开户银行！"));
    button(&w, "删除")->click();
    platform::listview_select_row(list, 0);
    // Answering No leaves the bank in place; only the next round with Yes deletes it, and its
    // success box has the caption 删除成功.
    ui.expect_box(s("确认要删除开户银行【农业银行】吗？\r\n该操作不可逆,请慎重!"), MsgResult::No);
    button(&w, "删除")->click();
    ui.expect_box(s("确认要删除开户银行"), MsgResult::Yes).expect_box(s("删除开户银行【农业银行】成功！"));
    button(&w, "删除")->click();
    EXPECT_EQ(ui.boxes().back().caption, s("删除成功"));
    EXPECT_EQ(count(s("select count(*) from 开户银行")), 0);
    EXPECT_EQ(log_rows_text(), s("基本设置|开户银行设置|添加开户银行【农业银行】\n"
                                 "基本设置|开户银行设置|删除开户银行【农业银行】"));
}

}  // namespace

namespace tariffs_test {
namespace {

// No list of the price book cuts a column's title, in the skin the program starts with.
// ---- numbers typed into the price book ----

// Every number box of the price book is read whole: a text that is no plain number is refused,
// naming the box, and nothing is stored, where it was read as the number it starts with ("2,50"
// as 2, "5%" as 5) and billed from. Full-width digits are the digits they show; a price keeps
// all its decimals.
TEST_F(TariffTest, EveryNumberBoxOfThePriceBookIsReadWhole) {
    using tariffs::Field;
    // The seven boxes are each fed all thirteen texts by calling the save functions directly,
    // without the windows. k runs from 1 to 91, so every attempt writes a row with a name of its
    // own.
    const QString add = tariffs::kModeAdd;
    const shell::RunContext context = shell::program_context();
    const auto db = []() -> platform::Connection& { return store::main_connection(); };
    // field is the label that the refusal message starts with, and focus is the Field that the
    // outcome must point back to.
    struct Box {
        const char* field;  // as the refusal names it
        Field focus;
        // Saves the text typed into the box, on a row of its own (k tells the rows apart), and
        // reads back what was stored.
        std::function<tariffs::Outcome(const QString&, int)> save;
        std::function<QString(int)> stored;
    };
    // Builds a per-attempt name such as 价1 or 价2, so that each save makes a fresh row and
    // stored(k) finds only that row.
    const auto name = [](const char* stem, int k) { return s(stem) + QString::number(k); };
    const Box boxes[] = {
        {"类别价格", Field::Price,
         [&](const QString& text, int k) {
             // The three category boxes each put the text in one position of the same list: fee
             // item, name, price, base, rate.
             return tariffs::save_price_category(db(), add, {s("水费"), name("价", k), text, s("0"), s("0")}, {},
                                                 context);
         },
         [&](int k) { return value(s("select 价格 from 水价类别 where 水价类别='") + name("价", k) + u'\''); }},
        {"基本用量", Field::Base,
         [&](const QString& text, int k) {
             return tariffs::save_price_category(db(), add, {s("水费"), name("基", k), s("2"), text, s("0")}, {},
                                                 context);
         },
         [&](int k) { return value(s("select 基本方 from 水价类别 where 水价类别='") + name("基", k) + u'\''); }},
        {"损耗比例", Field::Rate,
         [&](const QString& text, int k) {
             return tariffs::save_price_category(db(), add, {s("水费"), name("损", k), s("2"), s("0"), text}, {},
                                                 context);
         },
         [&](int k) { return value(s("select 电损率 from 水价类别 where 水价类别='") + name("损", k) + u'\''); }},
        {"类别价格", Field::Price,
         [&](const QString& text, int k) {
             // Tier rows list fee item, name, price, start and stop; the price case uses a 0–100
             // range and the stop case a start of 0.
             return tariffs::save_tier(db(), add, {s("水费"), name("阶价", k), text, s("0"), s("100")}, {}, context);
         },
         [&](int k) { return value(s("select 类别价格 from 阶梯信息 where 类别名称='") + name("阶价", k) + u'\''); }},
        {"阶梯止数", Field::Stop,
         [&](const QString& text, int k) {
             return tariffs::save_tier(db(), add, {s("水费"), name("阶止", k), s("2"), s("0"), text}, {}, context);
         },
         [&](int k) { return value(s("select 阶梯止量 from 阶梯信息 where 类别名称='") + name("阶止", k) + u'\''); }},
        {"附加费价格", Field::Price,
         [&](const QString& text, int k) {
             return tariffs::save_surcharge(db(), add, {s("水费"), s("居民"), name("附", k), text}, {}, context);
         },
         [&](int k) { return value(s("select 价格 from 附加费 where 附加费名称='") + name("附", k) + u'\''); }},
        {"基本度数", Field::Quantity,
         [&](const QString& text, int k) {
             // A base adjustment takes the date range, fee item, category name and quantity; the
             // text goes in as the quantity.
             return tariffs::add_base_adjustment(
                 db(), {QDate(2024, 3, 1), QDate(2024, 3, 31), s("水费"), name("调", k), text}, context);
         },
         [&](int k) { return value(s("select 基本方 from 基本方调整 where 用水类型='") + name("调", k) + u'\''); }},
    };
    struct Case {
        const char* text;
        const char* stored;  // nullptr: refused
    };
    // Five texts are accepted: surrounding spaces are trimmed, full-width digits and points read
    // as their ASCII forms, and four decimals are kept. The other eight are refused, including
    // separators, a trailing unit, exponent form and two points. With 7 boxes × 5 accepted texts,
    // 35 log rows are expected.
    const Case cases[] = {
        {"2.5", "2.5"},    {" 3 ", "3"},      {"2.3456", "2.3456"}, {"２．５", "2.5"},  {"１２", "12"},
        {"2,50", nullptr}, {"1,000", nullptr}, {"5%", nullptr},     {"70元", nullptr}, {"1e3", nullptr},
        {"abc", nullptr},  {"2.5.1", nullptr}, {"１，０００", nullptr},
    };
    int k = 0;
    for (const Box& box : boxes) {
        for (const Case& c : cases) {
            ++k;
            SCOPED_TRACE(std::string(box.field) + " " + c.text);
            const tariffs::Outcome outcome = box.save(s(c.text), k);
            // Both accepted and refused saves carry at least one message, so the first message can
            // be read below.
            ASSERT_FALSE(outcome.messages.empty());
            // A refused save must report done as false, give the box's own message, point the
            // focus at that box with its text selected, and leave no row, so stored(k) comes back
            // empty.
            if (c.stored) {
                EXPECT_TRUE(outcome.done) << outcome.messages.front().text.toStdString();
                EXPECT_EQ(box.stored(k), s(c.stored));
            } else {
                EXPECT_FALSE(outcome.done);
                EXPECT_EQ(outcome.messages.front().text, s(box.field) + s("不是有效的数字，请重新输入！"));
                EXPECT_EQ(outcome.focus, box.focus);
                EXPECT_TRUE(outcome.select_text);
                EXPECT_EQ(box.stored(k), QString());
            }
        }
    }
    // Only the saves that went in were logged.
    EXPECT_EQ(count(s("select count(*) from 日志管理")), 7 * 5);
}

// The window shows the refusal and puts the cursor back in the box, its text selected.
TEST_F(PriceCategories, ABoxThatIsNoNumberGetsTheCursorBack) {
    // Only the base box holds a bad number, so the refusal comes from it alone, and no 居民 row may
    // be added.
    tariffs::PriceCategoriesWindow w;
    ui.on_modal(s("tariffs::PriceCategoryInfoWindow"), [](QDialog* d) {
        choose(combo(d, "组合框_收费项目"), s("水费"));
        edit(d, "编辑框_名称")->setText(s("居民"));
        edit(d, "编辑框_价格")->setText(s("2.5"));
        edit(d, "编辑框_基本方")->setText(s("1,000"));
        button(d, "按钮_确定")->click();
        EXPECT_EQ(d->focusWidget(), edit(d, "编辑框_基本方"));
        EXPECT_EQ(edit(d, "编辑框_基本方")->selectedText(), s("1,000"));
        harness::screenshot(d, s("price_category_base_refused"));
        return d->result();
    });
    ui.expect_box(s("基本用量不是有效的数字，请重新输入！"));
    button(&w, "按钮1")->click();
    EXPECT_EQ(count(s("select count(*) from 水价类别 where 水价类别='居民'")), 0);
}

// Each price book window is shown under the shipped default skin, and every header section must be
// at least as wide as its size hint. The skin is reset at the end so that later tests start from
// the plain look.
TEST_F(TariffTest, ListHeadersAreWhole) {
    shell::skin_attach(harness::shipped_program_folder() + s("/Skin/默认.she"));
    std::vector<std::unique_ptr<QDialog>> windows;
    windows.push_back(std::make_unique<tariffs::FeeItemsWindow>());
    windows.push_back(std::make_unique<tariffs::PriceCategoriesWindow>());
    windows.push_back(std::make_unique<tariffs::TieredPricesWindow>());
    windows.push_back(std::make_unique<tariffs::SurchargesWindow>());
    for (const auto& window : windows) {
        window->show();
        // Takes the first QTableView child of each window, which is the list whose headers are
        // measured.
        QHeaderView* header = window->findChild<QTableView*>()->horizontalHeader();
        for (int c = 0; c < header->count(); ++c)
            EXPECT_LE(header->sectionSizeHint(c), header->sectionSize(c))
                << window->metaObject()->className() << ' '
                << header->model()->headerData(c, Qt::Horizontal).toString().toStdString();
    }
    shell::skin_reset();
}

}  // namespace
}  // namespace tariffs_test
