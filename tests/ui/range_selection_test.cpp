// range_selection_test - mouse values, snapping, grabbing, committing and removing ranges, without a window

#include <cmath>
#include <initializer_list>
#include <limits>
#include <string>
#include <vector>

#include "ui_support.h"

namespace {

struct Keys {
    bool ctrl;
    bool alt;
};

constexpr Keys noKey = {false, false};
constexpr Keys ctrl = {true, false};
constexpr Keys alt = {false, true};
constexpr Keys both = {true, true};

std::string describe(Keys keys)
{
    if (keys.ctrl && keys.alt) return "Ctrl+Alt";
    if (keys.ctrl) return "Ctrl";
    if (keys.alt) return "Alt";
    return "no key";
}

// Column v runs from 0 to 200, so whole percent t is the value 2t; z is constant.
const char* const spanData = "v,z\n0,5\n200,5\n";

class RangeSelection : public InWorkingDirectory {
protected:
    void load(const std::string& csv)
    {
        writeFile("data.csv", csv);
        loadDataFile(app, "data.csv");
    }
    // Arms a drag on the slot of the name, as a press in the band does.
    void arm(const std::string& name)
    {
        for (std::size_t i = 0; i < app.axes.size(); ++i) {
            if (app.axes[i].name == name) app.activeAxis = static_cast<int>(i);
        }
    }
    void hold(Keys keys)
    {
        app.ctrlDown = keys.ctrl;
        app.altDown = keys.alt;
    }
    // Puts the stored mouse height where the column reads whole percent t.
    void pointAt(const std::string& name, int t)
    {
        const int y = rowOfWholePercent(app, name, t);
        ASSERT_NE(y, -1) << "no row reads " << t << " percent on " << name;
        app.mouseY = static_cast<std::uint32_t>(y);
    }

