// name_flips_test - clicks on the axis names: which points flip which axis

#include <string>
#include <vector>

#include "ui_support.h"

namespace {

// Clicks at chosen pixels of a plot and checks which axes end up flipped, read back as a list of
// names that is empty when none is. Each test loads its own columns, asks nameRect for the
// rectangle of a shown axis name and aims relative to it, so the points follow the measured text.
// A hit toggles an entry in app->flipped that lasts until the next hit, so a test either clears
// the entry or counts on the toggle before it clicks again.
class NameFlips : public MouseGestures {};

TEST_F(NameFlips, AnAxisNameClickFlipsThatAxisAndAPointOnTheRimDoesNot)
{
    start(threeColumns);
    const PlacedText name = nameRect(*app, 1, "b");
    struct Probe {
        const char* where;
        int x, y;
        bool flips;
    };
    // The left column and top row of the rectangle miss while the last column and row hit: with x
    // 470 and w 60, clicks from 471 to 529 flip.
    const Probe probes[] = {
        {"the middle", name.x + name.w / 2, name.y + name.h / 2, true},
        {"one inside the top-left corner", name.x + 1, name.y + 1, true},
        {"the bottom-right pixel", name.x + name.w - 1, name.y + name.h - 1, true},
        {"the left edge", name.x, name.y + 1, false},
        {"the top edge", name.x + 1, name.y, false},
        {"just right of it", name.x + name.w, name.y + 1, false},
        {"just below it", name.x + 1, name.y + name.h, false},
    };
    for (const Probe& p : probes) {
        SCOPED_TRACE(std::string(p.where) + " (" + std::to_string(p.x) + ", " + std::to_string(p.y) + ")");
        gestures->click(p.x, p.y);
        EXPECT_EQ(flippedOf(*app), p.flips ? "b" : "");
        EXPECT_EQ(axesOf(*app), "a b c");
        // A hit toggles, so without this reset the second probe would turn b back and look like a
        // miss.
        app->flipped["b"] = false;
    }

    // The flipped axis shows its minimum at the top.
    const TextStyle label = labelStyle(*app);
    for (const char* top : {"0", "200"}) {
        gestures->click(name.x + name.w / 2, name.y + name.h / 2);
        gestures->drawFrame();
        SurfacePtr expected = copySurface(app->screen);
        SDL_FillRect(expected.get(), nullptr, 0);
        // The middle of three axes stands at x 500, so half the label's width is taken off to
        // centre it there.
        blitText(expected.get(), label, top, 500 - measureText(label, top).w / 2, 4);
        EXPECT_TRUE(sameArea(app->screen, expected.get(), 440, 0, 560, 20, "flipped-label")) << "top label " << top;
    }
    EXPECT_EQ(flippedOf(*app), "") << "a second click flips it back";
}

TEST_F(NameFlips, WithOneShownAxisItsNameAndItsBandStillReact)
{
    start(threeColumns);
    app->axes[0].visible = false;
    app->axes[2].visible = false;
    // The ordinal counts shown axes, so b is 0 here although it is the second column.
    const PlacedText name = nameRect(*app, 0, "b");
    ASSERT_EQ(shownAxes(*app).at(0).x, 32) << "the single shown axis stands at the left";
    gestures->click(name.x + name.w / 2, name.y + name.h / 2);
    EXPECT_EQ(flippedOf(*app), "b");
    app->flipped["b"] = false;

    gestures->keyDown(SDLK_LCTRL);
    // Both ends lie far from the axis at x 32, yet they still mark b; only the heights set the
    // values, 30 and 70 percent of 200.
    gestures->drag(700, row(30), 900, row(70));
    gestures->keyUp(SDLK_LCTRL);
    EXPECT_EQ(rangesOf(app->allOfRanges, "b"), "[60, 140]");
    // A plain drag has no other axis to swap with.
    gestures->drag(32, row(50), 968, row(50));
    EXPECT_EQ(axesOf(*app), "-a b -c");
}

TEST_F(NameFlips, AWideNameAtAWindowEdgeReactsOnlyWhereItsCentredRectangleLies)
{
    const std::string wide(10, 'W');
    struct Case {
        const char* label;
        std::string csv;
        int ordinal;
    };
    const Case cases[] = {
        {"first axis", wide + ",b\n1,2\n", 0},
        {"last axis", "a," + wide + "\n1,2\n", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        start(c.csv);
        const PlacedText name = nameRect(*app, c.ordinal, wide);
        // Half of 66 is 33, one more than the 32 pixels between axis and window edge, so the
        // centred rectangle sticks out and the drawn name has to shift.
        ASSERT_GE(name.w, 66);
        const int width = static_cast<int>(app->windowWidth);
        gestures->drawFrame();
        // The plot draws the name inside the window; the columns it covers beyond the centred rectangle
        // lie right of it at the left edge and left of it at the right edge.
        const int from = c.ordinal == 0 ? name.x + name.w : width - name.w;
        // The last axis may include name.x because the left edge itself does not react; the first
        // axis starts at name.x + name.w, the first column past the right edge.
        const int to = c.ordinal == 0 ? name.w - 1 : name.x;
        int drawnOnly = -1;
        for (int x = from; x <= to && drawnOnly == -1; ++x) {
            if (!litRows(app->screen, x, name.y, name.y + name.h - 1).empty()) drawnOnly = x;
        }
        ASSERT_NE(drawnOnly, -1) << "no letters drawn between x " << from << " and " << to;
        const int hit = c.ordinal == 0 ? name.x + name.w - 1 : name.x + 1;

        gestures->click(drawnOnly, name.y + name.h / 2);
        EXPECT_EQ(flippedOf(*app), "") << "a click on the shifted part at x " << drawnOnly;
        gestures->click(hit, name.y + name.h / 2);
        EXPECT_EQ(flippedOf(*app), wide) << "a click inside the rectangle at x " << hit;
    }
}

TEST_F(NameFlips, AClickWhereTwoNamesOverlapFlipsBoth)
{
    const std::string left(12, 'W');
    const std::string right = std::string(11, 'W') + "M";
    start(left + "," + right + "\n1,2\n", 200);
    const PlacedText first = nameRect(*app, 0, left);
    const PlacedText second = nameRect(*app, 1, right);
    ASSERT_LT(second.x + 1, first.x + first.w - 1) << "the names must overlap for this test";
    // Halfway between the second name's left edge and the first one's end, which the assertion
    // above keeps inside both rectangles.
    gestures->click((second.x + first.x + first.w) / 2, first.y + first.h / 2);
    // M sorts before W, so the right-hand name comes first, unlike the order of the axes on
    // screen.
    EXPECT_EQ(flippedOf(*app), right + " " + left) << "in name order";
}

}  // namespace
