// Reduction settings and the reductions granted, through the core functions the reductions
// page and its windows call: the two lists, saving and deleting a setting, the household
// look-up, the details query and deleting an uncharged reduction record.
#include "charging/reduction_details.h"
#include "charging/reduction_settings.h"
#include "charging_fixture.h"
#include "platform/query.h"

namespace charging_test {
namespace {

using charging::ReductionField;
using charging::ReductionHouseholdLookup;
using charging::ReductionSettingForm;

// Keeps only the texts of an outcome's messages, in order, so a test can compare them as one list.
QStringList texts(const platform::Messages& messages) {
    QStringList out;
    for (const platform::Message& m : messages) out << m.text;
    return out;
}

// Calls the core reduction functions straight on the fixture database, with no window, seeding
// households 0001 and 0002 and the master meter 0009.
class Reductions : public ChargingTest {
protected:
    void SetUp() override {
        ChargingTest::SetUp();
        household("0001", "王五", "东区", "3号楼");
        household("0002", "赵六", "西区", "5号楼");
        exec(
            s("insert into 用户信息表 (户号,父号,用户名,居住街道,详细地址,性质) "
              "values ('0009','0','总表户','东区','9号楼',1)"));
    }

    // Inserts one 减免设置 row with every column given, so a test sets amount, quantity and count
    // apart from any form defaults.
    void setting(const char* number, const char* mode, const char* period, double amount,
                 int quantity, int times, const char* type) {
        exec(s("insert into 减免设置 (户号,减免方式,减免期限,减免金额,减免用量,减免次数,减免类型) "
               "values (") +
             q(s(number)) + u',' + q(s(mode)) + u',' + q(s(period)) + u',' + n(amount) + u',' +
             QString::number(quantity) + u',' + QString::number(times) + u',' + q(s(type)) + u')');
    }
    // Inserts one 减免明细 row; bill is its 收据号, where 0 marks a record not yet charged and a nonzero
    // value one that a bill carries, as the delete tests rely on.
    void record(const char* number, double amount, int quantity, const char* readings,
                const char* date, qint64 bill, const char* type = "按金额") {
        exec(s("insert into 减免明细 (户号,减免金额,减免用量,抄表ID,减免日期,收据号,减免类型) "
               "values (") +
             q(s(number)) + u',' + n(amount) + u',' + QString::number(quantity) + u',' +
             q(s(readings)) + u',' + q(s(date)) + u',' + QString::number(bill) + u',' + q(s(type)) +
             u')');
    }
    // A billed reading of the household; returns its 编号.
    QString reading(const char* number) {
        // The reading is billed (是否收费 1, receipt 77) so a delete can be seen to turn it back; the
        // largest 编号 is taken as the row just inserted.
        exec(s("insert into 抄表总表 (户号,父号,用量,抄表日期,收费项目,是否收费,收据号) values (") +
             q(s(number)) + u',' + q(s(number)) + s(",10,'2024-3-1','水费',1,77)"));
        return value(s("select max(编号) from 抄表总表"));
    }
    // Any statement of `kind` ("update", "delete", "insert") on `table` that matches `when`
    // fails, as a full disk would.
    void fail(const char* kind, const char* table, const char* when) {
        // The trigger raises "boom", which the tests look for in the reported message to show the
        // database's own error reaches the clerk. Its name 坏 is fixed, so a second call in one
        // test could not create another.
        const QByteArray sql = (s("create trigger 坏 before ") + s(kind) + s(" on ") + s(table) +
                                s(" when ") + s(when) + s(" begin select raise(abort,'boom'); end"))
                                   .toUtf8();
        ASSERT_EQ(
            sqlite3_exec(platform::db_handle(db()), sql.constData(), nullptr, nullptr, nullptr),
            SQLITE_OK);
    }

