// The balance query after a year of history (bench_history.h), in the register of 1,000 and of
// 200,000 households: the 预存结余 查询 of every household (the rebuild of 预存结余 and its list)
// against the same work done raw: the table rebuilt by hand-written statements in one transaction
// committed as a work table is (without waiting for the disk), and every field of the list's rows
// read. Balances are never stored: every query empties the table and writes each household's row
// again with its sums over its bills, which costs about twice what the list's fill reads, so the
// query's ratio to its list fill alone is printed for information, without a target. Prints each
// ratio, and the query's growth from 1,000 to 200,000 households held against the raw side's own
// growth: the same work done raw costs more per household on the large register (its tables
// outgrow the page cache), so neither grows in proportion to the households. The statistics
// reports are in bench_history_charge_reports.cpp and bench_history_household_reports.cpp.
#include <QApplication>
#include <QTableView>
#include <cstdio>

#include "bench_history.h"
#include "bench_register.h"
#include "charging/balance_page.h"
#include "charging/prepay_balance_list.h"
#include "platform/convert.h"
#include "platform/dialogs.h"
#include "platform/listview.h"
#include "shell/program_state.h"
#include "shell/session.h"

namespace {

using namespace bench::history;

Registers* g_registers = nullptr;
QTableView* g_list = nullptr;

int size_of(const benchmark::State& state) { return static_cast<int>(state.range(0)); }

#define ON_REGISTER(state)                               \
    if (!g_registers->use(size_of(state))) {             \
        state.SkipWithError("cannot open the register"); \
        return;                                          \
    }

// One untimed fill of the list before the fill benchmark: the first list of 130,000 rows in the
// process pays for fresh memory pages and cold database pages, which the timed fill should not
// carry (the query benchmark warms up by one untimed query of its own).
void warm_up_balance_list(const QString& order_clause) {
    charging::fill_prepay_balance_list(g_list, charging::balance_list_statement(order_clause));
    QApplication::processEvents();
}

// 预存结余 查询 of every household, as its window's OK runs it.
void BM_BalanceQuery(benchmark::State& state) {
    ON_REGISTER(state);
    charging::HouseholdBalanceQuery q;
    q.by = charging::BalanceQueryBy::All;
    const charging::HouseholdBalanceQueryOutcome out = charging::build_household_balance_query(q);
    if (!out.ok) {
        state.SkipWithError("refused");
        return;
    }
    // The same query once untimed: the list is then timed from the same warm start as the
    // fill alone below, whose warm-up finds the balances this one rebuilt.
    charging::show_household_balances(g_list, out.insert_statement, out.order_clause);
    // What that query left for the event loop (drawing its list) is done before the timed one,
    // as the program's loop does it between two clicks.
    QApplication::processEvents();
    for (auto _ : state) {
        charging::show_household_balances(g_list, out.insert_statement, out.order_clause);
        if (platform::listview_row_count(g_list) < 2) state.SkipWithError("no balances");
    }
}

// The fill of the same list from the rebuilt balances alone.
void BM_BalanceListFill(benchmark::State& state) {
    ON_REGISTER(state);
    charging::HouseholdBalanceQuery q;
    q.by = charging::BalanceQueryBy::All;
    const charging::HouseholdBalanceQueryOutcome out = charging::build_household_balance_query(q);
    warm_up_balance_list(out.order_clause);
    for (auto _ : state) {
        charging::fill_prepay_balance_list(g_list,
                                           charging::balance_list_statement(out.order_clause));
        if (platform::listview_row_count(g_list) < 2) state.SkipWithError("no balances");
    }
}

// A household's sum of `what` over its own bills and those of its meter accounts (an account
// listed twice counted once) that meet `condition`.
std::string raw_bill_sum(const char* what, const char* condition) {
    const std::string c = condition;
    return std::string("(select total(b.") + what +
           ") from 总收费 b where b.户号=预存结余.户号 and " + c + ")+(select total(b." + what +
           ") from 用户表管理 m cross join 总收费 b where m.父号=预存结余.户号 and "
           "m.户号<>预存结余.户号 and b.户号=m.户号 and " + c +
           " and not exists (select 1 from 用户表管理 d where d.父号=m.父号 and d.户号=b.户号 and "
           "d.编号<m.编号))";
}

// The raw rebuild: every valid deposit of a household in the register (and, for a household whose
// deposits were all voided, those at 0), one row per household, its deductions, amount due and
// balance written in one pass, and the voided-only households that owe nothing dropped.
bool rebuild_raw(sqlite3* db) {
    const std::string sums = "update 预存结余 set (已扣金额,结余金额,应扣金额)=(select d,"
                             "coalesce(预存结余.预存金额,0)-d,a from (select " +
                             raw_bill_sum("预存扣款", "b.标志=1 and b.预存扣款<>0") + " as d," +
                             raw_bill_sum("实收金额", "b.标志=1 and b.收费标志=1") + " as a))";
    const std::string steps[] = {
        "PRAGMA synchronous=NORMAL",
        "BEGIN IMMEDIATE",
        "delete from 预存结余",
        "insert into 预存结余 (编号,户号,预存金额) select p.收据号,p.户号,p.预存金额 from 预存明细 p "
        "join 用户信息表 h on h.户号=p.户号 where p.标志=1 union all select p.收据号,p.户号,0 from "
        "预存明细 p join 用户信息表 h on h.户号=p.户号 where p.标志=2 and not exists (select 1 "
        "from 预存明细 v where v.户号=p.户号 and v.标志=1)",
        sums,
        "delete from 预存结余 where 预存金额=0 and 结余金额>-0.0000001",
        "COMMIT",
        "PRAGMA synchronous=FULL",
    };
    for (const std::string& sql : steps)
        if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) {
            sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
            sqlite3_exec(db, "PRAGMA synchronous=FULL", nullptr, nullptr, nullptr);
            return false;
        }
    // One row per household: a household with several deposits would be merged; none here has.
    sqlite3_stmt* several = nullptr;
    sqlite3_prepare_v2(db, "select 1 from 预存结余 group by 户号 having count(户号)>1", -1, &several,
                       nullptr);
    const bool merged = sqlite3_step(several) == SQLITE_DONE;
    sqlite3_finalize(several);
    return merged;
}

