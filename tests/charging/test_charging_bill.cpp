// What the counter and card windows show: the household look-ups, the bill's lists and figures,
// the cashier's arithmetic and the household search.
#include "charging/charging_bill.h"
#include "charging/payments.h"
#include "charging/prepayments.h"
#include "charging_fixture.h"
#include "harness/counted_commits.h"
#include "tariffs/bills.h"
#include "tariffs/late_fees.h"

namespace charging_test {
namespace {

class ChargingBillTest : public ChargingTest {
protected:
    void SetUp() override {
        ChargingTest::SetUp();
        household("0001", "王五", "东区", "3号楼", "C77");
        household("0002", "王五", "东区", "4号楼", "C77");
        household("0003", "赵六", "西区", "3号楼");
        meter("0001", "000101", "张三", "E100");
        meter("0001", "000102", "张三", "W200", "报停");
        meter("0003", "000301", "李四", "E101");
    }
};

TEST_F(ChargingBillTest, LookUpByNumberNameAndCard) {
    const charging::HouseholdFound by_number =
        charging::find_household(db(), charging::LookupBy::Number, s(" 0001 "));
    ASSERT_TRUE(by_number.found);
    EXPECT_EQ(by_number.address, s("3号楼"));
    EXPECT_EQ(by_number.meter_label(), s("计量表正常:1"));
    // Two households of one name, or of one card: the first the database returns.
    EXPECT_EQ(charging::find_household(db(), charging::LookupBy::Name, s("王五")).number,
              s("0001"));
    EXPECT_EQ(charging::find_household(db(), charging::LookupBy::Card, s("C77")).number, s("0001"));
    EXPECT_FALSE(charging::find_household(db(), charging::LookupBy::Number, s("0'9")).found);
}

TEST_F(ChargingBillTest, ListsAndFiguresOfTwoBills) {
    bill("0001", 101, 50.00, 50.00, 1.20, 0.10, 20, 2.5);
    bill("0001", 102, 45.80, 45.50, 0, -0.30, 13, 3.5, "电费");
    bill("0002", 103, 99, 99);
    exec(s("update 总收费 set 滞纳金=0.65,减免金额=1.00,预存扣款=2.005 where 收据号=102"));
    surcharge_line("0001", 101, "污水费", 20, 0.8);
    surcharge_line("0001", 102, "垃圾费", 1, 3.333);

    const charging::ChargingBill b = charging::load_charging_bill(db(), s("0001"), false);
    EXPECT_EQ(b.bill_numbers, (std::vector<qint64>{101, 102}));
    ASSERT_EQ(b.readings.size(), 3);
    EXPECT_EQ(b.readings[0], (QStringList{s("水费"), s("100"), s("120"), s("20"), s("￥2.5000"),
                                          s("￥50.0000"), s("2024年3月1日")}));
    EXPECT_EQ(b.readings[1].value(5), s("￥45.5000"));
    EXPECT_EQ(b.readings[2].value(0), s("合计"));
    EXPECT_EQ(b.readings[2].value(5), s("95.5000"));
    ASSERT_EQ(b.surcharges.size(), 3);
    EXPECT_EQ(b.surcharges[0],
              (QStringList{s("水费"), s("污水费"), s("20"), s("0.8000"), s("16.0000")}));
    EXPECT_EQ(b.surcharges[2].value(4), s("19.3330"));
    EXPECT_EQ(b.amount_billed_text(), s("95.80"));
    EXPECT_EQ(b.to_collect_text(), s("95.50"));
    EXPECT_EQ(b.late_fee_text(), s("0.65"));
    EXPECT_EQ(b.carry_in_text(), s("1.20"));
    EXPECT_EQ(b.carry_out_text(), s("-0.30"));
    // 95.80 - 1.20 + 0.65
    EXPECT_EQ(b.due_text(), s("95.25"));
    EXPECT_EQ(b.reduction_text(), s("1.00"));
    EXPECT_EQ(b.prepaid_text(), s("2.01"));
}

// A deposit that paid 115.60 of bills is voided; next month the household owes 90.60. The
// bills' figures ask for the 90.60 alone, as before; beside them stands the debt to the prepaid
// balance, for the cashier to ask for.
TEST_F(ChargingBillTest, ADebtToThePrepaidBalanceStandsBesideTheBillsFigures) {
    bill("0001", 101, 115.60, 115.60);
    const charging::PrepaymentOutcome deposit = charging::take_prepayment(
        db(), {s("0001"), s("李四"), s("115.60"), QDate(2024, 3, 18), s("王五")}, QString(),
        context());
    ASSERT_EQ(deposit.settlement.settled.size(), 1u);
    ASSERT_TRUE(charging::void_prepayment(db(), deposit.receipt,
                                          tariffs::serial_display_text(deposit.receipt), context())
                    .done);
    bill("0001", 102, 90.60, 90.60);

    const charging::ChargingBill b = charging::load_charging_bill(db(), s("0001"), false);
    EXPECT_EQ(b.bill_numbers, (std::vector<qint64>{102}));
    EXPECT_EQ(b.prepaid_debt_text(), s("预存结余 -115.60"));
    EXPECT_EQ(b.due_text(), s("90.60"));
    EXPECT_EQ(b.to_collect_text(), s("90.60"));
    EXPECT_EQ(b.prepaid_text(), s("0.00"));
    EXPECT_EQ(charging::load_charging_bill(db(), s("0003"), false).prepaid_debt_text(), s(""));
}

// The counter's look-up brings a household's late fees to today; a second look-up the same day
// finds them so and writes nothing: no row changes and no write transaction begins (each would
// wait for the disk and hold the write lock against the other seats).
TEST_F(ChargingBillTest, ASecondLookUpTheSameDayWritesNothing) {
    params.personal_account = s("开启");
    params.rounding_enabled = s("真");
    params.rounding_position = s("个位");
    params.late_fee_enabled = s("开启");
    params.late_fee_mode = s("按利率");
    params.late_fee_value = s("0.5");
    params.late_fee_start_day = s("5");
    bill("0003", 101, 30.40, 30.00, 0, -0.40);
    bill("0003", 102, 20.25, 21.00, -0.40, 0.35);
    const auto look_up = [&] {
        tariffs::apply_late_fees_to_unpaid_charges(db(), s("0003"), params, kNow.date());
        return charging::load_charging_bill(db(), s("0003"), true);
    };
    const QString money = s("select group_concat(收据号||':'||实收金额||':'||上月接转||':'||本月接转||"
                            "':'||滞纳金) from 总收费");
    // Fifteen days after the 5th: 0.5 per mille a day of 30.40 and of 20.25.
    EXPECT_EQ(look_up().late_fee_text(), s("0.38"));
    const QString before = value(money);

    sqlite3* handle = platform::db_handle(db());
    const int changes = sqlite3_total_changes(handle);
    int rollbacks = 0;
    sqlite3_rollback_hook(
        handle, [](void* count) { ++*static_cast<int*>(count); }, &rollbacks);
    {
        const harness::CountedCommits commits(db());
        EXPECT_EQ(look_up().late_fee_text(), s("0.38"));
        EXPECT_EQ(commits.count(), 0);
    }
    sqlite3_rollback_hook(handle, nullptr, nullptr);
    EXPECT_EQ(rollbacks, 0);
    EXPECT_EQ(sqlite3_total_changes(handle), changes);
    EXPECT_EQ(value(money), before);
}

// The balance as the balance page works it out: valid deposits less what every valid bill of the
// household (its meter accounts' included) took from deposits. No deposit at all, no balance.
TEST_F(ChargingBillTest, PrepaidBalanceOfAHousehold) {
    struct Case {
        const char* what;
        std::vector<std::pair<double, int>> deposits;       // 预存金额, 标志
        std::vector<std::pair<const char*, double>> taken;  // a valid bill's 户号 and 预存扣款
        bool kept;
        double balance;
        const char* debt;
    };
    const Case cases[] = {
        {"no deposit", {}, {{"0001", 20}}, false, 0, ""},
        {"deposit left", {{100, 1}}, {{"0001", 30}}, true, 70, ""},
        {"voided deposit",
         {{100, 2}},
         {{"0001", 30}, {"000101", 12.5}},
         true,
         -42.5,
         "预存结余 -42.50"},
        {"valid and voided", {{20, 1}, {100, 2}}, {{"0001", 30}}, true, -10, "预存结余 -10.00"},
        {"under a cent", {{30, 2}, {29.996, 1}}, {{"0001", 30}}, true, -0.004, ""},
        {"another household's", {}, {{"0003", 30}}, false, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        exec(s("delete from 预存明细"));
        exec(s("delete from 总收费"));
        qint64 number = 1000000001;
        for (const auto& [amount, flag] : c.deposits)
            exec(s("insert into 预存明细 (收据号,户号,预存金额,预存日期,收费人员,标志) values (") +
                 QString::number(number++) + s(",'0001',") + n(amount) + s(",'2024-3-1','李四',") +
                 QString::number(flag) + u')');
        exec(
            s("insert into 预存明细 (收据号,户号,预存金额,预存日期,收费人员,标志) values "
              "(1000000099,'0003',500,'2024-3-1','李四',1)"));
        qint64 receipt = 100;
        for (const auto& [account, taken] : c.taken) {
            bill(account, receipt, taken, 0);
            exec(s("update 总收费 set 收费标志=0,预存扣款=") + n(taken) + s(" where 收据号=") +
                 QString::number(receipt++));
        }
        bill("0001", 200, 10, 10);
        const charging::HouseholdPrepaidBalance balance =
            charging::household_prepaid_balance(db(), s("0001"));
        EXPECT_TRUE(balance.read);
        EXPECT_EQ(balance.kept, c.kept);
        EXPECT_NEAR(balance.balance, c.balance, 1e-9);
        EXPECT_EQ(charging::load_charging_bill(db(), s("0001"), false).prepaid_debt_text(),
                  s(c.debt));
    }
}

struct ArithmeticCase {
    const char* received;
    double to_collect;  // 实收 as shown
    double carry_out;   // 本期结余 as shown
    const char* carry_over;
};

TEST(CashierArithmetic, CarryOverChangeAndCopies) {
    // 本期结余 moves by what 实收 was typed beyond what the bills ask, nothing else.
    const ArithmeticCase cases[] = {
        {"95.50", 95.5, -0.3, "-0.30"},
        {"100.00", 95.5, -0.3, "4.20"},
        {"", 7, 0, "-7.00"},
        // 实收 read as the payment reads it: what it refuses counts as nothing received yet.
        {"abc", 0, 0, "0.00"},
        {"10.005", 0, 0, "0.00"},
        {"1,000", 0, 0, "0.00"},
        {"９５.５", 95.5, -0.3, "-0.30"},
    };
    for (const ArithmeticCase& c : cases) {
        charging::ChargingBill bill;
        bill.to_collect = c.to_collect;
        bill.carry_out = c.carry_out;
        EXPECT_EQ(bill.carry_out_after_received(s(c.received)), s(c.carry_over)) << c.received;
        const charging::CarryOverChange change = bill.carry_over_change(s(c.received));
        EXPECT_EQ(platform::format_number(change.shown, 2), s(c.carry_over)) << c.received;
        EXPECT_EQ(change.original, c.carry_out);
    }
    EXPECT_EQ(charging::change_text(charging::cash_handed(s("100"), s("95.50"))), s("4.50"));
    // An empty 本次收款 is the exact sum: no change to show.
    EXPECT_EQ(charging::change_text(charging::cash_handed(s(""), s("3"))), s(""));
    const std::pair<const char*, int> copies[] = {
        {"3", 3}, {"2.9", 2}, {"0", 0}, {"-1", 0}, {"x", 0}};
    for (const auto& [text, expected] : copies)
        EXPECT_EQ(charging::receipt_copies(s(text)), expected) << text;
}

TEST_F(ChargingBillTest, HouseholdSearch) {
    auto numbers = [this](const char* mode, const char* content) {
        QStringList out;
        for (const QStringList& r : charging::search_households(db(), s(mode), s(content)))
            out << r.value(0) + u'/' + r.value(2);
        return out;
    };
    EXPECT_EQ(numbers("按居住街道", "东区and3号楼"), (QStringList{s("0001/E100"), s("0001/W200")}));
    EXPECT_EQ(numbers("按居住街道", "东区AND3号楼"), (QStringList{s("0001/E100"), s("0001/W200")}));
    EXPECT_EQ(numbers("按居住街道", "西区"), (QStringList{s("0003/E101")}));
    EXPECT_EQ(numbers("按电表编号", "E10"), (QStringList{s("0001/E100"), s("0003/E101")}));
    EXPECT_EQ(numbers("按用户姓名", "赵"), (QStringList{s("0003/E101")}));
    EXPECT_EQ(numbers("", "赵"), QStringList{});
    EXPECT_EQ(numbers("按用户姓名", "赵'"), QStringList{});
}

}  // namespace
}  // namespace charging_test
