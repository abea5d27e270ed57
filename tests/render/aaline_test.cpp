// aaline_test - our line drawer gives SDL_gfx's aalineRGBA pixels, every byte of the whole surface
// Each case draws the same lines with both onto twin surfaces of random bytes and compares them, through
// the portable and the SSE2 blend; frames go through the real drawPlot once per drawer.

#include <SDL_gfxPrimitives.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "frame_states.h"
#include "line_reference.h"
#include "pixels.h"
#include "engine/aaline.h"
#include "engine/draw_threads.h"

namespace {

constexpr BlendPath bothPaths[] = {BlendPath::Portable, BlendPath::Sse2};
constexpr Uint8 namedAlphas[] = {0, 50, 70, 255};

const char* pathName(BlendPath path)
{
    return path == BlendPath::Sse2 ? "SSE2" : "portable";
}

// Passes when both drawers left identical surfaces; otherwise names the pixel and saves both images.
::testing::AssertionResult drawsLikeSdlGfx(SDL_Surface* start, const std::vector<LineCase>& lines, BlendPath path,
                                           const std::string& name)
{
    const LineComparison comparison = compareLines(start, lines, path);
    if (!comparison.difference.found) return ::testing::AssertionSuccess();
    ::testing::AssertionResult failure = ::testing::AssertionFailure();
    failure << pathName(path) << ": " << describeDifference(comparison.difference) << "; saved as "
            << saveSurface(comparison.ours.get(), name) << " and "
            << saveSurface(comparison.reference.get(), name + "-aalineRGBA");
    if (lines.size() <= 4) {
        for (const LineCase& line : lines) failure << "\n  line " << describeLine(line);
    }
    return failure;
}

// Thread counts for the banded tests: one band, uneven bands, more threads than some plots have rows.
constexpr int threadCounts[] = {1, 2, 3, 8, 13, 64};


// Passes when the lines drawn in bands by the threads leave the bytes aalineRGBA leaves.
::testing::AssertionResult drawsInBandsLikeSdlGfx(SDL_Surface* start, const std::vector<LineCase>& lines,
                                                  BlendPath path, DrawThreads& threads, int top, int bottom,
                                                  const std::string& name)
{
    const LineComparison comparison = compareLinesInBands(start, lines, path, threads, top, bottom);
    if (!comparison.difference.found) return ::testing::AssertionSuccess();
    ::testing::AssertionResult failure = ::testing::AssertionFailure();
    failure << pathName(path) << ", " << threads.count() << " threads over rows " << top << " to " << bottom << ": "
            << describeDifference(comparison.difference) << "; saved as " << saveSurface(comparison.ours.get(), name)
            << " and " << saveSurface(comparison.reference.get(), name + "-aalineRGBA");
    if (lines.size() <= 4) {
        for (const LineCase& line : lines) failure << "\n  line " << describeLine(line);
    }
    return failure;
}

// Random lines, colours and surfaces for one test, reproducible from its seed.
class LineDice {
public:
    LineDice(std::uint32_t seed, std::vector<SDL_Color> palette) : random_(seed), palette_(std::move(palette)) {}

    int between(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }

    // A coordinate inside the span, on or next to one of its edges, just outside, or anywhere in 16 bits.
    Sint16 coordinate(int first, int last)
    {
        switch (between(0, 5)) {
        case 0:
            return static_cast<Sint16>(first + between(-1, 1));
        case 1:
            return static_cast<Sint16>(last + between(-1, 1));
        case 2:
            return static_cast<Sint16>(between(first - 60, last + 60));
        case 3:
            return static_cast<Sint16>(between(-32768, 32767));
        default:
            return static_cast<Sint16>(between(first, last));
        }
    }

    Uint8 alpha()
    {
        const int pick = between(0, 5);
        return pick < 4 ? namedAlphas[pick] : static_cast<Uint8>(between(0, 255));
    }