// The same rebuild and every field of the list's rows, raw.
void BM_BalanceQueryRaw(benchmark::State& state) {
    ON_REGISTER(state);
    sqlite3* db = platform::db_handle(store::main_connection());
    const QByteArray list =
        charging::balance_list_statement(QStringLiteral(" ORDER  BY 用户信息表.户号")).toUtf8();
    if (!rebuild_raw(db) || bench::read_every_field(db, list.constData()) < 2) {
        state.SkipWithError("the raw rebuild failed");
        return;
    }
    for (auto _ : state) {
        if (!rebuild_raw(db)) state.SkipWithError("the raw rebuild failed");
        if (bench::read_every_field(db, list.constData()) < 2) state.SkipWithError("no balances");
    }
}

// The query, its raw side and the fill alone one after the other at each size, in rounds; each
// figure is the median of its rounds, a run on the small register the mean of ten.
constexpr int kRounds = 5;

void register_jobs() {
    for (int round = 0; round < kRounds; ++round)
        for (const int size : {kSmall, large_size()})
            for (const auto& [name, job] : {std::pair{"BM_BalanceQuery", &BM_BalanceQuery},
                                            std::pair{"BM_BalanceQueryRaw", &BM_BalanceQueryRaw},
                                            std::pair{"BM_BalanceListFill", &BM_BalanceListFill}})
                register_on_sizes(name, job, {size});
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Registers registers;
    g_registers = &registers;
    if (!start_history_bench(&argc, argv, registers)) return 1;
    bench::BenchUser user;
    platform::set_ui_backend(&user);
    QTableView list;
    platform::setup_report_view(&list);
    list.resize(1200, 700);
    list.show();
    g_list = &list;

    register_jobs();
    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (const int size : {kSmall, large_size()}) {
        const std::string at = result_suffix(size);
        const std::string what = "预存结余 查询 vs the same rebuild and read raw at " +
                                 std::to_string(size);
        reporter.print_ratio(what.c_str(), "BM_BalanceQuery" + at, "query",
                             "BM_BalanceQueryRaw" + at, "raw", "2");
        const std::string fill = "预存结余 查询 vs its list fill at " + std::to_string(size);
        reporter.print_ratio_information(fill.c_str(), "BM_BalanceQuery" + at, "query",
                                         "BM_BalanceListFill" + at, "fill");
    }
    // From 1,000 households to the large register: the query's growth is held against the raw
    // side's own growth in the same run, as the daily queries' growth per row is. Growth in
    // proportion to the households (200) is not what the same work done raw shows: per household
    // it costs more on the large register, its tables far larger than the page cache.
    const std::string large = std::to_string(large_size()), small = std::to_string(kSmall);
    const std::string sizes = large + "/" + small;
    reporter.print_ratio_information(("预存结余 查询 " + sizes).c_str(),
                                     "BM_BalanceQuery" + result_suffix(large_size()),
                                     large.c_str(), "BM_BalanceQuery" + result_suffix(kSmall),
                                     small.c_str());
    const auto time_of = [&](const std::string& name, int size) {
        const auto t = reporter.times.find(name + result_suffix(size));
        return t == reporter.times.end() ? 0.0 : t->second;
    };
    const double query_small = time_of("BM_BalanceQuery", kSmall),
                 query_large = time_of("BM_BalanceQuery", large_size()),
                 raw_small = time_of("BM_BalanceQueryRaw", kSmall),
                 raw_large = time_of("BM_BalanceQueryRaw", large_size());
    if (query_small > 0 && query_large > 0 && raw_small > 0 && raw_large > 0) {
        const double growth = query_large / query_small, raw_growth = raw_large / raw_small;
        bench::print_target_line(
            "ratio 预存结余 查询 " + sizes + " over raw's", growth / raw_growth, "%.2f",
            bench::format("query %.1f: %.1f ms, %.1f ms; raw %.1f: %.1f ms, %.1f ms", growth,
                          query_large, query_small, raw_growth, raw_large, raw_small),
            "1.25");
    }
    g_list = nullptr;
    platform::set_ui_backend(nullptr);
    platform::clear_clock_for_tests();
    shell::free_program_variables();
    benchmark::Shutdown();
    return 0;
}
