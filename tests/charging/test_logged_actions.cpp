// The charging actions that change settings or money write their log row in their own commit, as
// its last write.
#include "charging/late_fee_settings.h"
#include "charging/prepayments.h"
#include "charging/reduction_settings.h"
#include "charging_fixture.h"
#include "harness/logged_actions.h"

namespace charging_test {
namespace {

TEST_F(ChargingTest, EachActionAndItsLogRowAreOneCommit) {
    household("0001", "甲");
    bill("0001", 101, 5, 5);
    exec(
        s("insert into 减免设置 (户号,减免方式,减免期限,减免金额,减免次数,减免类型) values "
          "('0001','部分减免','永久',5,0,'按金额')"));
    const harness::LoggedAction actions[] = {
        {"滞纳金设置", s("select 项目名称,文本 from pz where 项目名称 like '滞纳金%' order by 1"),
         [&] {
             return charging::save_late_fee_settings(
                        db(), {s("开启"), s("固定金额"), s("1.50"), s("15")}, context())
                 .done;
         }},
        {"减免删除", s("select 户号 from 减免设置"),
         [&] { return charging::delete_reduction_setting(db(), s("0001"), context()).done; }},
        // The deposit settles the unpaid bill in the same commit; the log row comes after both.
        {"预存添加", s("select (select count(*) from 预存明细),收据号,收费标志,流水号 from 总收费"),
         [&] {
             return charging::take_prepayment(
                        db(), {s("0001"), s("李四"), s("10"), QDate(2024, 3, 18), s("甲")},
                        QString(), context())
                 .done;
         }},
    };
    for (const harness::LoggedAction& action : actions)
        harness::expect_one_commit_with_its_log_row(db(), action);
}

}  // namespace
}  // namespace charging_test