    SDL_Color colour()
    {
        if (between(0, 1) == 0) return palette_[static_cast<std::size_t>(between(0, int(palette_.size()) - 1))];
        return {static_cast<Uint8>(between(0, 255)), static_cast<Uint8>(between(0, 255)),
                static_cast<Uint8>(between(0, 255)), 0};
    }

    // A line against the clip rectangle of the surface.
    LineCase line(const SDL_Rect& clip)
    {
        // An empty clip rectangle still gives lines around its corner.
        const int right = clip.x + std::max(clip.w - 1, 0);
        const int bottom = clip.y + std::max(clip.h - 1, 0);
        return {coordinate(clip.x, right), coordinate(clip.y, bottom), coordinate(clip.x, right),
                coordinate(clip.y, bottom), colour(), alpha()};
    }

    // A line whose ends both lie inside the span: the common case of a plot.
    LineCase lineInside(int w, int h)
    {
        return {static_cast<Sint16>(between(0, w - 1)), static_cast<Sint16>(between(0, h - 1)),
                static_cast<Sint16>(between(0, w - 1)), static_cast<Sint16>(between(0, h - 1)), colour(), alpha()};
    }

    std::uint32_t seed() { return static_cast<std::uint32_t>(random_()); }

    // A surface of up to 70 x 50 random bytes, half the time with a clip rectangle anywhere, partly or
    // wholly outside the surface, or empty; SDL keeps what lies inside.
    OwnedSurface sparseSurface()
    {
        const int w = between(1, 70);
        const int h = between(1, 50);
        OwnedSurface surface = newLineSurface(w, h);
        fillBytes(surface.get(), seed());
        if (between(0, 1) == 1) {
            SDL_Rect clip = {static_cast<Sint16>(between(-5, w)), static_cast<Sint16>(between(-5, h)),
                             static_cast<Uint16>(between(0, w + 5)), static_cast<Uint16>(between(0, h + 5))};
            SDL_SetClipRect(surface.get(), &clip);
        }
        return surface;
    }

    // One to three lines against the clip rectangle.
    std::vector<LineCase> fewLines(const SDL_Rect& clip)
    {
        std::vector<LineCase> lines;
        const int count = between(1, 3);
        for (int i = 0; i < count; ++i) lines.push_back(line(clip));
        return lines;
    }

private:
    std::mt19937 random_;
    std::vector<SDL_Color> palette_;
};

// The viewer's colours: the ten of the Palette and the records' white.
std::vector<SDL_Color> viewerColours(const Application& app)
{
    return {app.darkGreen, app.paleGreen, app.offWhite, app.midGray,     app.dimGray,  app.paleRed,
            app.lightGray, app.nearBlack, app.brightGreen, app.skyBlue, {255, 255, 255, 0}};
}

// A line by its ends.
struct Shape {
    const char* name;
    Sint16 x1, y1, x2, y2;
};
// Every kind of line SDL_gfx tells apart, on a 40 x 30 surface.
const Shape lineShapes[] = {
    {"zero length", 20, 15, 20, 15},
    {"horizontal to the right", 3, 10, 36, 10},
    {"horizontal to the left", 36, 11, 3, 11},
    {"vertical downwards", 7, 2, 7, 27},
    {"vertical upwards", 8, 27, 8, 2},
    {"down-right diagonal", 4, 3, 24, 23},
    {"up-left diagonal", 24, 23, 4, 3},
    {"anti-diagonal downwards", 30, 2, 8, 24},
    {"anti-diagonal upwards", 8, 24, 30, 2},
    {"steep", 10, 1, 17, 28},
    {"steep leftwards", 17, 1, 10, 28},
    {"shallow", 1, 8, 38, 19},
    {"shallow upwards", 1, 19, 38, 8},
    {"one step", 5, 5, 6, 5},
    {"one pixel across", 5, 5, 6, 6},
    {"one pixel up", 5, 6, 6, 5},
    {"knight's move", 5, 5, 7, 6},
    {"along the top edge", 0, 0, 39, 1},
    {"along the right edge", 39, 0, 38, 29},
    {"corner to corner", 0, 29, 39, 0},
};
// A test with a started viewer, for the palette and the frames.
class LineExactness : public InWorkingDirectory {
protected:
    void SetUp() override
    {
        app = startViewer({csvOf({"a,b", "1,2"})});
        ASSERT_NE(app, nullptr);
    }

