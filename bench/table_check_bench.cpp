// table_check_bench - the launcher's table check against the viewer's own load of the same file
// Each iteration times one check and one load of the loader table; the counter check_over_load is the
// ratio of their sums within the run, so the machine's load falls on both alike.

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>

#include "app/application.h"
#include "bench_viewer.h"
#include "launcher.h"
#include "table_generator.h"

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

void benchCheckAgainstLoad(benchmark::State& state, std::size_t rows)
{
    const std::string path = "check-" + std::to_string(rows) + ".csv";
    if (!writeTableFile(path, loaderTable(rows))) {
        state.SkipWithError("cannot write the table");
        return;
    }
    double checkSeconds = 0;
    double loadSeconds = 0;
    for (auto _ : state) {
        TableFacts facts;
        std::string error;
        Clock::time_point start = Clock::now();
        const bool checked = checkTableFile(path, facts, error);
        checkSeconds += secondsSince(start);
        benchmark::DoNotOptimize(facts.records);
        if (!checked) {
            state.SkipWithError(error.c_str());
            return;
        }
        auto app = std::make_unique<Application>();
        start = Clock::now();
        loadDataFile(*app, path);
        loadSeconds += secondsSince(start);
        benchmark::DoNotOptimize(app->columns.size());
    }
    const auto iterations = static_cast<double>(state.iterations());
    state.counters["check_ms"] = checkSeconds / iterations * 1e3;
    state.counters["load_ms"] = loadSeconds / iterations * 1e3;
    state.counters["check_over_load"] = checkSeconds / loadSeconds;
}

}  // namespace

int main(int argc, char** argv)
{
    ScratchDirectory scratch("vindrasolek-bench");
    if (scratch.path().empty()) return 1;
    for (std::size_t rows : {100000, 1000000}) {
        benchmark::RegisterBenchmark(("check_vs_load/" + std::to_string(rows)).c_str(), benchCheckAgainstLoad, rows)
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
