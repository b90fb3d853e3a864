// A month committed after the counter took part of the last one: with carry-over on, rounding
// to halves and a permanent reduction of 5.00 by amount on every seventh household, the commit
// bills every reading it takes, including those that round to nothing after the credit carried
// in and those the reduction takes whole, and tells nothing; a correction at another household
// afterwards leaves them as the commit wrote them.
#include <gtest/gtest.h>

#include "charging/charging_bill.h"
#include "charging/payments.h"
#include "charging_fixture.h"
#include "platform/query.h"
#include "reading/monthly_commit.h"
#include "reading/reading_edit.h"

namespace charging_test {
namespace {

class CommitAfterCounter : public ChargingTest {
protected:
    void SetUp() override {
        ChargingTest::SetUp();
        params.personal_account = s("开启");
        params.rounding_enabled = s("真");
        params.rounding_position = s("十分位");
        shell::system_parameters = params;
        exec(
            s("insert into 水价类别 (水价类别,收费项目,价格,基本方,电损率) values "
              "('居民','水费',2.5,0,0),('照明','电费',0.6,0,0)"));
        for (int i = 1; i <= kHouseholds; ++i) {
            const QString h = number(i);
            household(h.toUtf8().constData(), "户主");
            exec(s("insert into 用户表管理 "
                   "(户号,父号,收费项目,价格类别,抄表人员,状态,计量编号,倍率) "
                   "values (") +
                 q(h + s("01")) + u',' + q(h) + s(",'水费','居民','张三','正常','M1',1),(") +
                 q(h + s("11")) + u',' + q(h) + s(",'电费','照明','张三','正常','M2',1)"));
            if (i % 7 == 0)
                exec(s("insert into 减免设置 (户号,减免方式,减免期限,减免类型,减免金额,减免用量,"
                       "减免次数) values (") +
                     q(h) + s(",'部分减免','永久','按金额',5,0,0)"));
        }
    }

    static constexpr int kHouseholds = 14;
    static QString number(int i) { return QString::asprintf("%04d", i); }

    // Every household's readings of a month, 电费 (billed first) and 水费, then the commit.
    void commit(int month, double water, const std::function<double(int)>& electricity) {
        const QString date = s("2024-") + QString::number(month) + s("-1");
        for (int i = 1; i <= kHouseholds; ++i) {
            const QString h = number(i);
            pending(h + s("11"), h, electricity(i), "电费", "照明", 0.6, date);
            pending(h + s("01"), h, water, "水费", "居民", 2.5, date);
        }
        std::vector<QString> shown;
        reading::CommitHooks hooks;
        hooks.show = [&](const QString& text, bool) { shown.push_back(text); };
        const reading::CommitOutcome out =
            reading::commit_month(db(), on(QDate(2024, month, 5)), hooks);
        ASSERT_TRUE(out.moved);
        ASSERT_TRUE(out.failed_items.isEmpty());
        EXPECT_TRUE(shown.empty()) << shown.front().toStdString();
    }
    void pending(const QString& account, const QString& h, double usage, const char* item,
                 const char* category, double price, const QString& date) {
        exec(s("insert into 抄表管理 (户号,父号,起方,止方,用量,水损,抄表日期,收费项目,价格类别,"
               "抄表人员,价格) values (") +
             q(account) + u',' + q(h) + s(",0,") + n(usage) + u',' + n(usage) + s(",0,") + q(date) +
             u',' + q(s(item)) + u',' + q(s(category)) + s(",'张三',") + n(price) + u')');
    }
    shell::RunContext on(const QDate& day) const {
        return {QDateTime(day, QTime(9, 0)), params, operator_name};
    }

    // Pays everything the counter shows for the household, `received` handed over in all.
    void pay_at_the_counter(const QString& h, std::optional<double> received = std::nullopt) {
        const charging::ChargingBill shown = charging::load_charging_bill(db(), h, true);
        charging::PaymentRequest r;
        r.household = h;
        r.bills = shown.bill_numbers;
        r.collector = s("李四");
        r.date = QDate(2024, 3, 10);
        r.chain = true;
        if (received) r.carry_over = shown.carry_over_change(n(*received));
        const charging::PaymentOutcome out = charging::take_payment(db(), r, 9);
        ASSERT_TRUE(out.done) << h.toStdString();
    }

