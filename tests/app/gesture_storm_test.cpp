// gesture_storm_test - random mouse and key events through the real event pump, with frames drawn in between,
// and the state's invariants checked after every event. The seed is fixed and printed; replay a run with
// VINDRASOLEK_STORM_SEED=<seed>, or draw a random one with VINDRASOLEK_STORM_SEED=random.

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <iostream>
#include <map>
#include <memory>
#include <ostream>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "fixture.h"
#include "render/plot.h"
#include "ui/interaction.h"

namespace {

struct Table {
    const char* name;
    const char* csv;
};

const Table tables[] = {
    {"ConstantColumn", "a,c\n1,5\n2,5\n3,5\n"},
    {"ColumnWithoutCells", "a,empty\n1\n2\n30\n"},
    {"SingleColumn", "v\n1\n7\n3\n"},
    {"DuplicateHeaderName", "d,e,d\n1,2,3\n4,5,6\n7\n"},
    {"CategoricalColumn", "kind,n\nx,1\ny,2\nx,3\nz,4\n"},
    {"NoColumns", ""},
    // Spans near the largest double and near the smallest, where percents overflow or explode.
    {"ExtremeNumbers", "huge,tiny\n1e308,0.0000001\n1.7976931348623157e308,0\n0,1e-300\n"},
};

struct WindowSize {
    std::uint32_t width;
    std::uint32_t height;
};

// Below and at the sizes the layout needs (wider than the room beside the axes, higher than the rows
// above and below them), and two ordinary ones.
constexpr std::uint32_t sideRoom = 2 * firstAxisX;
constexpr std::uint32_t rowsBesideAxes = axisTop + axisBottomMargin;
const WindowSize windowSizes[] = {
    {1, 1}, {sideRoom, rowsBesideAxes}, {sideRoom + 1, rowsBesideAxes + 1}, {160, 130}, {1000, 400}};

std::uint64_t environmentNumber(const char* name, std::uint64_t fallback)
{
    const char* text = std::getenv(name);
    return text != nullptr && *text != '\0' ? std::strtoull(text, nullptr, 10) : fallback;
}

// The seed of a run: a fixed one, so that every run and CI see the same events; the number in
// VINDRASOLEK_STORM_SEED to replay a run; a fresh random one when that variable says random.
std::uint64_t stormSeed()
{
    constexpr std::uint64_t fixedSeed = 20240611;
    const char* text = std::getenv("VINDRASOLEK_STORM_SEED");
    if (text != nullptr && std::string(text) == "random") return std::random_device{}();
    return environmentNumber("VINDRASOLEK_STORM_SEED", fixedSeed);
}

// What no gesture may change, taken right after start-up.
struct FixedState {
    std::multiset<std::string> axisNames;
    std::vector<std::string> savedNames;
    std::set<std::string> keys;
    std::map<std::string, CellList> columns;
    std::map<std::string, ColumnRange> columnRanges;
};

template <typename Map>
std::set<std::string> keysOf(const Map& map)
{
    std::set<std::string> keys;
    for (const auto& entry : map) keys.insert(entry.first);
    return keys;
}

FixedState fixedStateOf(const Application& app)
{
    FixedState fixed;
    for (const AxisSlot& slot : app.axes) fixed.axisNames.insert(slot.name);
    for (const AxisSlot& slot : app.savedAxes) fixed.savedNames.push_back(slot.name);
    fixed.keys = keysOf(app.columns);
    fixed.columns = app.columns;
    fixed.columnRanges = app.columnRanges;
    return fixed;
}

bool sameCells(const CellList& a, const CellList& b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](const Cell& x, const Cell& y) { return x.text == y.text && x.value == y.value; });
}

// The first invariant the state breaks, or an empty text.
std::string brokenInvariant(const Application& app, const FixedState& fixed)
{
    std::multiset<std::string> names;
    for (const AxisSlot& slot : app.axes) names.insert(slot.name);
    if (names != fixed.axisNames) return "axes no longer hold the same names";
    if (app.savedAxes.size() != fixed.savedNames.size()) return "savedAxes changed";
    for (std::size_t i = 0; i < app.savedAxes.size(); ++i) {
        if (app.savedAxes[i].name != fixed.savedNames[i] || !app.savedAxes[i].visible) return "savedAxes changed";
    }
    if (keysOf(app.columns) != fixed.keys || keysOf(app.flipped) != fixed.keys ||
        keysOf(app.allOfRanges) != fixed.keys || keysOf(app.anyOfRanges) != fixed.keys ||
        keysOf(app.columnRanges) != fixed.keys) {
        return "the keys of a map changed";
    }
    for (const auto& [name, cells] : app.columns) {
        if (!sameCells(cells, fixed.columns.at(name))) return "the cells of " + name + " changed";
        const ColumnRange& range = app.columnRanges.at(name);
        const ColumnRange& was = fixed.columnRanges.at(name);
        if (range.min != was.min || range.max != was.max) return "the ColumnRange of " + name + " changed";
    }
    for (const RangeMap* map : {&app.allOfRanges, &app.anyOfRanges}) {
        for (const auto& [name, ranges] : *map) {
            for (const ValueRange& range : ranges) {
                if (!(range.low <= range.high)) {
                    std::ostringstream text;
                    text << "range [" << range.low << ", " << range.high << "] of " << name << " is reversed";
                    return text.str();
                }
            }
        }
    }
    if (app.activeAxis < -1 || app.activeAxis >= static_cast<std::int64_t>(app.axes.size())) {
        return "activeAxis " + std::to_string(app.activeAxis) + " is no index into axes";
    }
    return std::string();
}

