// The price book's, the invoice books' and the system parameters' changes write their log row in
// their own commit, as its last write.
#include "harness/logged_actions.h"
#include "shell/run_context.h"
#include "store/main_database.h"
#include "tariff_window_fixture.h"
#include "tariffs/invoices.h"
#include "tariffs/parameter_save.h"
#include "tariffs/tariff_tables.h"

using namespace tariffs_test;

namespace {

// Runs twelve invoice-book, parameter, price-book and bank actions in sequence; for each, the
// harness gets its log category, a query over the table it changes and the action itself, which
// reports whether its Outcome was done.
TEST_F(TariffTest, EachActionAndItsLogRowAreOneCommit) {
    platform::Connection& db = store::main_connection();
    const shell::RunContext run = shell::program_context();
    const auto done = [](const tariffs::Outcome& outcome) { return outcome.done; };
    // The parameters are read from the database and given a new organisation name, so the save has
    // a change to write.
    tariffs::ParameterForm parameters = tariffs::read_parameter_form(db);
    parameters.organisation_name = s("新单位");
    const tariffs::InvoiceBook book{QDate(2024, 3, 1), s("0001"), s("100"),
                                    s("199"),          s("普通"), s("张三")};
    const QString books = s("select 发票起号,发票止号 from 发票设置 order by 1");
    const QString fee_items = s("select 项目名称 from 收费项目 order by 1");
    const QString banks = s("select 开户银行 from 开户银行 order by 1");
    const QString surcharges = s("select 附加费名称,价格 from 附加费 order by 1");
    // Each case starts from what the one before it left.
    const harness::LoggedAction actions[] = {
        {"发票设置", books, [&] { return done(tariffs::add_invoice_book(db, book, run)); }},
        {"发票设置", books,
         [&] {
             // Deletes the book with the highest 编号, the one the previous action added.
             return done(
                 tariffs::delete_invoice_book(db, value(s("select max(编号) from 发票设置")), run));
         }},
        {"系统参数设置", s("select 项目名称,文本 from pz where 项目名称='单位信息'"),
         [&] {
             shell::SystemParameters in_force;
             return done(tariffs::save_system_parameters(db, parameters, run, in_force));
         }},
        {"收费项目设置", fee_items,
         [&] {
             tariffs::FeeItem item;
             item.name = s("燃气");
             // 燃气 is added here and removed by the next action, so the fee items end as they
             // began.
             return done(tariffs::save_fee_item(db, tariffs::kModeAdd, item, run));
         }},
        {"收费项目设置", fee_items,
         [&] { return done(tariffs::delete_fee_item(db, s("燃气"), run)); }},
        {"价格类别设置", s("select 收费项目,水价类别,价格 from 水价类别 order by 1,2"),
         [&] {
             return done(tariffs::save_price_category(
                 db, tariffs::kModeAdd, {s("水费"), s("商业"), s("4.5"), s("0"), s("0")}, {}, run));
         }},
        {"阶梯价格设置", s("select 类别名称,阶梯序号,阶梯止量 from 阶梯信息 order by 1,2"),
         [&] {
             return done(tariffs::save_tier(
                 db, tariffs::kModeAdd, {s("水费"), s("商业"), s("5"), s("0"), s("20")}, {}, run));
         }},
        {"附加费设置", surcharges,
         [&] {
             return done(tariffs::save_surcharge(
                 db, tariffs::kModeAdd, {s("水费"), s("商业"), s("污水费"), s("0.8")}, {}, run));
         }},
        {"附加费设置", surcharges,
         [&] {
             // Removes the 污水费 surcharge the previous action added for 水费 and 商业.
             return done(tariffs::delete_surcharge(db, s("水费"), s("商业"), s("污水费"), run));
         }},
        {"单月收费设置", s("select 用水类型,基本方 from 基本方调整"),
         [&] {
             return done(tariffs::add_base_adjustment(
                 db, {QDate(2024, 3, 1), QDate(2024, 3, 31), s("水费"), s("商业"), s("3")}, run));
         }},
        {"开户银行设置", banks, [&] { return done(tariffs::add_bank(db, s("城建银行"), run)); }},
        {"开户银行设置", banks, [&] { return done(tariffs::delete_bank(db, s("城建银行"), run)); }},
    };
    // Each action is checked against the state the actions before it left.
    for (const harness::LoggedAction& action : actions)
        harness::expect_one_commit_with_its_log_row(db, action);
}

}  // namespace
