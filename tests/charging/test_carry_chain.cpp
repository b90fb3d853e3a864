// The carry-over chain taken through every way a bill enters, leaves or moves in it: the month's
// commit, a correction to the same values, to new values and to no units, a deletion, the void
// of a later payment, a payment from the balance and the void of a payment that kept credit or
// took the balance. Each way is run beside a twin that reaches the same bills without it, and
// every bill after the changed one must carry the same money, the household's prepaid balance
// too. Throughout, no step changes a money column of a bill that stays paid.
//
// Household 0001: February left credit on its account; March bills 电费 (the reading changed,
// 11 units at 0.60 or 100 units) before 水费 (11 units at 2.50), and 水费 is paid before the
// change; April bills 电费 9 units more.
#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <vector>

#include "charging/charging_bill.h"
#include "charging/charging_window.h"
#include "charging/payment_changes.h"
#include "charging/payments.h"
#include "charging/prepay_settlement.h"
#include "charging_fixture.h"
#include "platform/query.h"
#include "reading/monthly_commit.h"
#include "reading/reading_edit.h"
#include "tariffs/carry_chain.h"
#include "tariffs/late_fees.h"
#include "ui_charging_window.h"

namespace charging_test {
namespace {

struct ChainCase {
    const char* name;
    double february;   // the credit February left
    bool whole_yuan;   // rounding to 个位
    double march_end;  // the 电费 reading's end as committed
    // What April's 电费 carries in once March's 电费 reading is gone, worked by hand.
    const char* april_without_march_electricity;
    // What the counter shows for 水费 once the reading is gone and the payment of 水费 voided:
    // 本期结余 and 应收; none when the credit February left covers 水费, which the chain then
    // settles itself.
    const char* counter_carry_out;
    const char* counter_due;
};

// 0.40 left: 电费 6.60 − 0.40 asks 6 and carries −0.20; 水费 27.70 asks 28 and carries 0.30, the
// cashier keeps 22.50. Without 电费 the 0.40 reaches 水费: 0.60 more, April carries in 23.10.
// 40.00 left: 电费 60 − 40 asks 20 and carries 0; 水费 asks 27.50, 22.50 kept. Without 电费 the
// 40.00 reaches 水费: April carries in 62.50.
// Once 电费 is gone and the payment of 水费 voided, 水费 asks what the chain now brings it:
// 27.50 − 0.40 asks 27 and carries −0.10 (应收 27.10); with 40.00 left the credit covers it and
// the chain settles it itself, carrying out 12.50.
const ChainCase kChains[] = {
    {"whole_yuan", 0.4, true, 11, "23.1", "-0.10", "27.10"},
    {"credit_taken_by_electricity", 40, false, 100, "62.5", nullptr, nullptr},
};

enum class Step {
    PayWaterKeeping,        // 水费 paid at the counter, 22.50 kept as credit
    PayWaterKeepingLittle,  // ... 2.50 kept, less than April's bill asks
    PayWaterShort,          // ... paid 2.00 short, the debt carried on
    PayWaterExactly,        // 水费 paid at the counter, nothing kept (or paid again as it stands)
    PayElectricityExactly,  // March 电费 paid at the counter
    PayElectricityKeepingMore,  // ... the cashier keeping 0.20 more than it carries out
    // ... as a payment of an earlier version kept it: the 0.20 written on 电费 alone
    PayElectricityKeepingMoreOnItself,
    VoidElectricity,        // the payment of March 电费 voided
    DepositForWater,        // a deposit that covers 水费
    SettleFromBalance,      // the household's bills settled from its balance
    VoidWater,              // the payment of 水费 voided
    VoidApril,              // the serial of April's 电费, settled at birth, voided
    DepositForApril,        // a deposit of what April's bill will take from it
    PayAprilExactly,        // April's 电费 paid at the counter
    CorrectSame,            // March 电费 corrected to the values it has
    CorrectNew,             // ... to 120 units (its bill stays unpaid)
    CorrectZero,            // ... to no units
    Delete,                 // March 电费 reading deleted
    CommitApril,
};

struct Way {
    const char* name;
    std::vector<Step> way, twin;
};

using enum Step;
const Way kWays[] = {
    {"correction_to_the_same_values",
     {PayWaterKeeping, CorrectSame, CommitApril},
     {PayWaterKeeping, CommitApril}},
    {"correction_to_new_values_and_back",
     {PayWaterKeeping, CorrectNew, CorrectSame, CommitApril},
     {PayWaterKeeping, CommitApril}},
    // April enters by the commit before the corrections, and is billed again by each.
    {"commit_before_the_corrections",
     {PayWaterKeeping, CommitApril, CorrectNew, CorrectSame},
     {PayWaterKeeping, CommitApril}},
    {"correction_to_no_units",
     {PayWaterKeeping, CorrectZero, CommitApril},
     {PayWaterKeeping, Delete, CommitApril}},
    {"deletion_after_the_commit",
     {PayWaterExactly, CommitApril, Delete},
     {PayWaterExactly, Delete, CommitApril}},
    {"correction_then_deletion",
     {PayWaterKeeping, CorrectNew, Delete, CommitApril},
     {PayWaterKeeping, Delete, CommitApril}},
    // Voided after the change passed through it: 水费 asks what the chain brings it then, as if
    // it had never been paid.
    {"void_of_the_later_payment",
     {PayWaterKeeping, CorrectZero, VoidWater, CommitApril},
     {CorrectZero, CommitApril}},
    // A payment of 电费, in front of the paid 水费 a correction passed a change through, keeping
    // 0.20 more: voided, it takes back what it changed, no more, before April or after it (April
    // unpaid, billed again).
    {"void_of_a_payment_in_front_of_a_paid_bill",
     {PayWaterKeeping, CorrectNew, PayElectricityKeepingMore, VoidElectricity, CommitApril},
     {PayWaterKeeping, CorrectNew, CommitApril}},
    {"void_of_a_payment_in_front_of_a_paid_bill_after_the_next_bill",
     {PayWaterKeepingLittle, CorrectNew, PayElectricityKeepingMore, CommitApril,
      VoidElectricity},
     {PayWaterKeepingLittle, CorrectNew, CommitApril}},
    {"void_of_an_earlier_payment_that_passed_nothing_on",
     {PayWaterKeeping, CorrectNew, PayElectricityKeepingMoreOnItself, CommitApril,
      VoidElectricity},
     {PayWaterKeeping, CorrectNew, CommitApril}},
    // A voided payment takes its kept credit with it, before the next bill or after it.
    {"void_of_a_payment_that_kept_credit",
     {PayWaterKeeping, VoidWater, CommitApril},
     {CommitApril}},
    {"void_of_a_payment_that_kept_credit_after_the_next_bill",
     {PayWaterKeepingLittle, CommitApril, VoidWater},
     {CommitApril}},
    // ... and gives back to the balance what it took from it.
    {"void_of_a_payment_from_the_balance",
     {PayElectricityExactly, DepositForWater, SettleFromBalance, VoidWater, CommitApril},
     {PayElectricityExactly, DepositForWater, CommitApril}},
    // April born paid from the balance, its serial voided: it asks what it asks billed without
    // the balance, which has back what it paid.
    {"void_of_a_settlement_at_birth_from_the_balance",
     {PayWaterExactly, DepositForApril, CommitApril, VoidApril},
     {PayWaterExactly, CommitApril, DepositForApril}},
    // April born paid from the balance holds the change as April paid at the counter does.
    {"payment_from_a_balance",
     {PayWaterExactly, DepositForApril, CommitApril, CorrectNew},
     {PayWaterExactly, CommitApril, PayAprilExactly, CorrectNew}},
};

void PrintTo(const ChainCase& c, std::ostream* os) { *os << c.name; }
void PrintTo(const Way& w, std::ostream* os) { *os << w.name; }

class CarryChainWays : public ChargingTest,
                       public ::testing::WithParamInterface<std::tuple<ChainCase, Way>> {
public:
    const ChainCase& chain() const { return std::get<0>(GetParam()); }

    void SetUp() override {
        ChargingTest::SetUp();
        params.personal_account = s("开启");
        params.rounding_enabled = chain().whole_yuan ? s("真") : s("假");
        params.rounding_position = s("个位");
        shell::system_parameters = params;
        household("0001", "甲");
        account("000101", "水费", "居民");
        account("000111", "电费", "照明");
        exec(
            s("insert into 水价类别 (编号,水价类别,收费项目,价格,基本方,电损率) values "
              "(9,'居民','水费',2.5,0,0)"));
        exec(
            s("insert into 水价类别 (编号,水价类别,收费项目,价格,基本方,电损率) values "
              "(9,'照明','电费',0.6,0,0)"));
        exec(s("insert into 总收费 (户号,收据号,流水号,标志,收费标志,收费项目,价格类别,抄表日期,"
               "收费日期,应收金额,实收金额,本月接转) values ('0001',5,5,1,0,'水费','居民',"
               "'2024-2-1','2024-2-3',10,10,") +
             n(chain().february) + u')');
        pending("000111", "电费", "照明", 0, chain().march_end, "2024-3-1");
        pending("000101", "水费", "居民", 0, 11, "2024-3-1");
        commit(kNow.date());
    }

    void account(const char* number, const char* item, const char* category) {
        exec(s("insert into 用户表管理 (户号,父号,收费项目,价格类别,抄表人员,倍率,状态,计量编号) "
               "values (") +
             q(s(number)) + s(",'0001',") + q(s(item)) + u',' + q(s(category)) +
             s(",'张三',1,'正常','M1')"));
    }
    void pending(const char* number, const char* item, const char* category, double start,
                 double end, const char* date) {
        exec(s("insert into 抄表管理 (户号,父号,起方,止方,用量,水损,抄表日期,收费项目,价格类别,"
               "抄表人员,价格) values (") +
             q(s(number)) + s(",'0001',") + n(start) + u',' + n(end) + u',' + n(end - start) +
             s(",0,") + q(s(date)) + u',' + q(s(item)) + u',' + q(s(category)) + s(",'张三',") +
             (s(item) == s("电费") ? s("0.6") : s("2.5")) + u')');
    }
    shell::RunContext run_on(const QDate& day) const {
        return {QDateTime(day, QTime(10, 0, 0)), params, operator_name};
    }
    void commit(const QDate& day) {
        const reading::CommitOutcome out = reading::commit_month(db(), run_on(day));
        ASSERT_TRUE(out.moved);
        ASSERT_TRUE(out.failed_items.isEmpty());
        ASSERT_TRUE(out.billing_error.isEmpty()) << out.billing_error.toStdString();
    }

    qint64 march_electricity_reading() {
        return value(s("select 编号 from 抄表总表 where 户号='000111' and 抄表日期='2024-03-01'"))
            .toLongLong();
    }
    qint64 bill_of(const char* item, const char* date) {
        return value(s("select 收据号 from 总收费 where 户号='0001' and 标志=1 and 收费项目=") +
                     q(s(item)) + s(" and 抄表日期=") + q(s(date)))
            .toLongLong();
    }
    qint64 water_bill() { return bill_of("水费", "2024-03-01"); }
    qint64 april_serial() {
        return value(s("select 流水号 from 总收费 where 收据号=") +
                     QString::number(bill_of("电费", "2024-04-01")))
            .toLongLong();
    }
    double carry_out_of(qint64 bill) {
        return value(s("select 本月接转 from 总收费 where 收据号=") + QString::number(bill))
            .toDouble();
    }
    void correct_to(double end) {
        const reading::EditedReading loaded =
            reading::load_edited_reading(db(), march_electricity_reading());
        ASSERT_TRUE(loaded.found);
        const reading::EditOutcome out = reading::correct_reading(
            db(), loaded, 0, end, 0, loaded.date, run_on(QDate(2024, 3, 25)));
        ASSERT_TRUE(out.ok) << out.message.toStdString();
    }
    // Pays the bill alone at the counter; with `kept`, the cashier keeps that much as credit
    // on top of a change passed through the bill before (本期结余 shows the two).
    qint64 pay(qint64 bill, std::optional<double> kept) {
        charging::PaymentRequest request;
        request.household = s("0001");
        request.bills = {bill};
        request.collector = s("甲");
        request.date = QDate(2024, 3, 21);
        request.chain = true;
        request.arrears_confirmed = true;
        const double passed =
            value(s("select ifnull((select 接转调整 from 接转位置 where 收据号=") +
                  QString::number(bill) + s("),0)"))
                .toDouble();
        if (kept)
            request.carry_over = charging::CarryOverChange{
                *kept + passed,
                value(s("select 本月接转 from 总收费 where 收据号=") + QString::number(bill))
                        .toDouble() +
                    passed};
        const charging::PaymentOutcome out = charging::take_payment(db(), request, 9);
        EXPECT_TRUE(out.done) << (out.messages.empty() ? std::string()
                                                       : out.messages.front().text.toStdString());
        return out.serial;
    }
    void run(Step step) {
        switch (step) {
            case PayWaterKeeping:
                water_serial = pay(water_bill(), 22.5);
                return;
            case PayWaterKeepingLittle:
                water_serial = pay(water_bill(), 2.5);
                return;
            case PayWaterShort:
                water_serial = pay(water_bill(), carry_out_of(water_bill()) - 2);
                return;
            case PayWaterExactly:
                water_serial = pay(water_bill(), std::nullopt);
                return;
            case PayAprilExactly:
                pay(bill_of("电费", "2024-04-01"), std::nullopt);
                return;
            case PayElectricityExactly:
                electricity_serial = pay(bill_of("电费", "2024-03-01"), std::nullopt);
                return;
            case PayElectricityKeepingMore: {
                const qint64 bill = bill_of("电费", "2024-03-01");
                electricity_serial = pay(bill, carry_out_of(bill) + 0.2);
                return;
            }
            case PayElectricityKeepingMoreOnItself: {
                const qint64 bill = bill_of("电费", "2024-03-01");
                electricity_serial = pay(bill, std::nullopt);
                ASSERT_TRUE(charging::keep_money_before_payment(db(), bill, electricity_serial));
                exec(s("update 总收费 set 实收金额=实收金额+0.2,本月接转=本月接转+0.2 where 收据号=") +
                     QString::number(bill));
                return;
            }
            case VoidElectricity:
                ASSERT_TRUE(charging::void_payment(db(), electricity_serial, context()).done);
                return;
            case DepositForWater:
                exec(
                    s("insert into 预存明细 (收据号,户号,预存金额,预存日期,收费人员,标志) values "
                      "(901,'0001',30,'2024-3-21','甲',1)"));
                return;
            case SettleFromBalance:
                ASSERT_TRUE(
                    charging::pay_household_charges_from_prepayment(db(), s("0001"), context())
                        .completed);
                water_serial = value(s("select 流水号 from 总收费 where 收费标志=0 and 收据号=") +
                                     QString::number(water_bill()))
                                   .toLongLong();
                ASSERT_NE(water_serial, 0);
                return;
            case DepositForApril:
                // April's 5.40 less what 水费 carries out to it.
                exec(s("insert into 预存明细 (收据号,户号,预存金额,预存日期,收费人员,标志) values "
                       "(900,'0001',round(5.4-(select 本月接转 from 总收费 where 收据号=") +
                     QString::number(water_bill()) + s("),2),'2024-3-21','甲',1)"));
                return;
            case VoidWater:
                ASSERT_TRUE(charging::void_payment(db(), water_serial, context()).done);
                return;
            case VoidApril:
                ASSERT_TRUE(charging::void_payment(db(), april_serial(), context()).done);
                return;
            case CorrectSame:
                return correct_to(chain().march_end);
            case CorrectNew:
                return correct_to(120);
            case CorrectZero:
                return correct_to(0);
            case Delete: {
                const qint64 id = march_electricity_reading();
                const reading::DeleteTarget target = reading::reading_delete_target(db(), id);
                const reading::EditOutcome out =
                    reading::delete_reading(db(), id, target.bill_number, context());
                ASSERT_TRUE(out.ok) << out.message.toStdString();
                return;
            }
            case CommitApril:
                pending("000111", "电费", "照明", chain().march_end, chain().march_end + 9,
                        "2024-4-1");
                return commit(QDate(2024, 4, 5));
        }
    }

    // The money columns of every valid bill paid with cash or balance, by number (a bill the
    // chain settled itself follows the chain).
    QList<QStringList> paid_bills() {
        return rows(
            s("select 收据号,应收金额,上月接转,本月接转,实收金额,预存扣款,滞纳金,减免金额 "
              "from 总收费 where 标志=1 and 收费标志=0 and not ") +
            tariffs::settled_by_chain() + s(" order by 收据号"));
    }

    // Runs the steps, checking after each that every bill paid before it and still paid has
    // the money columns it had.
    void run_all(const std::vector<Step>& steps) {
        for (const Step step : steps) {
            const QList<QStringList> before = paid_bills();
            run(step);
            if (HasFatalFailure()) return;
            const QList<QStringList> after = paid_bills();
            for (const QStringList& bill : before)
                for (const QStringList& now : after)
                    if (now.front() == bill.front()) {
                        EXPECT_EQ(now, bill) << "step " << static_cast<int>(step);
                    }
        }
    }

    // The household's bills after February in chain order: for each whether it is paid and
    // the change passed through it, and for an unpaid one what it carries in and out, what it
    // asks and what the balance pays of it (a paid one keeps its own, as checked step by step);
    // first, the household's prepaid balance.
    QList<QStringList> later_money() {
        return rows(s("select round((select ifnull(sum(预存金额),0) from 预存明细 where 标志=1)-"
                      "(select ifnull(sum(预存扣款),0) from 总收费 where 标志=1),2)+0.0")) +
               rows(
                   s("select 总收费.收费项目,总收费.抄表日期,总收费.收费标志,round(") +
                   tariffs::carry_adjustment() +
                   s(",2)+0.0,case when 总收费.收费标志=1 then "
                     "总收费.上月接转||'/'||总收费.本月接转||'/'||"
                     "总收费.应收金额||'/'||总收费.实收金额||'/'||总收费.预存扣款 else '' end from "
                     "总收费") +
                   tariffs::carry_place_join() +
                   s(" where 总收费.户号='0001' and 总收费.标志=1 and 总收费.收据号<>5 order by ") +
                   tariffs::chain_order());
    }

    qint64 water_serial = 0;
    qint64 electricity_serial = 0;
};

TEST_P(CarryChainWays, EveryLaterBillCarriesTheMoneyOfItsTwin) {
    const Way& way = std::get<1>(GetParam());
    QList<QStringList> twin;
    {
        platform::Transaction undone(db());
        ASSERT_TRUE(undone.active());
        run_all(way.twin);
        twin = later_money();
    }
    run_all(way.way);
    const QList<QStringList> changed = later_money();
    EXPECT_EQ(changed, twin);
}

INSTANTIATE_TEST_SUITE_P(Ways, CarryChainWays,
                         ::testing::Combine(::testing::ValuesIn(kChains),
                                            ::testing::ValuesIn(kWays)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) + "_" +
                                    std::get<1>(info.param).name;
                         });

// Once March's 电费 reading is gone, by deletion, by a correction to no units or by a correction
// followed by the deletion, April carries in the credit that bill had taken in, passed through
// the paid 水费 bill, as worked out by hand.
class CarryChainFigures : public CarryChainWays {};

TEST_P(CarryChainFigures, AprilCarriesInTheCreditTheGoneBillHadTaken) {
    for (const std::vector<Step>& steps :
         {std::vector<Step>{PayWaterKeeping, Delete, CommitApril},
          std::vector<Step>{PayWaterKeeping, CorrectZero, CommitApril},
          std::vector<Step>{PayWaterKeeping, CorrectNew, Delete, CommitApril}}) {
        platform::Transaction undone(db());
        ASSERT_TRUE(undone.active());
        run_all(steps);
        EXPECT_EQ(value(s("select 上月接转 from 总收费 where 户号='0001' and 标志=1 and "
                          "抄表日期='2024-04-01'")),
                  s(chain().april_without_march_electricity))
            << steps.size() << " steps";
    }
}

// The counter shows for 水费, unpaid again, what the chain now brings it; paid as shown, April
// carries in what it showed. Where February's credit covers 水费, the chain settles it itself.
TEST_P(CarryChainFigures, TheCounterShowsWhatTheChainCarriesOnAfterAVoid) {
    run_all({PayWaterKeeping, CorrectZero, VoidWater});
    const charging::ChargingBill bill = charging::load_charging_bill(db(), s("0001"), true);
    if (!chain().counter_carry_out) {
        EXPECT_TRUE(bill.bill_numbers.empty());
        EXPECT_EQ(rows(s("select 收费标志,收费人员,实收金额,上月接转,本月接转 from 总收费 where "
                         "收据号=") +
                       QString::number(water_bill())),
                  (QList<QStringList>{{s("0"), s("预存扣款"), s("27.5"), s("40"), s("12.5")}}));
        return;
    }
    ASSERT_EQ(bill.bill_numbers, std::vector<qint64>{water_bill()});
    EXPECT_EQ(bill.carry_out_text(), s(chain().counter_carry_out));
    EXPECT_EQ(bill.due_text(), s(chain().counter_due));
    EXPECT_EQ(platform::format_number(bill.to_collect - platform::to_number(bill.due_text()) +
                                          bill.reduction + bill.prepaid,
                                      2),
              s(chain().counter_carry_out));
    run_all({PayWaterExactly, CommitApril});
    EXPECT_EQ(platform::format_number(
                  value(s("select 上月接转 from 总收费 where 户号='0001' and 标志=1 and "
                          "抄表日期='2024-04-01'"))
                      .toDouble(),
                  2),
              s(chain().counter_carry_out));
}

// A void bills nothing again: the later bill keeps its readings and its own money, even with
// its readings priced at nothing by now, and asks again only what the chain brings it.
TEST_P(CarryChainFigures, AVoidLeavesTheLaterBillsReadingsBilled) {
    run_all({PayWaterKeepingLittle, CommitApril});
    exec(s("update 抄表总表 set 价格=0 where 抄表日期='2024-04-01'"));
    const QString april = s("select 收据号,应收金额 from 总收费 where 标志=1 and 抄表日期='2024-04-01'");
    const QList<QStringList> before = rows(april);
    const charging::VoidOutcome out = charging::void_payment(db(), water_serial, context());
    ASSERT_TRUE(out.done);
    EXPECT_EQ(out.messages.back().text, s("作废成功！"));
    EXPECT_EQ(rows(april), before);
    EXPECT_EQ(value(s("select count(*) from 抄表总表 where 是否收费=0 and 抄表日期='2024-04-01'")),
              s("0"));
}

// The late-fee run over a chain with the paid 水费 bill between March's 电费 and April's, on
// 10 August (late fees from the month's last day; 电费 5 months or 132 days overdue, April 4
// months or 102 days) or on 20 April (电费 20 days, April not yet due). April carries in what
// 水费 carries out, the change the run made to March's 电费 passed through 水费, and asks from
// it; the household's money is kept (what the chain carries out is what it carried in plus what
// the bills take in less what they bill) and a second run finds its work done.
struct LateFeeCase {
    const char* name;
    Step water;  // how 水费 was paid
    const char* mode;
    const char* value;
    QDate today;
    // April's 上月接转/滞纳金/实收金额 and the change passed through 水费, per chain (kChains).
    const char* april[2];
    const char* passed[2];
};
// whole_yuan: 电费 6.60 − 0.40 asks 6 and carries −0.20; 水费 carries out what the cashier kept
// (2.50) or 0.30 − 2.00; April 5.40. Fixed: 电费 + 5 asks 11, still −0.20; April 5.40 + 4 − 2.50
// = 6.90 asks 7 (5.40 + 4 + 1.70 = 11.10 asks 11). By rate: 电费 + 2.61 asks 9 carrying 0.19,
// 0.39 more, passed through 水费; April 5.40 + 1.65 − 2.89 = 4.16 asks 4. On 20 April: 电费 +
// 0.40 asks 7 carrying 0.40, 0.60 more; April, with no fee, 5.40 − 3.10 = 2.30 asks 2.
// credit_taken_by_electricity: nothing is rounded, nothing passed on; April 5.40 + 4 − 2.50,
// 5.40 + 4 + 2.00, 5.40 + 1.65 − 2.50, 5.40 − 2.50.
const LateFeeCase kLateFees[] = {
    {"fixed_after_credit_kept", PayWaterKeepingLittle, "固定金额", "1", {2024, 8, 10},
     {"2.5/4/7", "2.5/4/6.9"}, {"0", "0"}},
    {"fixed_after_a_debt", PayWaterShort, "固定金额", "1", {2024, 8, 10},
     {"-1.7/4/11", "-2/4/11.4"}, {"0", "0"}},
    {"by_rate", PayWaterKeepingLittle, "按利率", "3", {2024, 8, 10},
     {"2.89/1.65/4", "2.5/1.65/4.55"}, {"0.39", "0"}},
    {"later_bill_not_yet_due", PayWaterKeepingLittle, "按利率", "3", {2024, 4, 20},
     {"3.1/0/2", "2.5/0/2.9"}, {"0.6", "0"}},
};

TEST_P(CarryChainFigures, TheLateFeeRunKeepsWhatAPaidBillBetweenCarriesOut) {
    const int at = std::string(chain().name) == kChains[0].name ? 0 : 1;
    const auto april = [&] {
        const QStringList bill = rows(s("select 上月接转,滞纳金,实收金额 from 总收费 where "
                                        "户号='0001' and 标志=1 and 抄表日期='2024-04-01'"))
                                     .value(0);
        QStringList figures;
        for (const QString& figure : bill)
            figures << platform::to_text(platform::to_number(figure));
        return figures.join(u'/');
    };
    // What the chain carries out at its end against what February left plus what every bill
    // after it takes in less what it bills.
    const auto kept = [&] {
        return value(s("select round((select ") + tariffs::carry_out() +
                     s(" from 总收费") + tariffs::carry_place_join() +
                     s(" where 总收费.户号='0001' and 总收费.标志=1 order by ") +
                     tariffs::chain_order(s("总收费"), true) +
                     s(" limit 1)-(select 本月接转 from 总收费 where 收据号=5)-(select "
                       "sum(实收金额+预存扣款-应收金额+减免金额-ifnull(滞纳金,0)) from 总收费 "
                       "where 户号='0001' and 标志=1 and 收据号<>5),2)"))
            .toDouble();
    };
    shell::SystemParameters fees = params;
    fees.late_fee_enabled = s("开启");
    fees.late_fee_start_day = s("每月最后一天");
    for (const LateFeeCase& c : kLateFees) {
        platform::Transaction undone(db());
        ASSERT_TRUE(undone.active());
        run_all({c.water, CommitApril});
        ASSERT_NEAR(kept(), 0, 0.001);
        fees.late_fee_mode = s(c.mode);
        fees.late_fee_value = s(c.value);
        const tariffs::LateFeeOutcome out =
            tariffs::apply_late_fees_to_unpaid_charges(db(), s("0001"), fees, c.today);
        EXPECT_EQ(out.failures, 0) << c.name;
        EXPECT_EQ(april(), s(c.april[at])) << c.name;
        EXPECT_EQ(platform::to_text(
                      value(s("select ifnull((select 接转调整 from 接转位置 where 收据号=") +
                            QString::number(water_bill()) + s("),0)"))
                          .toDouble()),
                  s(c.passed[at]))
            << c.name;
        EXPECT_NEAR(kept(), 0, 0.001) << c.name;
        const QList<QStringList> once = rows(s("select * from 总收费 order by 收据号")) +
                                        rows(s("select * from 接转位置 order by 收据号"));
        tariffs::apply_late_fees_to_unpaid_charges(db(), s("0001"), fees, c.today);
        EXPECT_EQ(rows(s("select * from 总收费 order by 收据号")) +
                      rows(s("select * from 接转位置 order by 收据号")),
                  once)
            << c.name;
    }
}

// April's 电费 born paid by the 22.50 the cashier kept on 水费 took no cash and no balance:
// voided, it would ask its 5.40 again while the 17.10 left of that credit is still carried
// forward. Its serial is refused, before the question and by the void itself, and nothing moves.
TEST_P(CarryChainFigures, AVoidOfABillSettledByCarriedCreditIsRefused) {
    run_all({PayWaterKeeping, CommitApril});
    const qint64 serial = april_serial();
    ASSERT_NE(serial, 0);
    const QList<QStringList> before = rows(s("select * from 总收费 order by 收据号"));
    EXPECT_EQ(charging::void_refusal(db(), serial, operator_name), charging::kVoidSettledAtBirth);
    const charging::VoidOutcome out = charging::void_payment(db(), serial, context());
    EXPECT_FALSE(out.done);
    ASSERT_EQ(out.messages.size(), 1);
    EXPECT_EQ(out.messages.front().text, charging::kVoidSettledAtBirth);
    EXPECT_EQ(rows(s("select * from 总收费 order by 收据号")), before);
}

// Whatever stands between and after the household's unpaid bills (a paid bill, a debt a payment
// left short of its ask, a bill settled at birth from the balance, a change a correction passed
// through a paid bill), the counter's figures add up and agree with the chain: 实收 − 应收 +
// 减免金额 + 预存扣款 is 本期结余; the bills take exactly the 实收 the cashier typed, and the chain
// then carries out at its end 本期结余 as shown for that 实收: as shown for the bills' own ask,
// moved by what was typed beyond it and by nothing else; a void of the payment takes that back.
struct CounterCase {
    const char* name;
    std::vector<Step> steps;
};
const CounterCase kCounterCases[] = {
    {"a_paid_bill_between", {PayWaterKeepingLittle, CommitApril}},
    {"a_debt_between", {PayElectricityExactly, PayWaterShort, VoidElectricity, CommitApril}},
    {"a_bill_settled_at_birth_after", {DepositForApril, CommitApril}},
    {"a_change_passed_through_a_paid_bill_after", {PayWaterKeeping, CorrectNew}},
};

TEST_P(CarryChainFigures, TheCountersFiguresAgreeWithTheChain) {
    const auto two = [](double value) { return platform::format_number(value, 2); };
    for (const CounterCase& c : kCounterCases) {
        for (const double typed_beyond : {0.0, 1.5, -1.0}) {
            SCOPED_TRACE(std::string(c.name) + " typed beyond " + std::to_string(typed_beyond));
            platform::Transaction undone(db());
            ASSERT_TRUE(undone.active());
            run_all(c.steps);
            const charging::ChargingBill bill = charging::load_charging_bill(db(), s("0001"), true);
            ASSERT_FALSE(bill.bill_numbers.empty());
            EXPECT_EQ(two(bill.to_collect - platform::to_number(bill.due_text()) + bill.reduction +
                          bill.prepaid),
                      bill.carry_out_text());
            const QString typed = two(bill.to_collect + typed_beyond);
            const QString shown = bill.carry_out_after_received(typed);
            EXPECT_EQ(shown, two(bill.carry_out + typed_beyond));

            charging::PaymentRequest request;
            request.household = s("0001");
            request.bills = bill.bill_numbers;
            request.collector = s("甲");
            request.date = QDate(2024, 4, 6);
            request.carry_over = bill.carry_over_change(typed);
            request.chain = true;
            request.arrears_confirmed = true;
            request.received_text = typed;
            const charging::PaymentOutcome out = charging::take_payment(db(), request, 9);
            ASSERT_TRUE(out.done);
            EXPECT_EQ(two(value(s("select sum(实收金额) from 总收费 where 标志=1 and 流水号=") +
                                QString::number(out.serial))
                              .toDouble()),
                      typed);
            bool read = false;
            EXPECT_EQ(two(tariffs::carry_before(db(), s("0001"), 0, &read)), shown);
            EXPECT_TRUE(read);
            // Voided, the payment takes its change of carry with it.
            ASSERT_TRUE(charging::void_payment(db(), out.serial, context()).done);
            EXPECT_EQ(two(tariffs::carry_before(db(), s("0001"), 0, &read)), bill.carry_out_text());
        }
    }
}

// 水费 paid keeping 2.50 stands between March's unpaid 电费 and April's. Whole yuan: 电费 asks
// 6 of 6.60 − 0.40 and carries −0.20, 水费 took 27.70 as 30.20, April asks 3 of 5.40 − 2.50 and
// carries 0.10: 实收 9.00, 应收 12.00 − 0.40 − 2.70 = 8.90, 本期结余 0.10. With 40.00 left
// in February: 电费 asks 20 of 60 − 40 and carries 0, 水费 took 27.50 as 30.00, April asks 2.90:
// 实收 22.90, 应收 65.40 − 40.00 − 2.50 = 22.90, 本期结余 0.00. Typed as shown, the counter and
// the card window take that and nothing else.
TEST_P(CarryChainFigures, TheWindowsTakeTheShownFigureAcrossAPaidBill) {
    const bool whole_yuan = chain().whole_yuan;
    const QString to_collect = whole_yuan ? s("9.00") : s("22.90");
    const QString due = whole_yuan ? s("8.90") : s("22.90");
    const QString carry_out = whole_yuan ? s("0.10") : s("0.00");
    exec(s("update 用户信息表 set 磁卡号码='C1' where 户号='0001'"));
    shell::current_operator = s("甲");
    for (const bool card : {false, true}) {
        SCOPED_TRACE(card ? "card" : "counter");
        platform::Transaction undone(db());
        ASSERT_TRUE(undone.active());
        run_all({PayWaterKeepingLittle, CommitApril});
        std::unique_ptr<charging::ChargingWindow> window;
        if (card)
            window = std::make_unique<charging::CardChargingWindow>();
        else
            window = std::make_unique<charging::CounterChargingWindow>();
        Ui::ChargingWindowForm* f = window->form();
        f->编辑框_户号->setText(card ? s("C1") : s("0001"));
        window->on_query_click();
        EXPECT_EQ(f->实收->text(), to_collect);
        EXPECT_EQ(f->应收->text(), due);
        EXPECT_EQ(f->本月结余->text(), carry_out);
        f->实收->setText(to_collect);
        EXPECT_EQ(f->本月结余->text(), carry_out);
        window->on_charge_click();
        ASSERT_FALSE(f->收费按钮->isEnabled());
        EXPECT_EQ(platform::format_number(
                      value(s("select sum(实收金额) from 总收费 where 标志=1 and 流水号=(select "
                              "max(流水号) from 总收费)"))
                          .toDouble(),
                      2),
                  to_collect);
        bool read = false;
        EXPECT_EQ(platform::format_number(tariffs::carry_before(db(), s("0001"), 0, &read), 2),
                  carry_out);
    }
}

INSTANTIATE_TEST_SUITE_P(Chains, CarryChainFigures,
                         ::testing::Combine(::testing::ValuesIn(kChains),
                                            ::testing::Values(kWays[0])),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name);
                         });

