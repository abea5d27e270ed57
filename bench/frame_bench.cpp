// frame_bench - Google Benchmark timings of whole frames and of the data file loader
// The tables come from table_generator, so every run measures the same bytes.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "app/application.h"
#include "bench_viewer.h"
#include "table_generator.h"

namespace {

// One frame as the main loop draws it: plot, control bar, flip, and the black screen for the next.
void benchFrame(benchmark::State& state, std::size_t records, FrameState frameState)
{
    std::unique_ptr<Application> app = startBenchViewer(records);
    if (app == nullptr) {
        state.SkipWithError("the viewer did not start");
        return;
    }
    applyFrameState(*app, frameState);
    for (auto _ : state) {
        drawFrame(*app);
        benchmark::ClobberMemory();
    }
    state.counters["records"] = static_cast<double>(records);
}

// The loader's input, written once per run into the scratch directory.
const std::string& loaderFile(std::size_t rows)
{
    static std::map<std::size_t, std::string> files;
    auto found = files.find(rows);
    if (found == files.end()) {
        const std::string path = "loader-" + std::to_string(rows) + ".csv";
        writeTableFile(path, loaderTable(rows));
        found = files.emplace(rows, path).first;
    }
    return found->second;
}

void benchLoad(benchmark::State& state, std::size_t rows)
{
    const std::string& path = loaderFile(rows);
    const auto bytes = static_cast<std::int64_t>(std::filesystem::file_size(path));
    for (auto _ : state) {
        // Only the load counts: making and tearing down the Application and its cells does not.
        state.PauseTiming();
        auto app = std::make_unique<Application>();
        state.ResumeTiming();
        loadDataFile(*app, path);
        state.PauseTiming();
        benchmark::DoNotOptimize(app->columns.size());
        app.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(rows));
    state.SetBytesProcessed(state.iterations() * bytes);
}

void registerBenchmarks()
{
    for (std::size_t records : {1000, 10000}) {
        for (FrameState frameState : {FrameState::NoRanges, FrameState::Ranges, FrameState::Hover}) {
            const std::string name = "frame/" + std::to_string(records) + "/" + frameStateName(frameState);
            benchmark::RegisterBenchmark(name.c_str(), benchFrame, records, frameState)
                ->Unit(benchmark::kMillisecond);
        }
    }
    for (std::size_t rows : {100000, 1000000}) {
        benchmark::RegisterBenchmark(("load/" + std::to_string(rows)).c_str(), benchLoad, rows)
            ->Unit(benchmark::kMillisecond);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    ScratchDirectory scratch("vindrasolek-bench");
    if (scratch.path().empty()) return 1;
    registerBenchmarks();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
