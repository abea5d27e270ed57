// draw_threads_test - the drawing threads: their number, their bands, their phases, and whole frames
// that come out the same to the byte on any number of threads

#include <algorithm>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "fixture.h"
#include "frame_states.h"
#include "line_reference.h"
#include "pixels.h"
#include "engine/draw_threads.h"
#include "render/plot_internal.h"

namespace {

std::string describe(const RowBand& band)
{
    return "[" + std::to_string(band.first) + ", " + std::to_string(band.last) + "]";
}

}  // namespace

TEST(DrawThreads, TheSettingAsksForAWholeNumberFromTwoToSixtyFourElseOne)
{
    struct Case {
        const char* text;
        int count;
    };
    const Case cases[] = {
        {nullptr, 1}, {"", 1},    {"1", 1},     {"0", 1},    {"2", 2},     {"8", 8},       {"64", 64},
        {"65", 1},    {"08", 8},  {"+4", 1},    {"-2", 1},   {" 4", 1},    {"4 ", 1},      {"4x", 1},
        {"3.0", 1},   {"abc", 1}, {"000000000000000000000000016", 16}, {"99999999999999999999", 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(drawThreadCount(c.text), c.count) << (c.text == nullptr ? "unset" : std::string("\"") + c.text + "\"");
    }
}

TEST(DrawThreads, BandsCutTheRowsEvenlyAndTheOuterOnesReachEveryOtherRow)
{
    struct Case {
        int threads;
        int top;
        int bottom;
        std::vector<RowBand> bands;
    };
    const Case cases[] = {
        {1, 20, 320, {{INT_MIN, INT_MAX}}},
        {2, 20, 320, {{INT_MIN, 169}, {170, INT_MAX}}},
        {3, 20, 320, {{INT_MIN, 119}, {120, 219}, {220, INT_MAX}}},
        // One row each.
        {4, 20, 23, {{INT_MIN, 20}, {21, 21}, {22, 22}, {23, INT_MAX}}},
        // More threads than rows: some bands are empty, and every row still has one owner.
        {5, 20, 21, {{INT_MIN, 19}, {20, 19}, {20, 20}, {21, 20}, {21, INT_MAX}}},
        // No rows at all (a window too low for a plot): the first and the last band share everything.
        {3, 20, 10, {{INT_MIN, 19}, {20, 19}, {20, INT_MAX}}},
    };
    for (const Case& c : cases) {
        DrawThreads threads(c.threads);
        ASSERT_EQ(threads.count(), c.threads);
        const std::vector<RowBand> bands = threads.bands(c.top, c.bottom);
        ASSERT_EQ(bands.size(), c.bands.size());
        for (std::size_t k = 0; k < bands.size(); ++k) {
            EXPECT_EQ(describe(bands[k]), describe(c.bands[k]))
                << c.threads << " threads over rows " << c.top << " to " << c.bottom << ", band " << k;
        }
    }
}

// The cumulative work of rows top, top + 1, ... given row by row.
PhaseWork workOf(int top, const std::vector<std::uint64_t>& perRow)
{
    PhaseWork work;
    work.top = top;
    std::uint64_t sum = 0;
    for (std::uint64_t row : perRow) work.cumulative.push_back(sum += row);
    return work;
}

// The bands cut, band by band, against those expected.
void expectBands(const std::vector<RowBand>& bands, const std::vector<RowBand>& expected, const char* name)
{
    ASSERT_EQ(bands.size(), expected.size()) << name;
    for (std::size_t k = 0; k < bands.size(); ++k) {
        EXPECT_EQ(describe(bands[k]), describe(expected[k])) << name << ", band " << k;
    }
}

TEST(DrawThreads, BandsByWorkGiveEachThreadAboutTheSameShareAndEveryRowOneOwner)
{
    struct Case {
        const char* name;
        int threads;
        PhaseWork work;
        std::vector<RowBand> bands;
    };
    const Case cases[] = {
        {"one thread", 1, workOf(20, {5, 5, 5}), {{INT_MIN, INT_MAX}}},
        {"even work, even bands", 2, workOf(20, {3, 3, 3, 3}), {{INT_MIN, 21}, {22, INT_MAX}}},
        {"the heavy rows in the middle get short bands", 3, workOf(10, {1, 1, 1, 1, 20, 20, 20, 1, 1, 1, 1}),
         {{INT_MIN, 14}, {15, 15}, {16, INT_MAX}}},
        {"a row goes to the side that holds most of it", 2, workOf(0, {10, 1, 9}), {{INT_MIN, 0}, {1, INT_MAX}}},
        {"all the work in one row: the others' bands are empty", 3, workOf(5, {0, 0, 90, 0}),
         {{INT_MIN, 6}, {7, 7}, {8, INT_MAX}}},
        {"no work: cut evenly", 2, workOf(20, {0, 0, 0, 0}), {{INT_MIN, 21}, {22, INT_MAX}}},
        // A row on a cut that holds as much on either side goes to the later band.
        {"one row", 3, workOf(7, {4}), {{INT_MIN, 6}, {7, 6}, {7, INT_MAX}}},
        {"more threads than rows", 5, workOf(0, {1, 1}), {{INT_MIN, -1}, {0, -1}, {0, 0}, {1, 0}, {1, INT_MAX}}},
        {"no rows at all", 3, workOf(20, {}), {{INT_MIN, 19}, {20, 19}, {20, INT_MAX}}},
    };
    for (const Case& c : cases) expectBands(bandsByWork(c.threads, c.work), c.bands, c.name);
}

TEST(DrawThreads, BandsByWorkGiveAFasterThreadAShareOfWorkInProportion)
{
    struct Case {
        const char* name;
        int threads;
        std::vector<double> shares;
        std::vector<RowBand> bands;
    };
    // Ten rows of 10 each, rows 0 to 9.
    const PhaseWork work = workOf(0, std::vector<std::uint64_t>(10, 10));
    const Case cases[] = {
        {"equal shares cut as none", 2, {2.0, 2.0}, {{INT_MIN, 4}, {5, INT_MAX}}},
        {"the first thread four times as fast", 2, {4.0, 1.0}, {{INT_MIN, 7}, {8, INT_MAX}}},
        // A row on a cut that holds as much on either side goes to the later band.
        {"the last of three twice as fast", 3, {1.0, 1.0, 2.0}, {{INT_MIN, 1}, {2, 4}, {5, INT_MAX}}},
        {"shares of another count of threads are left aside", 2, {1.0, 3.0, 1.0}, {{INT_MIN, 4}, {5, INT_MAX}}},
        {"a share that is not positive leaves every share aside", 2, {0.0, 3.0}, {{INT_MIN, 4}, {5, INT_MAX}}},
    };
    for (const Case& c : cases) expectBands(bandsByWork(c.threads, work, c.shares), c.bands, c.name);
    // A band's work: the rows it holds inside the counted ones.
    EXPECT_EQ(bandWork(work, {INT_MIN, 2}), 30u);
    EXPECT_EQ(bandWork(work, {3, 4}), 20u);
    EXPECT_EQ(bandWork(work, {8, INT_MAX}), 20u);
    EXPECT_EQ(bandWork(work, {5, 4}), 0u);
    EXPECT_EQ(bandWork(work, {12, 20}), 0u);
}

TEST(DrawThreads, ALinesWorkLiesOnItsRowsAndGrowsWithItsSteps)
{
    const auto perRow = [](const PhaseWork& work) {
        std::vector<std::uint64_t> rows;
        for (std::size_t i = 0; i < work.cumulative.size(); ++i) {
            rows.push_back(work.cumulative[i] - (i == 0 ? 0 : work.cumulative[i - 1]));
        }
        return rows;
    };
    RowWorkCount steep(0, 9);
    steep.addLine(0, 2, 3, 5);
    const std::vector<std::uint64_t> rows = perRow(steep.work());
    ASSERT_EQ(rows.size(), 10u);
    for (std::size_t y = 0; y < rows.size(); ++y) EXPECT_EQ(rows[y] > 0, y >= 2 && y <= 5) << "row " << y;

    // A longer line over the same rows weighs more; one beyond the rows counts on the nearest one.
    RowWorkCount longer(0, 9);
    longer.addLine(0, 2, 300, 5);
    EXPECT_GT(longer.work().total(), 10 * steep.work().total());
    RowWorkCount outside(0, 9);
    outside.addLine(0, 40, 0, 60);
    EXPECT_EQ(perRow(outside.work()).back(), outside.work().total());
    EXPECT_GT(outside.work().total(), 0u);

    // Counted in two parts and added, the lines give the count of all of them at once.
    RowWorkCount all(0, 9);
    RowWorkCount first(0, 9);
    RowWorkCount second(0, 9);
    const int lines[][4] = {{0, 0, 9, 9}, {0, 9, 50, 3}, {5, 4, 5, 4}, {0, -20, 7, 30}};
    for (const auto& line : lines) {
        all.addLine(line[0], line[1], line[2], line[3]);
        (&line == &lines[0] || &line == &lines[2] ? first : second).addLine(line[0], line[1], line[2], line[3]);
    }
    first.add(second);
    EXPECT_EQ(first.work().cumulative, all.work().cumulative);
    EXPECT_EQ(RowWorkCount(5, 4).work().total(), 0u);
}

// Every thread draws its own band once per phase, and run returns only when all have ended: into rows
// of its own when the buffers fit their limit, on the surface itself when they do not.
TEST(DrawThreads, EachPhaseRunsOnceInEveryBandAndHasEndedWhenRunReturns)
{
    ThreadLimits spinning = noLimits;
    spinning.spinMicroseconds = 50;
    struct Case {
        const char* name;
        ThreadLimits limits;
        bool held;
    };
    const Case cases[] = {{"own rows", noLimits, true}, {"own rows, waiting awake", spinning, true},
                          {"the shared surface", sharedSurfaceLimits(), false}};
    const OwnedSurface surface = newLineSurface(3, 13);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DrawThreads threads(13, c.limits);
        const std::vector<RowBand> bands = threads.bands(0, 12);
        struct Tally {
            bool held;
            // Phases each band has drawn; each entry is written by its band's thread alone.
            std::vector<int> phasesDrawn = std::vector<int>(13, 0);
            // Bands seen that are not among the thirteen.
            std::vector<int> strays = std::vector<int>(13, 0);
        };
        Tally tally{c.held};
        const auto draw = [](const void* context, RowBand band) {
            Tally& counts = *static_cast<Tally*>(const_cast<void*>(context));
            // Held, each band is its one row of the surface; on the surface, the outer ones reach past it.
            const int k = band.first == INT_MIN ? 0 : band.first;
            const int last = counts.held || k != 12 ? k : INT_MAX;
            const bool rightMemory = counts.held ? band.held != nullptr && band.heldFrom == k : band.held == nullptr;
            if (k < 0 || k >= 13 || band.last != last || !rightMemory) {
                ++counts.strays[static_cast<std::size_t>(std::max(0, std::min(k, 12)))];
                return;
            }
            ++counts.phasesDrawn[static_cast<std::size_t>(k)];
        };
        for (int phase = 1; phase <= 300; ++phase) {
            threads.run(surface.get(), bands, {draw, &tally});
            for (int k = 0; k < 13; ++k) {
                ASSERT_EQ(tally.phasesDrawn[static_cast<std::size_t>(k)], phase) << "band " << describe(bands[k]);
            }
        }
        EXPECT_EQ(tally.strays, std::vector<int>(13, 0));
        EXPECT_EQ(threads.bufferBytes() > 0, c.held);
    }
}

