// Fixed readings: the info window's save with its refusals, the list window, deletion, and the
// month's generation of pending rows (start readings, skips, the stop at a vanished meter).
#include <gtest/gtest.h>

#include <functional>

#include "harness/refused_transactions.h"
#include "reading/fixed_readings.h"
#include "reading/fixed_readings_window.h"
#include "reading_fixture.h"

using namespace reading_test;
using platform::MsgResult;
using reading::FixedReadingForm;
using reading::FixedReadingOutcome;

namespace {

class FixedReadings : public ReadingTest {
protected:
    void SetUp() override {
        ReadingTest::SetUp();
        for (int i = 1; i <= 6; ++i)
            add_water_household(QStringLiteral("000%1").arg(i), QStringLiteral("户%1").arg(i), i,
                                100 * i);
    }
    void add_fixed(const QString& account, double usage, double loss = 0) {
        exec(s("insert into 固定抄表 (户号,固定用量,水损) values (") + sql_quote(account) + u',' +
             platform::sql_number(usage) + u',' + platform::sql_number(loss) + u')');
    }
};

// The first case's account is a single space, and it gets the empty-account refusal. Empty usage
// text gets the not-above-zero message rather than the not-a-number one. A unit after the digits,
// as in "5吨", makes the text no number. The account 009901 has no meter and moves the focus to
// AccountSelected. After the table of refusals, a valid form shows that usage is cut to a whole
// number: 2.9 is stored as 2.
TEST_F(FixedReadings, SaveRefusesAndTruncatesTheUsage) {
    struct Case {
        const char* account;
        const char* usage;
        const char* message;
        FixedReadingOutcome::Focus focus;
    };
    const Case refusals[] = {
        {" ", "5", "户号不能为空！", FixedReadingOutcome::Focus::Account},
        {"000101", "0.5", "固定用量不能小于等于0", FixedReadingOutcome::Focus::Usage},
        {"000101", "-3", "固定用量不能小于等于0", FixedReadingOutcome::Focus::Usage},
        {"000101", "", "固定用量不能小于等于0", FixedReadingOutcome::Focus::Usage},
        {"000101", "很多", "固定用量不是有效的数字，请重新输入！", FixedReadingOutcome::Focus::Usage},
        {"000101", "5吨", "固定用量不是有效的数字，请重新输入！", FixedReadingOutcome::Focus::Usage},
        {"009901", "5", "请在计量管理中设置计量表！", FixedReadingOutcome::Focus::AccountSelected},
    };
    // Each case builds a fresh form, so no text from an earlier refusal is carried into the next
    // save.
    for (const Case& c : refusals) {
        SCOPED_TRACE(c.message);
        FixedReadingForm form;
        form.account = s(c.account);
        form.usage_text = s(c.usage);
        const FixedReadingOutcome out = reading::save_fixed_reading(db(), form, context());
        EXPECT_EQ(out.result, FixedReadingOutcome::Result::Refused);
        EXPECT_EQ(out.message, s(c.message));
        EXPECT_EQ(out.focus, c.focus);
    }
    // The spaces around the account are dropped: the row is later stored under 000101. A decimal
    // comma in the loss ("0,5") is refused with the focus on the loss box.
    FixedReadingForm form;
    form.account = s(" 000101 ");
    form.usage_text = s("2.9");
    form.loss_text = s("0,5");
    const FixedReadingOutcome no_loss = reading::save_fixed_reading(db(), form, context());
    EXPECT_EQ(no_loss.message, s("损耗不是有效的数字，请重新输入！"));
    EXPECT_EQ(no_loss.focus, FixedReadingOutcome::Focus::Loss);
    // This count proves that a refused save writes nothing to the table.
    EXPECT_EQ(count(s("select count(*) from 固定抄表")), 0);
    form.loss_text = s("0.50");
    FixedReadingOutcome out = reading::save_fixed_reading(db(), form, context());
    EXPECT_EQ(out.message, s("执行成功！"));
    // The outcome hands back the loss as it was stored, so "0.50" comes back as "0.5" for the box
    // to show.
    EXPECT_EQ(out.loss_text, s("0.5"));
    EXPECT_EQ(rows(s("select 户号,固定用量,水损 from 固定抄表")),
              (QList<QStringList>{{s("000101"), s("2"), s("0.5")}}));

    // Saving the same form a second time is refused, because 000101 already has a fixed reading.
    // The check is by account, not by the row's number.
    out = reading::save_fixed_reading(db(), form, context());
    EXPECT_EQ(out.message, s("该用户已经有固定抄表记录，不能重复添加！"));

    // An edit changes usage and loss only, whatever the number box holds.
    form.edit = true;
    // An edit finds its row by this number. The table holds only the row saved above, so the
    // select returns that row's number.
    form.id = value(s("select 编号 from 固定抄表")).toLongLong();
    form.account = s("000201");
    form.usage_text = s("7");
    // Empty loss text on an edit is stored as 0, while empty usage text is refused.
    form.loss_text = s("");
    out = reading::save_fixed_reading(db(), form, context());
    EXPECT_EQ(out.message, s("执行成功！"));
    EXPECT_EQ(rows(s("select 户号,固定用量,水损 from 固定抄表")),
              (QList<QStringList>{{s("000101"), s("7"), s("0")}}));
}

// A save or delete that changed the table leaves its log row with it; one that changed nothing
// (the row was gone meanwhile) leaves none.
TEST_F(FixedReadings, SavesAndDeletesLeaveTheirLogRows) {
    // The add form trims " 000101 " and cuts 2.9 to 2; the expected log remark below shows both.
    FixedReadingForm add;
    add.account = s(" 000101 ");
    add.usage_text = s("2.9");
    add.loss_text = s("0.5");
    FixedReadingForm edit = add;
    edit.edit = true;
    // Number 1 relies on the add below being the first row this test's table receives.
    edit.id = 1;
    edit.account = s("000201");  // an edit keeps the row's meter, and so does its log row
    edit.usage_text = s("7");
    edit.loss_text = s("");
    // edit_gone carries a number that matches no row, so its save changes nothing, yet it is still
    // reported as a success.
    FixedReadingForm edit_gone = edit;
    edit_gone.id = 99;
    // save expects Saved without a log failure for every form, including edit_gone; the log check
    // after each step is what tells a changing save from a non-changing one.
    const auto save = [this](const FixedReadingForm& form) {
        const FixedReadingOutcome out = reading::save_fixed_reading(db(), form, context());
        EXPECT_EQ(out.result, FixedReadingOutcome::Result::Saved);
        EXPECT_FALSE(out.log_failed);
        return out.message;
    };
    // remove expects deleted to be true even when row 1 is already gone; only the log table tells
    // the two deletes apart.
    const auto remove = [this](qint64 id) {
        const reading::FixedDeleteOutcome out = reading::delete_fixed_reading(db(), id, context());
        EXPECT_TRUE(out.deleted);
        EXPECT_FALSE(out.log_failed);
        return out.message;
    };
    // The steps run in this order on one database, and each depends on the row the step before it
    // left. For example, the delete needs the row that the add created.
    const struct {
        const char* what;
        std::function<QString()> run;
        const char* remark;  // nullptr: no log row
    } steps[] = {
        {"add", [&] { return save(add); },
         "添加固定抄表：户号：000101 固定用量：2 损耗：0.5，共1条。"},
        {"edit", [&] { return save(edit); },
         "修改固定抄表：编号：1 户号：000101 固定用量：7 损耗：0，共1条。"},
        {"edit of a row that is gone", [&] { return save(edit_gone); }, nullptr},
        {"delete", [&] { return remove(1); }, "删除固定抄表：编号：1 户号：000101，共1条。"},
        {"delete of a row that is gone", [&] { return remove(1); }, nullptr},
    };
    // expected only grows, so after each step the whole log must equal what all earlier steps
    // should have written. A stray row from a non-changing step makes this comparison fail.
    QList<QStringList> expected;
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        EXPECT_EQ(step.run(), s("执行成功！"));
        if (step.remark) expected << QStringList{s("抄表管理"), s("固定抄表"), s(step.remark)};
        EXPECT_EQ(rows(s("select 上级项目,当前项目,备注 from 日志管理 order by ID")), expected);
    }
    // After the add, the edit and the first delete, the table is empty again.
    EXPECT_EQ(count(s("select count(*) from 固定抄表")), 0);
}

