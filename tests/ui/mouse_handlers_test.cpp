// mouse_handlers_test - gestures through the real event pump: clicks, drags and their effect on state and pixels

#include <string>
#include <vector>

#include "ui_support.h"

namespace {

// Three columns from 0 to 200, so whole percent t is the value 2t; their records lie on the axis ends.
const char* const threeColumns = "a,b,c\n0,0,0\n200,200,200\n";

// The modifier keys a table row holds down, copied into the application's own flags by the motion
// test.
struct Keys {
    bool ctrl;
    bool alt;
};

struct Point {
    int x;
    int y;
};

// Halving rounds down, so the point stays strictly inside any rectangle at least two pixels wide
// and high, which is what a hit needs.
Point centreOf(const PlacedText& placed)
{
    return {placed.x + placed.w / 2, placed.y + placed.h / 2};
}

// Where the name of shown axis k reacts to the mouse: centred on the axis, 65 rows above the bottom.
PlacedText nameRect(const Application& app, int ordinal, const std::string& name)
{
    const TextStyle style = nameStyle(app);
    const TextSize size = measureText(style, name);
    // The rectangle is not moved to fit the window. A name 80 wide on the axis at x 32 starts at x
    // -8, and callers that test wide names rely on this.
    const int x = static_cast<int>(axisXAt(app, ordinal));
    return {name, style, x - size.w / 2, static_cast<int>(app.windowHeight) - 65, size.w, size.h};
}

// True when the area of the name of shown axis k shows exactly that name, as the plot draws it.
::testing::AssertionResult nameShown(const Application& app, int ordinal, const std::string& name)
{
    // The comparison covers the centred rectangle alone, so it suits short names that the plot
    // does not have to shift at a window edge. Anything else drawn inside that rectangle makes it
    // fail.
    const PlacedText rect = nameRect(app, ordinal, name);
    // Copying the screen and then blacking it out gives an empty picture of the same size and
    // pixel format.
    SurfacePtr expected = copySurface(app.screen);
    SDL_FillRect(expected.get(), nullptr, 0);
    blitText(expected.get(), rect.style, name, rect.x, rect.y);
    return sameArea(app.screen, expected.get(), rect.x, rect.y, rect.x + rect.w, rect.y + rect.h, "name-" + name);
}

class MouseHandlers : public InWorkingDirectory {
protected:
    void start(const std::string& csv, std::uint32_t width = 1000)
    {
        // The gestures work on this application, so it has to exist first. A test that starts
        // several viewers resets both pointers in between, because this assignment builds the new
        // viewer before it lets go of the old one.
        app = startViewer({csv, width});
        gestures = std::make_unique<Gestures>(*app);
    }
    // The band row where column a reads whole percent t.
    int row(int t) { return rowOfWholePercent(*app, "a", t); }
    // Moves the pointer above the plot band, so the next frame draws no pointer feedback.
    void moveAway() { gestures->moveTo(500, 10); }

