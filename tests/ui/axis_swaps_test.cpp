// axis_swaps_test - drags without a key: which axes swap, and what arms or ends a drag

#include <string>
#include <vector>

#include "ui_support.h"

namespace {

// Drags the mouse over a started three-column viewer and compares the resulting axis order and
// ranges with the expected ones. A left press stores the axis to drag in app->activeAxis; the
// release acts on it and puts the field back to -1, so the tests read that field to tell whether a
// drag is live. The mouse is moved before press() and release(), which take no position.
class AxisSwaps : public MouseGestures {};

TEST_F(AxisSwaps, ADragWithoutKeysSwapsThePressedAxisWithTheNearestToTheRelease)
{
    struct Case {
        int pressX;
        int releaseX;
        Uint8 button;
        const char* axes;
    };
    // The axes stand at x 32, 500 and 968. A release at 490 is 10 from b and 458 from a, so a and
    // b trade places; 200 is 168 from a but 300 from b. One pixel past the midpoint, 267 is 235
    // from a and 233 from b, so b is armed and trades with c.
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
        SCOPED_TRACE("button " + std::to_string(c.button) + " from x " + std::to_string(c.pressX) + " to " +
                     std::to_string(c.releaseX));
        // A swap left by the previous case would change which name stands at the pressed x.
        app->axes = app->savedAxes;
        gestures->moveTo(c.pressX, y);
        gestures->press(c.button);
        gestures->moveTo(c.releaseX, y);
        gestures->release(c.button);
        EXPECT_EQ(axesOf(*app), c.axes);
        EXPECT_EQ(app->activeAxis, -1);
    }

    app->axes = app->savedAxes;
    gestures->drag(32, y, 960, y);
    moveAway();
    gestures->drawFrame();
    EXPECT_TRUE(nameShown(*app, 0, "c"));
    EXPECT_TRUE(nameShown(*app, 1, "b"));
    EXPECT_TRUE(nameShown(*app, 2, "a"));
}

TEST_F(AxisSwaps, APressOutsideTheBandArmsNothing)
{
    start(threeColumns);
    const int bottom = static_cast<int>(axisBottom(*app));
    const int height = static_cast<int>(app->windowHeight);
    struct Case {
        const char* label;
        int y;
        bool ctrl;
    };
    // The band excludes both end rows of an axis, so a press exactly on either one arms nothing.
    const Case cases[] = {
        {"on the axis bottom row", bottom, false},
        {"below the band", bottom + 2, false},
        {"beside the control bar", height - 20, false},
        {"on the axis top row", static_cast<int>(axisTop), false},
        {"above the axes", 10, false},
        {"below the band with Ctrl", bottom + 2, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        if (c.ctrl) gestures->keyDown(SDLK_LCTRL);
        gestures->moveTo(5, c.y);
        gestures->press();
        EXPECT_EQ(app->activeAxis, -1);
        // This release is inside the band and nearest to c, so an axis armed at x 5 would show as
        // a swap or, with Ctrl, as a range.
        gestures->moveTo(968, row(50));
        gestures->release();
        if (c.ctrl) gestures->keyUp(SDLK_LCTRL);
        EXPECT_EQ(axesOf(*app), "a b c");
        EXPECT_EQ(rangesOf(app->allOfRanges, "a"), "");
        EXPECT_EQ(rangesOf(app->allOfRanges, "c"), "");
    }
}

TEST_F(AxisSwaps, ARightReleaseEndsALeftDrag)
{
    start(threeColumns);
    for (bool ctrl : {false, true}) {
        SCOPED_TRACE(ctrl ? "Ctrl" : "no key");
        if (ctrl) gestures->keyDown(SDLK_LCTRL);
        gestures->moveTo(32, row(30));
        gestures->press();
        gestures->moveTo(968, row(50));
        gestures->press(SDL_BUTTON_RIGHT);
        gestures->release(SDL_BUTTON_RIGHT);
        EXPECT_EQ(app->activeAxis, -1);
        // The left button is still held until here; its release must find no armed axis, or a
        // would trade places with c.
        gestures->release();
        if (ctrl) gestures->keyUp(SDLK_LCTRL);
        EXPECT_EQ(axesOf(*app), "a b c");
        EXPECT_EQ(rangesOf(app->allOfRanges, "a"), "");
    }
}

}  // namespace
