// frame_plan_test - in many states of the view, the frame plan lists the shown axes and the passing records
// written out below, and the frame shows axes, marks, segments and feedback where the geometry puts them
// The probes read only pixels whose last writer is known from the drawing order of a frame.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "pixels.h"
#include "render/plot_internal.h"

namespace {

// Five numeric columns of different spans, a categorical one (codes oak 0, elm 1, ash 2, yew 3, fir 4) and
// a constant one; records 6 and 7 leave the three right-hand columns short. At 1000 x 400 the seven axes
// stand at x = 32, 188, 344, 500, 656, 812 and 968, and percent p of an upright axis at row 320 - 3p.
const char* const table =
    "alpha,beta,gamma,kind,delta,flat,omega\n"
    "0,50,500,oak,1.25,5,0\n"
    "100,0,1000,elm,6.25,5,300\n"
    "20,10,0,ash,3.25,5,150\n"
    "40,20,250,oak,0.25,5,75\n"
    "60,30,750,yew,2.25,5,225\n"
    "80,40,100,elm,5.25,5,30\n"
    "10,5,900,fir\n"
    "90,25,300,ash\n";

std::size_t slotOf(const Application& app, const std::string& name)
{
    for (std::size_t i = 0; i < app.axes.size(); ++i) {
        if (app.axes[i].name == name) return i;
    }
    ADD_FAILURE() << "no slot " << name;
    return 0;
}

void hoverOn(Application& app, const std::string& name, int y)
{
    app.mouseX = static_cast<std::uint32_t>(axisX(app, name) + 3);
    app.mouseY = static_cast<std::uint32_t>(y);
}

// What the pointer adds to the plot: the hover band, the swap target, the value read-out alone, or the
// read-out with the mark of the range under way drawn from the all-of or the any-of pair.
enum class Feedback { Nothing, HoverBand, SwapTarget, ValueReadout, AllOfMark, AnyOfMark };

// A state of the view, set on a freshly started viewer, and what its frame holds.
struct ViewState {
    const char* name;
    std::function<void(Application&)> set;
    const char* shown;  // the plan's axes: name@x, then flipped and the counts of non-empty range lists
    std::vector<std::uint8_t> passing;
    Feedback feedback;
    const char* axis;       // the axis of the feedback
    int bandLow, bandHigh;  // the hover band's whole percents
    std::vector<std::size_t> lit;
    const char* readout;
    const char* swapFrom;  // the axis a swap is dragged from, drawn bright without marks
};

const char* const allShown = "alpha@32, beta@188, gamma@344, kind@500, delta@656, flat@812, omega@968";
const std::vector<std::uint8_t> everyRecord = {1, 1, 1, 1, 1, 1, 1, 1};

// Ranges on shown and hidden, flipped and upright columns, emptied lists, every pointer mode.
const std::vector<ViewState>& viewStates()
{
    static const std::vector<ViewState> states = {
        {"no ranges, mouse above the plot", [](Application&) {}, allShown, everyRecord, Feedback::Nothing, "", 0, 0,
         {}, "", ""},
        {"two all-of ranges and an any-of range",
         [](Application& app) {
             app.allOfRanges["alpha"] = {{10, 80}};
             app.allOfRanges["gamma"] = {{200, 900}, {0, 50}};
             app.anyOfRanges["kind"] = {{0, 2}};
         },
         "alpha@32 all-of 1, beta@188, gamma@344 all-of 2, kind@500 any-of 1, delta@656, flat@812, omega@968",
         {0, 0, 1, 1, 0, 0, 0, 0}, Feedback::Nothing, "", 0, 0, {}, "", ""},
        {"any-of ranges on two columns, one list emptied",
         [](Application& app) {
             app.anyOfRanges["beta"] = {{0, 15}};
             app.anyOfRanges["omega"] = {{180, 300}};
             app.anyOfRanges["delta"] = {};
         },
         "alpha@32, beta@188 any-of 1, gamma@344, kind@500, delta@656, flat@812, omega@968 any-of 1",
         {0, 1, 1, 0, 1, 0, 1, 0}, Feedback::Nothing, "", 0, 0, {}, "", ""},
        {"ranges of both kinds overlapping on one column",
         [](Application& app) {
             app.allOfRanges["gamma"] = {{200, 600}};
             app.anyOfRanges["gamma"] = {{400, 800}};
         },
         "alpha@32, beta@188, gamma@344 all-of 1 any-of 1, kind@500, delta@656, flat@812, omega@968",
         {1, 0, 0, 0, 0, 0, 0, 0}, Feedback::Nothing, "", 0, 0, {}, "", ""},
        {"a range that no record meets", [](Application& app) { app.allOfRanges["alpha"] = {{5000, 6000}}; },
         "alpha@32 all-of 1, beta@188, gamma@344, kind@500, delta@656, flat@812, omega@968",
         {0, 0, 0, 0, 0, 0, 0, 0}, Feedback::Nothing, "", 0, 0, {}, "", ""},
        {"flipped axes with ranges",
         [](Application& app) {
             app.flipped["beta"] = app.flipped["kind"] = app.flipped["omega"] = true;
             app.allOfRanges["beta"] = {{15, 50}};
             app.anyOfRanges["kind"] = {{1, 3}};
         },
         "alpha@32, beta@188 flipped all-of 1, gamma@344, kind@500 flipped any-of 1, delta@656, flat@812, "
         "omega@968 flipped",
         {0, 0, 0, 0, 1, 1, 0, 1}, Feedback::Nothing, "", 0, 0, {}, "", ""},
        {"hidden axes, the order changed, a range on a hidden column",
         [](Application& app) {
             app.axes[slotOf(app, "beta")].visible = false;
             app.axes[slotOf(app, "flat")].visible = false;
             std::swap(app.axes[0], app.axes[4]);
             app.allOfRanges["omega"] = {{0, 150}};
             app.allOfRanges["beta"] = {{0, 30}};
         },
         "delta@32, gamma@266, kind@500, alpha@734, omega@968 all-of 1", {0, 0, 1, 1, 0, 0, 1, 1},
         Feedback::Nothing, "", 0, 0, {}, "", ""},
        // (320 - 160) / 300 is 53.3 percent: the band runs from 49 to 57 and lights gamma's 500.
        {"a single shown axis",
         [](Application& app) {
             for (AxisSlot& slot : app.axes) slot.visible = slot.name == "gamma";
             hoverOn(app, "gamma", 160);
         },
         "gamma@32", everyRecord, Feedback::HoverBand, "gamma", 49, 57, {0}, "490 - 570", ""},
        {"no shown axis",
         [](Application& app) {
             for (AxisSlot& slot : app.axes) slot.visible = false;
             app.mouseX = 500;
             app.mouseY = 150;
         },
         "", everyRecord, Feedback::Nothing, "", 0, 0, {}, "", ""},
        {"hover in the middle of a numeric axis", [](Application& app) { hoverOn(app, "gamma", 170); }, allShown,
         everyRecord, Feedback::HoverBand, "gamma", 46, 54, {0}, "460 - 540", ""},
        // Flipped, (160 - 20) / 300 is 46.7 percent; ash (code 2) stands at 50. Record 7 is ash too but fails
        // alpha's range. Both band ends read as ash, the upper one first.
        {"hover on a flipped categorical axis with ranges",
         [](Application& app) {
             app.flipped["kind"] = true;
             app.allOfRanges["alpha"] = {{0, 60}};
             hoverOn(app, "kind", 160);
         },
         "alpha@32 all-of 1, beta@188, gamma@344, kind@500 flipped, delta@656, flat@812, omega@968",
         {1, 0, 1, 1, 1, 0, 1, 0}, Feedback::HoverBand, "kind", 42, 50, {2}, "ash - ash", ""},
        // 25 / 300 is 8.3 percent: from 4 to 12 percent of 300, where record 5's 30 stands.
        {"hover near the right edge on a short column", [](Application& app) { hoverOn(app, "omega", 295); },
         allShown, everyRecord, Feedback::HoverBand, "omega", 4, 12, {5}, "12 - 36", ""},
        // Every value of a constant column stands at 50 percent.
        {"hover on the constant column", [](Application& app) { hoverOn(app, "flat", 170); }, allShown, everyRecord,
         Feedback::HoverBand, "flat", 46, 54, {0, 1, 2, 3, 4, 5}, "5 - 5", ""},
        {"hover at the top end, where the band reaches 100", [](Application& app) { hoverOn(app, "alpha", 22); },
         allShown, everyRecord, Feedback::HoverBand, "alpha", 95, 100, {1}, "95 - 100", ""},
        {"hover at the bottom end of a flipped axis",
         [](Application& app) {
             app.flipped["omega"] = true;
             hoverOn(app, "omega", 318);
         },
         "alpha@32, beta@188, gamma@344, kind@500, delta@656, flat@812, omega@968 flipped", everyRecord,
         Feedback::HoverBand, "omega", 95, 100, {1}, "300 - 285", ""},
        // Without a ColumnRange no value has a percent, so nothing lights and there is no read-out.
        {"hover on a column without a ColumnRange",
         [](Application& app) {
             app.columnRanges.erase("delta");
             hoverOn(app, "delta", 200);
         },
         "alpha@32, beta@188, gamma@344, kind@500, delta@656 no range, flat@812, omega@968", everyRecord,
         Feedback::HoverBand, "delta", 36, 44, {}, "", ""},
        // 230 / 300 is 76.7 percent of beta's 50.
        {"Ctrl held, no button",
         [](Application& app) {
             app.ctrlDown = true;
             hoverOn(app, "beta", 90);
         },
         allShown, everyRecord, Feedback::ValueReadout, "beta", 0, 0, {}, "38", ""},
        // The read-out reads alpha's own 86.7 percent at row 60, not the flipped gamma's under the mouse.
        {"Ctrl drag on alpha, mouse next to a flipped axis",
         [](Application& app) {
             app.flipped["gamma"] = true;
             app.ctrlDown = app.leftButtonDown = true;
             app.activeAxis = static_cast<std::int32_t>(slotOf(app, "alpha"));
             app.allOfAnchor = 20;
             app.allOfCurrent = 75;
             app.allOfRanges["alpha"] = {{85, 95}};
             hoverOn(app, "gamma", 60);
         },
         "alpha@32 all-of 1, beta@188, gamma@344 flipped, kind@500, delta@656, flat@812, omega@968",
         {0, 0, 0, 0, 0, 0, 0, 1}, Feedback::AllOfMark, "alpha", 0, 0, {}, "86", ""},
        // Flipped, 230 / 300 is 76.7 percent of 4: 3.04, nearest to yew's code 3.
        {"Alt and Ctrl drag on a flipped kind",
         [](Application& app) {
             app.flipped["kind"] = true;
             app.altDown = app.ctrlDown = app.leftButtonDown = true;
             app.activeAxis = static_cast<std::int32_t>(slotOf(app, "kind"));
             app.anyOfAnchor = 1;
             app.anyOfCurrent = 4;
             app.anyOfRanges["kind"] = {{0, 0}};
             hoverOn(app, "kind", 250);
         },
         "alpha@32, beta@188, gamma@344, kind@500 flipped any-of 1, delta@656, flat@812, omega@968",
         {1, 0, 0, 1, 0, 0, 0, 0}, Feedback::AnyOfMark, "kind", 0, 0, {}, "yew", ""},
        // 280 / 300 is 93.3 percent of beta's 50; the anchor of start-up lies far below the axis.
        {"a drag begun without Ctrl, anchors at start-up values",
         [](Application& app) {
             app.ctrlDown = app.leftButtonDown = true;
             app.activeAxis = static_cast<std::int32_t>(slotOf(app, "beta"));
             app.allOfAnchor = app.allOfCurrent = -100.0;
             hoverOn(app, "beta", 40);
         },
         allShown, everyRecord, Feedback::AllOfMark, "beta", 0, 0, {}, "46.5", ""},
        {"swap drag from alpha, ranges hidden on it",
         [](Application& app) {
             app.leftButtonDown = true;
             app.activeAxis = static_cast<std::int32_t>(slotOf(app, "alpha"));
             app.allOfRanges["alpha"] = {{10, 50}};
             app.anyOfRanges["alpha"] = {{40, 60}};
             app.allOfRanges["omega"] = {{30, 90}};
             hoverOn(app, "delta", 150);
         },
         "alpha@32 all-of 1 any-of 1, beta@188, gamma@344, kind@500, delta@656, flat@812, omega@968 all-of 1",
         {0, 0, 0, 1, 0, 0, 0, 0}, Feedback::SwapTarget, "delta", 0, 0, {}, "", "alpha"},
        // No axis was armed by the press, so the swap drag shows nothing.
        {"swap drag with the press outside the plot band",
         [](Application& app) {
             app.leftButtonDown = true;
             hoverOn(app, "gamma", 150);
         },
         allShown, everyRecord, Feedback::Nothing, "", 0, 0, {}, "", ""},
    };
    return states;
}

// The plan's shown axes as the states write them.
std::string describeShown(const FramePlan& plan)
{
    std::string text;
    for (const ShownAxis& axis : plan.shown) {
        if (!text.empty()) text += ", ";
        text += *axis.name + "@" + std::to_string(axis.x);
        if (axis.flipped) text += " flipped";
        if (axis.allOf != nullptr && !axis.allOf->empty()) text += " all-of " + std::to_string(axis.allOf->size());
        if (axis.anyOf != nullptr && !axis.anyOf->empty()) text += " any-of " + std::to_string(axis.anyOf->size());
        if (axis.range == nullptr) text += " no range";
        if (axis.cells == nullptr) text += " no cells";
    }
    return text;
}

class FramePlanTest : public InWorkingDirectory {};

TEST_F(FramePlanTest, ThePlanListsTheShownAxesAndThePassingRecords)
{
    for (const ViewState& state : viewStates()) {
        SCOPED_TRACE(state.name);
        const std::unique_ptr<Application> app = startViewer({table});
        state.set(*app);
        const FramePlan plan = planFrame(*app);
        EXPECT_EQ(describeShown(plan), state.shown);
        EXPECT_EQ(plan.passing, state.passing);
        // The plan's pointer feedback and the records its hover band lights.
        EXPECT_EQ(plan.lit, state.lit);
        const PointerTarget& pointer = plan.pointer;
        const std::map<Feedback, PointerFeedback> kinds = {
            {Feedback::Nothing, PointerFeedback::Nothing},
            {Feedback::HoverBand, PointerFeedback::HoverBand},
            {Feedback::SwapTarget, PointerFeedback::SwapTarget},
            {Feedback::ValueReadout, PointerFeedback::ValueReadout},
            {Feedback::AllOfMark, PointerFeedback::ValueReadout},
            {Feedback::AnyOfMark, PointerFeedback::ValueReadout}};
        // A swap drag whose press armed no axis is a swap target that draws nothing.
        const bool swapWithoutAxis = state.feedback == Feedback::Nothing && app->leftButtonDown;
        EXPECT_EQ(pointer.feedback, swapWithoutAxis ? PointerFeedback::SwapTarget : kinds.at(state.feedback));
        // A range drag's mark and read-out stay with the dragged axis, wherever the pointer is.
        const bool rangeDrag = state.feedback == Feedback::AllOfMark || state.feedback == Feedback::AnyOfMark;
        if (pointer.feedback != PointerFeedback::Nothing && !rangeDrag && *state.axis != '\0') {
            EXPECT_EQ(*plan.shown.at(pointer.ordinal).name, state.axis);
        }
        EXPECT_EQ(pointer.bandLow, state.bandLow);
        EXPECT_EQ(pointer.bandHigh, state.bandHigh);
        for (std::size_t r = 0; r <= state.passing.size(); ++r) {
            EXPECT_EQ(recordPasses(plan, r), r < state.passing.size() && state.passing[r] == 1) << "record " << r;
        }
        // Every row drawn from the plan is the row the geometry gives by name.
        for (const ShownAxis& axis : plan.shown) {
            const std::string& name = *axis.name;
            SCOPED_TRACE("axis " + name);
            for (const Cell& cell : app->columns.at(name)) {
                EXPECT_EQ(valueRowOn(*app, axis, cell.value), rowOfValue(*app, name, cell.value)) << cell.text;
            }
            for (double value : {-100.0, 1e300}) {
                EXPECT_EQ(valueRowOn(*app, axis, value), rowOfValue(*app, name, value)) << value;
            }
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
    for (const ViewState& state : viewStates()) {
        SCOPED_TRACE(state.name);
        const std::unique_ptr<Application> app = startViewer({table});
        ASSERT_NE(app->uiFont, nullptr);
        const std::int64_t bottom = axisBottom(*app);
        state.set(*app);
        const FramePlan plan = planFrame(*app);
        const std::vector<std::uint8_t>& passing = state.passing;
        const bool hover = state.feedback == Feedback::HoverBand;
        const bool swapTarget = state.feedback == Feedback::SwapTarget;
        const bool allOfMark = state.feedback == Feedback::AllOfMark;
        const bool rangeDrag = allOfMark || state.feedback == Feedback::AnyOfMark;
        const std::string feedbackAxis = state.axis;

        // The frame without its read-out, so that every probe below reads the plot's own lines.
        TTF_Font* readoutFont = app->readoutFont;
        app->readoutFont = nullptr;
        drawOnePlot(*app);
        app->readoutFont = readoutFont;
        SurfacePtr frame = copySurface(app->screen);
        SDL_Surface* screen = frame.get();

        // The records the hover band lights put their lines over every axis.
        const std::vector<std::size_t>& lit = state.lit;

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
        for (const ShownAxis& axis : plan.shown) {
            const std::string& name = *axis.name;
            SCOPED_TRACE("axis " + name);
            const bool swapFrom = name == state.swapFrom;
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
            paint(axisTop, bottom, swapFrom ? app->brightGreen : app->darkGreen, false);
            std::vector<std::int64_t> hiddenMarkRows;
            const std::pair<const RangeMap*, SDL_Color> markLists[] = {{&app->allOfRanges, app->brightGreen},
                                                                       {&app->anyOfRanges, app->skyBlue}};
            for (const auto& [map, colour] : markLists) {
                const auto list = map->find(name);
                if (list == map->end()) continue;
                for (const ValueRange& range : list->second) {
                    const std::int64_t low = rowOfValue(*app, name, range.low);
                    const std::int64_t high = rowOfValue(*app, name, range.high);
                    if (swapFrom) {
                        hiddenMarkRows.push_back(low);
                        hiddenMarkRows.push_back(high);
                    } else {
                        paint(low, high, colour, true);
                    }
                }
            }
            if (hover && name == feedbackAxis) {
                // The band line runs between the rows of its two whole percents, over the line and marks.
                const auto bandRow = [&](int p) { return static_cast<std::int64_t>(toPixel(percentToY(*app, name, p))); };
                paint(bandRow(state.bandLow), bandRow(state.bandHigh), app->brightGreen, false);
            }
            if (swapTarget && name == feedbackAxis) paint(axisTop, bottom, app->brightGreen, false);
            if (rangeDrag && name == feedbackAxis) {
                const double anchor = allOfMark ? app->allOfAnchor : app->anyOfAnchor;
                const double current = allOfMark ? app->allOfCurrent : app->anyOfCurrent;
                paint(rowOfValue(*app, name, anchor), rowOfValue(*app, name, current),
                      allOfMark ? app->brightGreen : app->skyBlue, true);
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
        const std::string readout = state.readout;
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
