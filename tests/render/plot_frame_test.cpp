// plot_frame_test - the axes, their value labels and names, the range marks, read back from the screen

#include <string>
#include <vector>

#include "pixels.h"

namespace {

class PlotFrame : public InWorkingDirectory {};

TEST_F(PlotFrame, AxisLinesStandAtTheirXOverTheirWholeLength)
{
    struct Case {
        std::uint32_t width;
        std::uint32_t height;
        const char* visible;
        std::vector<int> xs;
    };
    const Case cases[] = {
        {1000, 400, "11111", {32, 266, 500, 734, 968}},
        {1000, 400, "10111", {32, 344, 656, 968}},
        {1000, 400, "00100", {32}},
        {600, 300, "11111", {32, 166, 300, 434, 568}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + ", shown " + c.visible);
        auto app = startViewer({csvOf({"a,b,c,d,e", "0,0,0,0,0", "200,200,200,200,200"}), c.width, c.height});
        for (std::size_t i = 0; i < app->axes.size(); ++i) app->axes[i].visible = c.visible[i] == '1';
        drawOnePlot(*app);

        std::vector<int> seen;
        for (const ShownAxisPlace& axis : shownAxes(*app)) seen.push_back(static_cast<int>(axis.x));
        ASSERT_EQ(seen, c.xs);
        for (int x : c.xs) {
            for (int y = 20; y <= static_cast<int>(c.height) - 80; ++y) {
                ASSERT_TRUE(pixelIs(app->screen, x, y, app->darkGreen, "axis-lines"));
            }
            EXPECT_FALSE(sameColour(pixelAt(app->screen, x, 19), app->darkGreen)) << "x " << x;
        }
        // Where the second axis stands with every slot shown there is none once it is hidden.
        if (c.visible == std::string("10111")) {
            EXPECT_TRUE(pixelIs(app->screen, 266, 100, {0, 0, 0, 0}, "hidden-axis"));
        }
        app.reset();
    }
}

enum class Element { BottomLabel, TopLabel, Name };
enum class Placement { Centred, AtLeftEdge, EndsAtRightEdge };

TEST_F(PlotFrame, LabelsAndNamesAreCentredThenKeptInsideTheWindowByTheirOwnRule)
{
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

        const TextStyle style = c.element == Element::Name ? nameStyle(*app) : labelStyle(*app);
        const TextSize size = measureText(style, c.text);
        ASSERT_GT(size.w, 0);
        const int x = static_cast<int>(shownAxes(*app).at(static_cast<std::size_t>(c.ordinal)).x);
        const int width = static_cast<int>(app->windowWidth);
        const int height = static_cast<int>(app->windowHeight);
        int left = x - size.w / 2;
        if (c.placement == Placement::AtLeftEdge) left = 0;
        if (c.placement == Placement::EndsAtRightEdge) left = width - size.w;
        const int top = c.element == Element::Name ? height - 65 : c.element == Element::TopLabel ? 4 : height - 80;

        SurfacePtr expected = copySurface(app->screen);
        clearScreen(*app);
        SDL_FillRect(expected.get(), nullptr, 0);
        blitText(expected.get(), style, c.text, left, top);
        drawPlot(*app);
        // The axis line ends on the bottom label's first row; compare beside it.
        EXPECT_TRUE(sameArea(app->screen, expected.get(), left, top, x, top + size.h, "texts"));
        EXPECT_TRUE(sameArea(app->screen, expected.get(), x + 1, top, left + size.w, top + size.h, "texts"));
        app.reset();
    }
}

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
        SurfacePtr expected = copySurface(app->screen);
        const int height = static_cast<int>(app->windowHeight);
        const TextStyle style = labelStyle(*app);
        for (const auto& [text, top] : {std::pair{c.bottom, height - 80}, std::pair{c.top, 4}}) {
            const TextSize size = measureText(style, text);
            blitText(expected.get(), style, text, 32 - size.w / 2 < 0 ? 0 : 32 - size.w / 2, top);
        }
        drawOnePlot(*app);
        // Rows between the labels hold the axis; compare the label rows beside it.
        EXPECT_TRUE(sameArea(app->screen, expected.get(), 0, 0, 32, 20, "end-labels"));
        EXPECT_TRUE(sameArea(app->screen, expected.get(), 33, 0, 200, 20, "end-labels"));
        EXPECT_TRUE(sameArea(app->screen, expected.get(), 0, height - 80, 32, height - 65, "end-labels"));
        EXPECT_TRUE(sameArea(app->screen, expected.get(), 33, height - 80, 200, height - 65, "end-labels"));
        app.reset();
    }
}

