// plot_frame_test - the axes, their value labels and names, the range marks, read back from the screen

#include <string>
#include <vector>

#include "pixels.h"

namespace {

// These tests draw a frame and read the screen's pixels back, comparing them with positions worked
// out from the same layout helpers the viewer exposes. Each test starts a viewer on a small CSV,
// sets its state directly, calls drawOnePlot and only then samples or compares areas. Expected
// texts are blitted onto a separate surface with the viewer's own styles, so a comparison checks
// place, font and colour at once. Axis columns are left out of the text comparisons and tested row
// by row instead. The small functions turn layout values into int pixel positions, and MarkedRows
// carries the rows at which range marks should change an axis's colour.
class PlotFrame : public InWorkingDirectory {};

// The x of shown axis k, as an int for the pixel helpers.
int axisAt(const Application& app, int ordinal)
{
    // The ordinal counts shown axes only, so it is no index into app.axes once a slot is hidden:
    // with "10111" visible, ordinal 1 is column c.
    return static_cast<int>(shownAxes(app).at(static_cast<std::size_t>(ordinal)).x);
}

// The last row of the axis line, so loops over an axis include it. The bottom value label starts
// on this same row, which is why checks for stray text begin one row further down.
int bottomRow(const Application& app)
{
    return static_cast<int>(axisBottom(app));
}

// The row halfway down the axes.
int middleRow(const Application& app)
{
    // Integer division: an axis from row 20 to row 320 gives 170.
    return static_cast<int>((axisTop + axisBottom(app)) / 2);
}

// Both end rows belong to the line, so the row loop includes them, and the row just above must not
// have the axis colour. The same check runs with slots hidden, where the remaining axes take new
// positions.
TEST_F(PlotFrame, AxisLinesStandAtTheirXOverTheirWholeLength)
{
    struct Case {
        std::uint32_t width;
        std::uint32_t height;
        // One character per column in file order, '1' for shown. The field shown must equal the
        // number of ones.
        const char* visible;
        int shown;
    };
    const Case cases[] = {
        {1000, 400, "11111", 5},
        {1000, 400, "10111", 4},
        {1000, 400, "00100", 1},
        {600, 300, "11111", 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + ", shown " + c.visible);
        // The two records run along the bottom and top rows of the axes. Expecting the axis colour
        // on those rows as well requires the axis to lie over the records that meet it there.
        auto app = startViewer({csvOf({"a,b,c,d,e", "0,0,0,0,0", "200,200,200,200,200"}), c.width, c.height});
        // Must be read before the loop below hides anything, because afterwards ordinal 1 names a
        // different column at a different x.
        const int secondWithAllShown = axisAt(*app, 1);
        for (std::size_t i = 0; i < app->axes.size(); ++i) app->axes[i].visible = c.visible[i] == '1';
        drawOnePlot(*app);

        // Stops the case here if the count is off, since axisAt looks up each ordinal below it.
        ASSERT_EQ(shownAxisCount(*app), c.shown);
        for (int k = 0; k < c.shown; ++k) {
            const int x = axisAt(*app, k);
            for (int y = static_cast<int>(axisTop); y <= bottomRow(*app); ++y) {
                ASSERT_TRUE(pixelIs(app->screen, x, y, app->darkGreen, "axis-lines")) << "axis " << k;
            }
            EXPECT_FALSE(sameColour(pixelAt(app->screen, x, static_cast<int>(axisTop) - 1), app->darkGreen))
                << "x " << x;
        }
        // Where the second axis stands with every slot shown there is none once it is hidden.
        if (c.visible == std::string("10111")) {
            // The records stay on the end rows, so the middle row at this x is black unless an
            // axis is drawn there.
            EXPECT_TRUE(pixelIs(app->screen, secondWithAllShown, middleRow(*app), {0, 0, 0, 0}, "hidden-axis"));
        }
        app.reset();
    }
}

// The order matters: the number of each enumerator picks its row from the tops array in the test
// below. Reordering one without the other compares texts at the wrong height.
enum class Element { BottomLabel, TopLabel, Name };
// Centred puts the text's middle on the axis. The other two apply when that would cross a window
// edge. A text wider than the whole window cannot satisfy both edges: a value label then keeps its
// start visible at the left edge, while an axis name keeps its end visible at the right edge.
enum class Placement { Centred, AtLeftEdge, EndsAtRightEdge };

// The expected text is drawn alone on a black surface at the computed corner, and the area it
// covers is compared with the same area of a fresh plot. Text, size and placement must therefore
// match to the pixel.
TEST_F(PlotFrame, LabelsAndNamesAreCentredThenKeptInsideTheWindowByTheirOwnRule)
{
    // Leading zeros widen the text without changing the number 5. The value label shows the cell's
    // text, so this makes a wide label from an ordinary value.
    const std::string wideNumber = std::string(30, '0') + "5";
    const std::string widerThanWindow = std::string(200, '0') + "5";
    const std::string wideName(12, 'W');
    const std::string nameWiderThanWindow(120, 'W');
    struct Case {
        std::string csv;
        int ordinal;
        Element element;
        std::string text;
        Placement placement;
    };
    // One record per file puts every record line at mid-height, away from the texts.
    const Case cases[] = {
        {"abc\n5\n", 0, Element::Name, "abc", Placement::Centred},
        {"abc\n5\n", 0, Element::BottomLabel, "5", Placement::Centred},
        {"abc\n5\n", 0, Element::TopLabel, "5", Placement::Centred},
        {"a,b,c\n5,6,7\n", 1, Element::TopLabel, "6", Placement::Centred},
        {"n\n" + wideNumber + "\n", 0, Element::TopLabel, wideNumber, Placement::AtLeftEdge},
        {"n\n" + wideNumber + "\n", 0, Element::BottomLabel, wideNumber, Placement::AtLeftEdge},
        {"a,b\n5," + wideNumber + "\n", 1, Element::TopLabel, wideNumber, Placement::EndsAtRightEdge},
        {"n\n" + widerThanWindow + "\n", 0, Element::BottomLabel, widerThanWindow, Placement::AtLeftEdge},
        {wideName + "\n5\n", 0, Element::Name, wideName, Placement::AtLeftEdge},
        {"a," + wideName + "\n5,6\n", 1, Element::Name, wideName, Placement::EndsAtRightEdge},
        {nameWiderThanWindow + "\n5\n", 0, Element::Name, nameWiderThanWindow, Placement::EndsAtRightEdge},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("text " + c.text.substr(0, 20) + " on axis " + std::to_string(c.ordinal));
        auto app = startViewer({c.csv});
        drawOnePlot(*app);

        // Names and value labels have separate styles, so the width that decides the placement has
        // to be measured with the matching one.
        const TextStyle style = c.element == Element::Name ? nameStyle(*app) : labelStyle(*app);
        const TextSize size = measureText(style, c.text);
        // A width of zero would leave no pixels to compare, and the case would pass without
        // testing anything.
        ASSERT_GT(size.w, 0);
        const int x = axisAt(*app, c.ordinal);
        const int width = static_cast<int>(app->windowWidth);
        // Integer division drops the half pixel: a text 7 wide starts 3 pixels left of the axis.
        int left = x - size.w / 2;
        if (c.placement == Placement::AtLeftEdge) left = 0;
        // Negative for a text wider than the window: 1300 pixels in a window of 1000 start at
        // -300, so the last 1000 are visible.
        if (c.placement == Placement::EndsAtRightEdge) left = width - size.w;
        // Indexed by Element, in its order: bottom label, top label, name.
        const std::int64_t tops[] = {axisBottom(*app), topLabelY, axisNameTop(*app)};
        const int top = static_cast<int>(tops[static_cast<int>(c.element)]);

        SurfacePtr expected = copySurface(app->screen);
        clearScreen(*app);
        // The copy is taken for its size and pixel format only. Blanking it removes the earlier
        // frame, leaving the text as its sole content.
        SDL_FillRect(expected.get(), nullptr, 0);
        blitText(expected.get(), style, c.text, left, top);
        drawPlot(*app);
        // The axis line ends on the bottom label's first row; compare beside it.
        EXPECT_TRUE(sameArea(app->screen, expected.get(), left, top, x, top + size.h, "texts"));
        // The second part starts at x + 1 because the first ends before x, so together they cover
        // the text except for the axis column.
        EXPECT_TRUE(sameArea(app->screen, expected.get(), x + 1, top, left + size.w, top + size.h, "texts"));
        app.reset();
    }
}

// Labels come from the cell that holds the lowest or highest value, as written: "0.50" keeps its
// trailing zero and "007" its leading ones. Flipping the axis exchanges the two texts. For a
// column of words the ends are the first and the last code.
TEST_F(PlotFrame, EachEndIsLabelledWithTheTextOfTheValueDrawnThere)
{
    struct Case {
        std::string csv;
        bool flipped;
        std::string bottom;
        std::string top;
    };
    const Case cases[] = {
        {"n\n7\n0.50\n12\n", false, "0.50", "12"},
        {"n\n7\n0.50\n12\n", true, "12", "0.50"},
        {"n\n007\n12\n", false, "007", "12"},
        // Codes follow first appearance: red 0, green 1, blue 2, gray 3.
        {"c\nred\ngreen\nred\nblue\ngray\n", false, "red", "gray"},
        {"c\nred\ngreen\nred\nblue\ngray\n", true, "gray", "red"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.csv + (c.flipped ? " flipped" : " upright"));
        auto app = startViewer({c.csv});
        app->flipped[app->axes[0].name] = c.flipped;
        // Copied before the plot is drawn, so that the two labels blitted below are what it adds
        // to the bare screen.
        SurfacePtr expected = copySurface(app->screen);
        const TextStyle style = labelStyle(*app);
        const int x = axisAt(*app, 0);
        const int bottom = bottomRow(*app);
        const int nameTop = static_cast<int>(axisNameTop(*app));
        const int width = static_cast<int>(app->windowWidth);
        for (const auto& [text, top] : {std::pair{c.bottom, bottom}, std::pair{c.top, static_cast<int>(topLabelY)}}) {
            const TextSize size = measureText(style, text);
            // Only the left limit is applied, because a single axis stands near the left edge and
            // these texts are short. With the axis at x 32, a text 80 wide would start at -8 and
            // is moved to 0.
            blitText(expected.get(), style, text, x - size.w / 2 < 0 ? 0 : x - size.w / 2, top);
        }
        drawOnePlot(*app);
        // Rows between the labels hold the axis; compare the label rows beside it.
        const int axisTopRow = static_cast<int>(axisTop);
        // The four areas span the full window width on both sides of the axis, so a label drawn
        // twice or in the wrong place fails too. They stop at nameTop because the expected surface
        // holds no axis name.
        EXPECT_TRUE(sameArea(app->screen, expected.get(), 0, 0, x, axisTopRow, "end-labels"));
        EXPECT_TRUE(sameArea(app->screen, expected.get(), x + 1, 0, width, axisTopRow, "end-labels"));
        EXPECT_TRUE(sameArea(app->screen, expected.get(), 0, bottom, x, nameTop, "end-labels"));
        EXPECT_TRUE(sameArea(app->screen, expected.get(), x + 1, bottom, width, nameTop, "end-labels"));
        app.reset();
    }
}

TEST_F(PlotFrame, AColumnWithoutCellsOrRangeStillHasItsNameAndLine)
{
    // Column b has no cell under its header.
    auto app = startViewer({csvOf({"a,b", "1"})});
    // "Not found" is drawn in the value label style, in the place where the highest value's text
    // would be.
    const TextStyle style = labelStyle(*app);
    const int width = static_cast<int>(app->windowWidth);
    const int height = static_cast<int>(app->windowHeight);
    const int b = axisAt(*app, 1);
    const int top = static_cast<int>(topLabelY);
    const int axisTopRow = static_cast<int>(axisTop);
    const int bottom = bottomRow(*app);
    const int nameTop = static_cast<int>(axisNameTop(*app));
    const int w = measureText(style, "Not found").w;
    SurfacePtr expected = copySurface(app->screen);
    // Column b is the last axis, near the right edge, so the right limit may apply: with b at 968
    // and a text 80 wide, centring gives 928 but the window allows 920 at most.
    blitText(expected.get(), style, "Not found", std::min(b - w / 2, width - w), top);
    drawOnePlot(*app);
    // The right half of the window holds only b's top label in these rows.
    EXPECT_TRUE(sameArea(app->screen, expected.get(), width / 2 + 1, 0, width, axisTopRow, "not-found-label"));
    // The axis line does not depend on the column having values.
    EXPECT_TRUE(pixelIs(app->screen, b, middleRow(*app), app->darkGreen, "not-found-label"));

    // Without a ColumnRange there are no value labels, but the name and the line remain.
    app->columnRanges.erase("b");
    drawOnePlot(*app);
    EXPECT_EQ(litRows(app->screen, b, 0, axisTopRow - 1), std::vector<int>()) << "top label drawn without a range";
    // Starts one row below bottom, since the axis line itself lights that row. The column 8 pixels
    // left of the axis lies under a centred label of ordinary width.
    EXPECT_EQ(litRows(app->screen, b - 8, bottom + 1, nameTop - 1), std::vector<int>())
        << "bottom label drawn without a range";
    EXPECT_TRUE(pixelIs(app->screen, b, middleRow(*app), app->darkGreen, "no-range"));
    const TextSize name = measureText(nameStyle(*app), "b");
    SurfacePtr named = copySurface(app->screen);
    SDL_FillRect(named.get(), nullptr, 0);
    blitText(named.get(), nameStyle(*app), "b", b - name.w / 2, nameTop);
    // Limited to the right half because a's name stands in the left half and is missing from the
    // expected surface.
    EXPECT_TRUE(sameArea(app->screen, named.get(), width / 2 + 1, nameTop, width, height, "no-range-name"));
}

// Expected colour of each axis row from the marks on it: any-of over all-of over the axis line.
struct MarkedRows {
    // Each pair holds the row of the range's low value first and that of its high value second. On
    // an upright axis the first is therefore the larger row number, on a flipped axis the smaller.
    std::vector<std::pair<int, int>> allOf;
    std::vector<std::pair<int, int>> anyOf;
};

// The any-of list is searched first because its marks cover the all-of ones. With all-of 50 to 150
// on rows 245 to 95 and any-of 100 to 200 on rows 170 to 20, row 170 is sky blue, row 171 bright
// green and row 246 dark green.
SDL_Color expectedAxisColour(const Application& app, const MarkedRows& marks, int y)
{
    const auto inside = [y](const std::pair<int, int>& rows) {
        // Sorting the two ends makes the test work for upright and flipped axes alike. Both end
        // rows count as marked.
        return std::min(rows.first, rows.second) <= y && y <= std::max(rows.first, rows.second);
    };
    for (const auto& rows : marks.anyOf) {
        if (inside(rows)) return app.skyBlue;
    }
    for (const auto& rows : marks.allOf) {
        if (inside(rows)) return app.brightGreen;
    }
    return app.darkGreen;
}

// The rows of the ends of each range on the column's axis.
std::vector<std::pair<int, int>> rowsOf(const Application& app, const std::string& name, const RangeList& ranges)
{
    std::vector<std::pair<int, int>> rows;
    for (const ValueRange& range : ranges) {
        rows.push_back({rowOfValue(app, name, range.low), rowOfValue(app, name, range.high)});
    }
    return rows;
}

// The whole axis column is checked row by row against expectedAxisColour, then the ticks at the
// ends of each range. The cases cover a flipped axis, identical and overlapping ranges, two
// separate ranges in one list, and a range whose ends coincide.
TEST_F(PlotFrame, RangeMarksLieOnTheirRowsWithAnyOfOverAllOf)
{
    struct Case {
        const char* label;
        bool flipped;
        RangeList allOf;
        RangeList anyOf;
    };
    const Case cases[] = {
        {"all-of", false, {{50, 150}}, {}},
        {"all-of flipped", true, {{0, 50}}, {}},
        {"any-of over all-of", false, {{50, 150}}, {{50, 150}}},
        {"overlapping", false, {{50, 150}}, {{100, 200}}},
        {"two all-of", false, {{0, 20}, {180, 200}}, {}},
        {"a single value", false, {{100, 100}}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        auto app = startViewer({csvOf({"a,b", "0,0", "200,200"})});
        // Set before rowsOf is called, because the rows of the marks depend on the axis's
        // direction.
        app->flipped["a"] = c.flipped;
        app->allOfRanges["a"] = c.allOf;
        app->anyOfRanges["a"] = c.anyOf;
        const MarkedRows rows = {rowsOf(*app, "a", c.allOf), rowsOf(*app, "a", c.anyOf)};
        // Ranges that hold every record, so all records stay drawn.
        drawOnePlot(*app);
        const int x = axisAt(*app, 0);
        for (int y = static_cast<int>(axisTop); y <= bottomRow(*app); ++y) {
            ASSERT_TRUE(pixelIs(app->screen, x, y, expectedAxisColour(*app, rows, y), "range-marks"));
        }
        // Ticks reach this many pixels to either side of the axis line. With 2 and an axis at x
        // 32, columns 30 to 34 have the mark's colour while 29 and 35 do not.
        const int reach = static_cast<int>(tickHalfWidth);
        const auto checkTicks = [&](const std::vector<std::pair<int, int>>& marks, SDL_Color colour) {
            for (const auto& [low, high] : marks) {
                // For a range of one value both rows are equal, and the same tick is simply
                // checked twice.
                for (int y : {low, high}) {
                    for (int dx = 1; dx <= reach; ++dx) {
                        EXPECT_TRUE(pixelIs(app->screen, x - dx, y, colour, "range-ticks")) << "row " << y;
                        EXPECT_TRUE(pixelIs(app->screen, x + dx, y, colour, "range-ticks")) << "row " << y;
                    }
                    EXPECT_FALSE(sameColour(pixelAt(app->screen, x - reach - 1, y), colour)) << "row " << y;
                    EXPECT_FALSE(sameColour(pixelAt(app->screen, x + reach + 1, y), colour)) << "row " << y;
                }
            }
        };
        // All-of ticks are checked only when no any-of range is set. With 50 to 150 in both lists
        // the ticks coincide and show the any-of colour, so the all-of check would fail on a
        // correct frame.
        if (c.anyOf.empty()) checkTicks(rows.allOf, app->brightGreen);
        checkTicks(rows.anyOf, app->skyBlue);
        app.reset();
    }
}

// With the button down and no key held, the pressed axis is one bright green line from end to end.
// Holding Ctrl, Alt or both brings its marks back. Column b carries the same ranges and must show
// them in every case.
TEST_F(PlotFrame, TheActiveAxisHidesItsMarksUntilCtrlOrAltIsHeld)
{
    struct Case {
        const char* label;
        bool ctrl;
        bool alt;
        bool marksShown;
    };
    const Case cases[] = {
        {"no key", false, false, false},
        {"Ctrl", true, false, true},
        {"Alt", false, true, true},
        {"Ctrl and Alt", true, true, true},
    };
    // The two ranges are disjoint, so all three colours appear: all-of on rows 95 to 20, any-of on
    // rows 320 to 245, and plain axis between them.
    const RangeList allOf = {{150, 200}};
    const RangeList anyOf = {{0, 50}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        auto app = startViewer({csvOf({"a,b", "0,0", "200,200"})});
        for (const char* name : {"a", "b"}) {
            app->allOfRanges[name] = allOf;
            app->anyOfRanges[name] = anyOf;
        }
        // The index alone is not enough: the axis counts as pressed together with leftButtonDown,
        // so both are set.
        app->activeAxis = 0;
        app->leftButtonDown = true;
        app->ctrlDown = c.ctrl;
        app->altDown = c.alt;
        drawOnePlot(*app);
        const MarkedRows marks = {rowsOf(*app, "a", allOf), rowsOf(*app, "a", anyOf)};
        const int a = axisAt(*app, 0);
        const int b = axisAt(*app, 1);
        for (int y = static_cast<int>(axisTop); y <= bottomRow(*app); ++y) {
            const SDL_Color active = c.marksShown ? expectedAxisColour(*app, marks, y) : app->brightGreen;
            ASSERT_TRUE(pixelIs(app->screen, a, y, active, "active-axis")) << "row " << y;
            ASSERT_TRUE(pixelIs(app->screen, b, y, expectedAxisColour(*app, marks, y), "active-axis"))
                << "other axis, row " << y;
        }
        // The ticks at the all-of range's lower end and the any-of range's upper end.
        const int tick = static_cast<int>(tickHalfWidth);
        // The inner ends of the two ranges, rows 95 and 245. Their outer ends share rows 20 and
        // 320 with the records, which could colour the pixels beside the axis.
        const int allOfLow = marks.allOf[0].first;
        const int anyOfHigh = marks.anyOf[0].second;
        // Comparing the two booleans tests both directions: the tick must be there when marks are
        // shown and absent when they are hidden.
        EXPECT_EQ(sameColour(pixelAt(app->screen, a + tick, allOfLow), app->brightGreen), c.marksShown);
        EXPECT_EQ(sameColour(pixelAt(app->screen, a + tick, anyOfHigh), app->skyBlue), c.marksShown);
        EXPECT_TRUE(pixelIs(app->screen, b + tick, anyOfHigh, app->skyBlue, "active-axis"));
        app.reset();
    }
}

// A missing font must cost only the texts. Axis lines, the range mark, the hover band and the
// records are still expected, while the label rows, the name rows and the read-out's place must
// stay black.
TEST_F(PlotFrame, WithoutTheFontFileTheLinesAreDrawnAndNoText)
{
    // The final false starts the viewer without its font, which the next line confirms.
    auto app = startViewer({csvOf({"a,b,c", "0,0,0", "200,200,200", "100,100,100"}), 1000, 400, false});
    ASSERT_EQ(app->labelFont, nullptr);
    app->allOfRanges["b"] = {{0, 150}};
    // Hovering would show a read-out too.
    app->mouseX = static_cast<std::uint32_t>(axisAt(*app, 0) + 8);
    app->mouseY = static_cast<std::uint32_t>(middleRow(*app));
    drawOnePlot(*app);
    const int width = static_cast<int>(app->windowWidth);
    const int height = static_cast<int>(app->windowHeight);
    // Value 175 lies above the range 0 to 150 on b and outside the hover band on a, so all three
    // axes show their plain colour there.
    const int aboveMark = rowOfValue(*app, "b", 175);
    for (int k = 0; k < 3; ++k) {
        EXPECT_TRUE(pixelIs(app->screen, axisAt(*app, k), aboveMark, app->darkGreen, "no-font")) << "axis " << k;
    }
    // Value 75 lies inside the range, so this row carries the all-of mark.
    EXPECT_TRUE(pixelIs(app->screen, axisAt(*app, 1), rowOfValue(*app, "b", 75), app->brightGreen, "no-font"));
    EXPECT_TRUE(pixelIs(app->screen, axisAt(*app, 0), middleRow(*app), app->brightGreen, "no-font"))
        << "hover band line";
    // The record of zeros runs along the axis bottom.
    EXPECT_FALSE(isBlack(pixelAt(app->screen, (axisAt(*app, 1) + axisAt(*app, 2)) / 2, bottomRow(*app))))
        << "record segment";
    for (int x = 0; x < width; ++x) {
        ASSERT_EQ(litRows(app->screen, x, 0, static_cast<int>(axisTop) - 1), std::vector<int>())
            << "text above the axes at x " << x;
        // Starts below bottomRow because the record of zeros lights that row.
        ASSERT_EQ(litRows(app->screen, x, bottomRow(*app) + 1, height - 1), std::vector<int>())
            << "text below the axes at x " << x;
    }
    const int readoutX = static_cast<int>(app->mouseX + readoutGapRight);
    const int readoutY = static_cast<int>(app->mouseY + readoutBelowMouse);
    // The records are flat lines at the bottom, middle and top of the axes. The read-out would
    // begin below the mouse, which is on the middle row, so this area contains no record and
    // anything lit in it would be text.
    for (int x = readoutX; x < readoutX + 140; ++x) {
        ASSERT_EQ(litRows(app->screen, x, readoutY, readoutY + 20), std::vector<int>()) << "read-out at x " << x;
    }
}

// Each oversized text has about a million characters and stands in a different role: an axis name,
// a category and a number. Drawing must skip just that text and go on with the rest, both while
// hovering and in value mode.
TEST_F(PlotFrame, TextsTooLargeForAnImageAreLeftOutAndTheRestIsDrawn)
{
    const std::string hugeName(1 << 20, 'N');
    const std::string hugeCategory(1 << 20, 'x');
    const std::string hugeNumber = "1" + std::string(1 << 20, '0');
    auto app = startViewer({"a," + hugeName + ",c\n" + hugeCategory + ",5,1\ny,7," + hugeNumber + "\n"});
    ASSERT_EQ(app->axes.size(), 3u);
    const int height = static_cast<int>(app->windowHeight);
    const int bottom = bottomRow(*app);
    const int nameTop = static_cast<int>(axisNameTop(*app));
    app->mouseX = static_cast<std::uint32_t>(axisAt(*app, 0) + 8);
    // Near the bottom of a, where the hover read-out has to deal with the huge category. The band
    // stays well below the middle row, so the axis is expected in its plain colour there.
    app->mouseY = static_cast<std::uint32_t>(bottom - 20);
    drawOnePlot(*app);
    for (int k = 0; k < 3; ++k) {
        EXPECT_TRUE(pixelIs(app->screen, axisAt(*app, k), middleRow(*app), app->darkGreen, "huge-texts"));
    }
    // The huge name under the middle axis and the huge category's label at the bottom of a are missing.
    EXPECT_EQ(litRows(app->screen, axisAt(*app, 1), nameTop, height - 1), std::vector<int>());
    // A label wider than the window would start at the left edge, so these columns left of a would
    // show it.
    for (int x = 0; x < axisAt(*app, 0) - 1; ++x) {
        EXPECT_EQ(litRows(app->screen, x, bottom + 1, nameTop - 1), std::vector<int>()) << "x " << x;
    }
    // The short ones are there: a's name and the text of its highest code at its top.
    EXPECT_FALSE(litRows(app->screen, axisAt(*app, 0), nameTop, nameTop + 15).empty());
    const int topLabelRow = static_cast<int>(topLabelY);
    EXPECT_FALSE(litRows(app->screen, axisAt(*app, 0), topLabelRow, static_cast<int>(axisTop) - 2).empty());

    // Moves the pointer next to c, whose highest cell is the huge number. The loop covers both
    // read-outs, the band's two ends without Ctrl and the single value with it.
    app->mouseX = static_cast<std::uint32_t>(axisAt(*app, 2) - 8);
    for (bool ctrl : {false, true}) {
        app->ctrlDown = ctrl;
        drawOnePlot(*app);
        EXPECT_TRUE(pixelIs(app->screen, axisAt(*app, 2), middleRow(*app), app->darkGreen, "huge-number"))
            << "Ctrl " << ctrl;
    }
}

}  // namespace
