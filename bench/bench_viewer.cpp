// bench_viewer - a started viewer on a generated table, in a temporary working directory of its own

#include "bench_viewer.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "render/plot.h"
#include "render/plot_internal.h"
#include "table_generator.h"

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
    for (FrameState candidate : {FrameState::NoRanges, FrameState::Ranges, FrameState::Hover}) {
        if (text == frameStateName(candidate)) {
            state = candidate;
            return true;
        }
    }
    return false;
}

std::unique_ptr<Application> startBenchViewer(std::size_t records)
{
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    {
        std::ofstream config("config.txt", std::ios::trunc);
        config << "1000 400\ndata.csv\n";
    }
    if (!writeTableFile("data.csv", frameTable(records))) return nullptr;
    std::error_code error;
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
        app.allOfRanges[app.axes[3].name].push_back(rangeBetween(3, 20, 90));
        app.anyOfRanges[app.axes[8].name].push_back(rangeBetween(8, 0, 50));
        break;
    case FrameState::Hover:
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

BenchSurface referenceScreen(const Application& app)
{
    const SDL_PixelFormat& format = *app.screen->format;
    const Uint32 colours = format.Rmask | format.Gmask | format.Bmask;
    BenchSurface surface(SDL_CreateRGBSurface(SDL_SWSURFACE, app.screen->w, app.screen->h, 32, format.Rmask,
                                              format.Gmask, format.Bmask, ~colours),
                         SDL_FreeSurface);
    if (surface != nullptr) SDL_FillRect(surface.get(), nullptr, 0);
    return surface;
}

void drawFrameOn(Application& app, SDL_Surface* target)
{
    SDL_Surface* screen = app.screen;
    if (target != nullptr) app.screen = target;
    drawFrame(app);
    app.screen = screen;
}

void drawAllRecordSegments(const Application& app)
{
    const FramePlan frame = planFrame(app);
    for (std::size_t k = 0; k + 1 < frame.shown.size(); ++k) drawRecordSegments(app, frame, static_cast<int>(k));
}

bool sameColours(SDL_Surface* a, SDL_Surface* b)
{
    for (int y = 0; y < a->h; ++y) {
        const Uint8* rowA = static_cast<const Uint8*>(a->pixels) + y * a->pitch;
        const Uint8* rowB = static_cast<const Uint8*>(b->pixels) + y * b->pitch;
        for (int x = 0; x < a->w; ++x) {
            Uint32 pixelA = 0;
            Uint32 pixelB = 0;
            std::memcpy(&pixelA, rowA + 4 * x, 4);
            std::memcpy(&pixelB, rowB + 4 * x, 4);
            Uint8 ra, ga, ba, rb, gb, bb;
            SDL_GetRGB(pixelA, a->format, &ra, &ga, &ba);
            SDL_GetRGB(pixelB, b->format, &rb, &gb, &bb);
            if (ra != rb || ga != gb || ba != bb) return false;
        }
    }
    return true;
}