    std::unique_ptr<Application> app;
};

}  // namespace

TEST_F(LineExactness, EveryKindOfLineMatchesAtTheNamedAlphas)
{
    const SDL_Rect clips[] = {{0, 0, 40, 30}, {5, 4, 20, 17}};
    std::uint32_t seed = 1;
    for (const SDL_Rect& clip : clips) {
        for (const Shape& shape : lineShapes) {
            for (Uint8 alpha : namedAlphas) {
                for (BlendPath path : bothPaths) {
                    SCOPED_TRACE(std::string(shape.name) + ", alpha " + std::to_string(alpha) + ", clip width " +
                                 std::to_string(clip.w));
                    OwnedSurface start = newLineSurface(40, 30);
                    fillBytes(start.get(), ++seed);
                    SDL_Rect rect = clip;
                    SDL_SetClipRect(start.get(), &rect);
                    EXPECT_TRUE(drawsLikeSdlGfx(start.get(),
                                                {{shape.x1, shape.y1, shape.x2, shape.y2, app->paleRed, alpha}}, path,
                                                "aaline-shape"));
                }
            }
        }
    }
}

// Drawn into a band of one row, a line changes that row as the whole line does and no other row: so
// any cut into bands puts every write in its own band. Rows above and below the surface change nothing.
TEST_F(LineExactness, EveryKindOfLineDrawnOneRowAtATimeGivesThatRowOfTheWholeLine)
{
    const SDL_Rect clips[] = {{0, 0, 40, 30}, {5, 4, 20, 17}};
    std::uint32_t seed = 7;
    for (const SDL_Rect& clip : clips) {
        for (const Shape& shape : lineShapes) {
            OwnedSurface start = newLineSurface(40, 30);
            fillBytes(start.get(), ++seed);
            SDL_Rect rect = clip;
            SDL_SetClipRect(start.get(), &rect);
            const LineCase line = {shape.x1, shape.y1, shape.x2, shape.y2, app->paleRed, 70};
            const OwnedSurface whole = twinOf(start.get());
            aalineRGBA(whole.get(), line.x1, line.y1, line.x2, line.y2, line.colour.r, line.colour.g, line.colour.b,
                       line.alpha);
            for (BlendPath path : bothPaths) {
                for (int row = -1; row <= 30; ++row) {
                    SCOPED_TRACE(std::string(shape.name) + ", clip width " + std::to_string(clip.w) + ", " +
                                 pathName(path) + ", row " + std::to_string(row));
                    const OwnedSurface banded = twinOf(start.get());
                    drawAntialiasedLine(banded.get(), line.x1, line.y1, line.x2, line.y2, line.colour, line.alpha,
                                        path, {row, row});
                    for (int y = 0; y < 30; ++y) {
                        SDL_Surface* expected = y == row ? whole.get() : start.get();
                        for (int x = 0; x < 40; ++x) {
                            ASSERT_EQ(rawPixel(banded.get(), x, y), rawPixel(expected, x, y))
                                << "at (" << x << ", " << y << ")" << (y == row ? "" : ", outside the band");
                        }
                    }
                }
            }
        }
    }
}

