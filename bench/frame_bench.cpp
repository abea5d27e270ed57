// frame_bench - Google Benchmark timings of whole frames, of the findings a normal end writes and of the loader
// The tables come from table_generator, so every run measures the same bytes.

#include <benchmark/benchmark.h>

#include <sched.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/application.h"
#include "engine/draw_threads.h"
#include "render/plot.h"
#include "ui/interaction.h"
#include "bench_viewer.h"
#include "table_generator.h"

namespace {

// The one started viewer of the run and the table size it shows: SDL has one screen, so a viewer of
// another size ends it before starting.
struct SharedViewer {
    std::size_t records = 0;
    std::unique_ptr<Application> app;
};

SharedViewer& sharedViewer()
{
    static SharedViewer held;
    return held;
}

Application* viewerFor(std::size_t records)
{
    SharedViewer& held = sharedViewer();
    if (held.app == nullptr || held.records != records) {
        held.app.reset();
        held.app = startBenchViewer(records);
        held.records = records;
    }
    return held.app.get();
}

// The plot and the control bar of the state as the Application draws them, on a cleared screen.
BenchSurface framePixels(Application& app)
{
    SDL_FillRect(app.screen, nullptr, 0);
    drawPlot(app);
    drawControlBar(app);
    BenchSurface pixels = copyOf(app.screen);
    SDL_FillRect(app.screen, nullptr, 0);
    return pixels;
}

// The run's viewer on the records, in the state; null, with the benchmark skipped, when it did not start.
Application* viewerInState(benchmark::State& state, std::size_t records, FrameState frameState)
{
    Application* app = viewerFor(records);
    if (app == nullptr) {
        state.SkipWithError("the viewer did not start");
        return nullptr;
    }
    applyFrameState(*app, frameState);
    return app;
}

// A frame of the state drawn once through each drawer must give the same pixels before either is timed.
bool drawersAgree(Application& app)
{
    app.lineDrawing.drawer = LineDrawer::AalineRGBA;
    const BenchSurface reference = framePixels(app);
    app.lineDrawing.drawer = LineDrawer::Own;
    const BenchSurface own = framePixels(app);
    return reference != nullptr && own != nullptr && samePixels(own.get(), reference.get());
}

// One frame as the main loop draws it: plot, control bar, flip, and the black screen for the next, with
// every line drawn by the drawer given: ours, or SDL_gfx's aalineRGBA for the reference.
void benchFrame(benchmark::State& state, std::size_t records, FrameState frameState, LineDrawer drawer)
{
    Application* app = viewerInState(state, records, frameState);
    if (app == nullptr) return;
    if (!drawersAgree(*app)) {
        state.SkipWithError("the two drawers drew different frames");
        return;
    }
    for (auto _ : state) {
        drawFrameWith(*app, drawer);
        benchmark::ClobberMemory();
    }
    state.counters["records"] = static_cast<double>(records);
}

// Whether a measured frame's texts render their rims from the fonts' outlined twins, whose glyph caches
// stay warm, or cold, each text setting and resetting its font's outline as the viewer did before the twins.
enum class Glyphs { Warm, Cold };

const char* glyphsName(Glyphs glyphs)
{
    return glyphs == Glyphs::Warm ? "warm" : "cold";
}

// Takes the twins out of the Application for the object's lifetime, so every text's rim falls back to
// its font's own outline; they are put back, still open, at the end.
class WithoutTwins {
public:
    explicit WithoutTwins(Application& app)
        : app_(app), twins_{app.uiRimFont, app.labelRimFont, app.readoutRimFont}
    {
        app.uiRimFont = app.labelRimFont = app.readoutRimFont = nullptr;
    }
    ~WithoutTwins()
    {
        app_.uiRimFont = twins_[0];
        app_.labelRimFont = twins_[1];
        app_.readoutRimFont = twins_[2];
    }
    WithoutTwins(const WithoutTwins&) = delete;
    WithoutTwins& operator=(const WithoutTwins&) = delete;

private:
    Application& app_;
    TTF_Font* twins_[3];
};

// The same frame with warm and with cold glyphs must give the same pixels before either is timed.
bool glyphsAgree(Application& app)
{
    const BenchSurface warm = framePixels(app);
    const WithoutTwins without(app);
    const BenchSurface cold = framePixels(app);
    return warm != nullptr && cold != nullptr && samePixels(warm.get(), cold.get());
}

// Whole frames of a table of one record, almost all of whose time goes to its texts.
void benchGlyphs(benchmark::State& state, FrameState frameState, Glyphs glyphs)
{
    Application* app = viewerFor(1);
    if (app == nullptr || app->uiRimFont == nullptr || app->labelRimFont == nullptr ||
        app->readoutRimFont == nullptr) {
        state.SkipWithError("the viewer did not start with its fonts and their twins");
        return;
    }
    applyFrameState(*app, frameState);
    if (!glyphsAgree(*app)) {
        state.SkipWithError("warm and cold glyphs drew different frames");
        return;
    }
    std::unique_ptr<WithoutTwins> without;
    if (glyphs == Glyphs::Cold) without = std::make_unique<WithoutTwins>(*app);
    for (auto _ : state) {
        drawFrame(*app);
        benchmark::ClobberMemory();
    }
}

// Only the record segments of every pair of axes: the line drawing of a frame without ranges or hover.
void benchSegments(benchmark::State& state, std::size_t records, LineDrawer drawer)
{
    Application* app = viewerInState(state, records, FrameState::NoRanges);
    if (app == nullptr) return;
    app->lineDrawing.drawer = drawer;
    for (auto _ : state) {
        drawAllRecordSegments(*app);
        // Clearing keeps every pass blending over black, as a frame does.
        SDL_FillRect(app->screen, nullptr, 0);
        benchmark::ClobberMemory();
    }
    app->lineDrawing.drawer = LineDrawer::Own;
    state.counters["records"] = static_cast<double>(records);
}

// The viewer of the table in the ranges state; null, and the benchmark skipped, when it did not start.
Application* rangesViewer(benchmark::State& state, std::size_t records)
{
    Application* app = viewerFor(records);
    if (app == nullptr) {
        state.SkipWithError("the viewer did not start");
        return nullptr;
    }
    applyFrameState(*app, FrameState::Ranges);
    return app;
}

// The selection a normal end writes, of the table with two all-of ranges and one any-of range.
void benchSelection(benchmark::State& state, std::size_t records)
{
    Application* app = rangesViewer(state, records);
    if (app == nullptr) return;
    std::size_t bytes = 0;
    for (auto _ : state) {
        const std::string csv = selectionCsv(*app);
        bytes = csv.size();
        benchmark::DoNotOptimize(csv.data());
    }
    state.counters["records"] = static_cast<double>(records);
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes));
}

