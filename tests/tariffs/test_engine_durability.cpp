// The engine writes a reduction record only with what it took, and writes nothing when the
// transaction that guards a bill cannot begin (another program holds the file, or the file
// cannot be written): the database's text is the outcome, never a bill outside a transaction.
#include "engine_fixture.h"
#include "harness/refused_transactions.h"
#include "tariffs/charge_engine.h"

namespace tariffs_test {
namespace {

using tariffs::ChargeOutcome;

class EngineDurability : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        category("居民", "水费", 2);
        surcharge("污水费", 0.5, "按用量", "居民", "水费");
    }
    void expect_nothing_written() {
        for (const char* table : {"总收费", "月附加费", "减免明细"})
            EXPECT_EQ(count(s("select count(*) from ") + s(table)), 0) << table;
        EXPECT_EQ(count(s("select count(*) from 抄表总表 where 是否收费=1")), 0);
    }
    const tariffs::FeeItemSwitches item{s("关闭"), s("实际用量模式"), s("水费"), s("关闭")};
};

TEST_F(EngineDurability, ABillWhoseTransactionCannotBeginIsNotWritten) {
    reading("H1", "H101", 10, "水费", "居民", 2);
    reading("H2", "H201", 10, "水费", "居民", 2);
    reduction_setting("H1", "部分减免", "永久", "按金额", 1, 0);
    const auto refused = [&](const ChargeOutcome& out, const char* label) {
        EXPECT_EQ(out.result, 0) << label;
        EXPECT_FALSE(out.bill_written) << label;
        EXPECT_TRUE(out.error.contains(s("not authorized"))) << label << out.error.toStdString();
        ASSERT_FALSE(out.messages.empty()) << label;
        EXPECT_EQ(out.messages.front().text, out.error) << label;
    };
    harness::RefusedTransactions locked(db(), "BEGIN");
    refused(tariffs::generate_household_charges(db(), s("H1"), item, context()), "engine");
    std::vector<ChargeOutcome> told;
    bool finished = true;
    {
        tariffs::BillRun run(
            db(), item, [&](const ChargeOutcome& out) { told.push_back(out); }, context());
        EXPECT_FALSE(run.add(s("H1")));
        EXPECT_FALSE(run.add(s("H2")));
        finished = run.finish();
    }
    EXPECT_FALSE(finished);
    ASSERT_EQ(told.size(), 1u);
    refused(told.front(), "bill run");
    expect_nothing_written();
}

// A reduction is recorded with what it took, under a number of its own that no later bill
// takes: with the bill when one is left to write (even one that rounds to nothing), in place of
// it when it took the whole bill. Readings priced at nothing take no reduction: a count-limited
// one keeps its count.
TEST_F(EngineDurability, AReductionIsRecordedWithWhatItTook) {
    params.rounding_enabled = s("真");
    params.rounding_position = s("个位");
    // H1: 10 units less 9 granted once leave 1 unit at 0.4, which rounds to nothing.
    category("优惠", "水费", 0.4);
    reading("H1", "H101", 10, "水费", "优惠", 0.4);
    reduction_setting("H1", "部分减免", "次数", "按用量", 0, 9, 1);
    // H2: 1 unit at 2 and 0.50 of 污水费 less 5 granted once: the reduction takes the 2.50.
    reading("H2", "H201", 1, "水费", "居民", 2);
    reduction_setting("H2", "部分减免", "次数", "按金额", 5, 0, 1);
    // H3: priced at nothing.
    category("免费", "水费", 0);
    reading("H3", "H301", 10, "水费", "免费", 0);
    reduction_setting("H3", "部分减免", "次数", "按金额", 5, 0, 1);
    reading("H4", "H401", 10, "水费", "居民", 2);

    const ChargeOutcome h1 = tariffs::generate_household_charges(db(), s("H1"), item, context());
    EXPECT_EQ(h1.bill_case, 'd');
    const ChargeOutcome h2 = tariffs::generate_household_charges(db(), s("H2"), item, context());
    EXPECT_TRUE(h2.covered_by_reduction);
    const ChargeOutcome h3 = tariffs::generate_household_charges(db(), s("H3"), item, context());
    EXPECT_TRUE(h3.ok());
    EXPECT_TRUE(h3.priced_at_nothing);
    EXPECT_FALSE(h3.bill_written || h3.covered_by_reduction);
    const ChargeOutcome h4 = tariffs::generate_household_charges(db(), s("H4"), item, context());
    EXPECT_EQ(rows(s("select 户号,收据号,实收金额,收费标志,减免用量 from 总收费 order by 收据号")),
                   (QList<QStringList>{{s("H1"), s("1000000001"), s("0"), s("0"), s("9")},
                                       {s("H4"), s("1000000003"), s("25"), s("1"), s("0")}}));
    EXPECT_EQ(rows(s("select 户号,收据号,减免金额,减免用量 from 减免明细 order by 收据号")),
              (QList<QStringList>{{s("H1"), s("1000000001"), s(""), s("9")},
                                  {s("H2"), s("1000000002"), s("2.5"), s("0")}}));
    EXPECT_EQ(rows(s("select 户号,是否收费,收据号 from 抄表总表 order by 编号")),
              (QList<QStringList>{{s("H101"), s("1"), s("1000000001")},
                                  {s("H201"), s("1"), s("1000000002")},
                                  {s("H301"), s("0"), s("")},
                                  {s("H401"), s("1"), s("1000000003")}}));

    // Next month H1 reads 20 more: its reduction is used up.
    reading("H1", "H101", 20, "水费", "优惠", 0.4, "2024-3-15");
    const ChargeOutcome next = tariffs::generate_household_charges(db(), s("H1"), item, context());
    ASSERT_TRUE(next.bill_written);
    EXPECT_EQ(value(s("select 减免用量 from 总收费 where 收据号=") +
                    QString::number(next.bill_number)),
              s("0"));
    EXPECT_EQ(value(s("select 实收金额 from 总收费 where 收据号=") +
                    QString::number(next.bill_number)),
              s("8"));
}

}  // namespace
}  // namespace tariffs_test