    // Declared before gestures and therefore destroyed after it, so the gestures do not outlive
    // the application they refer to.
    std::unique_ptr<Application> app;
    std::unique_ptr<Gestures> gestures;
};

TEST_F(MouseHandlers, ALegendClickHidesItsAxisAndTheOthersRespace)
{
    start(threeColumns);
    const int height = static_cast<int>(app->windowHeight);
    // The position is computed once and used for both clicks, since hiding a column recolours its
    // entry without moving it.
    const PlacedText legendB = placedText(expectedBar(*app, std::vector<std::string>{"a", "b", "c"}), "b");

    gestures->click(centreOf(legendB).x, centreOf(legendB).y);
    EXPECT_EQ(axesOf(*app), "a -b c");
    EXPECT_EQ(app->activeAxis, -1);
    gestures->drawFrame();
    // Three shown axes stand at x 32, 500 and 968. With b hidden, a and c keep the ends and the
    // middle must be empty. Row 100 is clear of the records, which run along the axis ends.
    EXPECT_TRUE(pixelIs(app->screen, 32, 100, app->darkGreen, "legend-hide"));
    EXPECT_TRUE(pixelIs(app->screen, 968, 100, app->darkGreen, "legend-hide"));
    EXPECT_TRUE(pixelIs(app->screen, 500, 100, {0, 0, 0, 0}, "legend-hide"));
    SurfacePtr expected = copySurface(app->screen);
    SDL_FillRect(expected.get(), nullptr, 0);
    // Only b takes the hidden style; the other entries and the buttons look as before.
    const std::vector<std::pair<std::string, TextStyle>> texts = {
        {"a", legendStyle(*app, false)}, {"b", legendStyle(*app, true)}, {"c", legendStyle(*app, false)},
        {"Reverse", buttonStyle(*app)}, {"Restore", buttonStyle(*app)}, {"Flip", buttonStyle(*app)}};
    // The bar is drawn onto a black picture and compared over the bottom 30 rows at full width, so
    // leftovers of the old colour would show.
    for (const PlacedText& placed : expectedBar(*app, texts)) {
        blitText(expected.get(), placed.style, placed.text, placed.x, placed.y);
    }
    EXPECT_TRUE(sameArea(app->screen, expected.get(), 0, height - 30, 1000, height, "legend-hidden-bar"));

    gestures->click(centreOf(legendB).x, centreOf(legendB).y);
    EXPECT_EQ(axesOf(*app), "a b c");
    gestures->drawFrame();
    EXPECT_TRUE(pixelIs(app->screen, 500, 100, app->darkGreen, "legend-show"));
}

TEST_F(MouseHandlers, AnAxisNameClickFlipsThatAxisAndAPointOnTheRimDoesNot)
{
    start(threeColumns);
    // Axis 1 is b in the middle of the window, where its name has room on both sides.
    const PlacedText name = nameRect(*app, 1, "b");
    struct Probe {
        const char* where;
        int x, y;
        bool flips;
    };
    // As on the control bar, the left and top edges miss, and so do the first column and row past
    // the rectangle. The last pixel still inside it hits.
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
        gestures->click(p.x, p.y);
        EXPECT_EQ(flippedOf(*app), p.flips ? "b" : "") << p.where << " (" << p.x << ", " << p.y << ")";
        EXPECT_EQ(axesOf(*app), "a b c") << p.where;
        // The flag is put back by hand, so each probe starts unflipped and a hit does not undo the
        // one before.
        app->flipped["b"] = false;
    }

    // The flipped axis shows its minimum at the top.
    const TextStyle label = labelStyle(*app);
    // The first click flips b, which puts its minimum 0 at the top; the second flips it back and
    // the maximum 200 returns. Each pass therefore expects a different label.
    for (const char* top : {"0", "200"}) {
        gestures->click(name.x + name.w / 2, name.y + name.h / 2);
        gestures->drawFrame();
        SurfacePtr expected = copySurface(app->screen);
        SDL_FillRect(expected.get(), nullptr, 0);
        // The label is centred on the axis at x 500 and starts at row 4; the compared area leaves
        // room around it so that remains of a wider label are caught.
        blitText(expected.get(), label, top, 500 - measureText(label, top).w / 2, 4);
        EXPECT_TRUE(sameArea(app->screen, expected.get(), 440, 0, 560, 20, "flipped-label")) << "top label " << top;
    }
    EXPECT_EQ(flippedOf(*app), "") << "a second click flips it back";
}

TEST_F(MouseHandlers, WithOneShownAxisItsNameAndItsBandStillReact)
{
    start(threeColumns);
    // Hiding a and c leaves b as the only shown axis, so its ordinal changes from 1 to 0 while its
    // slot index stays 1.
    app->axes[0].visible = false;
    app->axes[2].visible = false;
    const PlacedText name = nameRect(*app, 0, "b");
    ASSERT_EQ(axisXAt(*app, 0), 32) << "the single shown axis stands at the left";
    gestures->click(name.x + name.w / 2, name.y + name.h / 2);
    EXPECT_EQ(flippedOf(*app), "b");
    app->flipped["b"] = false;

    gestures->keyDown(SDLK_LCTRL);
    // Both ends of the drag are far from the axis at x 32, yet b is the nearest shown axis
    // everywhere. Percent 30 and 70 give the values 60 and 140. The rows are worked out from
    // column a, which has the same scale.
    gestures->drag(700, row(30), 900, row(70));
    gestures->keyUp(SDLK_LCTRL);
    EXPECT_EQ(rangesOf(app->allOfRanges, "b"), "[60, 140]");
    // A plain drag has no other axis to swap with.
    gestures->drag(32, row(50), 968, row(50));
    EXPECT_EQ(axesOf(*app), "-a b -c");
}

