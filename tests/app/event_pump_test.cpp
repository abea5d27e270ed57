// event_pump_test - poll over real SDL events: the key and button flags, the mouse position, when it ends;
// the frame a sleeping loop keeps, and when the loop may sleep at all

#include <SDL.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "fixture.h"
#include "pixels.h"
#include "render/plot.h"

namespace {

// Two columns: on a 1000-pixel window their axes stand at x = 32 and x = 968.
const char* const twoColumns = "a,b\n0,0\n100,100\n";

// A motion event whose own coordinates disagree with SDL's mouse state.
void pushMotion(Uint16 x, Uint16 y)
{
    // The zeroed event leaves the button state and relative motion at 0, so the type and the two
    // coordinates are the parts a test can see used.
    SDL_Event event = {};
    event.type = SDL_MOUSEMOTION;
    event.motion.type = SDL_MOUSEMOTION;
    event.motion.x = x;
    event.motion.y = y;
    // SDL_PushEvent returns 0 on success. A failed ASSERT here leaves only this helper, so the
    // calling test runs on and reports its own failures too.
    ASSERT_EQ(SDL_PushEvent(&event), 0);
}

// Drives one viewer through real queued SDL events: a test calls start first, queues events, polls
// once, then reads the flags in app and the sampled position in pump. Before start, app is null
// and pump points at nothing, so polling then is not possible.
class Poll : public InWorkingDirectory {
protected:
    // Takes the CSV text itself rather than a file name; an empty text gives a viewer without
    // columns. The pump is rebuilt around the new Application with its sampled position at 0, 0.
    void start(const std::string& csv)
    {
        app = startViewer({csv});
        pump = {app.get(), 0, 0};
        // This first poll also empties the queue of whatever start-up left there, so a later poll
        // handles only what the test queued.
        ASSERT_TRUE(pump.poll()) << "nothing asks to quit right after start-up";
    }

    // Moves SDL's mouse and handles the motion event that the move queues.
    void moveTo(int x, int y)
    {
        // The warp has to come before the poll: the pump reads the position from SDL's mouse
        // state, and the application's copy changes only when a motion event is handled.
        warpMouse(x, y);
        ASSERT_TRUE(pump.poll());
    }

    std::unique_ptr<Application> app;
    // Borrows the Application that app owns. Being declared after app it is destroyed first, so
    // its pointer does not outlive the viewer.
    EventPump pump = {nullptr, 0, 0};
};

}  // namespace

TEST_F(Poll, KeysSetAndClearOnlyTheLeftModifierFlags)
{
    start("");
    using Key = std::pair<Uint8, SDLKey>;
    struct Case {
        const char* name;
        std::vector<Key> keys;
        bool ctrl;
        bool alt;
    };
    const Case cases[] = {
        {"left Ctrl pressed", {{SDL_KEYDOWN, SDLK_LCTRL}}, true, false},
        {"left Alt pressed", {{SDL_KEYDOWN, SDLK_LALT}}, false, true},
        {"both pressed", {{SDL_KEYDOWN, SDLK_LALT}, {SDL_KEYDOWN, SDLK_LCTRL}}, true, true},
        {"left Ctrl pressed and released", {{SDL_KEYDOWN, SDLK_LCTRL}, {SDL_KEYUP, SDLK_LCTRL}}, false, false},
        {"left Alt pressed and released", {{SDL_KEYDOWN, SDLK_LALT}, {SDL_KEYUP, SDLK_LALT}}, false, false},
        {"right Ctrl pressed", {{SDL_KEYDOWN, SDLK_RCTRL}}, false, false},
        {"right Alt pressed", {{SDL_KEYDOWN, SDLK_RALT}}, false, false},
        {"right Ctrl released during left Ctrl", {{SDL_KEYDOWN, SDLK_LCTRL}, {SDL_KEYUP, SDLK_RCTRL}}, true, false},
        {"right Alt released during left Alt", {{SDL_KEYDOWN, SDLK_LALT}, {SDL_KEYUP, SDLK_RALT}}, false, true},
        {"shift and a letter", {{SDL_KEYDOWN, SDLK_LSHIFT}, {SDL_KEYDOWN, SDLK_a}}, false, false},
        {"Escape pressed", {{SDL_KEYDOWN, SDLK_ESCAPE}}, false, false},
    };
    for (const Case& c : cases) {
        // Several cases end with a key still held, and no matching release is sent, so both flags
        // are cleared by hand before the next case.
        app->ctrlDown = false;
        app->altDown = false;
        // The whole key sequence is queued before the single poll, which has to work through it in
        // order: a press followed by a release must end up cleared.
        for (const Key& key : c.keys) pushKey(key.first, key.second);
        EXPECT_TRUE(pump.poll()) << c.name;
        EXPECT_EQ(app->ctrlDown, c.ctrl) << c.name;
        EXPECT_EQ(app->altDown, c.alt) << c.name;
    }
}