TEST_F(PlotFrame, AColumnWithoutCellsOrRangeStillHasItsNameAndLine)
{
    // Column b has no cell under its header.
    auto app = startViewer({csvOf({"a,b", "1"})});
    const TextStyle style = labelStyle(*app);
    const int height = static_cast<int>(app->windowHeight);
    const int w = measureText(style, "Not found").w;
    SurfacePtr expected = copySurface(app->screen);
    blitText(expected.get(), style, "Not found", std::min(968 - w / 2, 1000 - w), 4);
    drawOnePlot(*app);
    EXPECT_TRUE(sameArea(app->screen, expected.get(), 600, 0, 1000, 20, "not-found-label"));
    EXPECT_TRUE(pixelIs(app->screen, 968, 170, app->darkGreen, "not-found-label"));

    // Without a ColumnRange there are no value labels, but the name and the line remain.
    app->columnRanges.erase("b");
    drawOnePlot(*app);
    EXPECT_EQ(litRows(app->screen, 968, 0, 19), std::vector<int>()) << "top label drawn without a range";
    EXPECT_EQ(litRows(app->screen, 960, height - 79, height - 66), std::vector<int>())
        << "bottom label drawn without a range";
    EXPECT_TRUE(pixelIs(app->screen, 968, 170, app->darkGreen, "no-range"));
    const TextSize name = measureText(nameStyle(*app), "b");
    SurfacePtr named = copySurface(app->screen);
    SDL_FillRect(named.get(), nullptr, 0);
    blitText(named.get(), nameStyle(*app), "b", 968 - name.w / 2, height - 65);
    EXPECT_TRUE(sameArea(app->screen, named.get(), 900, height - 65, 1000, height, "no-range-name"));
}

// Expected colour of each axis row from the marks on it: any-of over all-of over the axis line.
struct MarkedRows {
    std::vector<std::pair<int, int>> allOf;
    std::vector<std::pair<int, int>> anyOf;
};