TEST(DrawThreads, StartUpStartsTheThreadsTheSettingAsksForAndLogsTheSame)
{
    struct Case {
        const char* setting;
        int threads;
    };
    // 0 stands for no threads of their own: the main thread draws.
    const Case cases[] = {{nullptr, 0}, {"", 0}, {"1", 0}, {"lots", 0}, {"2", 2}, {"13", 13}};
    std::string bareLog;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setting == nullptr ? "unset" : c.setting);
        WorkingDirectory directory;
        {
            const ThreadSetting setting(c.setting);
            auto app = startViewer({csvOf({"a,b", "1,2"})});
            ASSERT_NE(app, nullptr);
            const DrawThreads* threads = app->lineDrawing.threads.get();
            EXPECT_EQ(threads == nullptr ? 0 : threads->count(), c.threads);
            EXPECT_EQ(app->lineDrawing.drawer, LineDrawer::Own);
        }
        const std::string log = readFile("log.txt");
        if (c.setting == nullptr) bareLog = log;
        EXPECT_FALSE(log.empty());
        EXPECT_EQ(log, bareLog);
    }
}

// Classic SDL's parachute shuts SDL down inside its handler, which would free the screen under threads
// still drawing into it: with threads the fault signals keep the actions they had before the start-up,
// without them the bare viewer keeps whatever SDL installed.
TEST(DrawThreads, WithThreadsTheFaultSignalsKeepTheActionsTheyHadBeforeSdl)
{
    const auto handlers = [] {
        std::vector<void (*)(int)> found;
        for (const int signalNumber : {SIGSEGV, SIGBUS, SIGFPE, SIGQUIT}) {
            struct sigaction current {};
            EXPECT_EQ(sigaction(signalNumber, nullptr, &current), 0);
            found.push_back(current.sa_handler);
        }
        return found;
    };
    WorkingDirectory directory;
    const std::vector<void (*)(int)> beforeStart = handlers();
    std::vector<void (*)(int)> bare;
    {
        const ThreadSetting setting(nullptr);
        auto app = startViewer({csvOf({"a,b", "1,2"})});
        ASSERT_NE(app, nullptr);
        bare = handlers();
    }
    {
        const ThreadSetting setting("4");
        auto app = startViewer({csvOf({"a,b", "1,2"})});
        ASSERT_NE(app, nullptr);
        EXPECT_EQ(handlers(), beforeStart);
    }
    {
        // The bare viewer started afterwards is as before: SDL installs its parachute again where it did.
        const ThreadSetting setting(nullptr);
        auto app = startViewer({csvOf({"a,b", "1,2"})});
        ASSERT_NE(app, nullptr);
        EXPECT_EQ(handlers(), bare);
    }
}

