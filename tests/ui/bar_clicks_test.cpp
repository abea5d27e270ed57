// bar_clicks_test - clicks on the control bar: legend entries hide and show axes, buttons run their commands

#include <string>
#include <vector>

#include "ui_support.h"

namespace {

// Clicks and releases the mouse on the control bar's legend entries and buttons, then checks axis
// order, flips, ranges and pixels. Bar positions come from barLayout, so the tests fix no bar
// coordinates. In the compared axis strings a minus marks a hidden axis, which keeps its place in
// the order. A release on a bar item runs that item even when a drag is live, and activeAxis must
// end at -1 either way.
class BarClicks : public MouseGestures {};

TEST_F(BarClicks, ALegendClickHidesItsAxisAndTheOthersRespace)
{
    start(threeColumns);
    const int height = static_cast<int>(app->windowHeight);
    const PlacedText legendB = placedText(barLayout(*app), "b");

    // The position measured before the first click serves for the second one too, so hiding b must
    // not move its legend entry.
    gestures->click(centreOf(legendB).x, centreOf(legendB).y);
    EXPECT_EQ(axesOf(*app), "a -b c");
    EXPECT_EQ(app->activeAxis, -1);
    gestures->drawFrame();
    // With b hidden, a and c still take the two ends at x 32 and 968, and the middle column, where
    // b stood, must be black.
    EXPECT_TRUE(pixelIs(app->screen, 32, 100, app->darkGreen, "legend-hide"));
    EXPECT_TRUE(pixelIs(app->screen, 968, 100, app->darkGreen, "legend-hide"));
    EXPECT_TRUE(pixelIs(app->screen, 500, 100, {0, 0, 0, 0}, "legend-hide"));
    const TextStyle button = buttonStyle(*app);
    // Only b's entry changes to the hidden style; the whole bar is compared, so a shifted or
    // restyled neighbour fails as well.
    const SurfacePtr expected =
        barPicture(*app, {{"a", shownLegendStyle(*app)}, {"b", hiddenLegendStyle(*app)}, {"c", shownLegendStyle(*app)},
                          {"Reverse", button}, {"Restore", button}, {"Flip", button}});
    EXPECT_TRUE(sameArea(app->screen, expected.get(), 0, static_cast<int>(controlBarTop(*app)), 1000, height, "legend-hidden-bar"));

    gestures->click(centreOf(legendB).x, centreOf(legendB).y);
    EXPECT_EQ(axesOf(*app), "a b c");
    gestures->drawFrame();
    EXPECT_TRUE(pixelIs(app->screen, 500, 100, app->darkGreen, "legend-show"));
}

TEST_F(BarClicks, TheButtonsRunTheirCommands)
{
    struct Case {
        const char* button;
        const char* axes;
        const char* flipped;
        const char* allOf;
        const char* anyOf;
    };
    // Before each click: b hidden, a and c swapped, a flipped, one range in each map.
    const Case cases[] = {
        {"Reverse", "a -b c", "a", "[1, 2]", "[3, 4]"},
        {"Restore", "a b c", "", "", "[3, 4]"},
        {"Flip", "c -b a", "b c", "[1, 2]", "[3, 4]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        start(threeColumns);
        app->axes = {{"c", true}, {"b", false}, {"a", true}};
        app->flipped["a"] = true;
        app->allOfRanges["a"] = {{1, 2}};
        app->anyOfRanges["a"] = {{3, 4}};
        const Point at = centreOf(placedText(barLayout(*app), c.button));
        gestures->click(at.x, at.y);
        EXPECT_EQ(axesOf(*app), c.axes);
        EXPECT_EQ(flippedOf(*app), c.flipped);
        EXPECT_EQ(rangesOf(app->allOfRanges, "a"), c.allOf);
        EXPECT_EQ(rangesOf(app->anyOfRanges, "a"), c.anyOf);
        gestures->drawFrame();
        // The first axis in the list is a shown one in all three results, so it must be drawn in
        // position 0.
        const std::string firstShown = app->axes[0].name;
        EXPECT_TRUE(nameShown(*app, 0, firstShown));
    }
}

TEST_F(BarClicks, AReleaseOnTheControlBarRunsTheItemInsteadOfEndingTheDrag)
{
    start(threeColumns);
    const std::vector<PlacedText> bar = barLayout(*app);
    const Point reverse = centreOf(placedText(bar, "Reverse"));
    gestures->drag(32, row(50), reverse.x, reverse.y);
    EXPECT_EQ(axesOf(*app), "c b a");

    const Point legendA = centreOf(placedText(bar, "a"));
    gestures->keyDown(SDLK_LCTRL);
    // After the reversal a stands at x 968, so this Ctrl drag starts on a and ends on its own
    // legend entry: a is hidden and gets no range.
    gestures->drag(968, row(50), legendA.x, legendA.y);
    gestures->keyUp(SDLK_LCTRL);
    EXPECT_EQ(axesOf(*app), "c b -a");
    EXPECT_EQ(rangesOf(app->allOfRanges, "a"), "");
    EXPECT_EQ(app->activeAxis, -1);
}

TEST_F(BarClicks, AReleaseOnALegendEntryHandlesNothingElseWhileAButtonStillReachesTheBand)
{
    start(threeColumns);
    const std::vector<PlacedText> bar = barLayout(*app);
    struct Case {
        const char* label;
        Point at;
        const char* axes;
        const char* flipped;
        std::size_t committed;
    };
    // The stored height is still the band row of the drag when the release reports the bar's position.
    const Case cases[] = {
        {"legend b", centreOf(placedText(bar, "b")), "a -b c", "", 0},
        {"Flip", centreOf(placedText(bar, "Flip")), "a b c", "a b c", 1},
        {"the band", {32, row(70)}, "a b c", "", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        app->axes = app->savedAxes;
        // The viewer is started once for all cases, so flips, ranges and order are reset by hand.
        for (auto& entry : app->flipped) entry.second = false;
        app->allOfRanges["a"].clear();
        app->ctrlDown = true;
        app->leftButtonDown = true;
        // The handlers are called directly, without events, so the stored height can differ from
        // the position passed to the release.
        app->mouseY = static_cast<std::uint32_t>(row(30));
        onMouseButtonDown(*app, 32);
        // Without an armed axis the release would have no drag to end, and the expected counts
        // would mean nothing.
        ASSERT_EQ(app->activeAxis, 0);
        app->mouseY = static_cast<std::uint32_t>(row(70));
        app->leftButtonDown = false;
        onMouseButtonUp(*app, c.at.x, c.at.y, true);
        EXPECT_EQ(axesOf(*app), c.axes);
        EXPECT_EQ(flippedOf(*app), c.flipped);
        EXPECT_EQ(app->allOfRanges.at("a").size(), c.committed);
        EXPECT_EQ(app->activeAxis, -1);
    }
}

TEST_F(BarClicks, ItemsPastTheRightEdgeCannotBeClicked)
{
    // Long column names in a window 240 pixels wide push the buttons beyond the right edge.
    start("first column,second column,third column\n1,2,3\n", 240);
    const std::vector<PlacedText> bar = barLayout(*app);
    const PlacedText flip = placedText(bar, "Flip");
    // The test proves something only if Flip really starts outside the window.
    ASSERT_GT(flip.x, 240);
    gestures->click(flip.x + flip.w / 2, flip.y + flip.h / 2);
    int x = 0;
    SDL_GetMouseState(&x, nullptr);
    EXPECT_LT(x, 240) << "the mouse stays inside the window";
    EXPECT_EQ(flippedOf(*app), "");
}

}  // namespace