    Application app;
};

TEST_F(RangeSelection, MouseValuesMoveInWholePercentStepsAndSnapNearTheEnds)
{
    // A Ctrl press anchors at the mouse value; the motion after it moves to the snapped one.
    load(spanData);
    struct Case {
        std::string column;
        int t;
        double value;
        double snapped;
    };
    const Case cases[] = {
        {"v", 0, 0, 0}, {"v", 1, 2, 0}, {"v", 2, 4, 0}, {"v", 3, 6, 6}, {"v", 50, 100, 100},
        // The unsnapped value never reaches the maximum.
        {"v", 97, 194, 194}, {"v", 98, 196, 200}, {"v", 99, 198, 200},
        // A column of zero span reads its minimum everywhere, snapped or not.
        {"z", 0, 5, 5}, {"z", 1, 5, 5}, {"z", 50, 5, 5}, {"z", 99, 5, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.column + " at whole percent " + std::to_string(c.t));
        arm(c.column);
        hold(ctrl);
        pointAt(c.column, c.t);
        beginRangeDrag(app);
        EXPECT_EQ(app.allOfAnchor, c.value);
        EXPECT_EQ(app.allOfCurrent, c.value);
        trackRangeDrag(app);
        EXPECT_EQ(app.allOfAnchor, c.value);
        EXPECT_EQ(app.allOfCurrent, c.snapped);
    }
}

TEST_F(RangeSelection, AFlippedAxisReadsItsTopAsTheMinimum)
{
    load(spanData);
    struct Case {
        bool flipped;
        int pressRow;
        int releaseRow;
        const char* expected;
    };
    // Row 21 lies just below the axis top, 319 just above its bottom, 170 at its middle.
    const Case cases[] = {
        {false, 21, 319, "[0, 198]"},
        {true, 21, 319, "[0, 200]"},
        {false, 21, 170, "[100, 198]"},
        {true, 21, 170, "[0, 100]"},
    };
    for (const Case& c : cases) {
        app.flipped["v"] = c.flipped;
        app.allOfRanges["v"].clear();
        arm("v");
        hold(ctrl);
        app.mouseY = c.pressRow;
        beginRangeDrag(app);
        app.mouseY = c.releaseRow;
        commitRangeDrag(app);
        EXPECT_EQ(rangesOf(app.allOfRanges, "v"), c.expected)
            << (c.flipped ? "flipped" : "upright") << ", rows " << c.pressRow << " to " << c.releaseRow;
    }
}

TEST_F(RangeSelection, ADragAppendsTheRangeBetweenPressAndReleaseToTheMapOfItsKeys)
{
    struct Case {
        const char* column;
        Keys press;
        int pressT;
        Keys motion;
        int motionT;  // -1: no motion
        Keys release;
        int releaseT;
        const char* allOf;
        const char* anyOf;
    };
    const Case cases[] = {
        {"v", ctrl, 30, ctrl, 70, ctrl, 70, "[60, 140]", ""},
        {"v", ctrl, 70, ctrl, 30, ctrl, 30, "[60, 140]", ""},
        {"v", alt, 30, alt, 70, alt, 70, "", "[60, 140]"},
        // A click without moving marks a zero-width range.
        {"v", ctrl, 50, noKey, -1, ctrl, 50, "[100, 100]", ""},
        // Releases snap to the ends at 2 and 98 percent; presses never snap.
        {"v", ctrl, 30, noKey, -1, ctrl, 2, "[0, 60]", ""},
        {"v", ctrl, 30, noKey, -1, ctrl, 3, "[6, 60]", ""},
        {"v", ctrl, 30, noKey, -1, ctrl, 98, "[60, 200]", ""},
        {"v", ctrl, 30, noKey, -1, ctrl, 97, "[60, 194]", ""},
        {"v", ctrl, 1, noKey, -1, ctrl, 1, "[0, 2]", ""},
        {"v", ctrl, 99, noKey, -1, ctrl, 99, "[198, 200]", ""},
        // With both keys the press and the release take Alt's pair and map.
        {"v", both, 30, both, 70, both, 70, "", "[60, 140]"},
        // The keys at the release choose the map; the anchor is what the last press left in it.
        {"v", ctrl, 30, ctrl, 70, alt, 70, "", "[-100, 140]"},
        {"z", ctrl, 30, ctrl, 70, ctrl, 70, "[5, 5]", ""},
        {"z", alt, 1, alt, 99, alt, 99, "", "[5, 5]"},
    };
    load(spanData);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.column) + ": " + describe(c.press) + " press at " +
                                  std::to_string(c.pressT) + ", " + describe(c.release) + " release at " +
                                  std::to_string(c.releaseT));
        for (RangeMap* map : {&app.allOfRanges, &app.anyOfRanges}) {
            for (auto& entry : *map) entry.second.clear();
        }
        // The drag values as start-up leaves them.
        app.allOfAnchor = app.allOfCurrent = app.anyOfAnchor = app.anyOfCurrent = -100;
        arm(c.column);
        hold(c.press);
        pointAt(c.column, c.pressT);
        beginRangeDrag(app);
        if (c.motionT != -1) {
            hold(c.motion);
            pointAt(c.column, c.motionT);
            trackRangeDrag(app);
        }
        hold(c.release);
        pointAt(c.column, c.releaseT);
        commitRangeDrag(app);
        EXPECT_EQ(rangesOf(app.allOfRanges, c.column), c.allOf);
        EXPECT_EQ(rangesOf(app.anyOfRanges, c.column), c.anyOf);
    }
}

TEST_F(RangeSelection, MotionMovesCtrlsPairFirstAndThePressFixesTheAnchor)
{
    load(spanData);
    struct Case {
        Keys keys;
        int pressT;
        int motionT;
        double allOfAnchor, allOfCurrent;
        double anyOfAnchor, anyOfCurrent;
    };
    const Case cases[] = {
        {ctrl, 30, 70, 60, 140, -7, -7},
        {ctrl, 30, 99, 60, 200, -7, -7},
        {ctrl, 30, 1, 60, 0, -7, -7},
        {alt, 30, 70, -7, -7, 60, 140},
        // Both keys: the press anchors Alt's pair, the motion moves Ctrl's, so the drawn range stays put.
        {both, 30, 70, -7, 140, 60, 60},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(describe(c.keys) + " from " + std::to_string(c.pressT) + " to " +
                                  std::to_string(c.motionT));
        app.allOfAnchor = app.allOfCurrent = app.anyOfAnchor = app.anyOfCurrent = -7;
        arm("v");
        hold(c.keys);
        pointAt("v", c.pressT);
        beginRangeDrag(app);
        pointAt("v", c.motionT);
        trackRangeDrag(app);
        EXPECT_EQ(app.allOfAnchor, c.allOfAnchor);
        EXPECT_EQ(app.allOfCurrent, c.allOfCurrent);
        EXPECT_EQ(app.anyOfAnchor, c.anyOfAnchor);
        EXPECT_EQ(app.anyOfCurrent, c.anyOfCurrent);
    }
}

