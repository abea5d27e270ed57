// geometry_test - where the axes stand, percents and rows, coordinates for SDL, text placement

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "pixels.h"
#include "render/plot_internal.h"
#include "ui/interaction.h"

namespace {

// Slots named c0, c1, ... with visibility from a pattern of '1' (shown) and '0' (hidden).
void layOut(Application& app, const std::string& pattern)
{
    app.axes.clear();
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        app.axes.push_back({"c" + std::to_string(i), pattern[i] == '1'});
    }
}

std::vector<std::int64_t> shownXs(const Application& app)
{
    std::vector<std::int64_t> xs;
    for (const ShownAxisPlace& axis : shownAxes(app)) xs.push_back(axis.x);
    return xs;
}

class Geometry : public InWorkingDirectory {
protected:
    Application app;
};

class WorkedLayout : public InWorkingDirectory {};

// The layout's numbers written out by hand, so that a wrong constant fails here while every other test
// takes its places from the layout functions.
TEST_F(WorkedLayout, AThousandByFourHundredWithFiveAxes)
{
    auto app = startViewer({csvOf({"a,b,c,d,e", "0,0,0,0,0", "200,200,200,200,200"}), 1000, 400});
    EXPECT_EQ(axisSpacing(*app), 234);
    EXPECT_EQ(shownXs(*app), (std::vector<std::int64_t>{32, 266, 500, 734, 968}));
    // Every axis runs from row 20 to row 320; the plot band lies strictly between.
    EXPECT_EQ(axisTop, 20);
    EXPECT_EQ(axisBottom(*app), 320);
    EXPECT_FALSE(inPlotBand(*app, 20));
    EXPECT_TRUE(inPlotBand(*app, 21));
    EXPECT_TRUE(inPlotBand(*app, 319));
    EXPECT_FALSE(inPlotBand(*app, 320));
    // Bottom labels from row 320, names from 335, top labels from 4.
    EXPECT_EQ(axisNameTop(*app), 335);
    EXPECT_EQ(topLabelY, 4);
    // Range ticks from x - 2 to x + 2; the hover band at mouse row 170 (percent 50) spans percents 46 to 54,
    // rows 182 up to 158.
    EXPECT_EQ(tickHalfWidth, 2);
    EXPECT_EQ(bandHalfWidth, 4);
    EXPECT_EQ(toPixel(rowAtPercent(400, false, 50 - bandHalfWidth)), 182);
    EXPECT_EQ(toPixel(rowAtPercent(400, false, 50 + bandHalfWidth)), 158);
    // A read-out 80 wide: at x 522 with the mouse at 500; at 808, left of it, with the mouse at 900.
    // It stands 10 rows below the mouse.
    app->mouseX = 500;
    EXPECT_EQ(readoutLeft(*app, 80), 522);
    app->mouseX = 900;
    EXPECT_EQ(readoutLeft(*app, 80), 808);
    EXPECT_EQ(readoutBelowMouse, 10);

    // The control bar's row is 370; its first item starts at x 15 and the next 15 pixels after it ends.
    EXPECT_EQ(controlBarTop(*app), 370);
    std::vector<TextRect> items;
    walkControlBar(*app,
                   [&items](const ControlBarItem&, const TextRect& rect, SDL_Surface*) { items.push_back(rect); });
    ASSERT_EQ(items.size(), 8u);
    EXPECT_EQ(items[0].x, 15);
    EXPECT_EQ(items[0].y, 370);
    EXPECT_EQ(items[1].x, 15 + items[0].w + 15);
}

TEST_F(Geometry, ShownAxesAreEvenlySpacedAndHiddenSlotsTakeNoRoom)
{
    struct Case {
        std::uint32_t width;
        const char* pattern;
        std::int64_t spacing;
        std::vector<std::int64_t> xs;
    };
    const Case cases[] = {
        {1000, "11111", 234, {32, 266, 500, 734, 968}},
        {1000, "11111111", 133, {32, 165, 298, 431, 564, 697, 830, 963}},
        {1000, "111", 468, {32, 500, 968}},
        {1000, "101", 936, {32, 968}},
        {1000, "0011", 936, {32, 968}},
        // One shown axis stands at the left edge of the axis room.
        {1000, "010", 936, {32}},
        {1000, "000", 0, {}},
        // Windows too narrow for the side room place every axis at 32, never further left.
        {64, "111", 0, {32, 32, 32}},
        {10, "11", 0, {32, 32}},
        {65, "111", 0, {32, 32, 32}},
        {66, "111", 1, {32, 33, 34}},
    };
    for (const Case& c : cases) {
        app.windowWidth = c.width;
        layOut(app, c.pattern);
        EXPECT_EQ(axisSpacing(app), c.spacing) << "width " << c.width << ", slots " << c.pattern;
        EXPECT_EQ(shownXs(app), c.xs) << "width " << c.width << ", slots " << c.pattern;
    }
}

