// frame_plan_test - in many states of the view, the frame plan answers what the geometry and the queries
// answer by name, and the frame shows axes, marks, segments and feedback where the geometry puts them
// The probes read only pixels whose last writer is known from the drawing order of a frame.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "filter_rule.h"
#include "pixels.h"
#include "render/plot_internal.h"

namespace {

// Records on five numeric columns of different spans, a categorical one and a constant one; the last
// records leave the right-hand columns short.
std::string sampleTable(int records)
{
    const char* const kinds[] = {"oak", "elm", "ash", "yew", "fir", "pine"};
    std::string csv = "alpha,beta,gamma,kind,delta,flat,omega\n";
    std::uint64_t state = 2024;
    const auto next = [&state](std::uint64_t bound) {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return (state >> 33) % bound;
    };
    for (int r = 0; r < records; ++r) {
        csv += std::to_string(next(1000)) + "." + std::to_string(next(10)) + "," + std::to_string(next(50)) + "," +
               std::to_string(next(100000)) + "," + kinds[next(6)];
        if (r < records - records / 40 - 2) csv += "," + std::to_string(next(7)) + ".25,5," + std::to_string(next(300));
        csv += "\n";
    }
    return csv;
}

std::size_t slotOf(const Application& app, const std::string& name)
{
    for (std::size_t i = 0; i < app.axes.size(); ++i) {
        if (app.axes[i].name == name) return i;
    }
    ADD_FAILURE() << "no slot " << name;
    return 0;
}

// Everything a frame reads besides the data, set back to the state after start-up.
void resetView(Application& app, const std::map<std::string, ColumnRange>& loadedRanges)
{
    app.axes = app.savedAxes;
    for (auto& [name, flag] : app.flipped) flag = false;
    for (auto& [name, list] : app.allOfRanges) list.clear();
    for (auto& [name, list] : app.anyOfRanges) list.clear();
    app.columnRanges = loadedRanges;
    app.mouseX = 0;
    app.mouseY = 0;
    app.leftButtonDown = app.ctrlDown = app.altDown = false;
    app.activeAxis = -1;
}

struct ViewState {
    const char* name;
    std::function<void(Application&)> set;
};

ValueRange atPercents(const Application& app, const std::string& name, double low, double high)
{
    const ColumnRange& span = app.columnRanges.at(name);
    return {valueAtPercent(span, low), valueAtPercent(span, high)};
}

void hoverOn(Application& app, const std::string& name, int y)
{
    app.mouseX = static_cast<std::uint32_t>(axisX(app, name) + 3);
    app.mouseY = static_cast<std::uint32_t>(y);
}

// Ranges on shown and hidden, flipped and upright columns, emptied lists, every pointer mode.
const std::vector<ViewState>& viewStates()
{
    static const std::vector<ViewState> states = {
        {"no ranges, mouse above the plot", [](Application&) {}},
        {"two all-of ranges and an any-of range",
         [](Application& app) {
             app.allOfRanges["alpha"] = {atPercents(app, "alpha", 10, 80)};
             app.allOfRanges["gamma"] = {atPercents(app, "gamma", 20, 90), atPercents(app, "gamma", 0, 5)};
             app.anyOfRanges["kind"] = {{0, 2}};
         }},
        {"any-of ranges on two columns, one list emptied",
         [](Application& app) {
             app.anyOfRanges["beta"] = {atPercents(app, "beta", 0, 30)};
             app.anyOfRanges["omega"] = {atPercents(app, "omega", 60, 100)};
             app.anyOfRanges["delta"] = {};
         }},
        {"ranges of both kinds overlapping on one column",
         [](Application& app) {
             app.allOfRanges["gamma"] = {atPercents(app, "gamma", 20, 60)};
             app.anyOfRanges["gamma"] = {atPercents(app, "gamma", 40, 80)};
         }},
        {"a range that no record meets", [](Application& app) { app.allOfRanges["alpha"] = {{5000, 6000}}; }},
        {"flipped axes with ranges",
         [](Application& app) {
             app.flipped["beta"] = app.flipped["kind"] = app.flipped["omega"] = true;
             app.allOfRanges["beta"] = {atPercents(app, "beta", 30, 100)};
             app.anyOfRanges["kind"] = {{1, 3}};
         }},
        {"hidden axes, the order changed, a range on a hidden column",
         [](Application& app) {
             app.axes[slotOf(app, "beta")].visible = false;
             app.axes[slotOf(app, "flat")].visible = false;
             std::swap(app.axes[0], app.axes[4]);
             app.allOfRanges["omega"] = {atPercents(app, "omega", 0, 50)};
             app.allOfRanges["beta"] = {atPercents(app, "beta", 0, 60)};
         }},
        {"a single shown axis",
         [](Application& app) {
             for (AxisSlot& slot : app.axes) slot.visible = slot.name == "gamma";
             hoverOn(app, "gamma", 150);
         }},
        {"no shown axis",
         [](Application& app) {
             for (AxisSlot& slot : app.axes) slot.visible = false;
             app.mouseX = 500;
             app.mouseY = 150;
         }},
        {"hover in the middle of a numeric axis", [](Application& app) { hoverOn(app, "gamma", 170); }},
        {"hover on a flipped categorical axis with ranges",
         [](Application& app) {
             app.flipped["kind"] = true;
             app.allOfRanges["alpha"] = {atPercents(app, "alpha", 0, 60)};
             hoverOn(app, "kind", 140);
         }},
        {"hover near the right edge on a short column", [](Application& app) { hoverOn(app, "omega", 300); }},
        {"hover on the constant column", [](Application& app) { hoverOn(app, "flat", 170); }},
        {"hover at the top end, where the band reaches 100", [](Application& app) { hoverOn(app, "alpha", 22); }},
        {"hover at the bottom end of a flipped axis",
         [](Application& app) {
             app.flipped["omega"] = true;
             hoverOn(app, "omega", 318);
         }},
        {"hover on a column without a ColumnRange",
         [](Application& app) {
             app.columnRanges.erase("delta");
             hoverOn(app, "delta", 200);
         }},
        {"Ctrl held, no button",
         [](Application& app) {
             app.ctrlDown = true;
             hoverOn(app, "beta", 90);
         }},
        {"Ctrl drag on alpha, mouse next to a flipped axis",
         [](Application& app) {
             app.flipped["gamma"] = true;
             app.ctrlDown = app.leftButtonDown = true;
             app.activeAxis = static_cast<std::int32_t>(slotOf(app, "alpha"));
             app.allOfAnchor = atPercents(app, "alpha", 20, 20).low;
             app.allOfCurrent = atPercents(app, "alpha", 75, 75).low;
             app.allOfRanges["alpha"] = {atPercents(app, "alpha", 85, 95)};
             hoverOn(app, "gamma", 60);
         }},
        {"Alt and Ctrl drag on a flipped kind",
         [](Application& app) {
             app.flipped["kind"] = true;
             app.altDown = app.ctrlDown = app.leftButtonDown = true;
             app.activeAxis = static_cast<std::int32_t>(slotOf(app, "kind"));
             app.anyOfAnchor = 1;
             app.anyOfCurrent = 4;
             app.anyOfRanges["kind"] = {{0, 0}};
             hoverOn(app, "kind", 250);
         }},
        {"a drag begun without Ctrl, anchors at start-up values",
         [](Application& app) {
             app.ctrlDown = app.leftButtonDown = true;
             app.activeAxis = static_cast<std::int32_t>(slotOf(app, "beta"));
             app.allOfAnchor = app.allOfCurrent = -100.0;
             hoverOn(app, "beta", 40);
         }},
        {"swap drag from alpha, ranges hidden on it",
         [](Application& app) {
             app.leftButtonDown = true;
             app.activeAxis = static_cast<std::int32_t>(slotOf(app, "alpha"));
             app.allOfRanges["alpha"] = {atPercents(app, "alpha", 10, 50)};
             app.anyOfRanges["alpha"] = {atPercents(app, "alpha", 40, 60)};
             app.allOfRanges["omega"] = {atPercents(app, "omega", 10, 30)};
             hoverOn(app, "delta", 150);
         }},
        {"swap drag with the press outside the plot band",
         [](Application& app) {
             app.leftButtonDown = true;
             hoverOn(app, "gamma", 150);
         }},
    };
    return states;
}

template <typename Value>
const Value* entryOf(const std::map<std::string, Value>& map, const std::string& name)
{
    const auto found = map.find(name);
    return found == map.end() ? nullptr : &found->second;
}

class FramePlanTest : public InWorkingDirectory {};

TEST_F(FramePlanTest, ThePlanAnswersWhatTheGeometryAndTheQueriesAnswerByName)
{
    auto app = startViewer({sampleTable(400)});
    const std::map<std::string, ColumnRange> loadedRanges = app->columnRanges;
    for (const ViewState& state : viewStates()) {
        SCOPED_TRACE(state.name);
        resetView(*app, loadedRanges);
        state.set(*app);
        const FramePlan plan = planFrame(*app);

        std::vector<std::size_t> shownSlots;
        for (std::size_t i = 0; i < app->axes.size(); ++i) {
            if (app->axes[i].visible) shownSlots.push_back(i);
        }
        ASSERT_EQ(plan.shown.size(), shownSlots.size());
        for (std::size_t k = 0; k < plan.shown.size(); ++k) {
            const ShownAxis& axis = plan.shown[k];
            const std::string& name = app->axes[shownSlots[k]].name;
            SCOPED_TRACE("shown axis " + std::to_string(k) + ", " + name);
            EXPECT_EQ(axis.index, shownSlots[k]);
            ASSERT_EQ(axis.name, &app->axes[shownSlots[k]].name);
            EXPECT_EQ(axis.x, axisX(*app, name));
            EXPECT_EQ(axis.x, axisXAt(*app, static_cast<int>(k)));
            EXPECT_EQ(axis.flipped, isFlipped(*app, name));
            EXPECT_EQ(axis.cells, entryOf(app->columns, name));
            EXPECT_EQ(axis.range, entryOf(app->columnRanges, name));
            EXPECT_EQ(axis.allOf, entryOf(app->allOfRanges, name));
            EXPECT_EQ(axis.anyOf, entryOf(app->anyOfRanges, name));
            // Every row drawn from the plan is the row the geometry gives by name.
            for (const Cell& cell : app->columns.at(name)) {
                ASSERT_EQ(valueRowOn(*app, axis, cell.value), rowOfValue(*app, name, cell.value)) << cell.text;
            }
            for (double value : {-100.0, 1e300}) {
                EXPECT_EQ(valueRowOn(*app, axis, value), rowOfValue(*app, name, value)) << value;
            }
        }

        const std::vector<std::uint8_t> passing = recordsPassingTheRule(*app);
        EXPECT_EQ(plan.passing, passing);
        for (std::size_t r = 0; r <= passing.size(); ++r) {
            EXPECT_EQ(recordPasses(plan, r), r < passing.size() && passing[r] == 1) << "record " << r;
        }
    }
}

// What the probes of one frame need: where every line of the frame lies.
struct Segment {
    std::int64_t x1, y1, x2, y2;
};

double distanceToSegment(double x, double y, const Segment& s)
{
    const double dx = static_cast<double>(s.x2 - s.x1);
    const double dy = static_cast<double>(s.y2 - s.y1);
    const double length = dx * dx + dy * dy;
    double t = length == 0 ? 0 : ((x - s.x1) * dx + (y - s.y1) * dy) / length;
    t = std::clamp(t, 0.0, 1.0);
    return std::hypot(x - (s.x1 + t * dx), y - (s.y1 + t * dy));
}

bool nearAny(double x, double y, const std::vector<Segment>& segments, double reach)
{
    return std::any_of(segments.begin(), segments.end(),
                       [&](const Segment& s) { return distanceToSegment(x, y, s) <= reach; });
}

// True when some pixel of the 3 by 3 square around (x, y) satisfies the test.
bool anyAround(SDL_Surface* surface, int x, int y, const std::function<bool(SDL_Color)>& test)
{
    for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) {
            if (test(pixelAt(surface, x + dx, y + dy))) return true;
        }
    }
    return false;
}