TEST_F(MouseHandlers, AWideNameAtAWindowEdgeReactsOnlyWhereItsCentredRectangleLies)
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
        start(c.csv);
        const PlacedText name = nameRect(*app, c.ordinal, wide);
        // The axis is 32 pixels from the window edge, so half the name must be at least 33 for its
        // centred rectangle to stick out. At 66 wide the first name starts at x -1.
        ASSERT_GE(name.w, 66) << c.label;
        const int width = static_cast<int>(app->windowWidth);
        gestures->drawFrame();
        // The plot draws the name inside the window; the columns it covers beyond the centred rectangle
        // lie right of it at the left edge and left of it at the right edge.
        const int from = c.ordinal == 0 ? name.x + name.w : width - name.w;
        // With a name 80 wide, the first axis has its rectangle from -8 to 71 and its letters from
        // 0 to 79, leaving 72 to 79 to search. The last axis has 928 to 1007 against 920 to 999,
        // leaving 920 to 928; column 928 counts because the left edge does not hit.
        const int to = c.ordinal == 0 ? name.w - 1 : name.x;
        int drawnOnly = -1;
        // The search stops at the first column with a lit pixel, so the click that must do nothing
        // lands on a drawn letter and not on empty background.
        for (int x = from; x <= to && drawnOnly == -1; ++x) {
            if (!litRows(app->screen, x, name.y, name.y + name.h - 1).empty()) drawnOnly = x;
        }
        ASSERT_NE(drawnOnly, -1) << c.label << ": no letters drawn between x " << from << " and " << to;
        // The outermost column that still hits, on the side next to the shifted part: x 71 or x
        // 929 for the name 80 wide.
        const int hit = c.ordinal == 0 ? name.x + name.w - 1 : name.x + 1;

        gestures->click(drawnOnly, name.y + name.h / 2);
        EXPECT_EQ(flippedOf(*app), "") << c.label << ": a click on the shifted part at x " << drawnOnly;
        gestures->click(hit, name.y + name.h / 2);
        EXPECT_EQ(flippedOf(*app), wide) << c.label << ": a click inside the rectangle at x " << hit;
        // The gestures go first because they refer to the application.
        gestures.reset();
        app.reset();
    }
}

TEST_F(MouseHandlers, AClickWhereTwoNamesOverlapFlipsBoth)
{
    const std::string left(12, 'W');
    // The two names differ in the last letter alone, so they have about the same width but remain
    // separate columns.
    const std::string right = std::string(11, 'W') + "M";
    start(left + "," + right + "\n1,2\n", 200);
    const PlacedText first = nameRect(*app, 0, left);
    const PlacedText second = nameRect(*app, 1, right);
    // The left side is the first column that hits the second name, the right side the last one
    // that hits the first name.
    ASSERT_LT(second.x + 1, first.x + first.w - 1) << "the names must overlap for this test";
    // The click falls halfway between the start of the second name and the end of the first,
    // inside both. The expected text puts the second name first because M sorts before W.
    gestures->click((second.x + first.x + first.w) / 2, first.y + first.h / 2);
    EXPECT_EQ(flippedOf(*app), right + " " + left) << "in name order";
}

TEST_F(MouseHandlers, TheButtonsRunTheirCommands)
{
    // What each button must leave behind. Reverse changes the order alone, Restore also clears the
    // flags and the all-of ranges, and Flip turns each flag over, so a goes off while b and c come
    // on, hidden b included.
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
        start(threeColumns);
        // The state is written directly, so the outcome of one button does not depend on another
        // command having worked.
        app->axes = {{"c", true}, {"b", false}, {"a", true}};
        app->flipped["a"] = true;
        app->allOfRanges["a"] = {{1, 2}};
        app->anyOfRanges["a"] = {{3, 4}};
        // The bar follows name order, so the swapped axes do not move the buttons and the names
        // can be listed as a, b, c.
        const Point at = centreOf(placedText(expectedBar(*app, std::vector<std::string>{"a", "b", "c"}), c.button));
        gestures->click(at.x, at.y);
        EXPECT_EQ(axesOf(*app), c.axes) << c.button;
        EXPECT_EQ(flippedOf(*app), c.flipped) << c.button;
        EXPECT_EQ(rangesOf(app->allOfRanges, "a"), c.allOf) << c.button;
        EXPECT_EQ(rangesOf(app->anyOfRanges, "a"), c.anyOf) << c.button;
        gestures->drawFrame();
        // Slot 0 is shown in all three outcomes, since hidden b stays in the middle or is shown
        // again, so it is also shown axis 0.
        const std::string firstShown = app->axes[0].name;
        EXPECT_TRUE(nameShown(*app, 0, firstShown)) << c.button;
        gestures.reset();
        app.reset();
    }
}