TEST_F(Poll, EscapeEndsOnReleaseAndLeavesTheEventsBehindIt)
{
    start("");
    pushKey(SDL_KEYDOWN, SDLK_ESCAPE);
    EXPECT_TRUE(pump.poll()) << "holding Escape changes nothing";
    pushKey(SDL_KEYUP, SDLK_ESCAPE);
    pushKey(SDL_KEYDOWN, SDLK_LCTRL);
    // The poll stops at the release and returns false at once. The Ctrl press behind it stays in
    // SDL's queue, which is what the next poll picks up.
    EXPECT_FALSE(pump.poll());
    EXPECT_FALSE(app->ctrlDown) << "the key behind the Escape release is not handled by that poll";
    EXPECT_TRUE(pump.poll());
    EXPECT_TRUE(app->ctrlDown) << "it stays queued for the next poll";
}

TEST_F(Poll, QuitIsHandledAfterTheEventsBeforeItAndBeforeThoseBehindIt)
{
    start("");
    pushKey(SDL_KEYDOWN, SDLK_LCTRL);
    pushQuit();
    pushKey(SDL_KEYDOWN, SDLK_LALT);
    EXPECT_FALSE(pump.poll());
    EXPECT_TRUE(app->ctrlDown);
    EXPECT_FALSE(app->altDown);
    // The quit event was consumed by the poll that returned false and is not remembered, so this
    // poll handles the waiting Alt press and returns true.
    EXPECT_TRUE(pump.poll());
    EXPECT_TRUE(app->altDown);
}

TEST_F(Poll, ButtonsSetAndClearTheLeftAndRightFlags)
{
    // No columns: the handlers find nothing to act on.
    start("");
    // Row 100 is a row where a press arms a drag when there are columns, so activeAxis staying -1
    // below comes from the lack of axes and not from the mouse's place.
    moveTo(500, 100);
    using Button = std::pair<Uint8, Uint8>;
    struct Case {
        const char* name;
        std::vector<Button> buttons;
        bool left;
        bool right;
    };
    const Case cases[] = {
        {"left pressed", {{SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT}}, true, false},
        {"left pressed and released", {{SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT}, {SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT}},
         false, false},
        {"right pressed", {{SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT}}, false, true},
        {"right pressed and released",
         {{SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT}, {SDL_MOUSEBUTTONUP, SDL_BUTTON_RIGHT}}, false, false},
        {"left held, right released", {{SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT}, {SDL_MOUSEBUTTONUP, SDL_BUTTON_RIGHT}},
         true, false},
        {"middle pressed", {{SDL_MOUSEBUTTONDOWN, SDL_BUTTON_MIDDLE}}, false, false},
        {"wheel turned", {{SDL_MOUSEBUTTONDOWN, SDL_BUTTON_WHEELUP}, {SDL_MOUSEBUTTONDOWN, SDL_BUTTON_WHEELDOWN}},
         false, false},
    };
    for (const Case& c : cases) {
        // Cases such as a press without a release leave a flag set; clearing both keeps one case
        // from deciding the next.
        app->leftButtonDown = false;
        app->rightButtonDown = false;
        for (const Button& button : c.buttons) pushButton(button.first, button.second);
        EXPECT_TRUE(pump.poll()) << c.name;
        EXPECT_EQ(app->leftButtonDown, c.left) << c.name;
        EXPECT_EQ(app->rightButtonDown, c.right) << c.name;
        EXPECT_EQ(app->activeAxis, -1) << c.name;
    }
}

