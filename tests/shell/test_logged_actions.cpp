// Changes to the operators write their log row in their own commit, as its last write.
#include "harness/logged_actions.h"
#include "platform/query.h"
#include "shell/operator_accounts.h"
#include "shell/session.h"
#include "shell_fixture.h"
#include "store/main_database.h"

namespace {

// Turns a UTF-8 literal into a QString.
QString s(const char* utf8) { return QString::fromUtf8(utf8); }

class OperatorLog : public shell_test::ProgramStateTest {};

TEST_F(OperatorLog, EachActionAndItsLogRowAreOneCommit) {
    shell::current_operator = s("管理员");
    platform::Connection& db = store::main_connection();
    // The first non-group permission item by ID. It is the grant saved in the third action.
    const QString item =
        platform::query_text(db, s("select 项目名称 from 权限项目 where 首项=0 order by ID"));
    // The state each action changes: every operator but the administrator, with 许可 and how many of
    // their grants have 权限标识=1.
    const QString operators =
        s("select 收费人员,许可,(select count(*) from 权限管理 where 人员姓名=收费人员 and "
          "权限标识=1) from 收费员 where 收费人员<>'管理员' order by 1");
    // Each case starts from what the one before it left.
    const harness::LoggedAction actions[] = {
        {"操作人员设置", operators,
         [&] { return shell::add_operator(db, s("张三"), s("1"), true).saved; }},
        {"操作人员设置", operators,
         [&] { return shell::modify_operator(db, s("张三"), s("王五"), s("2"), false).saved; }},
        {"操作人员设置", operators,
         [&] {
             return shell::save_operator_grants(db, s("王五"), {{item, true}}).done;
         }},
        {"操作人员设置", operators, [&] { return shell::delete_operator(db, s("王五")).done; }},
    };
    // The order matters: modify renames 张三 to 王五, and the grant and delete that follow act on 王五.
    for (const harness::LoggedAction& action : actions)
        harness::expect_one_commit_with_its_log_row(db, action);
}

}  // namespace