TEST_F(MouseHandlers, ADragWithoutKeysSwapsThePressedAxisWithTheNearestToTheRelease)
{
    struct Case {
        int pressX;
        int releaseX;
        Uint8 button;
        const char* axes;
    };
    // The nearest axis is chosen at both ends. From 32 to 960 is a to c; 490 is nearest to b. A
    // release at 200 is 168 from a and 300 from b, so a would swap with itself. At 266 both
    // distances are 234, while at 267 b is nearer by 2.
    const Case cases[] = {
        {32, 960, SDL_BUTTON_LEFT, "c b a"},
        {40, 490, SDL_BUTTON_LEFT, "b a c"},
        // A release still nearest to the pressed axis changes nothing.
        {32, 200, SDL_BUTTON_LEFT, "a b c"},
        // Halfway between a (32) and b (500) arms the left one.
        {266, 968, SDL_BUTTON_LEFT, "c b a"},
        {267, 968, SDL_BUTTON_LEFT, "a c b"},
        {32, 960, SDL_BUTTON_MIDDLE, "a b c"},
        {32, 960, SDL_BUTTON_WHEELDOWN, "a b c"},
    };
    start(threeColumns);
    const int y = row(50);
    for (const Case& c : cases) {
        const std::string label = "button " + std::to_string(c.button) + " from x " + std::to_string(c.pressX) +
                                  " to " + std::to_string(c.releaseX);
        // The order is restored for each case, because a successful swap changes which axis stands
        // at a given x.
        app->axes = app->savedAxes;
        gestures->moveTo(c.pressX, y);
        gestures->press(c.button);
        gestures->moveTo(c.releaseX, y);
        // The press and the release use the same button, so the last two cases show that neither
        // the middle button nor the wheel starts a swap.
        gestures->release(c.button);
        EXPECT_EQ(axesOf(*app), c.axes) << label;
        EXPECT_EQ(app->activeAxis, -1) << label;
    }

    app->axes = app->savedAxes;
    gestures->drag(32, y, 960, y);
    // The names are compared with a plain frame, so the pointer is first taken out of the band.
    moveAway();
    gestures->drawFrame();
    EXPECT_TRUE(nameShown(*app, 0, "c"));
    EXPECT_TRUE(nameShown(*app, 1, "b"));
    EXPECT_TRUE(nameShown(*app, 2, "a"));
}

TEST_F(MouseHandlers, ACtrlDragMarksAnAllOfRangeThatFiltersTheRecords)
{
    // Each record has the same value in both columns and so draws a level line, which lets one
    // pixel at x 500 tell whether it passed the filter.
    start("a,b\n0,0\n200,200\n40,40\n100,100\n160,160\n");
    gestures->keyDown(SDLK_LCTRL);
    gestures->moveTo(32, row(30));
    gestures->press();
    EXPECT_EQ(app->activeAxis, 0);
    // The pointer also moves from x 32 to 40, which must not matter: the range belongs to the axis
    // armed by the press.
    gestures->moveTo(40, row(70));
    EXPECT_EQ(app->allOfCurrent, 140) << "the motion moves the range under way";
    gestures->release();
    gestures->keyUp(SDLK_LCTRL);
    EXPECT_EQ(rangesOf(app->allOfRanges, "a"), "[60, 140]");
    EXPECT_EQ(rangesOf(app->anyOfRanges, "a"), "");
    EXPECT_EQ(app->activeAxis, -1);

    moveAway();
    gestures->drawFrame();
    // Every record runs level across the plot at the row of its value.
    for (double v : {0.0, 40.0, 160.0, 200.0}) {
        // The values lie outside 60 to 140, so their lines must be gone and leave black halfway
        // between the axes.
        EXPECT_TRUE(pixelIs(app->screen, 500, rowOfValue(*app, "a", v), {0, 0, 0, 0}, "ctrl-filter")) << v;
    }
    EXPECT_FALSE(isBlack(pixelAt(app->screen, 500, rowOfValue(*app, "a", 100))));
    // The value 120 is inside the marked range and 40 outside it. No visible record meets the axis
    // at either one, so the pixel shows the axis or the mark itself.
    EXPECT_TRUE(pixelIs(app->screen, 32, rowOfValue(*app, "a", 120), app->brightGreen, "ctrl-mark"));
    EXPECT_TRUE(pixelIs(app->screen, 32, rowOfValue(*app, "a", 40), app->darkGreen, "ctrl-mark"));
}