namespace {

// Frames of every state on a started viewer: drawn by the main thread alone, then by each number of
// threads, and compared byte for byte.
class ThreadedFrames : public InWorkingDirectory {
protected:
    // Draws every state with the main thread alone and with each count under the limits, and compares
    // the frames; true when some pool drew through band buffers.
    bool expectSameFrames(const std::vector<int>& counts, const ThreadLimits& limits = noLimits)
    {
        SDL_Surface* screen = app->screen;
        std::vector<std::unique_ptr<DrawThreads>> pools;
        for (int count : counts) pools.push_back(std::make_unique<DrawThreads>(count, limits));
        for (const FrameStateCase& state : frameStates()) {
            resetInput(*app);
            state.set(*app);
            app->lineDrawing.threads.reset();
            drawOnePlot(*app);
            const OwnedSurface single = twinOf(screen);
            EXPECT_FALSE(litRows(screen, static_cast<int>(shownAxes(*app).at(0).x), 0, screen->h - 1).empty()) << state.name;
            for (std::unique_ptr<DrawThreads>& pool : pools) {
                SCOPED_TRACE(std::string(state.name) + ", " + std::to_string(pool->count()) + " threads, height " +
                             std::to_string(screen->h));
                app->lineDrawing.threads = std::move(pool);
                drawOnePlot(*app);
                pool = std::move(app->lineDrawing.threads);
                const PixelDifference difference = firstDifference(screen, single.get());
                EXPECT_FALSE(difference.found) << describeDifference(difference) << "; saved as "
                                               << saveSurface(screen, "threaded-frame") << " and "
                                               << saveSurface(single.get(), "threaded-frame-one-thread");
            }
        }
        return std::any_of(pools.begin(), pools.end(), [](const auto& pool) { return pool->bufferBytes() > 0; });
    }