TEST_F(Poll, PositionsComeFromSdlsMouseStateAndOnlyMotionStoresThem)
{
    start("");
    EXPECT_EQ(app->mouseX, 0u);
    EXPECT_EQ(app->mouseY, 0u);
    // Row 15 lies above the rows whose motion reaches the handler, yet the position is stored all
    // the same.
    moveTo(300, 15);
    EXPECT_EQ(app->mouseX, 300u);
    EXPECT_EQ(app->mouseY, 15u);

    pushMotion(444, 44);
    ASSERT_TRUE(pump.poll());
    EXPECT_EQ(app->mouseX, 300u) << "the coordinates inside the event are never used";
    EXPECT_EQ(app->mouseY, 15u);

    // Every event samples the mouse into the pump; only motion copies it into the Application.
    app->mouseX = 5;
    // 5 and 6 differ from the real mouse position 300, 15, so a copy made by any of the four event
    // types would show.
    app->mouseY = 6;
    const Uint8 types[] = {SDL_KEYDOWN, SDL_KEYUP, SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP};
    for (Uint8 type : types) {
        // A position of -1 cannot come from the mouse here, so finding 300, 15 afterwards proves
        // that this very event took a fresh sample. One event per poll ties the sample to its
        // type.
        pump.mouseX = -1;
        pump.mouseY = -1;
        if (type == SDL_KEYDOWN || type == SDL_KEYUP) {
            pushKey(type, SDLK_LCTRL);
        } else {
            pushButton(type, SDL_BUTTON_RIGHT);
        }
        ASSERT_TRUE(pump.poll());
        EXPECT_EQ(pump.mouseX, 300) << "event type " << int(type);
        EXPECT_EQ(pump.mouseY, 15) << "event type " << int(type);
        EXPECT_EQ(app->mouseX, 5u) << "event type " << int(type);
        EXPECT_EQ(app->mouseY, 6u) << "event type " << int(type);
    }
}

TEST_F(Poll, MotionReachesItsHandlerOnlyBelowRowTwenty)
{
    start(twoColumns);
    // A Ctrl drag under way on axis a (0 to 100): each handled motion moves allOfCurrent.
    app->activeAxis = 0;
    // The drag is set up by hand instead of by a press, because a press with Ctrl would write
    // allOfCurrent itself and hide whether the motion did.
    app->leftButtonDown = true;
    app->ctrlDown = true;
    moveTo(32, 20);
    EXPECT_EQ(app->mouseY, 20u);
    // Row 20 is still outside the band, so the pair keeps the -100 it held before the motion.
    EXPECT_EQ(app->allOfCurrent, -100.0);
    moveTo(32, 21);
    EXPECT_EQ(app->mouseY, 21u);
    // Without snapping the value would be 0 + 100 / 100 * 99 = 99. As 99 is at or above the 98
    // percent limit, the column's maximum of 100 is stored instead.
    EXPECT_EQ(app->allOfCurrent, 100.0) << "row 21 is whole percent 99, snapped to the maximum";
}

TEST_F(Poll, ButtonHandlersGetTheMouseStatePositions)
{
    start(twoColumns);
    // Before any motion mouseY is 0, outside the plot band: the press arms nothing.
    pushButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT);
    ASSERT_TRUE(pump.poll());
    EXPECT_EQ(app->activeAxis, -1);
    pushButton(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT);
    ASSERT_TRUE(pump.poll());

    // The events carry x = 7777, nearest to axis b; the mouse state says a.
    moveTo(100, 100);
    pushButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT);
    ASSERT_TRUE(pump.poll());
    // From x = 100 axis a at 32 is 68 pixels away and axis b at 968 is 868 away, so slot 0 is
    // armed.
    EXPECT_EQ(app->activeAxis, 0);
    pushButton(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT);
    ASSERT_TRUE(pump.poll());
    EXPECT_EQ(app->activeAxis, -1) << "the left release reached its handler";
    ASSERT_EQ(app->axes.size(), 2u);
    EXPECT_EQ(app->axes[0].name, "a") << "a release nearest to the pressed axis swaps nothing";

    moveTo(900, 100);
    pushButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT);
    ASSERT_TRUE(pump.poll());
    // From x = 900 the distances are reversed, 68 to b and 868 to a, which arms slot 1.
    EXPECT_EQ(app->activeAxis, 1);

    // A right press, the middle button and the wheel call no handler: the drag stays armed.
    pushButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT);
    pushButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_MIDDLE);
    pushButton(SDL_MOUSEBUTTONUP, SDL_BUTTON_MIDDLE);
    pushButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_WHEELUP);
    pushButton(SDL_MOUSEBUTTONUP, SDL_BUTTON_WHEELUP);
    ASSERT_TRUE(pump.poll());
    EXPECT_EQ(app->activeAxis, 1);
    EXPECT_TRUE(app->rightButtonDown);

    pushButton(SDL_MOUSEBUTTONUP, SDL_BUTTON_RIGHT);
    ASSERT_TRUE(pump.poll());
    // onMouseButtonUp resets activeAxis whichever button was released, so the right release ends a
    // drag the left button began, while the left flag stays set.
    EXPECT_EQ(app->activeAxis, -1) << "the right release reached its handler";
    EXPECT_FALSE(app->rightButtonDown);
    EXPECT_TRUE(app->leftButtonDown);
}

