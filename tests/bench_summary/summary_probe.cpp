// A benchmark program whose figures are known: it prints lines within and over their targets,
// one whose target is no number, one printed by hand past the common helper, and a run that
// fails, so that the summary of scripts/run_benchmarks can be checked against them.
// --within prints only lines within their targets; --exit=N ends with status N;
// --flaky=FILE puts "job vs base" over its target in the first run only (FILE counts the runs).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "bench_common.h"

namespace {

bool g_within = false;

void BM_Job(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(state.iterations());
}
void BM_Fails(benchmark::State& state) {
    if (!g_within) state.SkipWithError("the register could not be built");
    for (auto _ : state) benchmark::DoNotOptimize(state.iterations());
}
BENCHMARK(BM_Job)->Iterations(1);
BENCHMARK(BM_Fails)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
    int status = 0;
    bool first_run_over = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--within") == 0) g_within = true;
        if (std::strncmp(argv[i], "--exit=", 7) == 0) status = std::atoi(argv[i] + 7);
        if (std::strncmp(argv[i], "--flaky=", 8) == 0) {
            const std::string path = argv[i] + 8;
            int runs = 0;
            std::ifstream(path) >> runs;
            std::ofstream(path) << runs + 1;
            first_run_over = runs == 0;
        }
    }
    benchmark::Initialize(&argc, argv);
    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.times["job"] = g_within && !first_run_over ? 1.5 : 3.0;
    reporter.times["base"] = 1.0;
    reporter.print_ratio("job vs base", "job", "job", "base", "base", "2");
    // 1.504 is shown as 1.50 and held as shown.
    bench::print_target_line("ratio rounded", 1.504, "%.2f", "", "1.5");
    if (!g_within) {
        bench::print_target_line("ratio 200000/1000", 250, "%.0f", "", "200 (households)");
        bench::print_target_line("longest stretch without progress", 1200, "%.0f ms", "", "1000");
        bench::print_target_line("ratio odd", 1, "%.2f", "", "a few");
        std::printf("ratio by hand: 9.00 (a 9 ms, b 1 ms; target <= 2)\n");
    }
    benchmark::Shutdown();
    return status;
}