    // A form that sets only the household; every other field keeps its default, which saves as
    // 全部减免, 永久, by amount, with amount, quantity and count 0, and the amount box as "--".
    static ReductionSettingForm amount_form(const char* number) {
        ReductionSettingForm form;
        form.household = s(number);
        return form;
    }
};

// ---- the settings list --------------------------------------------------------------------

TEST_F(Reductions, SettingsListShowsEachKnownHouseholdWithItsValuesAndTheTotals) {
    // Household ０００３ uses full-width digits and is listed as "0003"; 0404 has a setting but no
    // household. Rows follow the order the settings were written, 0002 before 0001. A full
    // reduction shows "--" for its amount and a 永久 period "--" for its count, while a partial
    // amount shows two decimals, even "0.00".
    household("０００３", "全角", "东区", "7号楼");
    setting("0002", "部分减免", "次数", 12.5, 0, 3, "按金额");
    setting("0001", "全部减免", "永久", 8, 4, 0, "按用量");
    setting("０００３", "部分减免", "永久", 0, 6, 0, "按用量");
    setting("0404", "全部减免", "永久", 0, 0, 0, "按金额");  // no such household: not listed
    const charging::ReductionList list = charging::read_reduction_settings_list(db());
    ASSERT_TRUE(list.ok);
    ASSERT_EQ(list.rows.size(), 3u);
    EXPECT_EQ(list.rows[0], (QStringList{s("0002"), s("赵六"), s("西区"), s("5号楼"), s("部分减免"),
                                         s("次数"), s("12.50"), s("3"), s("0"), s("按金额")}));
    EXPECT_EQ(list.rows[1], (QStringList{s("0001"), s("王五"), s("东区"), s("3号楼"), s("全部减免"),
                                         s("永久"), s("--"), s("--"), s("4"), s("按用量")}));
    EXPECT_EQ(list.rows[2][0], s("0003"));
    EXPECT_EQ(list.rows[2][6], s("0.00"));
    // The totals row counts the three listed households, leaving out 0404.
    EXPECT_EQ(list.totals, (QStringList{s("用户数"), s("3")}));
}

// ---- the household look-up ----------------------------------------------------------------

TEST_F(Reductions, HouseholdLookUp) {
    using R = ReductionHouseholdLookup::Result;
    // Each text is looked up with its prefix: empty text or the prefix alone gives nothing to look
    // up, an unknown number or one with a quote is missing, 0009 is the master meter and 0002 is
    // found.
    struct Case {
        const char* text;
        const char* prefix;
        R result;
    } cases[] = {
        {"", "", R::Nothing},         {"00", "00", R::Nothing},  // only the prefix
        {"0404", "", R::Missing},     {"0'1", "", R::Missing},   // a quote is just a character
        {"0009", "", R::MasterMeter}, {"0002", "00", R::Found},
    };
    // The text is streamed after each failing check so the case is named.
    for (const Case& c : cases)
        EXPECT_EQ(charging::look_up_reduction_household(db(), s(c.text), s(c.prefix)).result,
                  c.result)
            << c.text;
    // A found household also brings back its name, street and address.
    const ReductionHouseholdLookup found =
        charging::look_up_reduction_household(db(), s("0002"), QString());
    EXPECT_EQ(found.name, s("赵六"));
    EXPECT_EQ(found.street, s("西区"));
    EXPECT_EQ(found.address, s("5号楼"));
}

// ---- saving a setting ---------------------------------------------------------------------

TEST_F(Reductions, SaveRefusalsWriteNothing) {
    // Each case starts from the default form for 0001 and changes one field; the save must fail
    // with exactly one message and point focus at the field to correct.
    struct Case {
        const char* name;
        std::function<void(ReductionSettingForm&)> change;
        const char* message;
        ReductionField focus;
    } cases[] = {
        {"unknown household", [](ReductionSettingForm& f) { f.household = s("0404"); },
         "无此用户！", ReductionField::Household},
        {"quote in the household",
         [](ReductionSettingForm& f) { f.household = s("0001' or '1'='1"); }, "无此用户！",
         ReductionField::Household},
        {"master meter", [](ReductionSettingForm& f) { f.household = s("0009"); },
         "用户性质为总表无效!", ReductionField::Household},
        {"counted without a count",
         [](ReductionSettingForm& f) {
             // A counted period needs a count above 0; 0 is refused with the "不能小于0" message.
             f.amount_period = s("次数");
             f.amount_times = s("0");
         },
         "减免次数不能小于0！", ReductionField::AmountTimes},
        {"partial amount of 0",
         [](ReductionSettingForm& f) {
             // A partial amount must be above 0.
             f.amount_mode = s("部分减免");
             f.amount = s("0");
         },
         "减免金额不能小于0！", ReductionField::Amount},
        // The whole box, not the number it begins with.
        {"partial amount with a grouping comma",
         [](ReductionSettingForm& f) {
             f.amount_mode = s("部分减免");
             f.amount = s("1,000.50");
         },
         "减免金额不是有效的金额（只能是数字，最多两位小数），请重新输入！", ReductionField::Amount},
        {"partial amount followed by text",
         [](ReductionSettingForm& f) {
             f.amount_mode = s("部分减免");
             f.amount = s("12abc");
         },
         "减免金额不是有效的金额（只能是数字，最多两位小数），请重新输入！", ReductionField::Amount},
        {"partial amount beyond any bill",
         [](ReductionSettingForm& f) {
             f.amount_mode = s("部分减免");
             // A huge value such as 1e308 is refused with the same message as the comma and the
             // trailing text.
             f.amount = s("1e308");
         },
         "减免金额不是有效的金额（只能是数字，最多两位小数），请重新输入！", ReductionField::Amount},
        {"partial amount left as --",
         [](ReductionSettingForm& f) { f.amount_mode = s("部分减免"); },
         "减免金额不是有效的金额（只能是数字，最多两位小数），请重新输入！", ReductionField::Amount},
        {"partial quantity that is no number",
         [](ReductionSettingForm& f) {
             f.by_quantity = true;
             f.quantity_mode = s("部分减免");
             f.quantity = s("5吨");
         },
         "减免用量不是有效的数字，请重新输入！", ReductionField::Quantity},
        {"counted with a count that is no number",
         [](ReductionSettingForm& f) {
             f.amount_period = s("次数");
             f.amount_times = s("三");
         },
         "减免次数不是有效的整数，请重新输入！", ReductionField::AmountTimes},
        // A count of bills is whole: 1.5 times is no setting.
        {"counted with a fraction of a bill",
         [](ReductionSettingForm& f) {
             f.by_quantity = true;
             f.quantity_period = s("次数");
             f.quantity_times = s("1.5");
         },
         "减免次数不是有效的整数，请重新输入！", ReductionField::QuantityTimes},
        {"partial quantity, empty",
         [](ReductionSettingForm& f) {
             // An empty partial quantity is refused with the amount message, though focus goes to
             // the quantity box.
             f.by_quantity = true;
             f.quantity_mode = s("部分减免");
             f.quantity = QString();
         },
         "减免金额不能小于0！", ReductionField::Quantity},
        {"counted quantity, negative count",
         [](ReductionSettingForm& f) {
             f.by_quantity = true;
             f.quantity_period = s("次数");
             f.quantity_times = s("-2");
         },
         "减免次数不能小于0！", ReductionField::QuantityTimes},
    };
    // No case writes a row, which the count after the loop confirms.
    for (const Case& c : cases) {
        ReductionSettingForm form = amount_form("0001");
        c.change(form);
        // The empty third argument names no edited household, so each save is an add.
        const charging::ReductionOutcome out = charging::save_reduction_setting(db(), form, {}, context());
        EXPECT_FALSE(out.done) << c.name;
        EXPECT_EQ(texts(out.messages), QStringList{s(c.message)}) << c.name;
        EXPECT_EQ(out.focus, c.focus) << c.name;
    }
    EXPECT_EQ(count(s("select count(*) from 减免设置")), 0);
}

TEST_F(Reductions, AddWritesTheFormOnceAndRefusesASecondSetting) {
    // The default form saves as a full, permanent reduction by amount with zeros in every number.
    ReductionSettingForm form = amount_form("0001");
    const charging::ReductionOutcome added = charging::save_reduction_setting(db(), form, {}, context());
    EXPECT_TRUE(added.done);
    EXPECT_EQ(texts(added.messages), QStringList{s("添加成功！")});

    // The second household, by quantity, keeps amount 0 and stores its quantity 5, period 次数 and
    // count 2, typed 按用量.
    form.household = s("0002");
    form.by_quantity = true;
    form.quantity_mode = s("部分减免");
    form.quantity = s("5");
    form.quantity_period = s("次数");
    form.quantity_times = s("2");
    EXPECT_TRUE(charging::save_reduction_setting(db(), form, {}, context()).done);
    EXPECT_EQ(
        rows(s("select 户号,减免方式,减免期限,减免金额,减免用量,减免次数,减免类型 from 减免设置 "
               "order by 编号")),
        (QList<QStringList>{
            {s("0001"), s("全部减免"), s("永久"), s("0"), s("0"), s("0"), s("按金额")},
            {s("0002"), s("部分减免"), s("次数"), s("0"), s("5"), s("2"), s("按用量")}}));

    // A second add for 0001 is refused with kSettingExists and writes no row.
    const charging::ReductionOutcome again =
        charging::save_reduction_setting(db(), amount_form("0001"), {}, context());
    EXPECT_FALSE(again.done);
    EXPECT_EQ(texts(again.messages), QStringList{charging::kSettingExists});
    EXPECT_EQ(count(s("select count(*) from 减免设置")), 2);
    // Each setting written leaves one log row; the refused one none.
    EXPECT_EQ(rows(s("select 上级项目,当前项目,备注 from 日志管理 order by ID")),
              (QList<QStringList>{
                  {s("减免管理"), s("减免添加"),
                   s("添加户号：0001的减免设置（按金额，全部减免，永久），共1条。")},
                  {s("减免管理"), s("减免添加"),
                   s("添加户号：0002的减免设置（按用量，部分减免，次数），共1条。")}}));

    // A log row that cannot be written is said before the success; the setting stays.
    refuse_log_rows();
    // Passing "0001" as the edited household makes this save an edit, so the existing setting is
    // rewritten rather than refused as a duplicate; its count becomes 4.
    ReductionSettingForm changed = amount_form("0001");
    changed.amount_period = s("次数");
    changed.amount_times = s("4");
    const charging::ReductionOutcome unlogged =
        charging::save_reduction_setting(db(), changed, s("0001"), context());
    EXPECT_TRUE(unlogged.done);
    EXPECT_EQ(texts(unlogged.messages), (QStringList{s("添加日志失败！"), s("修改成功！")}));
    EXPECT_EQ(value(s("select 减免次数 from 减免设置 where 户号='0001'")), s("4"));
}

TEST_F(Reductions, EditRewritesTheEditedHouseholdAndKeepsTheOtherTypesValue) {
    // A partial, counted setting of 12.5 three times loads back with the amount in two decimals.
    setting("0001", "部分减免", "次数", 12.5, 0, 3, "按金额");
    const charging::LoadedReductionSetting loaded =
        charging::load_reduction_setting(db(), s("0001"));
    ASSERT_TRUE(loaded.found);
    EXPECT_FALSE(loaded.form.by_quantity);
    EXPECT_EQ(loaded.form.amount_mode, s("部分减免"));
    EXPECT_EQ(loaded.form.amount, s("12.50"));
    EXPECT_EQ(loaded.form.amount_period, s("次数"));
    EXPECT_EQ(loaded.form.amount_times, s("3"));

    // Switching the loaded form to by quantity writes the quantity side: its period 永久 and count 0
    // replace 次数 and 3, while the stored amount 12.5 stays as it was.
    ReductionSettingForm form = loaded.form;
    form.by_quantity = true;
    form.quantity_mode = s("部分减免");
    form.quantity = s("7");
    const charging::ReductionOutcome out = charging::save_reduction_setting(db(), form, s("0001"), context());
    EXPECT_TRUE(out.done);
    EXPECT_EQ(texts(out.messages), QStringList{s("修改成功！")});
    EXPECT_EQ(
        rows(s("select 减免方式,减免期限,减免金额,减免用量,减免次数,减免类型 from 减免设置")),
        (QList<QStringList>{{s("部分减免"), s("永久"), s("12.5"), s("7"), s("0"), s("按用量")}}));
    EXPECT_EQ(rows(s("select 上级项目,当前项目,备注 from 日志管理")),
              (QList<QStringList>{{s("减免管理"), s("减免修改"),
                                   s("修改户号：0001的减免设置（按用量，部分减免，永久），共1条。")}}));

    // Reloading shows the quantity side with "--" as the count for 永久, and a household without a
    // setting is not found.
    const charging::LoadedReductionSetting reloaded =
        charging::load_reduction_setting(db(), s("0001"));
    EXPECT_TRUE(reloaded.form.by_quantity);
    EXPECT_EQ(reloaded.form.quantity, s("7"));
    EXPECT_EQ(reloaded.form.quantity_times, s("--"));
    EXPECT_FALSE(charging::load_reduction_setting(db(), s("0002")).found);
}

TEST_F(Reductions, AFailedWriteIsReportedNotClaimedAsSaved) {
    // Every insert into 減免设置 fails, so the save reports the database error once and claims
    // nothing.
    fail("insert", "减免设置", "1");
    const charging::ReductionOutcome out =
        charging::save_reduction_setting(db(), amount_form("0001"), {}, context());
    EXPECT_FALSE(out.done);
    ASSERT_EQ(out.messages.size(), 1);
    EXPECT_TRUE(out.messages[0].text.contains(s("boom")));
}

// ---- deleting a setting -------------------------------------------------------------------

TEST_F(Reductions, DeleteSettingRemovesItsRowAndLogsIt) {
    // Two settings, so the check below shows that only the named household's row goes.
    setting("0001", "全部减免", "永久", 0, 0, 0, "按金额");
    setting("0002", "全部减免", "永久", 0, 0, 0, "按金额");
    EXPECT_EQ(charging::reduction_setting_delete_question(s("0001")),
              s("确定要删除减免设置【0001】的记录吗？"));
    const charging::ReductionOutcome out =
        charging::delete_reduction_setting(db(), s("0001"), context());
    EXPECT_TRUE(out.done);
    EXPECT_EQ(texts(out.messages), QStringList{s("删除减免设置成功!")});
    EXPECT_EQ(rows(s("select 户号 from 减免设置")), (QList<QStringList>{{s("0002")}}));
    EXPECT_EQ(
        rows(s("select 上级项目,当前项目,备注 from 日志管理")),
        (QList<QStringList>{{s("减免管理"), s("减免删除"), s("删除户号：0001的减免设置。")}}));

    // With deletes made to fail, the message begins "删除失败!" on its own line and then carries the
    // database error.
    fail("delete", "减免设置", "1");
    const charging::ReductionOutcome failed =
        charging::delete_reduction_setting(db(), s("0002"), context());
    EXPECT_FALSE(failed.done);
    ASSERT_EQ(failed.messages.size(), 1);
    EXPECT_TRUE(failed.messages[0].text.startsWith(s("删除失败!\r\n")));
    EXPECT_TRUE(failed.messages[0].text.contains(s("boom")));
}

// ---- the details query --------------------------------------------------------------------

TEST_F(Reductions, DetailsQueriesByHouseholdStreetAndDate) {
    // Record numbers follow insertion: 1 and 3 belong to 0001, 2 to 0002 on 西区, dated 3-1, 3-10
    // and 4-2.
    record("0001", 12.5, 0, "5|6|", "2024-3-1", 0);
    record("0002", 0, 4, "7|", "2024-3-10", 0, "按用量");
    record("0001", 3, 2, "8|", "2024-4-2", 0);
    using By = charging::ReductionQuery::By;
    // Builds the statement for a query, reads the list and joins the first column, the record 编号,
    // of each row; the totals are kept apart from rows.
    const auto numbers = [&](charging::ReductionQuery query) {
        const charging::ReductionQueryStatement st = charging::reduction_details_statement(query);
        QStringList out;
        for (const QStringList& row : charging::read_reduction_details_list(db(), st.sql).rows)
            out << row[0];
        return out.join(u',');
    };
    EXPECT_EQ(numbers({By::Household, s("0001"), {}, {}}), s("1,3"));
    // The quote is taken as part of the household number, so no record matches.
    EXPECT_EQ(numbers({By::Household, s("0001' or ''='"), {}, {}}), s(""));
    EXPECT_EQ(numbers({By::Street, s("西区"), {}, {}}), s("2"));
    // Both bounds count.
    EXPECT_EQ(numbers({By::Date, {}, QDate(2024, 3, 1), QDate(2024, 3, 10)}), s("1,2"));
    // A range from 3-2 to 4-30 leaves out 3-1 and takes 3-10 and 4-2.
    EXPECT_EQ(numbers({By::Date, {}, QDate(2024, 3, 2), QDate(2024, 4, 30)}), s("2,3"));

    // An empty household gives a refusal and no SQL, so nothing is queried.
    const charging::ReductionQueryStatement empty =
        charging::reduction_details_statement({By::Household, QString(), {}, {}});
    EXPECT_EQ(empty.refusal, s("户号不能为空！"));
    EXPECT_TRUE(empty.sql.isEmpty());
}

TEST_F(Reductions, DetailsListCellsAndTotals) {
    // Street 东区 takes 0001 and the full-width ０００３, shown as "0003"; the readings "7|" lose the
    // trailing bar. Totals: 2 records, amount 12.5+0.25 = 12.75, quantity 0+4 = 4.
    household("０００３", "全角", "东区", "7号楼");
    record("0001", 12.5, 0, "5|6|", "2024-3-1", 0);
    record("０００３", 0.25, 4, "7|", "2024-3-10", 0, "按用量");
    const charging::ReductionList list = charging::read_reduction_details_list(
        db(), charging::reduction_details_statement(
                  {charging::ReductionQuery::By::Street, s("东区"), {}, {}})
                  .sql);
    ASSERT_EQ(list.rows.size(), 2u);
    EXPECT_EQ(list.rows[0],
              (QStringList{s("1"), s("0001"), s("王五"), s("东区"), s("3号楼"), s("12.50"), s("0"),
                           s("5|6"), s("2024年3月1日"), s("按金额")}));
    EXPECT_EQ(list.rows[1][1], s("0003"));
    EXPECT_EQ(list.rows[1][7], s("7"));
    EXPECT_EQ(list.totals,
              (QStringList{s("合计:"), s("2"), s(""), s(""), s(""), s("12.75"), s("4")}));
}

// ---- deleting a reduction record ----------------------------------------------------------

TEST_F(Reductions, DeletingAnUnchargedRecordReturnsItsReadingsToUnbilled) {
    // Three billed readings; the record names only the first two, stored as "a|b|".
    const QString first = reading("0001");
    const QString second = reading("0001");
    const QString other = reading("0001");
    record("0001", 12.5, 0, (first + u'|' + second + u'|').toUtf8().constData(), "2024-3-1", 0);
    // The check passes for record 1 before the question is asked.
    EXPECT_TRUE(charging::check_reduction_record_delete(db(), 1).done);
    EXPECT_EQ(charging::reduction_record_delete_question(1),
              s("确定要删除减免明细编号【1】的记录吗？"));

    // The delete removes the record, sets its two readings back to 是否收费 0, leaves the third billed
    // and logs the change.
    const charging::ReductionOutcome out = charging::delete_reduction_record(db(), 1, context());
    EXPECT_TRUE(out.done);
    EXPECT_EQ(texts(out.messages), QStringList{s("删除减免明细成功!")});
    EXPECT_EQ(count(s("select count(*) from 减免明细")), 0);
    EXPECT_EQ(rows(s("select 编号,是否收费 from 抄表总表 order by 编号")),
              (QList<QStringList>{{first, s("0")}, {second, s("0")}, {other, s("1")}}));
    EXPECT_EQ(value(s("select 备注 from 日志管理 where 当前项目='减免删除'")),
              s("删除减免编号【1】对应的抄表记录，重新改为未收费状态。"));
}

TEST_F(Reductions, RecordsCarriedByABillOrGoneAreRefused) {
    // Record 1 carries receipt 1000021 and record 2 does not exist; for each, the check and the
    // delete give the same single refusal.
    record("0001", 12.5, 0, "5|", "2024-3-1", 1000021);
    for (const qint64 number : {qint64(1), qint64(2)}) {
        const char* expected = number == 1 ? "该明细记录在收费管理中有收费记录,请在收费查询中删除!"
                                           : "该减免明细记录已不存在！";
        EXPECT_EQ(texts(charging::check_reduction_record_delete(db(), number).messages),
                  QStringList{s(expected)});
        const charging::ReductionOutcome out =
            charging::delete_reduction_record(db(), number, context());
        EXPECT_FALSE(out.done);
        EXPECT_EQ(texts(out.messages), QStringList{s(expected)});
    }
    // Nothing is deleted or logged.
    EXPECT_EQ(count(s("select count(*) from 减免明细")), 1);
    EXPECT_EQ(count(s("select count(*) from 日志管理")), 0);
}

TEST_F(Reductions, AFailingReadingUpdateKeepsTheRecordAndEveryReadingAsTheyWere) {
    // The trigger fails only the update of the second reading, so the first update has already run
    // when the error comes; the checks below show it was undone with the rest.
    const QString first = reading("0001");
    const QString second = reading("0001");
    record("0001", 12.5, 0, (first + u'|' + second + u'|').toUtf8().constData(), "2024-3-1", 0);
    fail("update", "抄表总表", ("old.编号=" + second).toUtf8().constData());
    const charging::ReductionOutcome out = charging::delete_reduction_record(db(), 1, context());
    EXPECT_FALSE(out.done);
    ASSERT_EQ(out.messages.size(), 1);
    EXPECT_TRUE(out.messages[0].text.startsWith(s("修改对应的抄表收费性质出错!\r\n")));
    EXPECT_TRUE(out.messages[0].text.contains(s("boom")));
    // The record stays, both readings are still billed and no log row is written.
    EXPECT_EQ(count(s("select count(*) from 减免明细")), 1);
    EXPECT_EQ(count(s("select count(*) from 抄表总表 where 是否收费=1")), 2);
    EXPECT_EQ(count(s("select count(*) from 日志管理")), 0);
}

TEST_F(Reductions, ARecordNamingSomethingOtherThanReadingsIsNotDeleted) {
    const QString first = reading("0001");
    // The reading list names the first reading and then an entry that is no reading number; the
    // delete is refused, the record stays and the first reading stays billed.
    record("0001", 1, 0, (first + s("|1 or 1=1|")).toUtf8().constData(), "2024-3-1", 0);
    const charging::ReductionOutcome out = charging::delete_reduction_record(db(), 1, context());
    EXPECT_FALSE(out.done);
    EXPECT_EQ(count(s("select count(*) from 减免明细")), 1);
    EXPECT_EQ(count(s("select count(*) from 抄表总表 where 是否收费=1")), 1);
}

}  // namespace
}  // namespace charging_test