TEST_F(LineExactness, LinesBetweenTwoColumnsDrawnInABandAreThatBandOfTheWholeLines)
{
    // Rows of both ends, on and off the surface and at the ends of 16 bits, 21 of them so the last few
    // lines are not a whole group of eight; every third line is not drawn.
    const std::vector<Sint16> left = {0, 39, -32768, 32767, 5, 12, 20, -3, 44, 17, 30, 8, 1, 38, 25, 14, 9, 33, 2, 21, 19};
    const std::vector<Sint16> right = {39, 0, 32767, -32768, 6, 30, 20, 50, -9, 3, 11, 36, 22, 15, 24, 13, 37, 4, 28, 18, 7};
    std::vector<std::uint8_t> drawn(left.size());
    for (std::size_t i = 0; i < drawn.size(); ++i) drawn[i] = i % 3 == 2 ? 0 : 1;
    const RowBand bands[] = {everyRow,  {10, 20}, {-100, 3}, {35, INT_MAX}, {15, 15},
                             {40000, INT_MAX}, {INT_MIN, -40000}};
    const struct {
        Sint16 x1;
        Sint16 x2;
    } columns[] = {{3, 50}, {55, 2}};
    for (const auto& column : columns) {
        OwnedSurface start = newLineSurface(60, 40);
        fillBytes(start.get(), static_cast<std::uint32_t>(column.x1));
        SDL_Rect clip = {1, 2, 57, 36};
        SDL_SetClipRect(start.get(), &clip);
        const OwnedSurface whole = twinOf(start.get());
        for (std::size_t i = 0; i < left.size(); ++i) {
            if (drawn[i] != 0) aalineRGBA(whole.get(), column.x1, left[i], column.x2, right[i], 255, 255, 255, 50);
        }
        for (const RowBand& band : bands) {
            for (BlendPath path : bothPaths) {
                SCOPED_TRACE("columns " + std::to_string(column.x1) + " to " + std::to_string(column.x2) + ", " +
                             pathName(path) + ", rows " + std::to_string(band.first) + " to " +
                             std::to_string(band.last));
                const OwnedSurface banded = twinOf(start.get());
                const LinePen pen(banded.get(), {255, 255, 255, 0}, 50, LineDrawer::Own, path, band);
                pen.drawBetween(column.x1, left.data(), column.x2, right.data(), drawn.data(), left.size());
                for (int y = 0; y < 40; ++y) {
                    SDL_Surface* expected = band.first <= y && y <= band.last ? whole.get() : start.get();
                    for (int x = 0; x < 60; ++x) {
                        ASSERT_EQ(rawPixel(banded.get(), x, y), rawPixel(expected, x, y)) << "at (" << x << ", " << y << ")";
                    }
                }
            }
        }
    }
}

TEST_F(LineExactness, SparseRandomLinesOnFreshSurfacesWithClipRectangles)
{
    LineDice dice(12, viewerColours(*app));
    for (int trial = 0; trial < 20000; ++trial) {
        OwnedSurface start = dice.sparseSurface();
        const int w = start->w;
        const int h = start->h;
        const std::vector<LineCase> lines = dice.fewLines(start->clip_rect);
        for (BlendPath path : bothPaths) {
            SCOPED_TRACE("trial " + std::to_string(trial) + ", " + std::to_string(w) + " x " + std::to_string(h));
            ASSERT_TRUE(drawsLikeSdlGfx(start.get(), lines, path, "aaline-sparse"));
        }
    }
}

TEST_F(LineExactness, DenseLinesOnOneFrameSizedSurface)
{
    LineDice dice(34, viewerColours(*app));
    OwnedSurface start = newLineSurface(1000, 400);
    fillBytes(start.get(), dice.seed());
    std::vector<LineCase> lines;
    for (int i = 0; i < 6000; ++i) {
        lines.push_back(dice.between(0, 4) == 0 ? dice.line(start->clip_rect) : dice.lineInside(1000, 400));
    }
    for (BlendPath path : bothPaths) EXPECT_TRUE(drawsLikeSdlGfx(start.get(), lines, path, "aaline-dense"));
}