// The row and its log row are one transaction: one that cannot begin, or whose end cannot be
// written, leaves neither and says "执行失败！"; a log row that alone cannot be written is said
// and the change stays.
TEST_F(FixedReadings, ASaveOrDeleteIsKeptWithItsLogRowOrNotAtAll) {
    // A row planted directly is needed so the delete has something to remove, and its number is
    // kept for the delete calls.
    add_fixed(s("000201"), 4);
    const qint64 kept = value(s("select 编号 from 固定抄表")).toLongLong();
    FixedReadingForm add;
    add.account = s("000101");
    add.usage_text = s("3");
    const auto table = [this] {
        return rows(s("select 户号,固定用量 from 固定抄表 order by 编号"));
    };
    const QList<QStringList> before{{s("000201"), s("4")}};
    // Refusing BEGIN stops the transaction before anything is written. Refusing COMMIT stops it
    // after the row and its log row were written inside it. In both cases the save and the delete
    // must fail, the table must stay as before, and the log must stay empty.
    for (const char* refused : {"BEGIN", "COMMIT"}) {
        SCOPED_TRACE(refused);
        // The refusal object is built inside the loop, so each pass refuses only the statement
        // named for that pass.
        harness::RefusedTransactions fault(db(), refused);
        const FixedReadingOutcome saved = reading::save_fixed_reading(db(), add, context());
        EXPECT_EQ(saved.result, FixedReadingOutcome::Result::Failed);
        EXPECT_EQ(saved.message, s("执行失败！"));
        const reading::FixedDeleteOutcome deleted =
            reading::delete_fixed_reading(db(), kept, context());
        EXPECT_FALSE(deleted.deleted);
        EXPECT_EQ(deleted.message, s("执行失败！"));
        EXPECT_EQ(table(), before);
        EXPECT_EQ(count(s("select count(*) from 日志管理")), 0);
    }
    // Once log rows are refused, the change itself still commits. The outcome is Saved or deleted,
    // with log_failed set.
    refuse_log_rows();
    const FixedReadingOutcome saved = reading::save_fixed_reading(db(), add, context());
    EXPECT_EQ(saved.result, FixedReadingOutcome::Result::Saved);
    EXPECT_TRUE(saved.log_failed);
    const reading::FixedDeleteOutcome deleted =
        reading::delete_fixed_reading(db(), kept, context());
    EXPECT_TRUE(deleted.deleted);
    EXPECT_TRUE(deleted.log_failed);
    // The kept row for 000201 is gone and the new 000101 row stays, although neither wrote a log
    // row.
    EXPECT_EQ(table(), (QList<QStringList>{{s("000101"), s("3")}}));
}