// The picture a normal end writes: the final frame drawn once more, read back and encoded as a PNG.
void benchPicture(benchmark::State& state, std::size_t records)
{
    Application* app = rangesViewer(state, records);
    if (app == nullptr) return;
    std::string failure;
    for (auto _ : state) {
        drawFinalFrame(*app);
        const std::string png = encodePng(surfaceRgb(app->screen), failure);
        if (png.empty()) {
            state.SkipWithError(failure.c_str());
            break;
        }
        benchmark::DoNotOptimize(png.data());
    }
    SDL_FillRect(app->screen, nullptr, 0);
    state.counters["records"] = static_cast<double>(records);
}

// A frame drawn with its record lines on the given number of threads, the main thread one of them. Each
// variant's pixels are held against the main thread's own frame first. Wall time: the process's other
// threads do most of the work, which the calling thread's CPU time leaves out.
void benchThreadedFrame(benchmark::State& state, std::size_t records, FrameState frameState, int threads)
{
    Application* app = viewerInState(state, records, frameState);
    if (app == nullptr) return;
    app->lineDrawing.threads.reset();
    const BenchSurface single = framePixels(*app);
    if (threads > 1) app->lineDrawing.threads = std::make_unique<DrawThreads>(threads);
    const BenchSurface threaded = framePixels(*app);
    const int drawing = app->lineDrawing.threads == nullptr ? 1 : app->lineDrawing.threads->count();
    if (single == nullptr || threaded == nullptr || !samePixels(single.get(), threaded.get()) || drawing != threads) {
        app->lineDrawing.threads.reset();
        state.SkipWithError("the threads drew another frame than the main thread alone");
        return;
    }
    for (auto _ : state) {
        drawFrame(*app);
        benchmark::ClobberMemory();
    }
    app->lineDrawing.threads.reset();
    state.counters["records"] = static_cast<double>(records);
    state.counters["threads"] = threads;
    state.counters["blends"] = static_cast<double>(lineBlends(frameRecordLines(*app)));
}