TEST_F(LineExactness, SparseRandomLinesDrawnInBandsByThreads)
{
    std::vector<std::unique_ptr<DrawThreads>> pools;
    for (int count : threadCounts) pools.push_back(std::make_unique<DrawThreads>(count, noLimits));
    pools.push_back(std::make_unique<DrawThreads>(3, sharedSurfaceLimits()));
    LineDice dice(21, viewerColours(*app));
    for (int trial = 0; trial < 4000; ++trial) {
        OwnedSurface start = dice.sparseSurface();
        const int w = start->w;
        const int h = start->h;
        const std::vector<LineCase> lines = dice.fewLines(start->clip_rect);
        // The rows that are cut into bands: anywhere on, around or off the surface, even none.
        const int top = dice.between(-3, h + 2);
        const int bottom = dice.between(top - 2, h + 3);
        for (const auto& pool : pools) {
            for (BlendPath path : bothPaths) {
                SCOPED_TRACE("trial " + std::to_string(trial) + ", " + std::to_string(w) + " x " + std::to_string(h));
                ASSERT_TRUE(drawsInBandsLikeSdlGfx(start.get(), lines, path, *pool, top, bottom, "aaline-sparse-bands"));
            }
        }
    }
}

TEST_F(LineExactness, DenseLinesDrawnInBandsByThreads)
{
    LineDice dice(43, viewerColours(*app));
    OwnedSurface start = newLineSurface(1000, 400);
    fillBytes(start.get(), dice.seed());
    std::vector<LineCase> lines;
    for (int i = 0; i < 3000; ++i) {
        lines.push_back(dice.between(0, 4) == 0 ? dice.line(start->clip_rect) : dice.lineInside(1000, 400));
    }
    struct Rows {
        int top;
        int bottom;
    };
    // The plot band of a 400-row window; 13 rows, one per band of 13 threads; 4 rows for up to 13 threads.
    const Rows cuts[] = {{20, 320}, {100, 112}, {200, 203}};
    std::vector<std::unique_ptr<DrawThreads>> pools;
    for (int count : threadCounts) pools.push_back(std::make_unique<DrawThreads>(count, noLimits));
    pools.push_back(std::make_unique<DrawThreads>(8, sharedSurfaceLimits()));
    for (const auto& pool : pools) {
        DrawThreads& threads = *pool;
        for (const Rows& rows : cuts) {
            for (BlendPath path : bothPaths) {
                EXPECT_TRUE(drawsInBandsLikeSdlGfx(start.get(), lines, path, threads, rows.top, rows.bottom,
                                                   "aaline-dense-bands"));
            }
        }
    }
}

TEST_F(LineExactness, OtherByteOrdersOfThirtyTwoBitsMatchToo)
{
    const PixelLayout layouts[] = {
        {"XBGR8888", 32, 0x000000ff, 0x0000ff00, 0x00ff0000, 0},
        {"RGBX8888", 32, 0xff000000, 0x00ff0000, 0x0000ff00, 0},
        {"BGRX8888", 32, 0x0000ff00, 0x00ff0000, 0xff000000, 0},
    };
    LineDice dice(56, viewerColours(*app));
    for (const PixelLayout& layout : layouts) {
        OwnedSurface start = newLineSurface(64, 48, layout);
        ASSERT_TRUE(ownsLineSurface(start.get())) << layout.name;
        fillBytes(start.get(), dice.seed());
        std::vector<LineCase> lines;
        for (int i = 0; i < 300; ++i) lines.push_back(dice.line(start->clip_rect));
        for (BlendPath path : bothPaths) {
            SCOPED_TRACE(layout.name);
            EXPECT_TRUE(drawsLikeSdlGfx(start.get(), lines, path, "aaline-layout"));
        }
    }
}

TEST_F(LineExactness, SurfacesTheDrawerDoesNotTakeAreLeftToSdlGfx)
{
    struct Case {
        PixelLayout layout;
        bool owned;
    };
    const Case cases[] = {
        {screenLayout, true},
        {{"ARGB8888, an alpha channel", 32, 0x00ff0000, 0x0000ff00, 0x000000ff, 0xff000000}, false},
        {{"RGB888 in three bytes", 24, 0xff0000, 0x00ff00, 0x0000ff, 0}, false},
        {{"RGB565", 16, 0xf800, 0x07e0, 0x001f, 0}, false},
        {{"XRGB2101010, channels wider than a byte", 32, 0x3ff00000, 0x000ffc00, 0x000003ff, 0}, false},
        {{"8-bit palette", 8, 0, 0, 0, 0}, false},
    };
    LineDice dice(78, viewerColours(*app));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.layout.name);
        OwnedSurface start = newLineSurface(50, 40, c.layout);
        ASSERT_NE(start, nullptr);
        // sdl12-compat gives a layout SDL2 knows in place of ten-bit channels; what is drawn is compared all the same.
        if (start->format->Rmask == c.layout.r) {
            EXPECT_EQ(ownsLineSurface(start.get()), c.owned);
        }
        fillBytes(start.get(), dice.seed());
        std::vector<LineCase> lines;
        for (int i = 0; i < 100; ++i) lines.push_back(dice.line(start->clip_rect));
        for (BlendPath path : bothPaths) EXPECT_TRUE(drawsLikeSdlGfx(start.get(), lines, path, "aaline-foreign"));
    }
    EXPECT_FALSE(ownsLineSurface(nullptr));
}