TEST_F(RangeSelection, APressNearARangeEndTakesTheRangeUp)
{
    struct Case {
        const char* label;
        RangeList before;
        int pressT;
        double anchor;
        double current;
        const char* left;
    };
    // The span is 200, so the grab tolerance is 10 and whole percent t is the value 2t.
    const Case cases[] = {
        {"near the low end", {{60, 140}}, 32, 140, 64, ""},
        {"on the tolerance's edge", {{60, 140}}, 35, 140, 70, ""},
        {"just beyond it", {{60, 140}}, 36, 72, 72, "[60, 140]"},
        {"below the low end", {{60, 140}}, 25, 140, 50, ""},
        {"near the high end", {{60, 140}}, 68, 60, 136, ""},
        {"inside, far from both ends", {{60, 140}}, 50, 100, 100, "[60, 140]"},
        {"a narrow range: the low end wins", {{100, 110}}, 52, 110, 104, ""},
        {"the first range that is near", {{20, 40}, {60, 140}}, 31, 140, 62, "[20, 40]"},
        {"the first in list order", {{60, 140}, {50, 70}}, 31, 140, 62, "[50, 70]"},
        {"the high end of an earlier range", {{40, 56}, {60, 140}}, 30, 40, 60, "[60, 140]"},
    };
    load(spanData);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        app.allOfRanges["v"] = c.before;
        app.anyOfRanges["v"] = c.before;
        arm("v");
        hold(ctrl);
        pointAt("v", c.pressT);
        beginRangeDrag(app);
        EXPECT_EQ(app.allOfAnchor, c.anchor);
        EXPECT_EQ(app.allOfCurrent, c.current);
        EXPECT_EQ(rangesOf(app.allOfRanges, "v"), c.left);
        EXPECT_EQ(rangesOf(app.anyOfRanges, "v"), describeRanges(c.before))
            << "Ctrl grabs from its own map";
    }
}

TEST_F(RangeSelection, ATakenRangeIsReplacedByTheRangeFromItsOtherEndToTheRelease)
{
    load(spanData);
    app.anyOfRanges["v"] = {{10, 20}, {60, 140}};
    arm("v");
    hold(alt);
    pointAt("v", 69);
    beginRangeDrag(app);
    pointAt("v", 90);
    commitRangeDrag(app);
    EXPECT_EQ(rangesOf(app.anyOfRanges, "v"), "[10, 20] [60, 180]");
}

TEST_F(RangeSelection, TheToleranceIsFivePercentOfTheSpanEvenForTheLargestSpans)
{
    const double largest = std::numeric_limits<double>::max();
    struct Case {
        double span;
        double tolerance;
    };
    const Case cases[] = {
        {200, 10},
        {0, 0},
        // Multiplying first would overflow to infinity here.
        {largest, largest / 100 * 5},
        // The span of a column without cells runs from the largest double down to 0.
        {-largest, -largest / 100 * 5},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(grabTolerance(c.span), c.tolerance) << "span " << c.span;
        EXPECT_TRUE(std::isfinite(grabTolerance(c.span))) << "span " << c.span;
    }

    // On a column spanning nearly every double a range far from the press stays where it is.
    load("huge\n0\n1e308\n");
    app.allOfRanges["huge"] = {{0, 0}};
    arm("huge");
    hold(ctrl);
    pointAt("huge", 50);
    beginRangeDrag(app);
    EXPECT_EQ(rangesOf(app.allOfRanges, "huge"), "[0, 0]");
    EXPECT_GT(app.allOfAnchor, 1e307) << "the press anchors a new range at mid-span";
}