TEST_F(MouseHandlers, AnAltDragMarksAnAnyOfRange)
{
    start("a,b\n0,0\n200,200\n40,40\n100,100\n160,160\n");
    gestures->keyDown(SDLK_LALT);
    // The press is at 140 and the release at 60, so this drag runs downwards in value; the stored
    // range still has the smaller end first. The press at x 960 arms b, the axis at 968.
    gestures->drag(960, row(70), 900, row(30));
    gestures->keyUp(SDLK_LALT);
    EXPECT_EQ(rangesOf(app->anyOfRanges, "b"), "[60, 140]");
    EXPECT_EQ(rangesOf(app->allOfRanges, "b"), "");

    moveAway();
    gestures->drawFrame();
    // The any-of range is the only one in this file's plot, so it filters alone: 40 falls outside
    // it and disappears while 100 stays.
    EXPECT_TRUE(pixelIs(app->screen, 500, rowOfValue(*app, "a", 40), {0, 0, 0, 0}, "alt-filter"));
    EXPECT_FALSE(isBlack(pixelAt(app->screen, 500, rowOfValue(*app, "a", 100))));
    EXPECT_TRUE(pixelIs(app->screen, 968, rowOfValue(*app, "b", 120), app->skyBlue, "alt-mark"));
}

TEST_F(MouseHandlers, WithBothKeysTheRangeGoesToTheAnyOfMap)
{
    start(threeColumns);
    gestures->keyDown(SDLK_LCTRL);
    gestures->keyDown(SDLK_LALT);
    gestures->moveTo(32, row(30));
    gestures->press();
    gestures->moveTo(32, row(70));
    // The press set both pairs, but the motion updated one of them. The release still stores 140
    // as the second end, so that value comes from where the button was let go and not from
    // anyOfCurrent.
    EXPECT_EQ(app->anyOfCurrent, 60) << "the drawn range stays at its press value";
    EXPECT_EQ(app->allOfCurrent, 140) << "motion moves Ctrl's pair";
    gestures->release();
    EXPECT_EQ(rangesOf(app->anyOfRanges, "a"), "[60, 140]");
    EXPECT_EQ(rangesOf(app->allOfRanges, "a"), "");
}

TEST_F(MouseHandlers, AReleaseWithCtrlAfterAPlainPressUsesTheLastCtrlAnchor)
{
    start(threeColumns);
    // No Ctrl press since start-up: the anchor is still the start value.
    gestures->moveTo(32, row(50));
    // A press without a key arms the axis for a swap and sets no anchor. Pressing Ctrl afterwards
    // makes the release commit a range, which then starts from the old anchor -100.
    gestures->press();
    gestures->keyDown(SDLK_LCTRL);
    gestures->moveTo(32, row(70));
    gestures->release();
    EXPECT_EQ(rangesOf(app->allOfRanges, "a"), "[-100, 140]");

    // A Ctrl click anchors at 60; the next plain press leaves that anchor in place.
    gestures->moveTo(32, row(30));
    // The value 60 lies inside the stored range -100 to 140 but at neither of its ends, so this
    // press leaves that range alone. Releasing at the same row commits 60 to 60.
    gestures->press();
    gestures->release();
    gestures->keyUp(SDLK_LCTRL);
    gestures->moveTo(32, row(50));
    // Percent 50 would give 100, yet the range committed below starts at 60, the anchor of the
    // last Ctrl press. Its other end is 160 from the release at percent 80.
    gestures->press();
    gestures->keyDown(SDLK_LCTRL);
    gestures->moveTo(32, row(80));
    gestures->release();
    EXPECT_EQ(rangesOf(app->allOfRanges, "a"), "[-100, 140] [60, 60] [60, 160]");
}

TEST_F(MouseHandlers, MotionTracksTheRangeOnlyInTheBandWithTheButtonAndAKeyHeld)
{
    start(threeColumns);
    const int belowBand = static_cast<int>(app->windowHeight) - 75;
    gestures->keyDown(SDLK_LCTRL);
    gestures->moveTo(32, row(30));
    gestures->press();
    gestures->moveTo(32, row(70));
    EXPECT_EQ(app->allOfCurrent, 140);
    // Leaving the band freezes the value at the last row inside it instead of moving it on to the
    // axis end.
    gestures->moveTo(32, belowBand);
    EXPECT_EQ(app->allOfCurrent, 140) << "below the band";
    // Letting go of the key does not end the drag. The axis stays armed, so tracking takes up
    // again at 180 once the key is back.
    gestures->keyUp(SDLK_LCTRL);
    gestures->moveTo(32, row(80));
    EXPECT_EQ(app->allOfCurrent, 140) << "without a key";
    gestures->keyDown(SDLK_LCTRL);
    gestures->moveTo(32, row(90));
    EXPECT_EQ(app->allOfCurrent, 180) << "with the key again";
    gestures->release();
    gestures->moveTo(32, row(20));
    EXPECT_EQ(app->allOfCurrent, 180) << "after the release";
}