bool greenTinted(SDL_Color c)
{
    return c.g > c.r + 10;
}

// The segment of record r between shown axes k and k + 1 as the geometry places it; false without one.
bool segmentOf(const Application& app, const FramePlan& plan, std::size_t k, std::size_t r, Segment& segment)
{
    const ShownAxis& left = plan.shown[k];
    const ShownAxis& right = plan.shown[k + 1];
    const std::string& leftName = *left.name;
    const std::string& rightName = *right.name;
    const CellList& leftCells = app.columns.at(leftName);
    const CellList& rightCells = app.columns.at(rightName);
    if (r >= leftCells.size() || r >= rightCells.size()) return false;
    segment = {axisX(app, leftName), rowOfValue(app, leftName, leftCells[r].value), axisX(app, rightName),
               rowOfValue(app, rightName, rightCells[r].value)};
    return true;
}

TEST_F(FramePlanTest, EveryStateDrawsWhereTheGeometryPutsThings)
{
    // Few records, so that a record's segment has pixels of its own.
    auto app = startViewer({sampleTable(24)});
    ASSERT_NE(app->uiFont, nullptr);
    const std::map<std::string, ColumnRange> loadedRanges = app->columnRanges;
    const std::int64_t bottom = axisBottom(*app);
    for (const ViewState& state : viewStates()) {
        SCOPED_TRACE(state.name);
        resetView(*app, loadedRanges);
        state.set(*app);
        const FramePlan plan = planFrame(*app);
        const std::vector<std::uint8_t> passing = recordsPassingTheRule(*app);

        // The pointer mode, as the held keys and button choose it.
        const bool inBand = inPlotBand(*app, app->mouseY);
        const AxisPick nearest = nearestAxis(*app, app->mouseX);
        const bool feedback = inBand && nearest.index != -1;
        const bool keys = app->ctrlDown || app->altDown;
        const bool hover = feedback && !keys && !app->leftButtonDown;
        const bool swapTarget = feedback && !keys && app->leftButtonDown && app->activeAxis != -1;
        const bool rangeDrag = feedback && keys && app->leftButtonDown && app->activeAxis != -1;
        const std::string nearestName = nearest.index == -1 ? "" : app->axes[static_cast<std::size_t>(nearest.index)].name;

        // The frame without its read-out, so that every probe below reads the plot's own lines.
        TTF_Font* readoutFont = app->readoutFont;
        app->readoutFont = nullptr;
        drawOnePlot(*app);
        app->readoutFont = readoutFont;
        SurfacePtr frame = copySurface(app->screen);
        SDL_Surface* screen = frame.get();

        // The records the hover band lights, and the lines they put over every axis.
        std::vector<std::size_t> lit;
        int bandLo = 0;
        int bandHi = 0;
        if (hover) {
            const int t = wholeMousePercent(*app, nearestName);
            bandLo = std::max(t - 4, 0);
            bandHi = std::min(t + 4, 100);
            const CellList& cells = app->columns.at(nearestName);
            for (std::size_t r = 0; r < cells.size(); ++r) {
                const double q = valuePercent(*app, nearestName, cells[r].value);
                if (bandLo <= q && q <= bandHi && passing[r] == 1) lit.push_back(r);
            }
        }

        // Segments: the midpoint of every passing record's segment is lit, green where the band lights the
        // record; a left-out record's midpoint stays black wherever no drawn line comes near it.
        for (std::size_t k = 0; k + 1 < plan.shown.size(); ++k) {
            std::vector<Segment> drawn;
            std::vector<Segment> highlighted;
            Segment segment;
            for (std::size_t r = 0; r < passing.size(); ++r) {
                if (passing[r] == 1 && segmentOf(*app, plan, k, r, segment)) drawn.push_back(segment);
            }
            for (std::size_t r : lit) {
                if (segmentOf(*app, plan, k, r, segment)) highlighted.push_back(segment);
            }
            for (std::size_t r = 0; r < passing.size(); ++r) {
                if (!segmentOf(*app, plan, k, r, segment)) continue;
                SCOPED_TRACE("record " + std::to_string(r) + " between shown axes " + std::to_string(k) + " and " +
                             std::to_string(k + 1));
                const int x = static_cast<int>((segment.x1 + segment.x2) / 2);
                const int y = static_cast<int>((segment.y1 + segment.y2) / 2);
                const bool isLit = std::find(lit.begin(), lit.end(), r) != lit.end();
                if (passing[r] == 1) {
                    EXPECT_TRUE(anyAround(screen, x, y, [](SDL_Color c) { return !isBlack(c); }))
                        << "(" << x << ", " << y << ") " << saveSurface(screen, "frame-plan");
                    if (isLit) {
                        EXPECT_TRUE(anyAround(screen, x, y, greenTinted)) << "(" << x << ", " << y << ")";
                    } else if (!nearAny(x, y, highlighted, 3)) {
                        EXPECT_FALSE(anyAround(screen, x, y, greenTinted)) << "(" << x << ", " << y << ")";
                    }
                } else if (!nearAny(x, y, drawn, 3)) {
                    EXPECT_FALSE(anyAround(screen, x, y, [](SDL_Color c) { return !isBlack(c); }))
                        << "(" << x << ", " << y << ") " << saveSurface(screen, "frame-plan");
                }
            }
        }

        // Axis lines, marks and the feedback on them: the colour of the last line drawn over each pixel.
        const bool swapping = !keys;
        for (const ShownAxis& axis : plan.shown) {
            const std::string& name = *axis.name;
            SCOPED_TRACE("axis " + name);
            const bool active = app->activeAxis >= 0 && axis.index == static_cast<std::size_t>(app->activeAxis);
            std::map<std::int64_t, SDL_Color> onAxis;  // row -> colour at x
            std::map<std::int64_t, SDL_Color> onTick;  // row -> colour at x - 2 and x + 2
            const auto paint = [&](std::int64_t fromRow, std::int64_t toRow, SDL_Color colour, bool ticks) {
                for (std::int64_t y = std::max(std::min(fromRow, toRow), axisTop);
                     y <= std::min(std::max(fromRow, toRow), bottom); ++y) {
                    onAxis[y] = colour;
                }
                if (!ticks) return;
                onTick[fromRow] = colour;
                onTick[toRow] = colour;
            };
            paint(axisTop, bottom, active && swapping ? app->brightGreen : app->darkGreen, false);
            std::vector<std::int64_t> hiddenMarkRows;
            const std::pair<const RangeMap*, SDL_Color> markLists[] = {{&app->allOfRanges, app->brightGreen},
                                                                       {&app->anyOfRanges, app->skyBlue}};
            for (const auto& [map, colour] : markLists) {
                const auto list = map->find(name);
                if (list == map->end()) continue;
                for (const ValueRange& range : list->second) {
                    const std::int64_t low = rowOfValue(*app, name, range.low);
                    const std::int64_t high = rowOfValue(*app, name, range.high);
                    if (active && swapping) {
                        hiddenMarkRows.push_back(low);
                        hiddenMarkRows.push_back(high);
                    } else {
                        paint(low, high, colour, true);
                    }
                }
            }
            if (hover && name == nearestName) {
                // The band line runs between the rows of its two whole percents, over the line and marks.
                const auto bandRow = [&](int p) { return static_cast<std::int64_t>(toPixel(percentToY(*app, name, p))); };
                paint(bandRow(bandLo), bandRow(bandHi), app->brightGreen, false);
            }
            if (swapTarget && name == nearestName) paint(axisTop, bottom, app->brightGreen, false);
            if (rangeDrag && axis.index == static_cast<std::size_t>(app->activeAxis)) {
                const double anchor = app->altDown ? app->anyOfAnchor : app->allOfAnchor;
                const double current = app->altDown ? app->anyOfCurrent : app->allOfCurrent;
                paint(rowOfValue(*app, name, anchor), rowOfValue(*app, name, current),
                      app->altDown ? app->skyBlue : app->brightGreen, true);
            }
            // The band's lit records end on every axis, over its line and ticks.
            std::vector<std::int64_t> litRows;
            for (std::size_t r : lit) {
                const CellList& cells = app->columns.at(name);
                if (r < cells.size()) litRows.push_back(rowOfValue(*app, name, cells[r].value));
            }
            const auto nearLit = [&](std::int64_t y) {
                return std::any_of(litRows.begin(), litRows.end(), [y](std::int64_t row) { return std::llabs(row - y) <= 3; });
            };
            const int x = static_cast<int>(axis.x);
            for (const auto& [y, colour] : onAxis) {
                if (nearLit(y)) continue;
                ASSERT_TRUE(pixelIs(screen, x, static_cast<int>(y), colour, "frame-plan-axis")) << "row " << y;
            }
            for (const auto& [y, colour] : onTick) {
                if (y < 0 || y >= screen->h || nearLit(y)) continue;
                EXPECT_TRUE(pixelIs(screen, x - 2, static_cast<int>(y), colour, "frame-plan-tick")) << "row " << y;
                EXPECT_TRUE(pixelIs(screen, x + 2, static_cast<int>(y), colour, "frame-plan-tick")) << "row " << y;
            }
            // The axis a swap is dragged from shows none of its marks.
            for (std::int64_t y : hiddenMarkRows) {
                if (onTick.count(y) != 0) continue;
                EXPECT_FALSE(sameColour(pixelAt(screen, x + 2, static_cast<int>(y)), app->brightGreen)) << "row " << y;
                EXPECT_FALSE(sameColour(pixelAt(screen, x + 2, static_cast<int>(y)), app->skyBlue)) << "row " << y;
            }
        }

        // The read-out is the only difference the read-out font makes, and it stands where the layout says.
        std::string readout;
        if (hover) readout = bandReadoutText(*app, nearestName, bandLo, bandHi);
        if (feedback && keys) {
            const std::string& name =
                rangeDrag ? app->axes[static_cast<std::size_t>(app->activeAxis)].name : nearestName;
            readout = valueReadoutText(*app, name, wholeMousePercent(*app, name));
        }
        drawOnePlot(*app);
        if (!readout.empty()) {
            const TextSize size = measureText(readoutStyle(*app), readout);
            blitText(screen, readoutStyle(*app), readout, static_cast<int>(readoutLeft(*app, size.w)),
                     static_cast<int>(app->mouseY) + 10);
        }
        EXPECT_TRUE(sameArea(app->screen, screen, 0, 0, screen->w, screen->h, "frame-plan-readout")) << readout;
    }
}

}  // namespace
