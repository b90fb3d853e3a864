// Reductions after a year of history (bench_history.h), in the register of 1,000 and of 200,000
// households, where one household in thirteen holds a count-limited reduction setting (full or
// partial, up to eight bills, some used up) and one in twenty-nine a permanent full one, with the
// reduction records those settings wrote over the year (about 0.6 per household):
// - the correction of one reading (household 000014's December reading, to the values it has) as
//   its window saves it: its bill taken back, the reduction pass and the billing again. The work
//   of one household, so the large register should cost what the small one does (target 2);
// - 执行减免 with each setting's household holding an unbilled reading of January: every
//   setting applied as the reductions page applies them, against the raw writes of the same
//   resulting rows (target 3).
#include <QCoreApplication>
#include <cstdio>
#include <string>

#include "bench_history.h"
#include "bench_register.h"
#include "platform/db.h"
#include "platform/query.h"
#include "reading/reading_edit.h"
#include "shell/program_state.h"
#include "shell/session.h"
#include "tariffs/reductions.h"

namespace {

using namespace bench::history;
using Rows = bench::RawRows;

Registers* g_registers = nullptr;

int size_of(const benchmark::State& state) { return static_cast<int>(state.range(0)); }
sqlite3* raw() { return platform::db_handle(store::main_connection()); }
bool exec(const std::string& sql) { return detail::exec(raw(), sql); }

#define ON_REGISTER_AS(state, copy)                         \
    if (!g_registers->restore(size_of(state), copy) ||      \
        !add_reductions(size_of(state), copy != 'a')) {     \
        state.SkipWithError("cannot lay out the register"); \
        return;                                             \
    }

qint64 year_rows(int n) { return static_cast<qint64>(kMonths) * n; }

bool count_limited(int i) { return i % 13 == 0; }
bool permanent(int i) { return i % 29 == 0 && !count_limited(i); }

// The settings and the records they wrote; with `pending`, each setting's household also holds
// an unbilled reading of January, for 执行减免 to cover.
bool add_reductions(int n, bool pending) {
    bool ok = exec("BEGIN");
    detail::Insert setting(
        raw(),
        "insert into 减免设置 (户号,减免方式,减免期限,减免金额,减免用量,减免次数,"
        "减免类型) values (?,?,?,?,0,?,'按金额')");
    detail::Insert record(
        raw(),
        "insert into 减免明细 (户号,减免金额,减免用量,抄表ID,减免日期,收据号,减免类型) "
        "values (?,30,0,'1|',?,?,'按金额')");
    detail::Insert reading(
        raw(),
        "insert into 抄表总表 (户号,父号,起方,止方,用量,水损,抄表日期,收费项目,"
        "价格类别,抄表人员,是否收费,价格) values (?,?,?,?,?,0,'2024-01-05','水费',"
        "'居民',?,0,2.5)");
    ok = ok && setting.ready() && record.ready() && reading.ready();
    qint64 number = 900000000;  // below every bill number the register gives
    for (int i = 1; ok && i <= n; ++i) {
        if (!count_limited(i) && !permanent(i)) continue;
        const std::string h = household(i);
        // Odd: a full reduction; even: a partial one by amount that covers a month's bill.
        const bool full = permanent(i) || i % 2;
        ok = setting.text(h)
                 .text(full ? "全部减免" : "部分减免")
                 .text(permanent(i) ? "永久" : "次数")
                 .number(full ? 0 : 100)
                 .integer(permanent(i) ? 0 : 8)
                 .row();
        // Count-limited: 0 to 9 records (eight and nine are used up); permanent: one a month.
        const int records = permanent(i) ? kMonths : i % 10;
        for (int k = 0; ok && k < records; ++k)
            ok = record.text(h).text(reading_date(1 + k % kMonths)).integer(++number).row();
        if (ok && pending)
            ok = reading.text(account(i))
                     .text(h)
                     .number(start_reading(i, 13))
                     .number(start_reading(i, 13) + usage(i, 13))
                     .number(usage(i, 13))
                     .text(reader_of(i))
                     .row();
    }
    return exec(ok ? "COMMIT" : "ROLLBACK") && ok;
}

// ---- the correction of one reading ----

void BM_Correction(benchmark::State& state) {
    ON_REGISTER_AS(state, 'a');
    const int n = size_of(state);
    platform::Connection& c = store::main_connection();
    // Household 14 (no prepayment, no reduction setting): its reading of December, whose bill is
    // unpaid.
    const qint64 id = year_rows(n) - n + 14;
    for (auto _ : state) {
        const reading::EditedReading r = reading::load_edited_reading(c, id);
        const reading::EditOutcome out = reading::correct_reading(c, r, r.start, r.end, r.loss,
                                                                  r.date, shell::program_context());
        if (!r.found || !out.ok) {
            std::fprintf(stderr, "correction of %lld: %s\n", static_cast<long long>(id),
                         qPrintable(out.message));
            state.SkipWithError("the correction failed");
            break;
        }
    }
    if (platform::query_integer(c, QStringLiteral("select count(*) from 总收费 where 标志=1 and "
                                                  "收费标志=1 and 户号='000014'")) != 1)
        state.SkipWithError("the household's bill is not there once");
}

// ---- 执行减免 ----

const char kRecordColumns[] = "户号,减免金额,减免用量,抄表ID,减免日期,收据号,减免类型";
struct Written {
    Rows records, readings, log;
    std::string counter;
};
std::map<int, Written> g_written;

void BM_ExecuteReductions(benchmark::State& state) {
    ON_REGISTER_AS(state, 'b');
    const int n = size_of(state);
    platform::Connection& c = store::main_connection();
    const qint64 before =
        platform::query_integer(c, QStringLiteral("select max(编号) from 减免明细"));
    const qint64 log_before =
        platform::query_integer(c, QStringLiteral("select max(ID) from 日志管理"));
    int applied = 0;
    for (auto _ : state) applied = tariffs::execute_reductions(c, shell::program_context()).applied;
    if (applied <= 0) state.SkipWithError("nothing applied");
    state.counters["applied"] = applied;
    Written& w = g_written[n];
    w.records = bench::take_rows(c, QStringLiteral("select ") + QString::fromUtf8(kRecordColumns) +
                                        QStringLiteral(" from 减免明细 where 编号>") +
                                        QString::number(before));
    w.readings = bench::take_rows(
        c, QStringLiteral("select 收据号,编号 from 抄表总表 where 是否收费=1 and 编号>") +
               QString::number(year_rows(n)));
    w.log =
        bench::take_rows(c, QStringLiteral("select 操作人员,发生时间,上级项目,当前项目,备注 from "
                                           "日志管理 where ID>") +
                                QString::number(log_before));
    w.counter =
        platform::query_text(c, QStringLiteral("select 最大号 from 号码计数")).toStdString();
}

void BM_ExecuteReductionsRaw(benchmark::State& state) {
    ON_REGISTER_AS(state, 'c');
    const Written& w = g_written[size_of(state)];
    if (w.records.empty()) {
        state.SkipWithError("执行减免 did not run");
        return;
    }
    sqlite3_stmt* update = nullptr;
    for (auto _ : state) {
        exec("BEGIN");
        sqlite3_prepare_v2(raw(), "update 抄表总表 set 是否收费=1,收据号=? where 编号=?", -1,
                           &update, nullptr);
        const bool ok =
            bench::write_rows(bench::prepare_insert(raw(), "减免明细", kRecordColumns),
                              w.records) &&
            bench::write_rows(update, w.readings) &&
            bench::write_rows(bench::prepare_insert(raw(), "日志管理",
                                                    "操作人员,发生时间,上级项目,当前项目,备注"),
                              w.log) &&
            exec("update 号码计数 set 最大号=" + w.counter);
        if (!exec("COMMIT") || !ok) state.SkipWithError("raw writes failed");
    }
}

BENCHMARK(BM_Correction)
    ->Arg(kSmall)
    ->Arg(large_size())
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5)
    ->UseRealTime();
BENCHMARK(BM_ExecuteReductions)->Apply(once_on_each_register);
BENCHMARK(BM_ExecuteReductionsRaw)->Apply(once_on_each_register);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QCoreApplication app(argc, argv);
    Registers registers;
    g_registers = &registers;
    if (!start_history_bench(&argc, argv, registers, {'a', 'b', 'c'})) return 1;

    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    print_size_ratio(reporter, "correction of one reading", "BM_Correction",
                     "/iterations:5/real_time", "2");
    for (const int size : {kSmall, large_size()}) {
        const std::string at = "/" + std::to_string(size) + "/iterations:1/real_time";
        const std::string what = "执行减免 vs raw at " + std::to_string(size);
        reporter.print_ratio(what.c_str(), "BM_ExecuteReductions" + at, "job",
                             "BM_ExecuteReductionsRaw" + at, "raw", "3");
    }
    platform::clear_clock_for_tests();
    shell::free_program_variables();
    benchmark::Shutdown();
    return 0;
}