SDL_Color expectedAxisColour(const Application& app, const MarkedRows& marks, int y)
{
    const auto inside = [y](const std::pair<int, int>& rows) {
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

TEST_F(PlotFrame, RangeMarksLieOnTheirRowsWithAnyOfOverAllOf)
{
    struct Case {
        const char* label;
        bool flipped;
        RangeList allOf;
        RangeList anyOf;
        MarkedRows rows;
    };
    // Column a runs from 0 to 200, so a value v lies at row 320 - 1.5 v upright and 20 + 1.5 v flipped.
    const Case cases[] = {
        {"all-of", false, {{50, 150}}, {}, {{{245, 95}}, {}}},
        {"all-of flipped", true, {{0, 50}}, {}, {{{20, 95}}, {}}},
        {"any-of over all-of", false, {{50, 150}}, {{50, 150}}, {{{245, 95}}, {{245, 95}}}},
        {"overlapping", false, {{50, 150}}, {{100, 200}}, {{{245, 95}}, {{170, 20}}}},
        {"two all-of", false, {{0, 20}, {180, 200}}, {}, {{{320, 290}, {50, 20}}, {}}},
        {"a single value", false, {{100, 100}}, {}, {{{170, 170}}, {}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        auto app = startViewer({csvOf({"a,b", "0,0", "200,200"})});
        app->flipped["a"] = c.flipped;
        app->allOfRanges["a"] = c.allOf;
        app->anyOfRanges["a"] = c.anyOf;
        // Ranges that hold every record, so all records stay drawn.
        drawOnePlot(*app);
        for (int y = 20; y <= 320; ++y) {
            ASSERT_TRUE(pixelIs(app->screen, 32, y, expectedAxisColour(*app, c.rows, y), "range-marks"));
        }
        const auto checkTicks = [&](const std::vector<std::pair<int, int>>& marks, SDL_Color colour) {
            for (const auto& [low, high] : marks) {
                for (int y : {low, high}) {
                    for (int x : {30, 31, 33, 34}) {
                        EXPECT_TRUE(pixelIs(app->screen, x, y, colour, "range-ticks")) << "row " << y;
                    }
                    EXPECT_FALSE(sameColour(pixelAt(app->screen, 29, y), colour)) << "row " << y;
                    EXPECT_FALSE(sameColour(pixelAt(app->screen, 35, y), colour)) << "row " << y;
                }
            }
        };
        if (c.anyOf.empty()) checkTicks(c.rows.allOf, app->brightGreen);
        checkTicks(c.rows.anyOf, app->skyBlue);
        app.reset();
    }
}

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
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        auto app = startViewer({csvOf({"a,b", "0,0", "200,200"})});
        for (const char* name : {"a", "b"}) {
            app->allOfRanges[name] = {{150, 200}};
            app->anyOfRanges[name] = {{0, 50}};
        }
        app->activeAxis = 0;
        app->leftButtonDown = true;
        app->ctrlDown = c.ctrl;
        app->altDown = c.alt;
        drawOnePlot(*app);
        const MarkedRows marks = {{{95, 20}}, {{320, 245}}};
        for (int y = 20; y <= 320; ++y) {
            const SDL_Color active = c.marksShown ? expectedAxisColour(*app, marks, y) : app->brightGreen;
            ASSERT_TRUE(pixelIs(app->screen, 32, y, active, "active-axis")) << "row " << y;
            ASSERT_TRUE(pixelIs(app->screen, 968, y, expectedAxisColour(*app, marks, y), "active-axis"))
                << "other axis, row " << y;
        }
        EXPECT_EQ(sameColour(pixelAt(app->screen, 34, 95), app->brightGreen), c.marksShown);
        EXPECT_EQ(sameColour(pixelAt(app->screen, 34, 245), app->skyBlue), c.marksShown);
        EXPECT_TRUE(pixelIs(app->screen, 970, 245, app->skyBlue, "active-axis"));
        app.reset();
    }
}

TEST_F(PlotFrame, WithoutTheFontFileTheLinesAreDrawnAndNoText)
{
    auto app = startViewer({csvOf({"a,b,c", "0,0,0", "200,200,200", "100,100,100"}), 1000, 400, false});
    ASSERT_EQ(app->labelFont, nullptr);
    app->allOfRanges["b"] = {{0, 150}};
    // Hovering would show a read-out too.
    app->mouseX = 40;
    app->mouseY = 170;
    drawOnePlot(*app);
    for (int x : {32, 500, 968}) EXPECT_TRUE(pixelIs(app->screen, x, 50, app->darkGreen, "no-font"));
    EXPECT_TRUE(pixelIs(app->screen, 500, 200, app->brightGreen, "no-font"));
    EXPECT_TRUE(pixelIs(app->screen, 32, 170, app->brightGreen, "no-font")) << "hover band line";
    EXPECT_FALSE(isBlack(pixelAt(app->screen, 700, 320))) << "record segment";
    for (int x = 0; x < 1000; ++x) {
        ASSERT_EQ(litRows(app->screen, x, 0, 19), std::vector<int>()) << "text above the axes at x " << x;
        ASSERT_EQ(litRows(app->screen, x, 321, 399), std::vector<int>()) << "text below the axes at x " << x;
    }
    for (int x = 62; x < 200; ++x) {
        ASSERT_EQ(litRows(app->screen, x, 180, 200), std::vector<int>()) << "read-out at x " << x;
    }
}

TEST_F(PlotFrame, TextsTooLargeForAnImageAreLeftOutAndTheRestIsDrawn)
{
    const std::string hugeName(1 << 20, 'N');
    const std::string hugeCategory(1 << 20, 'x');
    const std::string hugeNumber = "1" + std::string(1 << 20, '0');
    auto app = startViewer({"a," + hugeName + ",c\n" + hugeCategory + ",5,1\ny,7," + hugeNumber + "\n"});
    ASSERT_EQ(app->axes.size(), 3u);
    app->mouseX = 40;
    app->mouseY = 300;
    drawOnePlot(*app);
    for (int x : {32, 500, 968}) EXPECT_TRUE(pixelIs(app->screen, x, 100, app->darkGreen, "huge-texts"));
    // The huge name under the middle axis and the huge category's label at the bottom of a are missing.
    EXPECT_EQ(litRows(app->screen, 500, 335, 399), std::vector<int>());
    for (int x = 0; x < 31; ++x) EXPECT_EQ(litRows(app->screen, x, 321, 334), std::vector<int>()) << "x " << x;
    // The short ones are there: a's name and the text of its highest code at its top.
    EXPECT_FALSE(litRows(app->screen, 32, 335, 350).empty());
    EXPECT_FALSE(litRows(app->screen, 32, 4, 18).empty());

    app->mouseX = 960;
    for (bool ctrl : {false, true}) {
        app->ctrlDown = ctrl;
        drawOnePlot(*app);
        EXPECT_TRUE(pixelIs(app->screen, 968, 100, app->darkGreen, "huge-number")) << "Ctrl " << ctrl;
    }
}

}  // namespace
