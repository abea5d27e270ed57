// range_drags_test - drags with Ctrl or Alt and right clicks: ranges marked, tracked, taken up and removed

#include <string>
#include <vector>

#include "ui_support.h"

namespace {

// Drives left drags and right clicks through simulated mouse and key events, then checks the
// stored ranges, the drag state and the drawn pixels. A press in an axis band arms activeAxis and,
// with Ctrl or Alt held, sets that key's anchor; motion moves a current value, and the release
// appends the range from the anchor to the mouse to the map its keys choose. The columns run from
// 0 to 200, so row(t) stands for the value 2t. Key state outlives a drag, so the order of keyDown,
// press, release and keyUp decides the outcome. The last test sets the state fields itself and
// calls the motion handler directly.
struct Keys {
    bool ctrl;
    bool alt;
};

class RangeDrags : public MouseGestures {};

TEST_F(RangeDrags, ACtrlDragMarksAnAllOfRangeThatFiltersTheRecords)
{
    // Both columns hold the same value in each record, which keeps the lines level, and the
    // records are out of order so that filtering cannot lean on sorting.
    start("a,b\n0,0\n200,200\n40,40\n100,100\n160,160\n");
    gestures->keyDown(SDLK_LCTRL);
    gestures->moveTo(32, row(30));
    gestures->press();
    EXPECT_EQ(app->activeAxis, 0);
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
        // Values outside [60, 140] leave their row black halfway between the axes, while the
        // record at 100 below stays drawn.
        EXPECT_TRUE(pixelIs(app->screen, 500, rowOfValue(*app, "a", v), {0, 0, 0, 0}, "ctrl-filter")) << v;
    }
    EXPECT_FALSE(isBlack(pixelAt(app->screen, 500, rowOfValue(*app, "a", 100))));
    // The axis itself shows the range: 120 lies inside and is bright, 40 lies outside and is dark.
    EXPECT_TRUE(pixelIs(app->screen, 32, rowOfValue(*app, "a", 120), app->brightGreen, "ctrl-mark"));
    EXPECT_TRUE(pixelIs(app->screen, 32, rowOfValue(*app, "a", 40), app->darkGreen, "ctrl-mark"));
}

TEST_F(RangeDrags, AnAltDragMarksAnAnyOfRange)
{
    start("a,b\n0,0\n200,200\n40,40\n100,100\n160,160\n");
    gestures->keyDown(SDLK_LALT);
    // The drag runs from 140 down to 60, and the stored range still has its lower end first.
    gestures->drag(960, row(70), 900, row(30));
    gestures->keyUp(SDLK_LALT);
    EXPECT_EQ(rangesOf(app->anyOfRanges, "b"), "[60, 140]");
    EXPECT_EQ(rangesOf(app->allOfRanges, "b"), "");

    moveAway();
    gestures->drawFrame();
    EXPECT_TRUE(pixelIs(app->screen, 500, rowOfValue(*app, "a", 40), {0, 0, 0, 0}, "alt-filter"));
    EXPECT_FALSE(isBlack(pixelAt(app->screen, 500, rowOfValue(*app, "a", 100))));
    EXPECT_TRUE(pixelIs(app->screen, 968, rowOfValue(*app, "b", 120), app->skyBlue, "alt-mark"));
}

TEST_F(RangeDrags, WithBothKeysTheRangeGoesToTheAnyOfMap)
{
    start(threeColumns);
    gestures->keyDown(SDLK_LCTRL);
    gestures->keyDown(SDLK_LALT);
    gestures->moveTo(32, row(30));
    gestures->press();
    gestures->moveTo(32, row(70));
    EXPECT_EQ(app->anyOfCurrent, 60) << "the drawn range stays at its press value";
    EXPECT_EQ(app->allOfCurrent, 140) << "motion moves Ctrl's pair";
    gestures->release();
    // The upper end comes from the mouse at the release, not from anyOfCurrent, which is still 60
    // here.
    EXPECT_EQ(rangesOf(app->anyOfRanges, "a"), "[60, 140]");
    EXPECT_EQ(rangesOf(app->allOfRanges, "a"), "");
}