    // A household's April bills and reduction records, and its April readings.
    QList<QStringList> april_of(const QString& h) {
        return rows(s("select 收费项目,收费标志,收费人员,应收金额,减免金额,上月接转,实收金额,"
                      "本月接转,预存扣款 from 总收费 where 户号=") +
                    q(h) + s(" and 抄表日期='2024-04-01' order by 收据号")) +
               rows(s("select 减免金额,减免用量,减免类型,抄表ID=(select group_concat(编号||'|','') "
                      "from 抄表总表 where 收据号=减免明细.收据号) from 减免明细 where 户号=") +
                    q(h) +
                    s(" and 减免日期='2024-04-05' and 收据号 not in (select 收据号 from "
                      "总收费)")) +
               rows(s("select 收费项目,是否收费,收据号 in (select 收据号 from 总收费 union select "
                      "收据号 from 减免明细) from 抄表总表 where 父号=") +
                    q(h) + s(" and 抄表日期='2024-04-01' order by 编号"));
    }
};

TEST_F(CommitAfterCounter, EveryReadingTheCommitTakesIsBilledByIt) {
    // March: 电费 20 units (12.00), 水费 10.3 units (25.75). The reduced households ask 7.0 and
    // 20.5, carrying −0.25. 0007 hands over 28.00 for 27.50 and keeps 0.50: it carries 0.25;
    // 0001 and 0002 pay what they are asked; 0014 does not pay.
    commit(3, 10.3, [](int) { return 20.0; });
    pay_at_the_counter(s("0007"), 28.0);
    pay_at_the_counter(s("0001"));
    pay_at_the_counter(s("0002"));
    ASSERT_EQ(value(s("select 本月接转 from 总收费 where 户号='0007' and 收费项目='水费'")),
              s("0.25"));

    // April: 电费 10 units, 9 at 0007 and 6 at 0014; 水费 10 units (25.00).
    commit(4, 10, [](int i) { return i == 7 ? 9.0 : i == 14 ? 6.0 : 10.0; });
    EXPECT_EQ(count(s("select count(*) from 抄表总表 where 是否收费=0")), 0);

    // 0007: 电费 5.40 − 5 − the 0.25 carried in leaves 0.15, which asks nothing in halves: the
    // bill is settled at birth and the 0.15 is owed on. 水费 25 − 5 + 0.15 asks 20.0, −0.15 on.
    const QList<QStringList> household_7 = {
        {s("电费"), s("0"), s("预存扣款"), s("5.4"), s("5"), s("0.25"), s("0"), s("-0.15"), s("0")},
        {s("水费"), s("1"), s("未知"), s("25"), s("5"), s("-0.15"), s("20"), s("-0.15"), s("0")},
        {s("电费"), s("1"), s("1")},
        {s("水费"), s("1"), s("1")}};
    // 0014: 电费 3.60 is the reduction's whole: its record covers the reading, no bill. 水费
    // 25 − 5 and the −0.25 March left ask 20.0, carrying −0.25.
    const QList<QStringList> household_14 = {
        {s("水费"), s("1"), s("未知"), s("25"), s("5"), s("-0.25"), s("20"), s("-0.25"), s("0")},
        {s("3.6"), s("0"), s("按金额"), s("1")},
        {s("电费"), s("1"), s("1")},
        {s("水费"), s("1"), s("1")}};
    EXPECT_EQ(april_of(s("0007")), household_7);
    EXPECT_EQ(april_of(s("0014")), household_14);

    // A correction at another household changes nothing of theirs.
    const qint64 id = value(s("select 编号 from 抄表总表 where 户号='000101' and "
                              "抄表日期='2024-04-01'"))
                          .toLongLong();
    const reading::EditedReading loaded = reading::load_edited_reading(db(), id);
    ASSERT_TRUE(loaded.found);
    const reading::EditOutcome corrected =
        reading::correct_reading(db(), loaded, 0, 12, 0, loaded.date, on(QDate(2024, 4, 20)));
    ASSERT_TRUE(corrected.ok) << corrected.message.toStdString();
    EXPECT_EQ(april_of(s("0007")), household_7);
    EXPECT_EQ(april_of(s("0014")), household_14);
}

}  // namespace
}  // namespace charging_test
