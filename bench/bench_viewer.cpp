// bench_viewer - a started viewer on a generated table, in a temporary working directory of its own

#include "bench_viewer.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "render/plot.h"
#include "render/plot_internal.h"
#include "table_generator.h"

// Sets up a viewer in the current directory, puts it into a repeatable state, and gives the
// benchmarks ways to draw, count and compare its frames. A viewer from startBenchViewer goes
// through applyFrameState, which resets ranges and mouse, so one viewer can serve several states
// in turn. The line functions work from planFrame: one draws the segments, the other lists them
// for lineBlends to count. The surface functions hold one drawing's pixels against another's.
const char* frameStateName(FrameState state)
{
    switch (state) {
    case FrameState::NoRanges: return "no_ranges";
    case FrameState::Ranges: return "ranges";
    case FrameState::Hover: return "hover";
    }
    return "?";
}

bool frameStateFromName(const std::string& text, FrameState& state)
{
    // Matching against frameStateName keeps each spelling in one place. A new state has to join
    // this list as well as the switch, or its name is not found.
    for (FrameState candidate : {FrameState::NoRanges, FrameState::Ranges, FrameState::Hover}) {
        if (text == frameStateName(candidate)) {
            state = candidate;
            return true;
        }
    }
    // On an unknown name the caller's state keeps the value it had.
    return false;
}

std::unique_ptr<Application> startBenchViewer(std::size_t records)
{
    // SDL reads this variable when its video starts, so it must be set before startUp; the 1
    // replaces a value already in the environment.
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    {
        // The inner block closes the stream, so the settings are on disk before startUp runs.
        std::ofstream config("config.txt", std::ios::trunc);
        config << "1000 400\ndata.csv\n";
    }
    if (!writeTableFile("data.csv", frameTable(records))) return nullptr;
    std::error_code error;
    // Overwriting lets a second viewer start in the same directory, where the font already lies.
    std::filesystem::copy_file(VINDRASOLEK_BENCH_FONT, "tahoma.ttf", std::filesystem::copy_options::overwrite_existing,
                               error);
    if (error) return nullptr;
    auto app = std::make_unique<Application>();
    if (!startUp(*app) || app->uiFont == nullptr) return nullptr;
    SDL_FillRect(app->screen, nullptr, 0);
    return app;
}

void applyFrameState(Application& app, FrameState state)
{
    for (auto& entry : app.allOfRanges) entry.second.clear();
    for (auto& entry : app.anyOfRanges) entry.second.clear();
    app.mouseX = 0;
    app.mouseY = 0;
    // Slot 8 is the highest used below, so a table with fewer than nine axes keeps the cleared
    // state whichever state was asked for.
    if (app.axes.size() < 9) return;

    const auto rangeBetween = [&app](std::size_t slot, double lowPercent, double highPercent) {
        const ColumnRange& range = app.columnRanges.at(app.axes[slot].name);
        return ValueRange{valueAtPercent(range, lowPercent), valueAtPercent(range, highPercent)};
    };
    switch (state) {
    case FrameState::NoRanges:
        break;
    case FrameState::Ranges:
        // About seven records in ten lie in each all-of range and six in ten in the any-of range (codes 0
        // to 4 of 10): about three in ten are drawn.
        app.allOfRanges[app.axes[0].name].push_back(rangeBetween(0, 10, 80));
        // Taken as independent, the shares multiply: 0.7 x 0.7 x 0.6 is about 0.29, the three in
        // ten above.
        app.allOfRanges[app.axes[3].name].push_back(rangeBetween(3, 20, 90));
        app.anyOfRanges[app.axes[8].name].push_back(rangeBetween(8, 0, 50));
        break;
    case FrameState::Hover:
        // Integer division picks the middle: index 4 of nine shown axes, index 5 of ten.
        app.mouseX = static_cast<std::uint32_t>(shownAxes(app)[static_cast<std::size_t>(shownAxisCount(app)) / 2].x);
        app.mouseY = (axisTop + static_cast<std::uint32_t>(axisBottom(app))) / 2;
        break;
    }
}

const char* lineDrawerName(LineDrawer drawer)
{
    return drawer == LineDrawer::Own ? "own" : "aalineRGBA";
}