// Random events, with positions drawn mostly where the layout reacts: axes, names, the band's edges, the bar.
class EventSource {
public:
    EventSource(std::uint64_t seed, const Application& app) : random_(seed), app_(app) {}

    // Pushes one random event or moves the mouse, and describes it. A third of the time the event is the
    // first step of a whole gesture (a move, a press, a few moves, a release), whose steps come next.
    std::string next()
    {
        if (gesture_.empty() && pick(0, 2) == 0) planGesture();
        if (!gesture_.empty()) {
            const Step step = gesture_.front();
            gesture_.erase(gesture_.begin());
            if (step.button == 0) return moveMouse(step.x, step.y);
            return pushButtonEvent(step.press ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP, step.button);
        }
        const int roll = pick(0, 99);
        if (roll < 40) return moveMouse(coordinate(true), coordinate(false));
        if (roll < 45) {
            // The event's own coordinates are wrong on purpose; the pump reads SDL's mouse state.
            SDL_Event event = {};
            event.type = SDL_MOUSEMOTION;
            event.motion.x = static_cast<Uint16>(pick(0, 65535));
            event.motion.y = static_cast<Uint16>(pick(0, 65535));
            SDL_PushEvent(&event);
            return "pushed motion";
        }
        if (roll < 80) {
            static const Uint8 buttons[] = {SDL_BUTTON_LEFT, SDL_BUTTON_LEFT, SDL_BUTTON_LEFT, SDL_BUTTON_RIGHT,
                                            SDL_BUTTON_RIGHT, SDL_BUTTON_MIDDLE, SDL_BUTTON_WHEELUP,
                                            SDL_BUTTON_WHEELDOWN};
            return pushButtonEvent(pick(0, 1) == 0 ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP, buttons[pick(0, 7)]);
        }
        static const SDLKey keys[] = {SDLK_LCTRL, SDLK_LCTRL, SDLK_LALT, SDLK_LALT, SDLK_RCTRL, SDLK_RALT};
        const SDLKey key = keys[pick(0, 5)];
        // Keys go up more often than down, so that plain drags are as common as modified ones.
        const Uint8 type = pick(0, 2) == 0 ? SDL_KEYDOWN : SDL_KEYUP;
        pushKey(type, key);
        if (key == SDLK_LCTRL) ctrlDown = type == SDL_KEYDOWN;
        if (key == SDLK_LALT) altDown = type == SDL_KEYDOWN;
        return std::string(type == SDL_KEYDOWN ? "down " : "up ") + SDL_GetKeyName(key);
    }

    int pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }

    // The flags the events pushed so far should have left.
    bool leftDown = false;
    bool rightDown = false;
    bool ctrlDown = false;
    bool altDown = false;

