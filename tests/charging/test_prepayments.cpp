// Prepayments without a window: the form's refusals in order, the stored row column by column,
// receipt numbers that never come back, the settlement that follows a new prepayment, changes,
// the owner rule, voids, and the statements and rows of the 预存明细 list.
#include <algorithm>
#include <functional>

#include "charging/prepayment_queries.h"
#include "charging/prepayments.h"
#include "charging_fixture.h"
#include "harness/counted_commits.h"
#include "harness/refused_transactions.h"
#include "tariffs/bills.h"

namespace charging_test {
namespace {

// Shared setup for the window-free prepayment tests: two households whose numbers, names and cards
// (0001 甲 C1, 0002 乙 C2) the tests rely on, with six serial digits in the parameters, so the
// settlement serial expected below, 1000001, is a leading 1 and six digits.
class Prepayments : public ChargingTest {
protected:
    void SetUp() override {
        ChargingTest::SetUp();
        params.payment_serial_digits = 6;
        shell::system_parameters = params;
        household("0001", "甲", "东区", "1号楼", "C1");
        household("0002", "乙", "西区", "2号楼", "C2");
    }
    // Builds a form whose date (2024-03-18) and name (甲) stay fixed whatever household is given,
    // which is why the change test sets both by hand; passing an empty collector gives the
    // collector refusal.
    charging::PrepaymentForm form(const char* household, const char* amount,
                                  const char* collector = "李四") {
        return {s(household), s(collector), s(amount), QDate(2024, 3, 18), s("甲")};
    }
    // Only the texts are compared, so a check sees the order and number of messages but not their
    // captions.
    QStringList texts(const charging::Messages& messages) {
        QStringList out;
        for (const auto& m : messages) out << m.text;
        return out;
    }
    // One string per stored row, in receipt order; the empty 抄表户号 column leaves the trailing space
    // seen in every expected row.
    QStringList stored() {
        QStringList out;
        for (const QStringList& r :
             rows(s("select 收据号,户号,预存金额,预存日期,收费人员,发票号,标志,"
                    "抄表户号 from 预存明细 order by 收据号")))
            out << r.join(u' ');
        return out;
    }
};

// Each case breaks one field, and the expected message and focus are those of that field's check,
// so the list also pins the order of the checks: an all-space household counts as empty before
// anything else is read.
TEST_F(Prepayments, FormRefusalsInOrder) {
    using F = charging::PrepayField;
    // A box that holds no amount is named; a number not above zero keeps the form's own refusal.
    static const char* const kNotAnAmount =
        "预存金额不是有效的金额（只能是数字，最多两位小数），请重新输入！";
    // Message text plus the field the cashier should be sent back to.
    struct Case {
        charging::PrepaymentForm form;
        const char* message;
        F focus;
    } cases[] = {
        {form("  ", "10"), "请输入用户号！", F::Household},
        {form("0001", "10", ""), "请选择收费人员！", F::Collector},
        {form("0001", "0"), "预存金额不能小于等于零！", F::Amount},
        {form("0001", "-5"), "预存金额不能小于等于零！", F::Amount},
        {form("0001", ""), "预存金额不能小于等于零！", F::Amount},
        {form("0001", "abc"), kNotAnAmount, F::Amount},
        {form("0001", "0.00000001"), kNotAnAmount, F::Amount},
        // The whole box, not the number it begins with.
        {form("0001", "1,000.50"), kNotAnAmount, F::Amount},
        {form("0001", "70元"), kNotAnAmount, F::Amount},
        {form("0001", "12abc"), kNotAnAmount, F::Amount},
        {form("0001", "1e308"), kNotAnAmount, F::Amount},
        {form("0001", "10.456"), kNotAnAmount, F::Amount},
        {form("0001", "1000000000"), kNotAnAmount, F::Amount},
        {form("9999", "10"), "无此用户！", F::Household},
        {form("0001' or '1'='1", "10"), "无此用户！", F::Household},
    };
    // Each case runs against an empty 预存明细 with no invoice number, and none may store a row or say
    // more than one thing.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        const charging::PrepaymentOutcome out =
            charging::take_prepayment(db(), c.form, QString(), context());
        // A refused form never reports done, whatever field it names.
        EXPECT_FALSE(out.done);
        EXPECT_EQ(texts(out.messages), QStringList{s(c.message)});
        EXPECT_EQ(out.focus, c.focus);
    }
    // Proves no refusal left a row behind.
    EXPECT_EQ(count(s("select count(*) from 预存明细")), 0);
}

// The number " 0001 " is stored trimmed, and with invoice management on the invoice 00012 handed
// in is stored with it.
TEST_F(Prepayments, ANewPrepaymentIsStoredLoggedAndPaysTheBills) {
    params.invoice_management = s("开启");
    bill("0001", 11, 30, 30);
    bill("0001", 12, 50, 50);
    const charging::PrepaymentOutcome out =
        charging::take_prepayment(db(), form(" 0001 ", "40.5"), s("00012"), context());
    ASSERT_TRUE(out.done);
    EXPECT_EQ(texts(out.messages), QStringList{s("添加成功！")});
    EXPECT_EQ(out.receipt, 1000000001);
    EXPECT_EQ(stored(), QStringList{s("1000000001 0001 40.5 2024-03-18 李四 00012 1 ")});
    EXPECT_EQ(value(s("select 备注 from 日志管理 where 当前项目='预存添加'")),
              s("添加预存户号：0001 用户姓名：甲 预存金额：40.5元。"));
    // 40.5 covers the 30 bill, not the 50 one.
    ASSERT_EQ(out.settlement.settled.size(), 1u);
    EXPECT_EQ(
        rows(s("select 收据号,收费标志,预存扣款,收费人员,流水号 from 总收费 order by 收据号")),
        (QList<QStringList>{{s("11"), s("0"), s("30"), s("预存扣款"), s("1000001")},
                            {s("12"), s("1"), s("0"), s("未知"), s("")}}));
}

// With no rows the next receipt is 1000000001; the voided 1000000002 keeps its row with flag 2, so
// the third prepayment is 1000000003 and no number is handed out twice.
TEST_F(Prepayments, ReceiptNumbersNeverComeBack) {
    EXPECT_EQ(charging::next_prepayment_receipt_number(db()), 1000000001);
    charging::take_prepayment(db(), form("0001", "10"), QString(), context());
    charging::take_prepayment(db(), form("0002", "20"), QString(), context());
    const auto voided = charging::void_prepayment(db(), 1000000002, s("№000000002"), context());
    EXPECT_TRUE(voided.done);
    EXPECT_EQ(charging::take_prepayment(db(), form("0001", "5"), QString(), context()).receipt,
              1000000003);
    EXPECT_EQ(count(s("select count(*) from 预存明细 where 标志=2")), 1);
}

// The trigger aborts every insert into 预存明细; the database's own text comes back as one plain
// message, and neither the log row nor the payment of bill 11 (still flag 1) survives.
TEST_F(Prepayments, AFailedInsertStoresNothingAndSaysWhy) {
    exec(
        s("create trigger 坏 before insert on 预存明细 begin select raise(abort,'disk full'); "
          "end"));
    bill("0001", 11, 1, 1);
    const charging::PrepaymentOutcome out =
        charging::take_prepayment(db(), form("0001", "10"), QString(), context());
    EXPECT_FALSE(out.done);
    ASSERT_EQ(out.messages.size(), 1u);
    EXPECT_TRUE(out.messages[0].plain);
    EXPECT_TRUE(out.messages[0].text.contains(s("disk full")));
    EXPECT_EQ(count(s("select count(*) from 日志管理 where 当前项目='预存添加'")), 0);
    EXPECT_EQ(value(s("select 收费标志 from 总收费")), s("1"));
}

// Without invoice management a deposit has no invoice, whatever number another window left.
TEST_F(Prepayments, WithoutInvoiceManagementTheInvoiceIsEmpty) {
    // Even with an invoice number handed in, invoice management off stores an empty 发票号.
    params.invoice_management = s("关闭");
    ASSERT_TRUE(charging::take_prepayment(db(), form("0001", "10"), s("00012"), context()).done);
    EXPECT_EQ(value(s("select 发票号 from 预存明细")), s(""));
}

// The deposit and the bills it pays go together: a settlement that fails stores no deposit.
TEST_F(Prepayments, AFailedSettlementStoresNothing) {
    // The reading of bill 11 is made to fail, so the settlement that follows the deposit fails and
    // its text, holding boom, is the only message.
    bill("0001", 11, 10, 10);
    fail_readings_of(11);
    const charging::PrepaymentOutcome out =
        charging::take_prepayment(db(), form("0001", "10"), QString(), context());
    EXPECT_FALSE(out.done);
    ASSERT_EQ(out.messages.size(), 1u);
    EXPECT_TRUE(out.messages[0].text.contains(s("boom")));
    // Nothing is reported settled, and the deposit, its log row and the bill's flag are all as
    // before.
    EXPECT_TRUE(out.settlement.settled.empty());
    EXPECT_EQ(count(s("select count(*) from 预存明细")), 0);
    EXPECT_EQ(count(s("select count(*) from 日志管理 where 当前项目='预存添加'")), 0);
    EXPECT_EQ(value(s("select 收费标志 from 总收费")), s("1"));
}

// A change rewrites household, amount, date and collector but keeps the invoice 7 from the first
// take, and it does not pay bill 11, which stays at flag 1 although 100 would cover it.
TEST_F(Prepayments, ModifyingChangesTheRowAndSettlesNothing) {
    params.invoice_management = s("开启");
    bill("0001", 11, 30, 30);
    charging::take_prepayment(db(), form("0001", "10"), s("7"), context());
    const charging::StoredPrepayment loaded = charging::load_prepayment(db(), 1000000001);
    ASSERT_TRUE(loaded.found);
    EXPECT_EQ(loaded.amount, 10);
    EXPECT_EQ(loaded.date, QDate(2024, 3, 18));
    EXPECT_EQ(loaded.flag, 1);
    charging::PrepaymentForm changed = form("0002", "100", "王五");
    changed.date = QDate(2024, 3, 19);
    changed.name = s("乙");
    const charging::PrepaymentOutcome out =
        charging::modify_prepayment(db(), 1000000001, loaded.amount, changed, context());
    EXPECT_TRUE(out.done);
    EXPECT_EQ(texts(out.messages), QStringList{s("修改成功！")});
    EXPECT_EQ(stored(), QStringList{s("1000000001 0002 100 2024-03-19 王五 7 1 ")});
    EXPECT_EQ(value(s("select 备注 from 日志管理 where 当前项目='预存修改'")),
              s("修改预存户号：0002 用户姓名：乙 预存金额：100元 以前金额：10元。"));
    EXPECT_EQ(value(s("select 收费标志 from 总收费")), s("1"));
    // The same refusals as a new one.
    EXPECT_EQ(texts(charging::modify_prepayment(db(), 1000000001, 100, form("0002", "0"), context())
                        .messages),
              QStringList{s("预存金额不能小于等于零！")});
}

// An empty refusal means the action is allowed: 管理员 always, the row's own collector, but no one
// else; a receipt with no row gives 取收费人员失败.
TEST_F(Prepayments, OnlyTheAdministratorOrTheCollectorMayChangeARow) {
    charging::take_prepayment(db(), form("0001", "10", "李四"), QString(), context());
    using A = charging::RowAction;
    EXPECT_EQ(charging::prepayment_owner_refusal(db(), 1000000001, s("管理员"), A::Void), s(""));
    EXPECT_EQ(charging::prepayment_owner_refusal(db(), 1000000001, s("李四"), A::Modify), s(""));
    EXPECT_EQ(charging::prepayment_owner_refusal(db(), 1000000001, s("王五"), A::Modify),
              s("只有管理员或该条记录的收费人员才能修改。"));
    EXPECT_EQ(charging::prepayment_owner_refusal(db(), 1000000001, s("王五"), A::Void),
              s("只有管理员或该条记录的收费人员才能作废。"));
    EXPECT_EQ(charging::prepayment_owner_refusal(db(), 42, s("王五"), A::Void),
              s("取收费人员失败！"));
}

// A void keeps the row with flag 2 and leaves bill 11 paid (flag 0); a receipt without a row voids
// nothing and comes back captioned 作废失败.
TEST_F(Prepayments, AVoidKeepsTheRowAndTheBillsItPaid) {
    bill("0001", 11, 10, 10);
    charging::take_prepayment(db(), form("0001", "10"), QString(), context());
    const charging::PrepaymentVoidOutcome out =
        charging::void_prepayment(db(), 1000000001, s("№000000001"), context());
    EXPECT_TRUE(out.done);
    ASSERT_EQ(out.messages.size(), 1u);
    EXPECT_EQ(out.messages[0].text, s("作废预存记录收据号【№000000001】成功！"));
    EXPECT_EQ(out.messages[0].caption, s("作废成功"));
    EXPECT_EQ(value(s("select 标志 from 预存明细")), s("2"));
    EXPECT_EQ(value(s("select 收费标志 from 总收费")), s("0"));
    EXPECT_EQ(value(s("select 备注 from 日志管理 where 当前项目='预存作废'")),
              s("作废收据号：№000000001"));
    // A receipt without a row voids nothing and says so.
    const charging::PrepaymentVoidOutcome none =
        charging::void_prepayment(db(), 5, s("5"), context());
    EXPECT_FALSE(none.done);
    EXPECT_EQ(none.messages[0].caption, s("作废失败"));
}

// A change or a void of a prepayment and its log row go in as one commit: a failing one leaves
// neither, a succeeding one exactly one log row, and no moment ever holds one without the other.
TEST_F(Prepayments, AChangeOrAVoidGoesInWithItsLogRowAsOneCommit) {
    // Pairs the log item an action writes with the call that runs it on receipt 1000000001.
    struct Action {
        const char* item;
        std::function<bool()> run;
    };
    const Action actions[] = {
        {"预存修改",
         [&] {
             return charging::modify_prepayment(db(), 1000000001, 10, form("0001", "20"), context())
                 .done;
         }},
        {"预存作废",
         [&] {
             return charging::void_prepayment(db(), 1000000001, s("№000000001"), context()).done;
         }},
    };
    const QString rows_of = s("select 预存金额,标志 from 预存明细");
    // Both tables are emptied each pass, and the fresh prepayment must be 1000000001 again for the
    // action's hard-coded receipt to find it.
    for (const Action& action : actions) {
        SCOPED_TRACE(action.item);
        exec(s("delete from 预存明细"));
        exec(s("delete from 日志管理"));
        ASSERT_TRUE(charging::take_prepayment(db(), form("0001", "10"), QString(), context()).done);
        const QString logged =
            s("select count(*) from 日志管理 where 当前项目='") + s(action.item) + u'\'';
        const QList<QStringList> before = rows(rows_of);
        {
            // While the COMMIT is refused the action must report failure, and afterwards the row
            // and the log must be exactly as before.
            const harness::RefusedTransactions refused(db(), "COMMIT");
            EXPECT_FALSE(action.run());
        }
        EXPECT_EQ(rows(rows_of), before);
        EXPECT_EQ(count(logged), 0);

        int commits = 0;
        bool done = false;
        {
            // The same action run normally must commit once, not once for the row and once for the
            // log.
            const harness::CountedCommits counted(db());
            done = action.run();
            commits = counted.count();
        }
        EXPECT_TRUE(done);
        // The change moves the amount from 10 to 20 and the void the flag from 1 to 2, so either
        // way the rows differ from before.
        EXPECT_NE(rows(rows_of), before);
        EXPECT_EQ(count(logged), 1);
        EXPECT_EQ(commits, 1);
    }
}

// Two receipt numbers and their display forms; the totals cell 合计： is not taken as a receipt cell.
TEST_F(Prepayments, ReceiptDisplayForm) {
    EXPECT_EQ(tariffs::serial_display_text(1000000001), s("№000000001"));
    EXPECT_EQ(tariffs::serial_display_text(2100000001), s("2№00000001"));
    EXPECT_EQ(tariffs::serial_from_display_text(s("№000000001")), 1000000001);
    EXPECT_TRUE(charging::is_receipt_cell(s("№000000001")));
    EXPECT_FALSE(charging::is_receipt_cell(s("合计：")));
}

// A number that matches wins over the card; an empty number falls back to the card; 00 matches no
// household and, although not empty, does not fall back to C1.
TEST_F(Prepayments, HouseholdLookUp) {
    auto found = charging::find_prepaying_household(db(), s(" 0002 "), s("C1"));
    EXPECT_TRUE(found.found);
    EXPECT_EQ(found.name, s("乙"));  // the number wins over the card
    found = charging::find_prepaying_household(db(), s(""), s("C1"));
    EXPECT_EQ(found.number, s("0001"));
    EXPECT_EQ(found.street, s("东区"));
    EXPECT_FALSE(charging::find_prepaying_household(db(), s("00"), s("C1")).found);
}

// Same setup as the prepayment tests, grouped for the query and list checks.
class PrepaymentQueries : public Prepayments {};

// Each condition of the query window against rows: which prepayments it lists, in which order,
// and typed quotes kept as values. Receipts are inserted out of their order so that an order
// the statement does not give shows.
TEST_F(PrepaymentQueries, QueryWindowConditionsSelectTheirRows) {
    // Names beginning 王' test quotes kept as values; 00012 shares its start with 0001 to show the
    // household match is exact.
    household("0003", "王'小", "北区");
    household("0004", "王五", "东区");
    household("00012", "丙", "南区");  // shares the first four characters with 0001
    household("0005", "王'大", "西区");
    // Receipt is 1000000000 plus the small number; flag 1 is a valid row and 2 a void one; dates
    // are stored without zero padding, as 2024-3-1.
    const struct {
        qint64 receipt;
        const char *household, *day, *collector;
        int flag;
    } seeds[] = {
        {7, "0003", "2024-3-15", "李四", 1}, {2, "0003", "2024-3-10", "张三", 2},
        {6, "00012", "2024-3-1", "李四", 1}, {1, "0001", "2024-3-5", "李四", 1},
        {9, "0005", "2024-3-20", "张三", 2}, {4, "0002", "2024-3-31", "张三", 1},
        {3, "0004", "2024-2-28", "李四", 1}, {5, "0001", "2024-4-1", "张三", 2},
    };
    for (const auto& p : seeds)
        exec(s("insert into 预存明细 (收据号,户号,预存金额,预存日期,收费人员,发票号,标志,抄表户号) "
               "values (") +
             QString::number(1000000000 + p.receipt) + u',' + q(s(p.household)) + s(",10,") +
             q(s(p.day)) + u',' + q(s(p.collector)) + s(",'',") + QString::number(p.flag) +
             s(",'')"));

    using B = charging::PrepayQueryBy;
    // Query fields are given by position: condition, household, name, street, collector, from
    // date, to date, state, order; going by the case names, state 1 is valid, 2 void, 0 every
    // state, and -1 no state.
    struct Case {
        const char* what;
        charging::PrepaymentQuery query;
        QList<int> receipts;  // in list order
        bool any_order;       // no order chosen: compared as a set
    } cases[] = {
        {"household, trimmed and exact, valid ones, by household",
         {B::Household, s(" 0001 "), {}, {}, {}, {}, {}, 1, 0},
         {1},
         false},
        {"household, every state",
         {B::Household, s("0001"), {}, {}, {}, {}, {}, 0, 0},
         {1, 5},
         true},
        {"name beginning with a quote, void ones, street descending",
         {B::Name, {}, s("王'"), {}, {}, {}, {}, 2, 5},
         {9, 2},
         false},
        {"street, receipt descending",
         {B::Street, {}, {}, s("东区"), {}, {}, {}, 0, 3},
         {5, 3, 1},
         false},
        {"collector, no state, no order",
         {B::Collector, {}, {}, {}, s("李四"), {}, {}, -1, -1},
         {1, 3, 6, 7},
         true},
        {"a collector's quote stays in the value",
         {B::Collector, {}, {}, {}, s("李四' or '1'='1"), {}, {}, 0, -1},
         {},
         true},
        {"dates, both ends included, receipt ascending",
         {B::Date, {}, {}, {}, {}, QDate(2024, 3, 1), QDate(2024, 3, 31), 0, 2},
         {1, 2, 4, 6, 7, 9},
         false},
        {"no condition, valid ones, by household",
         {B::None, {}, {}, {}, {}, {}, {}, 1, 0},
         {1, 4, 7, 3, 6},
         false},
        {"no condition, void ones, household descending",
         {B::None, {}, {}, {}, {}, {}, {}, 2, 1},
         {9, 2, 5},
         false},
    };
    // The last row is always the totals, so it is dropped before the receipt numbers are recovered
    // by taking 1000000000 off the parsed display text.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const charging::PrepaymentQueryOutcome out = charging::build_prepayment_query(c.query);
        ASSERT_TRUE(out.ok);
        const charging::PrepaymentListRows list =
            charging::prepayment_list_rows(db(), out.statement);
        ASSERT_TRUE(list.opened);
        QList<int> listed;
        for (const QStringList& row : list.rows.mid(0, list.rows.size() - 1))
            listed << int(tariffs::serial_from_display_text(row.value(0)) - 1000000000);
        QList<int> expected = c.receipts;
        // Cases with no order compare sorted copies, so only membership is checked.
        if (c.any_order) {
            std::sort(listed.begin(), listed.end());
            std::sort(expected.begin(), expected.end());
        }
        EXPECT_EQ(listed, expected);
    }