TEST_F(MouseHandlers, ARangeTakenUpByAPressIsLostWhenTheDragEndsWithoutACommit)
{
    // The ways a drag can finish after the press has taken a range out of the map. Only the first
    // one puts a range back.
    enum class Ending { CtrlRelease, PlainRelease, OutsideBand, RightFirst };
    struct Case {
        const char* label;
        Ending ending;
        const char* left;
    };
    const Case cases[] = {
        {"released with Ctrl", Ending::CtrlRelease, "[100, 140]"},
        {"released without a key", Ending::PlainRelease, ""},
        {"released outside the band", Ending::OutsideBand, ""},
        {"right button released first", Ending::RightFirst, ""},
    };
    start(threeColumns);
    for (const Case& c : cases) {
        // The range is written anew for each case, because the case before left it changed or
        // gone.
        app->allOfRanges["a"] = {{60, 140}};
        gestures->keyDown(SDLK_LCTRL);
        gestures->moveTo(32, row(30));
        // The press at 60 meets the lower end of 60 to 140. The range leaves the map and its other
        // end 140 becomes the anchor, so a release at 100 commits 100 to 140.
        gestures->press();
        EXPECT_EQ(rangesOf(app->allOfRanges, "a"), "") << c.label << ": the press takes the range up";
        switch (c.ending) {
        case Ending::CtrlRelease:
            gestures->moveTo(32, row(50));
            break;
        case Ending::PlainRelease:
            // The key goes up while the button is still down, so the release counts as plain. It
            // is nearest to the pressed axis, so nothing is swapped either.
            gestures->keyUp(SDLK_LCTRL);
            gestures->moveTo(32, row(50));
            break;
        case Ending::OutsideBand:
            // This row is below the band, where a release commits nothing even with Ctrl held.
            gestures->moveTo(32, static_cast<int>(app->windowHeight) - 75);
            break;
        case Ending::RightFirst:
            gestures->moveTo(32, row(50));
            // The right button's release disarms the axis, so the left release that follows finds
            // no drag to commit.
            gestures->press(SDL_BUTTON_RIGHT);
            gestures->release(SDL_BUTTON_RIGHT);
            break;
        }
        gestures->release();
        gestures->keyUp(SDLK_LCTRL);
        EXPECT_EQ(rangesOf(app->allOfRanges, "a"), c.left) << c.label;
        EXPECT_EQ(app->activeAxis, -1) << c.label;
    }
}

TEST_F(MouseHandlers, ARightClickRemovesTheRangesUnderTheMouseFromBothMaps)
{
    struct Case {
        const char* label;
        SDLKey key;  // SDLK_UNKNOWN: none held
        const char* allOf;
        const char* anyOf;
    };
    // The click at percent 50 is the value 100. It lies within 40 to 120 and 90 to 110, so those
    // two go, while the ranges that do not contain it stay. With Ctrl or Alt held nothing is
    // removed.
    const Case cases[] = {
        {"no key", SDLK_UNKNOWN, "[10, 50] [150, 160]", "[0, 20]"},
        {"Ctrl held", SDLK_LCTRL, "[10, 50] [40, 120] [150, 160]", "[90, 110] [0, 20]"},
        {"Alt held", SDLK_LALT, "[10, 50] [40, 120] [150, 160]", "[90, 110] [0, 20]"},
    };
    for (const Case& c : cases) {
        start(threeColumns);
        app->allOfRanges["a"] = {{10, 50}, {40, 120}, {150, 160}};
        app->anyOfRanges["a"] = {{90, 110}, {0, 20}};
        // This range also contains 100 but belongs to b. The click at x 150 is nearer to a at 32,
        // so b must keep it.
        app->allOfRanges["b"] = {{0, 200}};
        if (c.key != SDLK_UNKNOWN) gestures->keyDown(c.key);
        gestures->click(150, row(50), SDL_BUTTON_RIGHT);
        if (c.key != SDLK_UNKNOWN) gestures->keyUp(c.key);
        EXPECT_EQ(rangesOf(app->allOfRanges, "a"), c.allOf) << c.label;
        EXPECT_EQ(rangesOf(app->anyOfRanges, "a"), c.anyOf) << c.label;
        EXPECT_EQ(rangesOf(app->allOfRanges, "b"), "[0, 200]") << c.label;

        moveAway();
        gestures->drawFrame();
        const bool removed = c.key == SDLK_UNKNOWN;
        // Without the removed ranges nothing marks 100 and the plain axis colour is back.
        // Otherwise both kinds of range cover it, and the any-of colour must be the one on top.
        EXPECT_TRUE(pixelIs(app->screen, 32, rowOfValue(*app, "a", 100), removed ? app->darkGreen : app->skyBlue,
                            "right-click"))
            << c.label;
        // The value 155 is in a range that survives all three cases, which shows that the other
        // marks are still drawn.
        EXPECT_TRUE(pixelIs(app->screen, 32, rowOfValue(*app, "a", 155), app->brightGreen, "right-click")) << c.label;
        gestures.reset();
        app.reset();
    }
}