// The drawer's own speed on memory no other thread touches: each of the threads draws the record lines
// of the 100k-record frame without ranges into a screen-sized surface of its own. Wall time; the
// blends counter is what all threads blend per iteration.
void benchBlendRate(benchmark::State& state, int threads)
{
    Application* app = viewerInState(state, 100000, FrameState::NoRanges);
    if (app == nullptr) return;
    const std::vector<PlotLine> lines = frameRecordLines(*app);
    const SDL_PixelFormat& format = *app->screen->format;
    std::vector<BenchSurface> surfaces;
    for (int k = 0; k < threads; ++k) {
        surfaces.emplace_back(SDL_CreateRGBSurface(SDL_SWSURFACE, app->screen->w, app->screen->h, 32, format.Rmask,
                                                   format.Gmask, format.Bmask, 0),
                              SDL_FreeSurface);
        if (surfaces.back() == nullptr || !ownsLineSurface(surfaces.back().get())) {
            state.SkipWithError("no surface the drawer takes");
            return;
        }
    }
    const auto drawAll = [&lines](SDL_Surface* surface) {
        const LinePen pen(surface, {255, 255, 255, 0}, 50, LineDrawer::Own, BlendPath::Sse2, everyRow);
        for (const PlotLine& line : lines) pen.draw(line.x1, line.y1, line.x2, line.y2);
    };
    for (auto _ : state) {
        std::vector<std::thread> helpers;
        for (int k = 1; k < threads; ++k) helpers.emplace_back(drawAll, surfaces[static_cast<std::size_t>(k)].get());
        drawAll(surfaces.front().get());
        for (std::thread& helper : helpers) helper.join();
        benchmark::ClobberMemory();
    }
    state.counters["threads"] = threads;
    state.counters["blends"] = static_cast<double>(lineBlends(lines)) * threads;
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
    // An Application of its own shuts SDL down when it ends, so the frames' viewer goes first.
    sharedViewer().app.reset();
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

// The thread counts of the threaded frames: 1, 2, 4, 8 and every processor this process may run on.
std::vector<int> threadCounts()
{
    std::vector<int> counts = {1, 2, 4, 8};
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    const int cores = sched_getaffinity(0, sizeof allowed, &allowed) == 0 ? CPU_COUNT(&allowed) : 1;
    const int all = std::min(cores, 64);
    if (std::find(counts.begin(), counts.end(), all) == counts.end()) counts.push_back(all);
    std::sort(counts.begin(), counts.end());
    return counts;
}

void registerBenchmarks()
{
    for (std::size_t records : {1, 1000, 10000, 100000}) {
        for (FrameState frameState : {FrameState::NoRanges, FrameState::Ranges, FrameState::Hover}) {
            for (LineDrawer drawer : {LineDrawer::Own, LineDrawer::AalineRGBA}) {
                const std::string name = "frame/" + std::to_string(records) + "/" + frameStateName(frameState) +
                                         "/" + lineDrawerName(drawer);
                benchmark::RegisterBenchmark(name.c_str(), benchFrame, records, frameState, drawer)
                    ->Unit(benchmark::kMillisecond);
            }
        }
        for (LineDrawer drawer : {LineDrawer::Own, LineDrawer::AalineRGBA}) {
            const std::string name = "segments/" + std::to_string(records) + "/" + lineDrawerName(drawer);
            benchmark::RegisterBenchmark(name.c_str(), benchSegments, records, drawer)->Unit(benchmark::kMillisecond);
        }
        benchmark::RegisterBenchmark(("selection/" + std::to_string(records)).c_str(), benchSelection, records)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("picture/" + std::to_string(records)).c_str(), benchPicture, records)
            ->Unit(benchmark::kMillisecond);
    }
    for (FrameState frameState : {FrameState::NoRanges, FrameState::Hover}) {
        for (Glyphs glyphs : {Glyphs::Warm, Glyphs::Cold}) {
            const std::string name = std::string("glyphs/1/") + frameStateName(frameState) + "/" + glyphsName(glyphs);
            benchmark::RegisterBenchmark(name.c_str(), benchGlyphs, frameState, glyphs)->Unit(benchmark::kMillisecond);
        }
    }
    for (std::size_t records : {10000, 100000, 1000000}) {
        for (FrameState frameState : {FrameState::Hover, FrameState::Ranges, FrameState::NoRanges}) {
            for (int threads : threadCounts()) {
                const std::string name = "threads/" + std::to_string(records) + "/" + frameStateName(frameState) +
                                         "/" + std::to_string(threads);
                benchmark::RegisterBenchmark(name.c_str(), benchThreadedFrame, records, frameState, threads)
                    ->Unit(benchmark::kMillisecond)
                    ->UseRealTime();
            }
        }
    }
    for (int threads : threadCounts()) {
        benchmark::RegisterBenchmark(("threads/blend_rate/" + std::to_string(threads)).c_str(), benchBlendRate, threads)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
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
    sharedViewer().app.reset();
    benchmark::Shutdown();
    return 0;
}
