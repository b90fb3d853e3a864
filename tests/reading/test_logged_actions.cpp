// The reading actions outside the month's commit write their log row in their own commit, as its
// last write.
#include "harness/logged_actions.h"
#include "reading/meter_changes.h"
#include "reading/meter_readers.h"
#include "reading/reading_entry.h"
#include "reading_fixture.h"

namespace reading_test {
namespace {

// One household is added and account 000101 is given meter number 1001, so the change form below
// (1001 to 1002) and the pending reading both have an account to act on.
TEST_F(ReadingTest, EachActionAndItsLogRowAreOneCommit) {
    add_water_household(s("0001"), s("甲"), 1);
    exec(s("update 用户表管理 set 计量编号='1001' where 户号='000101'"));
    reading::MeterChangeForm change;
    change.account = s("000101");
    change.operator_name = s("张三");
    change.year_text = s("2024");
    change.month_text = s("3");
    change.old_number = s("1001");
    change.new_number = s("1002");
    change.start_text = s("5");
    change.change_date = QDate(2024, 3, 5);
    reading::ReadingForm entry;
    entry.account = s("000101");
    entry.start_text = s("0");
    entry.end_text = s("12");
    entry.loss_text = s("0");
    entry.date = QDate(2024, 3, 5);
    entry.fee_item = s("水费");
    entry.category = s("居民");
    entry.reader = s("张三");
    entry.household = s("0001");
    using Reader = reading::ReaderOutcome::Result;
    using Change = reading::MeterChangeOutcome::Result;
    using Entry = reading::ReadingSaveOutcome::Result;
    // Each LoggedAction below holds the log item's name, a query over the rows the action writes,
    // and a lambda that reports whether the action returned its success result (Done or Saved).
    const QString readers = s("select 抄表员 from 抄表员 order by 1");
    // Each case starts from what the one before it left.
    const harness::LoggedAction actions[] = {
        {"抄表人员设置", readers,
         [&] {
             // Adding 王五 and then deleting him in the next case leaves the reader table as it
             // began.
             return reading::add_meter_reader(db(), s("王五"), context()).result == Reader::Done;
         }},
        {"抄表人员设置", readers,
         [&] {
             return reading::delete_meter_reader(db(), s("王五"), context()).result == Reader::Done;
         }},
        // The change row and the account's meter number are one write.
        {"换表管理",
         s("select (select count(*) from 换表管理),计量编号 from 用户表管理 where 户号='000101'"),
         [&] {
             return reading::save_meter_change(db(), change, context()).result == Change::Done;
         }},
        {"换表管理",
         s("select (select count(*) from 换表管理),计量编号 from 用户表管理 where 户号='000101'"),
         [&] {
             // The id is read when the lambda runs, not when the array is built, so it names the
             // change the case before just saved.
             const qint64 id = value(s("select max(编号) from 换表管理")).toLongLong();
             return reading::delete_meter_change(db(), id, context()).result == Change::Done;
         }},
        {"抄表添加", s("select 户号,止方 from 抄表管理"),
         [&] {
             return reading::save_pending_reading(db(), entry, context()).result == Entry::Saved;
         }},
    };
    // The array is walked in order, and the order matters: the delete cases rely on the rows their
    // add and save cases left.
    for (const harness::LoggedAction& action : actions)
        harness::expect_one_commit_with_its_log_row(db(), action);
}

}  // namespace
}  // namespace reading_test