// Each fixed row is visited in order of insertion. The start is the last end reading, or the new
// meter's start after a meter change. A meter already read or pending this month is skipped, and
// the run stops at the first row whose meter cannot be found.
TEST_F(FixedReadings, GenerationStartsWhereTheMeterStandsAndSkipsReadMeters) {
    // 000201 was last read 200 to 250, so its generated reading starts at 250.
    add_history(s("000201"), s("0002"), 200, 250, s("2024-2-10"));
    add_history(s("000301"), s("0003"), 300, 320, s("2024-2-10"));
    // The meter change of 000301 gives a new start of 7 and is executed in the generation month.
    // It overrides the history end of 320, so the generated row starts at 7.
    exec(
        s("insert into 换表管理 (户号,旧表编号,新表编号,换表起方,换表日期,执行日期,操作人员) "
          "values ('000301','M1','M9',7,'2024-3-1','2024-3','张三')"));
    // 000401 already has a reading dated in the month being generated, so its fixed row is
    // skipped.
    add_history(s("000401"), s("0004"), 400, 410, s("2024-3-1"));
    // 000501 already has a pending row. The query below leaves 000501 out, and written stays 4
    // without it, so no second row is added.
    add_pending(s("000501"), s("0005"), 500, 510);
    // The stopped household 000601 is still generated: its row starts at 600 and ends at 606.
    exec(s("update 用户表管理 set 状态='报停' where 户号='000601'"));
    // 000101 has not been read, so it starts at its start reading 100 and ends at 100 + 5 = 105.
    // Its loss of 0.5 is carried over to the row.
    add_fixed(s("000101"), 5, 0.5);
    add_fixed(s("000201"), 10);
    add_fixed(s("000301"), 3);
    add_fixed(s("000401"), 4);
    add_fixed(s("000501"), 5);
    add_fixed(s("000601"), 6);
    add_fixed(s("009901"), 1);  // its meter is gone
    add_fixed(s("000101"), 1);  // after the stop: never reached

    // Four rows are written before the stop: 000101, 000201, 000301 and 000601. 000401 and 000501
    // are skipped, and 009901 stops the run, so the rows already written stay.
    reading::FixedGenerationOutcome out = reading::generate_fixed_readings(db(), context());
    EXPECT_EQ(out.result, reading::FixedGenerationOutcome::Result::MeterMissing);
    EXPECT_EQ(out.message, s("系统查询用户计量表失败,请重新输入!"));
    EXPECT_EQ(out.missing_account, s("009901"));
    EXPECT_EQ(out.written, 4);
    EXPECT_EQ(
        rows(s("select 户号,父号,起方,止方,用量,水损,抄表日期,收费项目,价格类别,抄表人员,价格 "
               "from 抄表管理 where 户号<>'000501' order by 编号")),
        (QList<QStringList>{{s("000101"), s("0001"), s("100"), s("105"), s("5"), s("0.5"),
                             s("2024-03-05"), s("水费"), s("居民"), s("张三"), s("2.5")},
                            {s("000201"), s("0002"), s("250"), s("260"), s("10"), s("0"),
                             s("2024-03-05"), s("水费"), s("居民"), s("张三"), s("2.5")},
                            {s("000301"), s("0003"), s("7"), s("10"), s("3"), s("0"),
                             s("2024-03-05"), s("水费"), s("居民"), s("张三"), s("2.5")},
                            {s("000601"), s("0006"), s("600"), s("606"), s("6"), s("0"),
                             s("2024-03-05"), s("水费"), s("居民"), s("张三"), s("2.5")}}));

    // With the row that has no meter gone, the second run reaches the end. Every meter is now
    // pending, so nothing is written; this includes the second 000101 row.
    exec(s("delete from 固定抄表 where 户号='009901'"));
    out = reading::generate_fixed_readings(db(), context());
    EXPECT_EQ(out.result, reading::FixedGenerationOutcome::Result::Done);
    EXPECT_EQ(out.message, s("固定抄表完成,系统自动转入临时抄表库！"));
    EXPECT_EQ(out.written, 0);
    // The run that generated readings leaves a row saying how many; the one that found the
    // month done, none.
    EXPECT_EQ(rows(s("select 上级项目,当前项目,备注 from 日志管理 order by ID")),
              (QList<QStringList>{
                  {s("抄表管理"), s("固定抄表"), s("生成固定抄表记录4条，转入临时抄表库。")}}));
    // A row that cannot be written is said; the readings stay.
    exec(s("delete from 抄表管理 where 户号='000201'"));
    // One pending row was removed, so this run writes exactly that row, 000201, again, although
    // its log row is refused.
    refuse_log_rows();
    out = reading::generate_fixed_readings(db(), context());
    EXPECT_EQ(out.result, reading::FixedGenerationOutcome::Result::Done);
    EXPECT_EQ(out.written, 1);
    EXPECT_TRUE(out.log_failed);
    EXPECT_EQ(count(s("select count(*) from 抄表管理 where 户号='000201'")), 1);

    // An empty 固定抄表 table gives NoRows, a different result from a month that is already done.
    exec(s("delete from 固定抄表"));
    out = reading::generate_fixed_readings(db(), context());
    EXPECT_EQ(out.result, reading::FixedGenerationOutcome::Result::NoRows);
    EXPECT_EQ(out.message, s("没有固定抄表数据！"));
}