bool lineDrawerFromName(const std::string& text, LineDrawer& drawer)
{
    for (LineDrawer candidate : {LineDrawer::Own, LineDrawer::AalineRGBA}) {
        if (text == lineDrawerName(candidate)) {
            drawer = candidate;
            return true;
        }
    }
    return false;
}

void drawFrameWith(Application& app, LineDrawer drawer)
{
    const LineDrawer own = app.lineDrawing.drawer;
    app.lineDrawing.drawer = drawer;
    drawFrame(app);
    app.lineDrawing.drawer = own;
}

void drawAllRecordSegments(const Application& app)
{
    const FramePlan frame = planFrame(app);
    // Adding to k instead of subtracting from the unsigned size keeps the loop empty when no axis
    // is shown.
    for (std::size_t k = 0; k + 1 < frame.shown.size(); ++k) drawRecordSegments(app, frame, static_cast<int>(k));
}

std::vector<PlotLine> frameRecordLines(const Application& app)
{
    const FramePlan frame = planFrame(app);
    std::vector<PlotLine> lines;
    const auto segment = [&](std::size_t k, std::size_t r) {
        const ShownAxis& left = frame.shown[k];
        const ShownAxis& right = frame.shown[k + 1];
        if (left.cells == nullptr || right.cells == nullptr) return;
        // Columns may differ in length; a record without a cell on either side gets no segment
        // there.
        if (r >= left.cells->size() || r >= right.cells->size()) return;
        lines.push_back({toPixel(left.x), frame.rows[k][r], toPixel(right.x), frame.rows[k + 1][r]});
    };
    for (std::size_t k = 0; k + 1 < frame.shown.size(); ++k) {
        for (std::size_t r = 0; r < frame.passing.size(); ++r) {
            if (recordPasses(frame, r)) segment(k, r);
        }
    }
    for (std::size_t r : frame.lit) {
        for (std::size_t k = 0; k + 1 < frame.shown.size(); ++k) segment(k, r);
    }
    return lines;
}

std::uint64_t lineBlends(const std::vector<PlotLine>& lines)
{
    std::uint64_t blends = 0;
    for (const PlotLine& line : lines) {
        const int dx = line.x2 - line.x1;
        const int dy = line.y2 - line.y1;
        const std::uint64_t longer = static_cast<std::uint64_t>(std::max(std::abs(dx), std::abs(dy)));
        // From (0,0) to (10,4) counts 20, to (10,0) or (10,10) 11, to (10,-10) 20, and a single
        // point 1.
        blends += dx == 0 || dy == 0 || dx == dy ? longer + 1 : 2 * longer;
    }
    return blends;
}

BenchSurface copyOf(SDL_Surface* surface)
{
    const SDL_PixelFormat& f = *surface->format;
    BenchSurface copy(SDL_CreateRGBSurface(SDL_SWSURFACE, surface->w, surface->h, f.BitsPerPixel, f.Rmask, f.Gmask,
                                           f.Bmask, f.Amask),
                      SDL_FreeSurface);
    if (copy == nullptr) return copy;
    const std::size_t rowBytes = static_cast<std::size_t>(surface->w) * f.BytesPerPixel;
    // Rows are copied one at a time because the two pitches may differ.
    for (int y = 0; y < surface->h; ++y) {
        std::memcpy(static_cast<Uint8*>(copy->pixels) + y * copy->pitch,
                    static_cast<const Uint8*>(surface->pixels) + y * surface->pitch, rowBytes);
    }
    return copy;
}

bool samePixels(SDL_Surface* a, SDL_Surface* b)
{
    // Only the pixel bytes are compared, as padding at a row's end may differ between equal
    // pictures. Sizes come from a alone, so b must match it.
    const std::size_t rowBytes = static_cast<std::size_t>(a->w) * a->format->BytesPerPixel;
    for (int y = 0; y < a->h; ++y) {
        if (std::memcmp(static_cast<const Uint8*>(a->pixels) + y * a->pitch,
                        static_cast<const Uint8*>(b->pixels) + y * b->pitch, rowBytes) != 0) {
            return false;
        }
    }
    return true;
}