TEST_F(Poll, LeftReleaseHitTestsWithTheMouseStatePosition)
{
    start(twoColumns);
    // The name is rendered here only for its height, which depends on the font; half of it below
    // the top row keeps the point strictly inside the name's rectangle.
    SDL_Surface* name = renderOutlinedText(app->uiFont, "a", app->paleGreen, app->dimGray, 1);
    ASSERT_NE(name, nullptr);
    const int height = name->h;
    SDL_FreeSurface(name);
    // The middle of axis a's name, which stands from row windowHeight - 65 down.
    moveTo(32, 400 - 65 + height / 2);
    pushButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT);
    // The flip happens on the release, which tests the names before the control bar and the drag.
    // Both events wait in the queue and one poll handles them in order.
    pushButton(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT);
    ASSERT_TRUE(pump.poll());
    EXPECT_TRUE(isFlipped(*app, "a"));
    EXPECT_FALSE(isFlipped(*app, "b"));
}

// Uses no fixture, so no viewer is started: even the value that asks for waiting must yield a null
// display.
TEST(WaitForEvents, OnlyExactlyOneAsksForIt)
{
    struct Case {
        const char* value;
        bool asked;
    };
    const Case cases[] = {
        {nullptr, false}, {"", false},  {"1", true},     {"0", false},    {"01", false}, {"1 ", false},
        {" 1", false},    {"11", false}, {"2", false},   {"yes", false},  {"true", false}, {"1\n", false},
    };
    for (const Case& c : cases) {
        // Building a std::string from a null pointer is undefined, so the unset case gets its own
        // label.
        const std::string shown = c.value == nullptr ? "unset" : "\"" + std::string(c.value) + "\"";
        EXPECT_EQ(waitForEventsAsked(c.value), c.asked) << shown;
        EXPECT_EQ(startEventWait(waitForEventsAsked(c.value)).display, nullptr) << shown << ": no SDL window is open";
    }
}

TEST_F(Poll, WithoutAnX11WindowTheLoopNeverWaits)
{
    start("");
    const EventWait wait = startEventWait(true);
    EXPECT_EQ(wait.display, nullptr) << "the dummy driver has no X connection to sleep on";
    EXPECT_NE(SDL_WasInit(SDL_INIT_TIMER), 0u) << "a loop that never sleeps keeps the subsystems start-up began";
    // An empty queue: a wait that slept would never return here.
    waitForEvents(wait);
    pushKey(SDL_KEYDOWN, SDLK_LCTRL);
    // With a null display the wait must return without taking anything from the queue, or the Ctrl
    // press would be lost to the poll below.
    waitForEvents(wait);
    ASSERT_TRUE(pump.poll());
    EXPECT_TRUE(app->ctrlDown) << "the event queued before the wait is handled after it";
}

TEST_F(Poll, TheKeptFrameStaysOnTheScreenAndOnlyTheFrameIsThere)
{
    start(twoColumns);
    // Hovering over axis a: the band and the read-out are part of the frame.
    moveTo(32, 100);
    SDL_Surface* screen = app->screen;
    // Magenta is painted over the whole surface first, so a pixel the frame fails to overwrite can
    // be told from one it leaves black.
    SDL_FillRect(screen, nullptr, SDL_MapRGB(screen->format, 255, 0, 255));
    drawKeptFrame(*app);
    const SDL_Color leftover = {255, 0, 255, 0};
    int leftoverPixels = 0;
    for (int y = 0; y < screen->h; ++y) {
        for (int x = 0; x < screen->w; ++x) leftoverPixels += sameColour(pixelAt(screen, x, y), leftover);
    }
    EXPECT_EQ(leftoverPixels, 0) << "the frame is drawn on a black screen; saved as "
                                 << saveSurface(screen, "kept-frame-leftovers");
    EXPECT_TRUE(pixelIs(screen, 32, 30, app->darkGreen, "kept-frame-axis")) << "the axis line above the band";
    EXPECT_TRUE(pixelIs(screen, 32, 100, app->brightGreen, "kept-frame-band")) << "the hover band";
    // The screen surface is drawn on again below, so the comparison needs a copy of its pixels and
    // not another pointer to it.
    const SurfacePtr kept = copySurface(screen);
    ASSERT_NE(kept, nullptr);

    // Whatever the screen held, the same state gives the same frame.
    clearScreen(*app);
    drawKeptFrame(*app);
    EXPECT_TRUE(sameArea(screen, kept.get(), 0, 0, screen->w, screen->h, "kept-frame-again"));

    // The loop that never sleeps leaves the screen black for its next frame.
    drawFrame(*app);
    int lit = 0;
    for (int y = 0; y < screen->h; ++y) {
        for (int x = 0; x < screen->w; ++x) lit += !isBlack(pixelAt(screen, x, y));
    }
    EXPECT_EQ(lit, 0);
}
