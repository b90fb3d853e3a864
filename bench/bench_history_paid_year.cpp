// 收费查询 已收费 of a whole year after a year of history (bench_history.h), in the register of
// 1,000 and of 200,000 households (2.2 million paid bills in the large one): the page's list
// filled as the query window fills it, progress window included, against the raw read of the
// same rows in the same order (every field of every row; target 3). Also printed for each size:
// the peak memory the fill takes above what the process held before it (target 700 MB), how long
// the progress window took to show (target 1 s), and the longest stretch in which the screen was
// not painted (a timer of the event loop fires whenever the fill lets it in; target 1 s).
#include <malloc.h>

#include <QApplication>
#include <QFile>
#include <algorithm>
#include <cstdio>

#include "bench_history.h"
#include "bench_painting.h"
#include "charging/charge_queries.h"
#include "charging/charge_query_page.h"
#include "lists/progress_window.h"
#include "platform/listview.h"

namespace {

using namespace bench::history;

// What the fill may take above what the process held before it: SQLite's sort of the year's
// bills (the raw read alone takes some 360 MB of it at 200,000 households) and the list's text,
// each of its 2.2 million rows held once (about 200 MB), with a quarter to spare.
const char kMemoryTargetMb[] = "700";

Registers* g_registers = nullptr;
QTableView* g_list = nullptr;
QWidget* g_owner = nullptr;

int size_of(const benchmark::State& state) { return static_cast<int>(state.range(0)); }
sqlite3* raw() { return platform::db_handle(store::main_connection()); }

#define ON_REGISTER(state)                               \
    if (!g_registers->use(size_of(state))) {             \
        state.SkipWithError("cannot open the register"); \
        return;                                          \
    }

QString year_statement() {
    charging::PaidQueryForm f;
    f.from = QDate(2023, 1, 1);
    f.to = QDate(2023, 12, 31);
    return charging::paid_query_statement(f).statement;
}

// A figure of /proc/self/status, in MB.
double status_mb(const char* key) {
    QFile file(QStringLiteral("/proc/self/status"));
    if (!file.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : file.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(static_cast<int>(qstrlen(key)))
                       .trimmed()
                       .split(' ')
                       .value(0)
                       .toDouble() /
                   1024;
    return -1;
}

// The peak resident size starts again from what the process holds now, freed memory given back
// first (a fill before leaves its freed blocks with the allocator).
void reset_peak() {
    malloc_trim(0);
    QFile file(QStringLiteral("/proc/self/clear_refs"));
    if (file.open(QIODevice::WriteOnly)) file.write("5");
}

struct Watch {
    double before_mb = 0, peak_mb = 0;
    double raw_before_mb = 0, raw_peak_mb = 0;  // the raw read's
    double window_after_ms = -1;  // the progress window first seen
    double longest_gap_ms = 0;    // the screen not painted
};
std::map<int, Watch> g_watch;

void BM_PaidYear(benchmark::State& state) {
    ON_REGISTER(state);
    const QString statement = year_statement();
    Watch watch;
    int rows = 0;
    for (auto _ : state) {
        state.PauseTiming();
        platform::listview_clear_rows(g_list);
        reset_peak();
        const double before_mb = status_mb("VmRSS:");
        watch.window_after_ms = -1;
        state.ResumeTiming();
        const double gap = bench::PaintWatch::longest_unpainted_ms(
            [&] { charging::fill_paid_charge_list(g_list, statement, g_owner); },
            [&](double now) {
                if (watch.window_after_ms < 0)
                    for (QWidget* w : QApplication::topLevelWidgets())
                        if (qobject_cast<lists::ProgressWindow*>(w) && w->isVisible())
                            watch.window_after_ms = now;
            });
        state.PauseTiming();
        watch.longest_gap_ms = std::max(watch.longest_gap_ms, gap);
        if (status_mb("VmHWM:") - before_mb > watch.peak_mb - watch.before_mb) {
            watch.before_mb = before_mb;
            watch.peak_mb = status_mb("VmHWM:");
        }
        rows = platform::listview_model(g_list)->rowCount() - 1;
        state.ResumeTiming();
    }
    state.counters["rows"] = rows;
    // Of the repetitions (each a call of its own), the largest growth of memory and the longest
    // wait are kept: a later fill starts from what the one before left allocated.
    Watch& kept = g_watch[size_of(state)];
    if (watch.peak_mb - watch.before_mb > kept.peak_mb - kept.before_mb) {
        kept.before_mb = watch.before_mb;
        kept.peak_mb = watch.peak_mb;
    }
    kept.window_after_ms = std::max(kept.window_after_ms, watch.window_after_ms);
    kept.longest_gap_ms = std::max(kept.longest_gap_ms, watch.longest_gap_ms);
}

void BM_PaidYearRaw(benchmark::State& state) {
    ON_REGISTER(state);
    int rows = 0;
    Watch& watch = g_watch[size_of(state)];
    for (auto _ : state) {
        state.PauseTiming();
        reset_peak();
        const double before_mb = status_mb("VmRSS:");
        state.ResumeTiming();
        rows = bench::read_every_field(
            raw(),
            "select "
            "u.户号,u.用户名,u.居住街道,b.抄表人员,b.收费人员,b.收费日期,b.实收金额,b.发票号,"
            "b.预存扣款,b.流水号,b.收费项目 from 总收费 b left join 用户表管理 m on m.户号=b.户号 "
            "join 用户信息表 u on u.户号=coalesce(m.父号,b.户号) where b.rowid in (select rowid "
            "from "
            "总收费 where 收费日期>='2023-01-01' and 收费日期<='2023-12-31' and 收费标志=0) order "
            "by "
            "b.流水号,b.收据号");
        state.PauseTiming();
        if (status_mb("VmHWM:") - before_mb > watch.raw_peak_mb - watch.raw_before_mb) {
            watch.raw_before_mb = before_mb;
            watch.raw_peak_mb = status_mb("VmHWM:");
        }
        state.ResumeTiming();
    }
    state.counters["rows"] = rows;
}

// The raw read first: its memory is measured before any list of the size was filled.
BENCHMARK(BM_PaidYearRaw)->Apply(once_on_each_register);
BENCHMARK(BM_PaidYear)->Apply(once_on_each_register);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Registers registers;
    g_registers = &registers;
    if (!start_history_bench(&argc, argv, registers)) return 1;
    bench::PageList page;
    g_owner = &page.owner;
    g_list = page.list;

    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (const int size : {kSmall, large_size()}) {
        const std::string at = "/" + std::to_string(size) + "/iterations:1/real_time";
        const std::string what = "已收费 一年 vs raw at " + std::to_string(size);
        reporter.print_ratio(what.c_str(), "BM_PaidYear" + at, "list", "BM_PaidYearRaw" + at, "raw",
                             "3");
        const auto it = g_watch.find(size);
        if (it == g_watch.end()) continue;
        const Watch& w = it->second;
        bench::print_target_line(
            bench::format("memory 已收费 一年 at %d", size), w.peak_mb - w.before_mb, "%.0f MB",
            bench::format("peak %.0f MB, above the %.0f MB before it; the raw read %.0f MB above "
                          "its start (SQLite's sort, which this SQLCipher keeps in memory)",
                          w.peak_mb, w.before_mb, w.raw_peak_mb - w.raw_before_mb),
            kMemoryTargetMb);
        // A small list is filled before its window is due: it never shows, and nothing waits.
        const bool shown = w.window_after_ms >= 0;
        bench::print_target_line(
            bench::format("progress 已收费 一年 at %d, window shown after", size),
            shown ? w.window_after_ms : 0.0, "%.0f ms",
            shown ? "" : "never shown: the list was filled first", "1000");
        bench::print_target_line(
            bench::format("progress 已收费 一年 at %d, longest stretch unpainted", size),
            w.longest_gap_ms, "%.0f ms", "", "1000");
    }
    g_list = nullptr;
    g_owner = nullptr;
    platform::clear_clock_for_tests();
    shell::free_program_variables();
    benchmark::Shutdown();
    return 0;
}