private:
    // One step of a gesture: a move to (x, y) when button is 0, else a press or a release of button.
    struct Step {
        int x;
        int y;
        Uint8 button;
        bool press;
    };

    void planGesture()
    {
        const Uint8 button = pick(0, 4) == 0 ? SDL_BUTTON_RIGHT : SDL_BUTTON_LEFT;
        gesture_.push_back({coordinate(true), coordinate(false), 0, false});
        gesture_.push_back({0, 0, button, true});
        for (int moves = pick(0, 3); moves > 0; --moves) gesture_.push_back({coordinate(true), coordinate(false), 0, false});
        gesture_.push_back({0, 0, button, false});
    }

    std::string moveMouse(int x, int y)
    {
        warpMouse(x, y);
        return "mouse to " + std::to_string(x) + "," + std::to_string(y);
    }

    std::string pushButtonEvent(Uint8 type, Uint8 button)
    {
        pushButton(type, button);
        if (button == SDL_BUTTON_LEFT) leftDown = type == SDL_MOUSEBUTTONDOWN;
        if (button == SDL_BUTTON_RIGHT) rightDown = type == SDL_MOUSEBUTTONDOWN;
        return std::string(type == SDL_MOUSEBUTTONDOWN ? "press " : "release ") + std::to_string(button);
    }

    int coordinate(bool horizontal)
    {
        const int extent = static_cast<int>(horizontal ? app_.windowWidth : app_.windowHeight);
        const int roll = pick(0, 99);
        // Far beyond the window, even beyond 16 bits; SDL keeps its mouse inside the window.
        if (roll < 5) return pick(0, 1) == 0 ? pick(-70000, -1) : pick(extent, 70000);
        if (roll < 45) return pick(-40, extent + 40);
        if (horizontal) {
            // Near a shown axis; with none shown, near where the first would stand.
            const std::vector<ShownAxisPlace> shown = shownAxes(app_);
            const std::size_t k = static_cast<std::size_t>(pick(0, std::max(static_cast<int>(shown.size()), 1) - 1));
            const std::int64_t x = shown.empty() ? firstAxisX : shown[k].x;
            if (roll < 85) return static_cast<int>(x) + pick(-3, 3);
            return pick(10, 400);
        }
        // The plot band, then the edges of the axes, the names' row and the control bar's.
        const int top = static_cast<int>(axisTop);
        const int bottom = static_cast<int>(axisBottom(app_));
        if (roll < 75) return pick(top + 1, std::max(bottom - 1, top + 1));
        const int bar = static_cast<int>(controlBarTop(app_));
        const int rows[] = {0, top, bottom, static_cast<int>(axisNameTop(app_)), bar, bar + 10, extent - 1};
        return rows[pick(0, 6)] + pick(-2, 10);
    }

    std::mt19937_64 random_;
    const Application& app_;
    std::vector<Step> gesture_;
};

// Names the table in test listings instead of dumping its bytes.
void PrintTo(const Table& table, std::ostream* out)
{
    *out << table.name;
}

class GestureStorm : public ::testing::TestWithParam<Table> {};

}  // namespace

TEST_P(GestureStorm, RandomEventsKeepEveryInvariant)
{
    const std::uint64_t seed = stormSeed();
    const std::uint64_t eventsPerWindow = environmentNumber("VINDRASOLEK_STORM_EVENTS", 4000);
    const std::string replay = "seed " + std::to_string(seed) + " (replay with VINDRASOLEK_STORM_SEED=" +
                               std::to_string(seed) + ")";
    std::cout << GetParam().name << ": " << replay << std::endl;
    RecordProperty("seed", std::to_string(seed));

    for (const WindowSize& size : windowSizes) {
        WorkingDirectory directory;
        const std::unique_ptr<Application> app = startViewer({GetParam().csv, size.width, size.height});
        ASSERT_NE(app->screen, nullptr);
        const std::string where = std::string(GetParam().name) + " in " + std::to_string(size.width) + "x" +
                                  std::to_string(size.height) + ", " + replay;
        const FixedState fixed = fixedStateOf(*app);
        EventSource events(seed ^ (std::uint64_t{size.width} << 32 | size.height), *app);
        EventPump pump = {app.get(), 0, 0};
        std::deque<std::string> recent;
        bool orderChanged = false;
        bool rangeMarked = false;

        int untilFrame = 1;
        for (std::uint64_t n = 0; n < eventsPerWindow; ++n) {
            recent.push_back(events.next());
            if (recent.size() > 12) recent.pop_front();
            ASSERT_TRUE(pump.poll()) << "an event ended the program; " << where;

            std::string broken = brokenInvariant(*app, fixed);
            if (broken.empty() && (app->leftButtonDown != events.leftDown || app->rightButtonDown != events.rightDown ||
                                   app->ctrlDown != events.ctrlDown || app->altDown != events.altDown)) {
                broken = "a button or key flag disagrees with the events";
            }
            if (!broken.empty()) {
                std::string last;
                for (const std::string& event : recent) last += "\n  " + event;
                FAIL() << broken << " after event " << n << " of " << where << "; the last events:" << last;
            }
            for (std::size_t i = 0; i < app->axes.size(); ++i) {
                orderChanged = orderChanged || app->axes[i].name != app->savedAxes[i].name;
            }
            for (const auto& [name, ranges] : app->anyOfRanges) rangeMarked = rangeMarked || !ranges.empty();
            for (const auto& [name, ranges] : app->allOfRanges) rangeMarked = rangeMarked || !ranges.empty();

            if (--untilFrame == 0) {
                drawFrame(*app);
                untilFrame = events.pick(2, 10);
            }
        }
        // In a window with room for a plot the storm must have reached real gestures, not only stray events.
        if (size.width == 1000 && !app->columns.empty()) {
            EXPECT_TRUE(rangeMarked) << "no range was ever marked; " << where;
            if (app->axes.size() > 1) {
                EXPECT_TRUE(orderChanged) << "no swap or reversal ever happened; " << where;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Tables, GestureStorm, ::testing::ValuesIn(tables),
                         [](const ::testing::TestParamInfo<Table>& info) { return std::string(info.param.name); });