TEST_F(MouseHandlers, APressOutsideTheBandArmsNothing)
{
    start(threeColumns);
    const int height = static_cast<int>(app->windowHeight);
    struct Case {
        const char* label;
        int y;
        bool ctrl;
    };
    // The band lies strictly between the top row 20 and the bottom row, 80 above the window's
    // lower edge; both end rows already count as outside.
    const Case cases[] = {
        {"on the axis bottom row", height - 80, false},
        {"below the band", height - 78, false},
        {"beside the control bar", height - 20, false},
        {"on the axis top row", 20, false},
        {"above the axes", 10, false},
        {"below the band with Ctrl", height - 78, true},
    };
    for (const Case& c : cases) {
        if (c.ctrl) gestures->keyDown(SDLK_LCTRL);
        // At x 5 the nearest axis is a. Had the press armed it, the release near c would swap the
        // two, or with Ctrl commit a range.
        gestures->moveTo(5, c.y);
        gestures->press();
        EXPECT_EQ(app->activeAxis, -1) << c.label;
        gestures->moveTo(968, row(50));
        gestures->release();
        // The key goes up inside the same case so that it does not reach the next one.
        if (c.ctrl) gestures->keyUp(SDLK_LCTRL);
        EXPECT_EQ(axesOf(*app), "a b c") << c.label;
        EXPECT_EQ(rangesOf(app->allOfRanges, "a"), "") << c.label;
        EXPECT_EQ(rangesOf(app->allOfRanges, "c"), "") << c.label;
    }
}

TEST_F(MouseHandlers, ARightReleaseEndsALeftDrag)
{
    start(threeColumns);
    // Without a key the lost action would be a swap of a and c, with Ctrl a range on a. Both must
    // be absent.
    for (bool ctrl : {false, true}) {
        if (ctrl) gestures->keyDown(SDLK_LCTRL);
        gestures->moveTo(32, row(30));
        gestures->press();
        gestures->moveTo(968, row(50));
        gestures->press(SDL_BUTTON_RIGHT);
        // The release is inside the band and close to c, yet it disarms the axis without swapping
        // or committing.
        gestures->release(SDL_BUTTON_RIGHT);
        EXPECT_EQ(app->activeAxis, -1) << (ctrl ? "Ctrl" : "no key");
        // The left button is still down at this point; its own release must then find nothing to
        // finish.
        gestures->release();
        if (ctrl) gestures->keyUp(SDLK_LCTRL);
        EXPECT_EQ(axesOf(*app), "a b c") << (ctrl ? "Ctrl" : "no key");
        EXPECT_EQ(rangesOf(app->allOfRanges, "a"), "") << (ctrl ? "Ctrl" : "no key");
    }
}

TEST_F(MouseHandlers, AReleaseOnTheControlBarRunsTheItemInsteadOfEndingTheDrag)
{
    start(threeColumns);
    // The bar is in name order, so these positions stay right after the axes have been reversed.
    const std::vector<PlacedText> bar = expectedBar(*app, std::vector<std::string>{"a", "b", "c"});
    const Point reverse = centreOf(placedText(bar, "Reverse"));
    gestures->drag(32, row(50), reverse.x, reverse.y);
    EXPECT_EQ(axesOf(*app), "c b a");

    const Point legendA = centreOf(placedText(bar, "a"));
    gestures->keyDown(SDLK_LCTRL);
    // After the reversal a is the last axis, so the press at 968 arms a. The release on its legend
    // entry hides it, commits no range and still disarms the drag.
    gestures->drag(968, row(50), legendA.x, legendA.y);
    gestures->keyUp(SDLK_LCTRL);
    EXPECT_EQ(axesOf(*app), "c b -a");
    EXPECT_EQ(rangesOf(app->allOfRanges, "a"), "");
    EXPECT_EQ(app->activeAxis, -1);
}

