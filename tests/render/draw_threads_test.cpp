// draw_threads_test - the drawing threads: their number, their bands, their phases, and whole frames
// that come out the same to the byte on any number of threads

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

// Every thread draws its own band once per phase, and run returns only when all have ended.
TEST(DrawThreads, EachPhaseRunsOnceInEveryBandAndHasEndedWhenRunReturns)
{
    DrawThreads threads(13);
    const std::vector<RowBand> bands = threads.bands(0, 12);
    struct Tally {
        // Phases each band has drawn; each entry is written by its band's thread alone.
        std::vector<int> phasesDrawn = std::vector<int>(13, 0);
        // Bands seen that are not among the thirteen.
        std::vector<int> strays = std::vector<int>(13, 0);
    };
    Tally tally;
    const auto draw = [](const void* context, RowBand band) {
        Tally& counts = *static_cast<Tally*>(const_cast<void*>(context));
        const int k = band.first == INT_MIN ? 0 : band.first;
        if (k < 0 || k >= 13 || band.last != (k == 12 ? INT_MAX : k)) {
            ++counts.strays[static_cast<std::size_t>(std::max(0, std::min(k, 12)))];
            return;
        }
        ++counts.phasesDrawn[static_cast<std::size_t>(k)];
    };
    for (int phase = 1; phase <= 300; ++phase) {
        threads.run(0, 12, {draw, &tally});
        for (int k = 0; k < 13; ++k) {
            ASSERT_EQ(tally.phasesDrawn[static_cast<std::size_t>(k)], phase) << "band " << describe(bands[k]);
        }
    }
    EXPECT_EQ(tally.strays, std::vector<int>(13, 0));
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
    // Draws every state with the main thread alone and with each count, and compares the frames.
    void expectSameFrames(const std::vector<int>& counts)
    {
        SDL_Surface* screen = app->screen;
        std::vector<std::unique_ptr<DrawThreads>> pools;
        for (int count : counts) pools.push_back(std::make_unique<DrawThreads>(count));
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
    }

    std::unique_ptr<Application> app;
};

}  // namespace

TEST_F(ThreadedFrames, AreTheOneThreadFramesToTheByte)
{
    // Plot bands of 301 rows (uneven bands), 13 rows (one row each for 13 threads) and 6 rows (more
    // threads than rows).
    for (std::uint32_t height : {400u, 112u, 105u}) {
        app.reset();
        app = startViewer({frameStatesTable(), 1000, height});
        ASSERT_NE(app->uiFont, nullptr);
        ASSERT_TRUE(ownsLineSurface(app->screen));
        expectSameFrames({1, 2, 3, 8, 13});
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