    std::unique_ptr<Application> app;
};

}  // namespace

TEST_F(ThreadedFrames, AreTheOneThreadFramesToTheByte)
{
    // Every phase and the plan on every thread, through band buffers, with bands cut evenly by the
    // estimate and sized by each thread's measured speed; the viewer's own limits; every phase on the
    // shared screen, as above the buffers' limit.
    struct Case {
        const char* name;
        ThreadLimits limits;
        // Whether band buffers must have been used, must not have been, or either (-1).
        int buffered;
    };
    ThreadLimits balanced = noLimits;
    balanced.balance = true;
    const Case cases[] = {{"every phase on the threads", noLimits, 1},
                          {"every phase on the threads, bands sized by the threads' speeds", balanced, 1},
                          {"the viewer's limits", measuredLimits, -1},
                          {"no band buffers", sharedSurfaceLimits(), 0}};
    // Plot bands of 301 rows (uneven bands), 13 rows (one row each for 13 threads) and 6 rows (more
    // threads than rows).
    for (std::uint32_t height : {400u, 112u, 105u}) {
        app.reset();
        app = startViewer({frameStatesTable(), 1000, height});
        ASSERT_NE(app->uiFont, nullptr);
        ASSERT_TRUE(ownsLineSurface(app->screen));
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            const bool buffered = expectSameFrames({1, 2, 3, 8, 13, 64}, c.limits);
            if (c.buffered >= 0) {
                EXPECT_EQ(buffered, c.buffered == 1);
            }
        }
    }
}