// Household 0003 owes December's 物业 144.00 and 水费 95.00 and January's 物业 144.00. Carry-over
// on, rounding to halves, water at 3.30: March's 0.1 m³ is 0.33 and rounds to nothing, so its bill
// is settled at birth and carries out −0.33; April's 4.9 m³ is 16.17 and asks 16.50. The counter
// asks 399.50 and leaves nothing; typed as shown, the bills take 399.50 and the chain carries
// out nothing.
class CounterAcrossABillSettledAtBirth : public ChargingTest {
protected:
    void SetUp() override {
        ChargingTest::SetUp();
        params.personal_account = s("开启");
        params.rounding_enabled = s("真");
        params.rounding_position = s("十分位");
        shell::system_parameters = params;
        household("0003", "丙");
        exec(
            s("insert into 用户表管理 (户号,父号,收费项目,价格类别,抄表人员,倍率,状态,计量编号) "
              "values ('000301','0003','水费','居民','张三',1,'正常','M3')"));
        exec(
            s("insert into 水价类别 (编号,水价类别,收费项目,价格,基本方,电损率) values "
              "(9,'居民','水费',3.3,0,0)"));
        bill("0003", 101, 144, 144, 0, 0, 1, 144, "物业");
        bill("0003", 102, 95, 95, 0, 0, 10, 9.5);
        bill("0003", 103, 144, 144, 0, 0, 1, 144, "物业");
        commit(215, 0.1, "2024-3-1", QDate(2024, 3, 5));
        commit(215.1, 4.9, "2024-4-1", QDate(2024, 4, 5));
    }
    void commit(double start, double usage, const char* date, const QDate& day) {
        exec(s("insert into 抄表管理 (户号,父号,起方,止方,用量,水损,抄表日期,收费项目,价格类别,"
               "抄表人员,价格) values ('000301','0003',") +
             n(start) + u',' + n(start + usage) + u',' + n(usage) + s(",0,") + q(s(date)) +
             s(",'水费','居民','张三',3.3)"));
        const reading::CommitOutcome out =
            reading::commit_month(db(), {QDateTime(day, QTime(10, 0)), params, operator_name});
        ASSERT_TRUE(out.moved);
        ASSERT_TRUE(out.billing_error.isEmpty()) << out.billing_error.toStdString();
    }
};