TEST_F(RangeSelection, TheAllOfAnchorIsTheOneTheLastCtrlPressLeft)
{
    load(spanData);
    arm("v");
    hold(ctrl);
    pointAt("v", 30);
    beginRangeDrag(app);
    // An Alt press anchors Alt's pair and leaves Ctrl's alone.
    hold(alt);
    pointAt("v", 80);
    beginRangeDrag(app);
    hold(ctrl);
    pointAt("v", 90);
    commitRangeDrag(app);
    EXPECT_EQ(rangesOf(app.allOfRanges, "v"), "[60, 180]");
    EXPECT_EQ(rangesOf(app.anyOfRanges, "v"), "");
}

TEST_F(RangeSelection, MissingEntriesMakeEveryOperationDoNothing)
{
    load(spanData);
    app.allOfAnchor = app.allOfCurrent = -7;

    // No ColumnRange: the pair keeps its values and nothing is appended or removed.
    app.columnRanges.erase("v");
    app.allOfRanges["v"] = {{0, 200}};
    arm("v");
    hold(ctrl);
    pointAt("v", 50);
    beginRangeDrag(app);
    trackRangeDrag(app);
    commitRangeDrag(app);
    clearRangesAt(app, "v");
    EXPECT_EQ(app.allOfAnchor, -7);
    EXPECT_EQ(app.allOfCurrent, -7);
    EXPECT_EQ(rangesOf(app.allOfRanges, "v"), "[0, 200]");

    // No list in the map: the press still anchors, the release appends nowhere and creates no list.
    app.columnRanges["v"] = {0, 200};
    app.allOfRanges.erase("v");
    app.anyOfRanges.erase("v");
    pointAt("v", 50);
    beginRangeDrag(app);
    EXPECT_EQ(app.allOfAnchor, 100);
    EXPECT_EQ(app.allOfCurrent, 100);
    commitRangeDrag(app);
    clearRangesAt(app, "v");
    EXPECT_EQ(app.allOfRanges.count("v"), 0u);
    EXPECT_EQ(app.anyOfRanges.count("v"), 0u);

    // No drag armed: nothing to act on.
    app.activeAxis = -1;
    app.allOfRanges["v"] = {};
    beginRangeDrag(app);
    commitRangeDrag(app);
    EXPECT_EQ(rangesOf(app.allOfRanges, "v"), "");
}

TEST_F(RangeSelection, ClearingRemovesEveryRangeHoldingTheUnsnappedValueFromBothMaps)
{
    struct Case {
        int t;
        RangeList allOf;
        RangeList anyOf;
        const char* allOfLeft;
        const char* anyOfLeft;
    };
    const Case cases[] = {
        {22, {{10, 50}, {40, 100}, {120, 130}}, {{0, 200}, {150, 160}}, "[120, 130]", "[150, 160]"},
        // Both ends are included; the other ranges keep their order.
        {22, {{44, 44}, {1, 2}, {40, 44}, {44.5, 50}, {3, 4}}, {}, "[1, 2] [44.5, 50] [3, 4]", ""},
        // At whole percent 1 the value is 2, not the snapped minimum 0.
        {1, {{0, 1}, {2, 3}}, {{0, 1.5}}, "[0, 1]", "[0, 1.5]"},
        {50, {}, {}, "", ""},
    };
    load(spanData);
    for (const Case& c : cases) {
        app.allOfRanges["v"] = c.allOf;
        app.anyOfRanges["v"] = c.anyOf;
        app.allOfRanges["z"] = {{0, 200}};
        pointAt("v", c.t);
        clearRangesAt(app, "v");
        SCOPED_TRACE("at whole percent " + std::to_string(c.t) + ", all-of " + describeRanges(c.allOf));
        EXPECT_EQ(rangesOf(app.allOfRanges, "v"), c.allOfLeft);
        EXPECT_EQ(rangesOf(app.anyOfRanges, "v"), c.anyOfLeft);
        EXPECT_EQ(rangesOf(app.allOfRanges, "z"), "[0, 200]") << "another column's ranges stay";
    }
}

}  // namespace