TEST_F(RangeDrags, AReleaseWithCtrlAfterAPlainPressUsesTheLastCtrlAnchor)
{
    start(threeColumns);
    // A press without Ctrl, then Ctrl held and the release at another height.
    const auto plainPressCtrlRelease = [this](int pressT, int releaseT) {
        gestures->moveTo(32, row(pressT));
        gestures->press();
        gestures->keyDown(SDLK_LCTRL);
        gestures->moveTo(32, row(releaseT));
        gestures->release();
    };
    // No Ctrl press since start-up: the anchor is still the start value.
    plainPressCtrlRelease(50, 70);
    // The plain press at 100 arms the axis but sets no anchor, so the range runs from the start
    // value -100 to the release at 140.
    EXPECT_EQ(rangesOf(app->allOfRanges, "a"), "[-100, 140]");

    // A Ctrl click anchors at 60; the next plain press leaves that anchor in place.
    gestures->moveTo(32, row(30));
    // Ctrl is still held from the call above, which makes this a Ctrl press: it anchors at 60, and
    // the release on the same spot stores [60, 60].
    gestures->press();
    gestures->release();
    gestures->keyUp(SDLK_LCTRL);
    plainPressCtrlRelease(50, 80);
    EXPECT_EQ(rangesOf(app->allOfRanges, "a"), "[-100, 140] [60, 60] [60, 160]");
}

TEST_F(RangeDrags, MotionTracksTheRangeOnlyInTheBandWithTheButtonAndAKeyHeld)
{
    start(threeColumns);
    const int belowBand = static_cast<int>(axisBottom(*app)) + 5;
    gestures->keyDown(SDLK_LCTRL);
    gestures->moveTo(32, row(30));
    gestures->press();
    gestures->moveTo(32, row(70));
    EXPECT_EQ(app->allOfCurrent, 140);
    gestures->moveTo(32, belowBand);
    EXPECT_EQ(app->allOfCurrent, 140) << "below the band";
    gestures->keyUp(SDLK_LCTRL);
    gestures->moveTo(32, row(80));
    EXPECT_EQ(app->allOfCurrent, 140) << "without a key";
    gestures->keyDown(SDLK_LCTRL);
    gestures->moveTo(32, row(90));
    // Lifting the key paused the tracking but did not disarm the drag, so holding it again moves
    // the range to 90 percent, or 180.
    EXPECT_EQ(app->allOfCurrent, 180) << "with the key again";
    gestures->release();
    gestures->moveTo(32, row(20));
    EXPECT_EQ(app->allOfCurrent, 180) << "after the release";
}

TEST_F(RangeDrags, ARangeTakenUpByAPressIsLostWhenTheDragEndsWithoutACommit)
{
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
        SCOPED_TRACE(c.label);
        app->allOfRanges["a"] = {{60, 140}};
        gestures->keyDown(SDLK_LCTRL);
        // Row 30 reads 60, the low end of the stored range, so the press removes that range and
        // anchors at its other end, 140. Only a commit puts a range back: the Ctrl release at 100
        // gives [100, 140].
        gestures->moveTo(32, row(30));
        gestures->press();
        EXPECT_EQ(rangesOf(app->allOfRanges, "a"), "") << "the press takes the range up";
        switch (c.ending) {
        case Ending::CtrlRelease:
            gestures->moveTo(32, row(50));
            break;
        case Ending::PlainRelease:
            gestures->keyUp(SDLK_LCTRL);
            gestures->moveTo(32, row(50));
            break;
        case Ending::OutsideBand:
            gestures->moveTo(32, static_cast<int>(axisBottom(*app)) + 5);
            break;
        // Ctrl is still down and the mouse still in the band at the left release, yet no range is
        // left: the right button's release has already ended the drag.
        case Ending::RightFirst:
            gestures->moveTo(32, row(50));
            gestures->press(SDL_BUTTON_RIGHT);
            gestures->release(SDL_BUTTON_RIGHT);
            break;
        }
        gestures->release();
        gestures->keyUp(SDLK_LCTRL);
        EXPECT_EQ(rangesOf(app->allOfRanges, "a"), c.left);
        EXPECT_EQ(app->activeAxis, -1);
    }
}

