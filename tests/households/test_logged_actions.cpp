// The register's changes write their log row in their own commit, as its last write.
#include "harness/household_seed.h"
#include "harness/logged_actions.h"
#include "households/household_entry.h"
#include "households/register_writes.h"
#include "store/main_database.h"

namespace {

QString s(const char* utf8) { return QString::fromUtf8(utf8); }

class RegisterLog : public harness::HouseholdSeedTest {};

TEST_F(RegisterLog, EachActionAndItsLogRowAreOneCommit) {
    platform::Connection& db = store::main_connection();
    households::HouseholdEntry entry;
    entry.number = s("0001");
    entry.name = s("王小明");
    entry.street = s("东区");
    entry.category = s("住宅");
    entry.persons = s("3");
    entry.area = s("88.5");
    entry.parking_fee = s("0");
    entry.registered = QDate(2024, 3, 5);
    households::HouseholdEntry renamed = entry;
    renamed.name = s("王大明");
    const QString streets = s("select 街道 from 街道 order by 1");
    const QString register_rows =
        s("select 户号,用户名,(select count(*) from 用户表管理 where 父号='0001') from 用户信息表");
    // Each case starts from what the one before it left.
    const harness::LoggedAction actions[] = {
        {"居住街道设置", streets, [&] { return households::add_street(db, s("幸福路")).written; }},
        {"居住街道设置", streets,
         [&] { return households::delete_street(db, s("幸福路")).written; }},
        // The household comes with its property-fee meter account.
        {"用户添加", register_rows, [&] { return households::add_household(db, entry).saved; }},
        {"用户修改", register_rows,
         [&] { return households::modify_household(db, renamed).saved; }},
        {"用户删除", register_rows,
         [&] { return households::delete_household(db, s("0001"), true).written; }},
    };
    for (const harness::LoggedAction& action : actions)
        harness::expect_one_commit_with_its_log_row(db, action);
}

}  // namespace