TEST_F(Geometry, AxisXFindsTheFirstShownSlotOfTheName)
{
    app.axes = {{"a", true}, {"b", false}, {"c", true}, {"a", true}};
    EXPECT_EQ(axisX(app, "a"), 32);
    // The hidden b takes no room, so c has ordinal 1.
    EXPECT_EQ(axisX(app, "c"), 500);
    EXPECT_EQ(axisX(app, "b"), 0);
    EXPECT_EQ(axisX(app, "missing"), 0);

    app.axes = {{"a", false}, {"a", true}, {"c", true}};
    EXPECT_EQ(axisX(app, "a"), 32) << "a hidden slot does not hide a shown slot of the same name";
}

TEST_F(Geometry, NearestAxisPrefersTheLeftOneOnATie)
{
    struct Case {
        const char* pattern;
        std::int64_t x;
        int index;
        int ordinal;
    };
    const Case cases[] = {
        // Spacing 234: axes at 32 and 266, the middle 149 is 117 from each.
        {"11111", 149, 0, 0},
        {"11111", 150, 1, 1},
        {"11111", -5000, 0, 0},
        {"11111", 5000, 4, 4},
        {"11111", 500, 2, 2},
        // Hidden slots keep their index but take no ordinal.
        {"0101", 0, 1, 0},
        {"0101", 968, 3, 1},
        {"0101", 500, 1, 0},
        {"0000", 500, -1, -1},
        {"", 500, -1, -1},
    };
    for (const Case& c : cases) {
        layOut(app, c.pattern);
        SCOPED_TRACE("slots " + std::string(c.pattern) + ", x " + std::to_string(c.x));
        const std::optional<ShownAxisPlace> pick = nearestAxis(app, c.x);
        ASSERT_EQ(pick.has_value(), c.index != -1);
        if (!pick) continue;
        EXPECT_EQ(static_cast<int>(pick->index), c.index);
        EXPECT_EQ(pick->ordinal, c.ordinal);
    }
}