    // An all-space or empty value for the chosen condition is refused before any statement is
    // made.
    const struct {
        charging::PrepaymentQuery query;
        const char* refusal;
    } refusals[] = {
        {{B::Household, s("  "), {}, {}, {}, {}, {}, 0, 0}, "待查询的户号不能为空！"},
        {{B::Name, {}, s(""), {}, {}, {}, {}, 0, 0}, "待查询的户名不能为空！"},
        {{B::Street, {}, {}, s(""), {}, {}, {}, 0, 0}, "待查询的居住街道不能为空！"},
        {{B::Collector, {}, {}, {}, s(""), {}, {}, 0, 0}, "待查询的收费人员不能为空！"},
    };
    for (const auto& r : refusals) {
        const charging::PrepaymentQueryOutcome out = charging::build_prepayment_query(r.query);
        EXPECT_FALSE(out.ok);
        EXPECT_EQ(out.refusal, s(r.refusal));
    }
}

// Rows have 13 cells: receipt, household, name, card, street, address, two phones, amount, date,
// collector, invoice and state.
TEST_F(PrepaymentQueries, ListRowsAndTotals) {
    exec(s("update 用户信息表 set 固定电话='555',移动电话='139' where 户号='0001'"));
    params.invoice_management = s("开启");
    charging::take_prepayment(db(), form("0001", "10.46"), s("00012"), context());
    charging::take_prepayment(db(), form("0002", "20"), QString(), context());
    charging::void_prepayment(db(), 1000000002, s("№000000002"), context());
    charging::PrepaymentQuery query;
    query.by = charging::PrepayQueryBy::None;
    query.order = 2;
    charging::PrepaymentListRows list =
        charging::prepayment_list_rows(db(), charging::build_prepayment_query(query).statement);
    ASSERT_EQ(list.rows.size(), 3);
    EXPECT_EQ(list.rows[0], (QStringList{s("№000000001"), s("0001"), s("甲"), s("C1"), s("东区"),
                                         s("1号楼"), s("555"), s("139"), s("10.46"),
                                         s("2024年3月18日"), s("李四"), s("00012"), s("正常")}));
    EXPECT_EQ(list.rows[1].value(12), s("作废"));
    EXPECT_EQ(list.rows[2].value(0), s("合计："));
    // The total adds the void 20 to the valid 10.46, giving 30.46.
    EXPECT_EQ(list.rows[2].value(8), s("30.46"));  // void rows count too
    EXPECT_EQ(list.rows[2].size(), charging::kPrepayListCells);

    // The refill after a change reads 用户表: no card and no phone columns there.
    list = charging::prepayment_list_rows(
        db(), charging::prepayments_of_day_statement(QDate(2024, 3, 18)));
    // The day's list comes newest first, so receipt 2 leads; its card cell is empty because that
    // statement reads 用户表.
    ASSERT_EQ(list.rows.size(), 3);
    EXPECT_EQ(list.rows[0].value(0), s("№000000002"));
    EXPECT_EQ(list.rows[0].value(3), s(""));
    EXPECT_EQ(list.rows[0].value(2), s("乙"));

    list = charging::prepayment_list_rows(db(), charging::prepayments_by_card_statement(s("C2")));
    // One prepayment for card C2 plus the totals row; the invoice query likewise finds one plus
    // totals.
    EXPECT_EQ(list.rows.size(), 2);
    list = charging::prepayment_list_rows(db(),
                                          charging::prepayments_by_invoice_statement(s("00012")));
    EXPECT_EQ(list.rows.size(), 2);
    // A number typed in full-width forms is listed in half-width.
    household("００３", "丙");
    // The household typed as ００３ is listed as 003.
    charging::take_prepayment(db(), form("００３", "1"), QString(), context());
    list = charging::prepayment_list_rows(
        db(), charging::prepayment_query_head() + s(" and 预存明细.收据号=1000000003"));
    EXPECT_EQ(list.rows[0].value(1), s("003"));

    // A statement that cannot run reports not opened and still yields a totals row of 0.00 with
    // every other cell empty.
    list = charging::prepayment_list_rows(db(), s("select nonsense"));
    EXPECT_FALSE(list.opened);
    EXPECT_EQ(list.rows, (QList<QStringList>{{s("合计："), s(""), s(""), s(""), s(""), s(""), s(""),
                                              s(""), s("0.00"), s(""), s(""), s(""), s("")}}));
}

}  // namespace
}  // namespace charging_test