// The list window shows only rows whose meter exists. The button named 删除1 opens the edit, 删除
// deletes after a confirmation, 按钮1 adds, and 按钮2 generates and closes the window.
TEST_F(FixedReadings, WindowsListAddEditDeleteAndGenerate) {
    add_fixed(s("000101"), 5);
    add_fixed(s("009901"), 1);  // not listed: its meter is gone
    reading::FixedReadingsWindow w;
    EXPECT_EQ(w.windowTitle(), s("固定抄表"));
    QTableView* list = w.fixed_list();
    EXPECT_EQ(platform::listview_column_title(list, 1), s("抄表户号"));
    // The nine columns are the number, account, name, fee item, price class, street, address,
    // usage and loss.
    EXPECT_EQ(list_rows(list),
              (QList<QStringList>{{s("1"), s("000101"), s("户1"), s("水费"), s("居民"), s("东区"),
                                   s("户1的家"), s("5"), s("0")}}));

    // 删除1 with no row selected only shows this box and opens no edit window.
    ui.expect_box(s("请选择待修改的内容！"));
    button(&w, "删除1")->click();
    button(&w, "删除")->click();  // nothing selected: nothing happens

    // The handler answers the next info window that opens modally. It returns the dialog's own
    // result, so the list window sees it closed as a real save would close it.
    ui.on_modal(s("reading::FixedReadingInfoWindow"), [this](QDialog* info) {
        EXPECT_EQ(info->windowTitle(), s("固定抄表信息"));
        QLineEdit* account = edit(info, "编辑框_户号");
        account->setText(s("000201"));
        // The lookup fills the name and the price class from the account typed in the box.
        static_cast<reading::FixedReadingInfoWindow*>(info)->on_fixed_reading_account_lookup();
        EXPECT_EQ(edit(info, "编辑框_户名")->text(), s("户2"));
        EXPECT_EQ(edit(info, "编辑框_价格类别")->text(), s("居民"));
        edit(info, "编辑框_用量")->setText(s("0"));
        ui.expect_box(s("固定用量不能小于等于0"));
        button(info, "按钮_收费")->click();
        // A refused save keeps the info window open so the usage can be typed again.
        EXPECT_TRUE(info->isVisible());
        // 8.8 is saved as 8, as the list cell checked further down shows.
        edit(info, "编辑框_用量")->setText(s("8.8"));
        ui.expect_box(s("执行成功！"));
        button(info, "按钮_收费")->click();
        return info->result();
    });
    button(&w, "按钮1")->click();
    EXPECT_EQ(platform::listview_row_count(list), 2);
    // The list is reloaded after the add. Row 1, column 7 is the new row's usage, cut to a whole
    // number.
    EXPECT_EQ(platform::listview_cell_text(list, 1, 7), s("8"));

    // With row 1 (000201) selected, 删除1 opens the info window in edit mode, with the row's account
    // and usage loaded.
    platform::listview_select_row(list, 1);
    ui.on_modal(s("reading::FixedReadingInfoWindow"), [this](QDialog* info) {
        EXPECT_EQ(info->windowTitle(), s("修改固定抄表"));
        EXPECT_EQ(edit(info, "编辑框_户号")->text(), s("000201"));
        EXPECT_EQ(edit(info, "编辑框_用量")->text(), s("8"));
        edit(info, "编辑框_用量")->setText(s("9"));
        ui.expect_box(s("执行成功！"));
        button(info, "按钮_收费")->click();
        return info->result();
    });
    button(&w, "删除1")->click();
    EXPECT_EQ(value(s("select 固定用量 from 固定抄表 where 户号='000201'")), s("9"));

    // Row 0 is the row with number 1. The confirmation names that number, answering it Ok deletes
    // the row, and a success box follows.
    platform::listview_select_row(list, 0);
    ui.expect_box(s("确定删除编号为【1】的记录吗？"), MsgResult::Ok).expect_box(s("执行成功！"));
    button(&w, "删除")->click();
    // The second box from the end is the confirmation, and its caption is checked here.
    EXPECT_EQ(ui.boxes()[ui.boxes().size() - 2].caption, s("警告"));
    EXPECT_EQ(count(s("select count(*) from 固定抄表 where 户号='000101'")), 0);
    EXPECT_EQ(platform::listview_row_count(list), 1);

    // The row without a meter would stop the generation, so it is removed first. The generation
    // then ends in Done and the window is accepted.
    exec(s("delete from 固定抄表 where 户号='009901'"));
    ui.expect_box(s("固定抄表完成,系统自动转入临时抄表库！"));
    button(&w, "按钮2")->click();
    EXPECT_EQ(w.result(), QDialog::Accepted);
    // Only 000201 is left, and its pending row carries the usage of 9 from the edit above.
    EXPECT_EQ(value(s("select 户号 || ':' || 用量 from 抄表管理")), s("000201:9.0"));
}

TEST_F(FixedReadings, InfoWindowLookUpResetsAnUnknownNumber) {
    // The account prefix is changed in the parameters table and the parameters are reloaded, so
    // the info window starts with "00".
    exec(s("update pz set 文本='00' where 项目名称='编码前缀'"));
    shell::load_system_parameters();
    // Mode 0 opens the info window for an add, which starts the account box with the prefix.
    reading::fixed_reading_edit_mode = 0;
    reading::FixedReadingInfoWindow info(nullptr);
    EXPECT_EQ(edit(&info, "编辑框_户号")->text(), s("00"));
    info.on_fixed_reading_account_lookup();  // only the prefix: no message
    edit(&info, "编辑框_户号")->setText(s("009901"));
    ui.expect_box(s("请在计量管理中设置计量表！"));
    info.on_fixed_reading_account_lookup();
    // An account without a meter shows the box and then resets the account box to the prefix
    // alone.
    EXPECT_EQ(edit(&info, "编辑框_户号")->text(), s("00"));
}

}  // namespace