TEST_F(Geometry, MousePercentDividesBeforeItMultiplies)
{
    struct Case {
        std::uint32_t mouseY;
        bool flipped;
        double percent;
        int whole;
    };
    const Case cases[] = {
        {21, false, 299.0 / 300 * 100, 99},
        {21, true, 1.0 / 300 * 100, 0},
        {319, false, 1.0 / 300 * 100, 0},
        {319, true, 299.0 / 300 * 100, 99},
        {170, false, 50.0, 50},
        {170, true, 50.0, 50},
        // 87 / 300 * 100 is just below 29; 100 * 87 / 300 would be exactly 29.
        {233, false, 87.0 / 300 * 100, 28},
        {233, true, 213.0 / 300 * 100, 71},
    };
    app.windowHeight = 400;
    app.axes = {{"a", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE("y " + std::to_string(c.mouseY) + (c.flipped ? ", flipped" : ", upright"));
        app.mouseY = c.mouseY;
        app.flipped["a"] = c.flipped;
        EXPECT_DOUBLE_EQ(mousePercent(app, "a"), c.percent);
        EXPECT_EQ(wholeMousePercent(app, "a"), c.whole);
        EXPECT_EQ(percentAtRow(400, c.flipped, c.mouseY), mousePercent(app, "a"));
    }
    app.flipped.clear();
    app.mouseY = 21;
    EXPECT_EQ(wholeMousePercent(app, "a"), 99) << "a column without a flip entry is upright";
}

TEST_F(Geometry, PercentsBecomeRowsWithTheMinimumAtTheBottomUnlessFlipped)
{
    struct Case {
        double percent;
        bool flipped;
        double row;
    };
    const Case cases[] = {
        {50, false, 170}, {50, true, 170}, {0, false, 320}, {0, true, 20},
        {4, false, 308},  {4, true, 32},   {100, false, 20}, {100, true, 320},
        // Percents outside the span land outside the axis, not on its ends.
        {-50, false, 470}, {150, true, 470},
    };
    app.windowHeight = 400;
    for (const Case& c : cases) {
        SCOPED_TRACE("percent " + std::to_string(c.percent) + (c.flipped ? ", flipped" : ", upright"));
        app.flipped["a"] = c.flipped;
        EXPECT_DOUBLE_EQ(percentToY(app, "a", c.percent), c.row);
        EXPECT_DOUBLE_EQ(rowAtPercent(400, c.flipped, c.percent), c.row);
    }
}

TEST_F(Geometry, RowToPercentIsTheInverseOfPercentToRow)
{
    for (std::int64_t height : {400, 173, 1000}) {
        for (bool flipped : {false, true}) {
            SCOPED_TRACE("height " + std::to_string(height) + (flipped ? ", flipped" : ", upright"));
            // Every row of the axis, its two ends included, maps to a percent and back to itself.
            for (std::int64_t row = axisTop; row <= height - axisBottomMargin; ++row) {
                const double percent = percentAtRow(height, flipped, row);
                ASSERT_NEAR(rowAtPercent(height, flipped, percent), static_cast<double>(row), 1e-9) << "row " << row;
            }
            EXPECT_EQ(percentAtRow(height, flipped, flipped ? axisTop : height - axisBottomMargin), 0.0);
            EXPECT_EQ(percentAtRow(height, flipped, flipped ? height - axisBottomMargin : axisTop), 100.0);
        }
    }
}

TEST_F(Geometry, LowWindowsGiveFiniteAnswers)
{
    app.axes = {{"a", true}, {"b", true}};
    for (std::uint32_t height : {0u, 50u, 100u, 101u}) {
        app.windowHeight = height;
        for (std::uint32_t y : {0u, 21u, 60u}) {
            app.mouseY = y;
            EXPECT_TRUE(std::isfinite(mousePercent(app, "a"))) << "height " << height << ", y " << y;
            EXPECT_TRUE(std::isfinite(percentToY(app, "a", 37.0))) << "height " << height;
        }
        EXPECT_FALSE(inPlotBand(app, 20)) << "height " << height;
        EXPECT_EQ(axisBottom(app), static_cast<std::int64_t>(height) - 80) << "the bottom does not wrap";
    }
    app.windowHeight = 400;
    EXPECT_FALSE(inPlotBand(app, 20));
    EXPECT_TRUE(inPlotBand(app, 21));
    EXPECT_TRUE(inPlotBand(app, 319));
    EXPECT_FALSE(inPlotBand(app, 320));
}

TEST(Pixels, CoordinatesAreTruncatedThenClampedTo16Bits)
{
    struct Case {
        double coordinate;
        Sint16 pixel;
    };
    const double huge = std::numeric_limits<double>::max();
    const double infinity = std::numeric_limits<double>::infinity();
    const Case cases[] = {
        {12.9, 12},         {-12.9, -12},       {0.999, 0},          {-0.999, 0},
        {32767.5, 32767},   {32768.0, 32767},   {-32768.9, -32768},  {-40000.0, -32768},
        {1e300, 32767},     {-1e300, -32768},   {huge, 32767},       {infinity, 32767},
        {-infinity, -32768},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(toPixel(c.coordinate), c.pixel) << "coordinate " << c.coordinate;
    }
    EXPECT_EQ(toPixel(std::numeric_limits<double>::quiet_NaN()), 0);

    const std::int64_t wide[] = {0, 123, -123, 32767, 32768, 65536 + 10, -32769, std::int64_t(1) << 40};
    const Sint16 expected[] = {0, 123, -123, 32767, 32767, 32767, -32768, 32767};
    for (std::size_t i = 0; i < std::size(wide); ++i) {
        EXPECT_EQ(toPixel(wide[i]), expected[i]) << "coordinate " << wide[i];
    }
}

TEST_F(Geometry, ValueRowsOfFarValuesStayOnTheirSideOfTheAxis)
{
    app.windowHeight = 400;
    app.columnRanges["tiny"] = {0.0, 1e-300};
    app.columnRanges["wide"] = {0.0, 200.0};
    struct Case {
        std::string name;
        bool flipped;
        double value;
        Sint16 row;
    };
    const Case cases[] = {
        {"wide", false, 0.0, 320},      {"wide", false, 200.0, 20}, {"wide", true, 0.0, 20},
        {"wide", false, 100.0, 170},    {"wide", false, 92.0, 182},
        // The drag start value -100.0 lies below the minimum: under the axis bottom on an upright axis.
        {"wide", false, -100.0, 470},   {"wide", true, -100.0, -130},
        // On a column of tiny span the same value is astronomically far away, and must not wrap.
        {"tiny", false, -100.0, 32767}, {"tiny", true, -100.0, -32768},
        {"tiny", false, 1e-300, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + (c.flipped ? ", flipped" : ", upright") + ", value " +
                     std::to_string(c.value));
        app.flipped[c.name] = c.flipped;
        EXPECT_EQ(rowOfValue(app, c.name, c.value), c.row);
    }
}

TEST_F(Geometry, LabelsKeepTheirLeftEdgeAndNamesTheirRightEdgeInTheWindow)
{
    struct Case {
        std::int64_t x;
        int w;
        std::int64_t label;
        std::int64_t name;
    };
    const Case cases[] = {
        {500, 80, 460, 460},
        {500, 81, 460, 460},
        {32, 100, 0, 0},
        {968, 100, 900, 900},
        // Wider than the window: a label starts at the left edge, a name ends at the right edge.
        {32, 1200, 0, -200},
        {968, 1200, -200, -200},
        {32, 1000, 0, 0},
    };
    app.windowWidth = 1000;
    for (const Case& c : cases) {
        SCOPED_TRACE("x " + std::to_string(c.x) + ", w " + std::to_string(c.w));
        EXPECT_EQ(labelLeft(app, c.x, c.w), c.label);
        EXPECT_EQ(nameLeft(app, c.x, c.w), c.name);
    }
}

}  // namespace