// The plan made on N threads, each a slice of the records, is the plan of one thread: the same answers,
// rows, lit records and work counts.
TEST_F(ThreadedFrames, ThePlanOnThreadsIsTheOneThreadsPlan)
{
    const auto expectSamePlan = [](const FramePlan& plan, const FramePlan& one, bool withWork) {
        ASSERT_EQ(plan.shown.size(), one.shown.size());
        for (std::size_t k = 0; k < plan.shown.size(); ++k) {
            EXPECT_EQ(plan.shown[k].index, one.shown[k].index);
            EXPECT_EQ(plan.shown[k].x, one.shown[k].x);
        }
        EXPECT_EQ(plan.passing, one.passing);
        EXPECT_EQ(plan.rows, one.rows);
        EXPECT_EQ(plan.pointer.feedback, one.pointer.feedback);
        EXPECT_EQ(plan.pointer.ordinal, one.pointer.ordinal);
        EXPECT_EQ(plan.pointer.bandLow, one.pointer.bandLow);
        EXPECT_EQ(plan.pointer.bandHigh, one.pointer.bandHigh);
        EXPECT_EQ(plan.lit, one.lit);
        if (!withWork) return;
        ASSERT_EQ(plan.segmentWork.size(), one.segmentWork.size());
        for (std::size_t k = 0; k < plan.segmentWork.size(); ++k) {
            EXPECT_EQ(plan.segmentWork[k].top, one.segmentWork[k].top);
            EXPECT_EQ(plan.segmentWork[k].cumulative, one.segmentWork[k].cumulative) << "pair " << k;
        }
        EXPECT_EQ(plan.hoverWork.cumulative, one.hoverWork.cumulative);
    };
    for (std::uint32_t height : {400u, 112u}) {
        app.reset();
        app = startViewer({frameStatesTable(), 1000, height});
        ASSERT_NE(app, nullptr);
        std::vector<std::unique_ptr<DrawThreads>> pools;
        for (int count : {1, 2, 3, 8, 13}) pools.push_back(std::make_unique<DrawThreads>(count, noLimits));
        for (const FrameStateCase& state : frameStates()) {
            resetInput(*app);
            state.set(*app);
            app->lineDrawing.threads.reset();
            const FramePlan bare = planFrame(*app);
            app->lineDrawing.threads = std::make_unique<DrawThreads>(1, noLimits);
            const FramePlan one = planFrame(*app);
            // The bare viewer's plan counts no work: only threads use it.
            EXPECT_TRUE(bare.segmentWork.empty());
            EXPECT_FALSE(one.segmentWork.empty());
            EXPECT_GT(one.segmentWork.front().total(), 0u);
            expectSamePlan(one, bare, false);
            for (std::unique_ptr<DrawThreads>& pool : pools) {
                SCOPED_TRACE(std::string(state.name) + ", " + std::to_string(pool->count()) + " threads, height " +
                             std::to_string(height));
                app->lineDrawing.threads = std::move(pool);
                const FramePlan plan = planFrame(*app);
                pool = std::move(app->lineDrawing.threads);
                expectSamePlan(plan, one, true);
            }
        }
    }
}

// The frames of aalineRGBA, on a surface the drawer leaves to it or when asked for by name, are drawn by
// the main thread whatever threads there are, and so are the same too.
TEST_F(ThreadedFrames, LinesLeftToAalineRGBAAreDrawnByTheMainThreadAlone)
{
    app = startViewer({frameStatesTable()});
    app->lineDrawing.drawer = LineDrawer::AalineRGBA;
    expectSameFrames({3, 8});
    app->lineDrawing.drawer = LineDrawer::Own;

    // The screen's twin with an alpha channel in its unused byte.
    SDL_Surface* screen = app->screen;
    const SDL_PixelFormat& format = *screen->format;
    const OwnedSurface withAlpha(SDL_CreateRGBSurface(SDL_SWSURFACE, screen->w, screen->h, 32, format.Rmask,
                                                      format.Gmask, format.Bmask,
                                                      ~(format.Rmask | format.Gmask | format.Bmask)),
                                 SDL_FreeSurface);
    ASSERT_NE(withAlpha, nullptr);
    ASSERT_FALSE(ownsLineSurface(withAlpha.get()));
    app->screen = withAlpha.get();
    expectSameFrames({3, 8});
    app->screen = screen;
}