// A surface over memory that does not start on a 32-bit boundary goes to aalineRGBA, pitch aligned or not.
TEST_F(LineExactness, ASurfaceOverUnalignedMemoryIsLeftToSdlGfx)
{
    constexpr int w = 30;
    constexpr int h = 20;
    constexpr int pitch = w * 4;
    std::vector<Uint8> oursBytes(pitch * h + 1);
    std::vector<Uint8> referenceBytes(pitch * h + 1);
    const auto overBytes = [&](std::vector<Uint8>& bytes) {
        return OwnedSurface(SDL_CreateRGBSurfaceFrom(bytes.data() + 1, w, h, 32, pitch, screenLayout.r, screenLayout.g,
                                                     screenLayout.b, 0),
                            SDL_FreeSurface);
    };
    const OwnedSurface ours = overBytes(oursBytes);
    const OwnedSurface reference = overBytes(referenceBytes);
    ASSERT_NE(ours, nullptr);
    ASSERT_NE(reference, nullptr);
    ASSERT_NE(reinterpret_cast<std::uintptr_t>(ours->pixels) % 4, 0u);
    EXPECT_FALSE(ownsLineSurface(ours.get()));
    fillBytes(ours.get(), 5);
    fillBytes(reference.get(), 5);
    LineDice dice(91, viewerColours(*app));
    for (int i = 0; i < 40; ++i) {
        const LineCase line = dice.line(ours->clip_rect);
        drawAntialiasedLine(ours.get(), line.x1, line.y1, line.x2, line.y2, line.colour, line.alpha, BlendPath::Sse2);
        aalineRGBA(reference.get(), line.x1, line.y1, line.x2, line.y2, line.colour.r, line.colour.g, line.colour.b,
                   line.alpha);
    }
    EXPECT_EQ(oursBytes, referenceBytes);
}

// The reference frames come from the same drawPlot with every line handed to aalineRGBA, on the same
// screen: every byte of the two frames must agree.
TEST_F(LineExactness, DrawPlotFramesAreTheFramesOfAalineRGBA)
{
    app.reset();
    app = startViewer({frameStatesTable()});
    ASSERT_NE(app->uiFont, nullptr);
    SDL_Surface* screen = app->screen;
    ASSERT_TRUE(ownsLineSurface(screen));

    for (const FrameStateCase& state : frameStates()) {
        SCOPED_TRACE(state.name);
        resetInput(*app);
        state.set(*app);
        app->lineDrawing.drawer = LineDrawer::AalineRGBA;
        drawOnePlot(*app);
        const OwnedSurface reference = twinOf(screen);
        app->lineDrawing.drawer = LineDrawer::Own;
        drawOnePlot(*app);
        // The plot lights something in every state, so equal frames are no pair of blank surfaces.
        EXPECT_FALSE(litRows(screen, static_cast<int>(shownAxes(*app).at(0).x), 0, screen->h - 1).empty());
        const PixelDifference difference = firstDifference(screen, reference.get());
        EXPECT_FALSE(difference.found) << describeDifference(difference) << "; saved as "
                                       << saveSurface(screen, "aaline-frame") << " and "
                                       << saveSurface(reference.get(), "aaline-frame-aalineRGBA");
    }
}