TEST_F(RangeDrags, ARightClickRemovesTheRangesUnderTheMouseFromBothMaps)
{
    struct Case {
        const char* label;
        SDLKey key;  // SDLK_UNKNOWN: none held
        const char* allOf;
        const char* anyOf;
    };
    const Case cases[] = {
        {"no key", SDLK_UNKNOWN, "[10, 50] [150, 160]", "[0, 20]"},
        {"Ctrl held", SDLK_LCTRL, "[10, 50] [40, 120] [150, 160]", "[90, 110] [0, 20]"},
        {"Alt held", SDLK_LALT, "[10, 50] [40, 120] [150, 160]", "[90, 110] [0, 20]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        start(threeColumns);
        // The click reads 100, so only [40, 120] here and [90, 110] in the other map hold it.
        // Column b's [0, 200] holds 100 too and must stay, because the click lies in a's band.
        app->allOfRanges["a"] = {{10, 50}, {40, 120}, {150, 160}};
        app->anyOfRanges["a"] = {{90, 110}, {0, 20}};
        app->allOfRanges["b"] = {{0, 200}};
        if (c.key != SDLK_UNKNOWN) gestures->keyDown(c.key);
        gestures->click(150, row(50), SDL_BUTTON_RIGHT);
        if (c.key != SDLK_UNKNOWN) gestures->keyUp(c.key);
        EXPECT_EQ(rangesOf(app->allOfRanges, "a"), c.allOf);
        EXPECT_EQ(rangesOf(app->anyOfRanges, "a"), c.anyOf);
        EXPECT_EQ(rangesOf(app->allOfRanges, "b"), "[0, 200]");

        moveAway();
        gestures->drawFrame();
        const bool removed = c.key == SDLK_UNKNOWN;
        // Before the removal 100 lies in a range of both maps, and the any-of colour is the one
        // that shows. Afterwards no range holds it, so the axis is dark green there.
        EXPECT_TRUE(pixelIs(app->screen, 32, rowOfValue(*app, "a", 100), removed ? app->darkGreen : app->skyBlue,
                            "right-click"));
        EXPECT_TRUE(pixelIs(app->screen, 32, rowOfValue(*app, "a", 155), app->brightGreen, "right-click"));
    }
}

TEST_F(RangeDrags, MotionTracksOnlyWithTheLeftButtonAKeyAndAnArmedDragInTheBand)
{
    start(threeColumns);
    const int bottom = static_cast<int>(axisBottom(*app));
    struct Case {
        const char* label;
        bool left;
        Keys keys;
        int activeAxis;
        int y;
        double allOfCurrent;
        double anyOfCurrent;
    };
    // Each row differs from the first in one condition. A pair left at -7 did not move; row(70)
    // reads 140, and the row just above the axis bottom reads 0, while the bottom row itself is
    // already outside the band.
    const Case cases[] = {
        {"all held", true, {true, false}, 0, row(70), 140, -7},
        {"Alt instead of Ctrl", true, {false, true}, 0, row(70), -7, 140},
        {"left button up", false, {true, false}, 0, row(70), -7, -7},
        {"no key", true, {false, false}, 0, row(70), -7, -7},
        {"no drag armed", true, {true, false}, -1, row(70), -7, -7},
        {"on the axis bottom row", true, {true, false}, 0, bottom, -7, -7},
        {"just above it", true, {true, false}, 0, bottom - 1, 0, -7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        app->leftButtonDown = c.left;
        app->ctrlDown = c.keys.ctrl;
        app->altDown = c.keys.alt;
        app->activeAxis = c.activeAxis;
        app->mouseY = static_cast<std::uint32_t>(c.y);
        // No mouse position on a column from 0 to 200 reads -7, so a changed value proves that the
        // motion was tracked. Both are set again for each case because the previous one may have
        // moved them.
        app->allOfCurrent = app->anyOfCurrent = -7;
        onMouseMotion(*app);
        EXPECT_EQ(app->allOfCurrent, c.allOfCurrent);
        EXPECT_EQ(app->anyOfCurrent, c.anyOfCurrent);
    }
}

}  // namespace