TEST_F(CounterAcrossABillSettledAtBirth, TheCounterTakesWhatItAsks) {
    ASSERT_EQ(rows(s("select 收费标志,上月接转,本月接转,实收金额 from 总收费 where 收据号>103 "
                     "order by 收据号")),
              (QList<QStringList>{{s("0"), s("0"), s("-0.33"), s("0")},
                                  {s("1"), s("-0.33"), s("0"), s("16.5")}}));
    const charging::ChargingBill bill = charging::load_charging_bill(db(), s("0003"), true);
    EXPECT_EQ(bill.to_collect_text(), s("399.50"));
    EXPECT_EQ(bill.due_text(), s("399.50"));
    // March's −0.33 is brought to the bills paid: 本月金额 − 上期结余 + 滞纳金 = 应收.
    EXPECT_EQ(bill.amount_billed_text(), s("399.17"));
    EXPECT_EQ(bill.carry_in_text(), s("-0.33"));
    EXPECT_EQ(bill.late_fee_text(), s("0.00"));
    EXPECT_EQ(bill.carry_out_text(), s("0.00"));
    EXPECT_EQ(bill.carry_out_after_received(s("399.50")), s("0.00"));
    charging::PaymentRequest request;
    request.household = s("0003");
    request.bills = bill.bill_numbers;
    request.collector = s("甲");
    request.date = QDate(2024, 4, 6);
    request.carry_over = bill.carry_over_change(s("399.50"));
    request.chain = true;
    const charging::PaymentOutcome out = charging::take_payment(db(), request, 9);
    ASSERT_TRUE(out.done);
    EXPECT_EQ(
        value(s("select sum(实收金额) from 总收费 where 流水号=") + QString::number(out.serial)),
        s("399.5"));
    bool read = false;
    EXPECT_EQ(platform::format_number(tariffs::carry_before(db(), s("0003"), 0, &read), 2),
              s("0.00"));
}

}  // namespace
}  // namespace charging_test
