// The late-fee rule's four pz rows: how the window's choices map onto them, and saving them
// together with the parameters reloaded and the change logged.
#include "charging/late_fee_settings.h"
#include "charging_fixture.h"

namespace charging_test {
namespace {

// Collects the text of each message, in order, so a test can compare a save's whole report against
// an exact list.
QStringList texts(const platform::Messages& messages) {
    QStringList out;
    for (const platform::Message& m : messages) out << m.text;
    return out;
}

// Each test starts from the shared charging fixture, so the pz rows read below hold whatever rule
// that fixture set up.
class LateFeeSettings : public ChargingTest {
protected:
    // Reads the stored 文本 of one pz row by its 项目名称; the key is quoted with q, so it goes into the
    // statement as a literal.
    QString stored(const char* key) {
        return value(s("select 文本 from pz where 项目名称=") + q(s(key)));
    }
    // Builds the window's four choices in the field order state, method, value, day.
    charging::LateFeeForm form(const char* state, const char* method, const char* value,
                               const char* day) {
        return {s(state), s(method), s(value), s(day)};
    }
};

TEST_F(LateFeeSettings, DayPositions) {
    const QStringList items = charging::late_fee_day_items();
    // 29 items: the days 1 to 28, then 每月最后一天 at index 28.
    ASSERT_EQ(items.size(), 29);
    EXPECT_EQ(items.first(), s("1"));
    EXPECT_EQ(items.at(27), s("28"));
    EXPECT_EQ(items.last(), s("每月最后一天"));
    // Each case pairs a stored 结算日期 text with its expected position in the item list, or -1 when
    // it matches no item (0, 30, a fraction, a negative, text or empty).
    struct Case {
        const char* stored;
        int index;
    } cases[] = {{"每月最后一天", 28}, {"28", 27}, {"15", 14},  {"1", 0},  {"0", -1}, {"", -1},
                 {"abc", -1},          {"30", -1}, {"2.5", -1}, {"-3", -1}};
    for (const Case& c : cases)
        EXPECT_EQ(charging::late_fee_day_index(s(c.stored)), c.index) << c.stored;
}

// Typed values are trimmed and read as numbers, so "1.50" is stored as "1.5", and anything
// unreadable is stored as "0". The two captions change with the method: an amount per month or a
// rate per day.
TEST_F(LateFeeSettings, ValueTextAndCaptions) {
    struct Case {
        const char* typed;
        const char* stored;
    } cases[] = {{"1.50", "1.5"}, {"abc", "0"}, {"", "0"}, {" 2 ", "2"}, {"0.125", "0.125"}};
    for (const Case& c : cases)
        EXPECT_EQ(charging::late_fee_value_text(s(c.typed)), s(c.stored)) << c.typed;
    EXPECT_EQ(charging::late_fee_value_caption(s("固定金额")), s("滞纳金固定金额："));
    EXPECT_EQ(charging::late_fee_unit_caption(s("固定金额")), s("元 (/月)"));
    EXPECT_EQ(charging::late_fee_value_caption(s("按利率")), s("滞纳金税率设置："));
    EXPECT_EQ(charging::late_fee_unit_caption(s("按利率")), s("‰ (/天)"));
}

TEST_F(LateFeeSettings, FormFromTheLoadedParameters) {
    shell::SystemParameters p;
    p.late_fee_enabled = s("开启");
    p.late_fee_mode = s("固定金额");
    p.late_fee_value = s("3");
    p.late_fee_start_day = s("28");
    charging::LateFeeForm f = charging::late_fee_form_from(p);
    EXPECT_EQ(f.state, s("开启"));
    EXPECT_EQ(f.method, s("固定金额"));
    EXPECT_EQ(f.value, s("3"));
    EXPECT_EQ(f.start_day, s("28"));
    // Empty or unknown inputs fall back to 关闭 and 按利率, and a day that is not in the list comes
    // back empty.
    p.late_fee_enabled = s("");
    p.late_fee_mode = s("别的");
    p.late_fee_start_day = s("x");
    f = charging::late_fee_form_from(p);
    EXPECT_EQ(f.state, s("关闭"));
    EXPECT_EQ(f.method, s("按利率"));
    EXPECT_EQ(f.start_day, s(""));
}

TEST_F(LateFeeSettings, SaveWritesTheFourRowsReloadsAndLogs) {
    const charging::LateFeeSaveOutcome out =
        charging::save_late_fee_settings(db(), form("开启", "固定金额", "1.50", "15"), context());
    EXPECT_TRUE(out.done);
    // A successful save reports exactly one message.
    EXPECT_EQ(texts(out.messages), QStringList{s("保存成功！")});
    EXPECT_EQ(stored("滞纳金计费"), s("开启"));
    EXPECT_EQ(stored("滞纳金计费方式"), s("固定金额"));
    EXPECT_EQ(stored("滞纳金值"), s("1.5"));
    EXPECT_EQ(stored("滞纳金结算日期"), s("15"));
    // The parameters read back, for the caller to put in force.
    EXPECT_EQ(out.parameters.late_fee_enabled, s("开启"));
    EXPECT_EQ(out.parameters.late_fee_mode, s("固定金额"));
    EXPECT_EQ(out.parameters.late_fee_value, s("1.5"));
    EXPECT_EQ(out.parameters.late_fee_start_day, s("15"));
    // Exactly one log row is written per save, under 基本设置 / 滞纳金设置.
    EXPECT_EQ(rows(s("select 上级项目,当前项目,备注 from 日志管理")),
              (QList<QStringList>{{s("基本设置"), s("滞纳金设置"), s("修改滞纳金设置")}}));

    // An empty value and no day chosen; a quote in a text cannot break the statement.
    EXPECT_TRUE(
        charging::save_late_fee_settings(db(), form("关闭", "按利率", "", ""), context()).done);
    EXPECT_EQ(stored("滞纳金计费"), s("关闭"));
    EXPECT_EQ(stored("滞纳金计费方式"), s("按利率"));
    EXPECT_EQ(stored("滞纳金值"), s("0"));
    EXPECT_EQ(stored("滞纳金结算日期"), s(""));
    // A day of 2'8 is stored as typed, so the quote is bound or escaped rather than ending the SQL
    // string.
    EXPECT_TRUE(
        charging::save_late_fee_settings(db(), form("关闭", "按利率", "1", "2'8"), context()).done);
    EXPECT_EQ(stored("滞纳金结算日期"), s("2'8"));
}

// A value that is no number was saved as 0: it is refused by the caption's name, and the rule
// in force stays.
TEST_F(LateFeeSettings, AValueThatIsNoNumberIsNamedAndNothingIsSaved) {
    // Each case gives the method, the typed value, and the message that names that method's
    // caption. Rates refuse non-numbers such as a value with a unit sign. Amounts also refuse
    // thousands separators and more than two decimals.
    const struct {
        const char *method, *typed, *message;
    } cases[] = {
        {"按利率", "x'y", "滞纳金税率设置不是有效的数字，请重新输入！"},
        {"按利率", "0.5‰", "滞纳金税率设置不是有效的数字，请重新输入！"},
        {"固定金额", "1,000", "滞纳金固定金额不是有效的金额（只能是数字，最多两位小数），请重新输入！"},
        {"固定金额", "2.005", "滞纳金固定金额不是有效的金额（只能是数字，最多两位小数），请重新输入！"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        const charging::LateFeeSaveOutcome out =
            charging::save_late_fee_settings(db(), form("开启", c.method, c.typed, "3"), context());
        EXPECT_FALSE(out.done);
        EXPECT_TRUE(out.value_refused);
        EXPECT_EQ(texts(out.messages), QStringList{s(c.message)});
    }
    // None of the four refused saves wrote anything. The rule that was stored before is unchanged,
    // and nothing was logged.
    EXPECT_EQ(stored("滞纳金计费"), s("关闭"));
    EXPECT_EQ(stored("滞纳金值"), s("0.5"));
    EXPECT_EQ(count(s("select count(*) from 日志管理")), 0);
    // A rate keeps its decimals.
    EXPECT_TRUE(
        charging::save_late_fee_settings(db(), form("开启", "按利率", "0.125", "3"), context()).done);
    EXPECT_EQ(stored("滞纳金值"), s("0.125"));
}

TEST_F(LateFeeSettings, AFailedWriteKeepsTheOldRuleAndIsNotReportedAsSaved) {
    // The trigger aborts any update of the 结算日期 row, so the save fails partway through writing its
    // four rows.
    const QByteArray sql = s("create trigger 坏 before update on pz when "
                             "new.项目名称='滞纳金结算日期' begin select raise(abort,'boom'); end")
                               .toUtf8();
    // The trigger is created through the raw SQLite handle, not the fixture's exec.
    ASSERT_EQ(sqlite3_exec(platform::db_handle(db()), sql.constData(), nullptr, nullptr, nullptr),
              SQLITE_OK);
    const charging::LateFeeSaveOutcome out =
        charging::save_late_fee_settings(db(), form("开启", "固定金额", "9", "3"), context());
    EXPECT_FALSE(out.done);
    ASSERT_EQ(out.messages.size(), 1);
    EXPECT_TRUE(out.messages[0].text.contains(s("boom")));
    EXPECT_EQ(out.messages[0].icon, platform::MsgIcon::None);
    // The rows written before the failing one are back at their old values, so the four writes
    // succeed or fail together.
    EXPECT_EQ(stored("滞纳金计费"), s("关闭"));
    EXPECT_EQ(stored("滞纳金计费方式"), s("按利率"));
    EXPECT_EQ(stored("滞纳金值"), s("0.5"));
    EXPECT_EQ(count(s("select count(*) from 日志管理")), 0);
}

}  // namespace
}  // namespace charging_test