TEST_F(MouseHandlers, MotionTracksOnlyWithTheLeftButtonAKeyAndAnArmedDragInTheBand)
{
    start(threeColumns);
    const int height = static_cast<int>(app->windowHeight);
    struct Case {
        const char* label;
        bool left;
        Keys keys;
        int activeAxis;
        int y;
        double allOfCurrent;
        double anyOfCurrent;
    };
    // Each case after the first two takes away one condition or moves the row. The value -7 marks
    // a pair that was not touched. The bottom row itself is outside the band, and the row just
    // above it already reads as percent 0, the value 0.
    const Case cases[] = {
        {"all held", true, {true, false}, 0, row(70), 140, -7},
        {"Alt instead of Ctrl", true, {false, true}, 0, row(70), -7, 140},
        {"left button up", false, {true, false}, 0, row(70), -7, -7},
        {"no key", true, {false, false}, 0, row(70), -7, -7},
        {"no drag armed", true, {true, false}, -1, row(70), -7, -7},
        {"on the axis bottom row", true, {true, false}, 0, height - 80, -7, -7},
        {"just above it", true, {true, false}, 0, height - 81, 0, -7},
    };
    for (const Case& c : cases) {
        // The fields are set by hand and the handler is called directly, which allows combinations
        // that are hard to reach with real gestures.
        app->leftButtonDown = c.left;
        app->ctrlDown = c.keys.ctrl;
        app->altDown = c.keys.alt;
        app->activeAxis = c.activeAxis;
        app->mouseY = static_cast<std::uint32_t>(c.y);
        // Both pairs get the marker before each call, so an update left from the case before
        // cannot pass for a new one.
        app->allOfCurrent = app->anyOfCurrent = -7;
        onMouseMotion(*app);
        EXPECT_EQ(app->allOfCurrent, c.allOfCurrent) << c.label;
        EXPECT_EQ(app->anyOfCurrent, c.anyOfCurrent) << c.label;
    }
}

TEST_F(MouseHandlers, AReleaseOnALegendEntryHandlesNothingElseWhileAButtonStillReachesTheBand)
{
    start(threeColumns);
    const std::vector<PlacedText> bar = expectedBar(*app, std::vector<std::string>{"a", "b", "c"});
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
        app->axes = app->savedAxes;
        for (auto& entry : app->flipped) entry.second = false;
        // The committed count is compared per case, so the list has to start empty.
        app->allOfRanges["a"].clear();
        app->ctrlDown = true;
        app->leftButtonDown = true;
        app->mouseY = static_cast<std::uint32_t>(row(30));
        // The press at x 32 and percent 30 arms a with Ctrl held, which is the drag that the
        // release may or may not commit.
        onMouseButtonDown(*app, 32);
        ASSERT_EQ(app->activeAxis, 0) << c.label;
        app->mouseY = static_cast<std::uint32_t>(row(70));
        app->leftButtonDown = false;
        // The handler gets the position of the bar item while mouseY still says percent 70. A
        // legend hit ends the handling, so no range is stored; after the Flip button the band is
        // handled too and one range is committed.
        onMouseButtonUp(*app, c.at.x, c.at.y, true);
        EXPECT_EQ(axesOf(*app), c.axes) << c.label;
        EXPECT_EQ(flippedOf(*app), c.flipped) << c.label;
        EXPECT_EQ(app->allOfRanges.at("a").size(), c.committed) << c.label;
        EXPECT_EQ(app->activeAxis, -1) << c.label;
    }
}

TEST_F(MouseHandlers, ItemsPastTheRightEdgeCannotBeClicked)
{
    start("first column,second column,third column\n1,2,3\n", 240);
    const std::vector<PlacedText> bar =
        expectedBar(*app, std::vector<std::string>{"first column", "second column", "third column"});
    const PlacedText flip = placedText(bar, "Flip");
    // Without this the click would land on the button and the test would prove nothing.
    ASSERT_GT(flip.x, 240);
    gestures->click(flip.x + flip.w / 2, flip.y + flip.h / 2);
    int x = 0;
    // The null pointer tells SDL that the y position is not wanted. The x position shows that the
    // click was held inside the 240 columns of the window and so could not reach Flip.
    SDL_GetMouseState(&x, nullptr);
    EXPECT_LT(x, 240) << "the mouse stays inside the window";
    EXPECT_EQ(flippedOf(*app), "");
}

}  // namespace
