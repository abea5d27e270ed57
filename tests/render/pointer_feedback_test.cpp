// pointer_feedback_test - the hover band, the swap target and the value read-out, read back from the screen

#include <string>
#include <vector>

#include "pixels.h"

namespace {

// Records on two columns running from 0 to 200; 92 and 108 are the ends of the band around 100.
const char* const bandData = "a,b\n0,0\n200,200\n92,92\n108,108\n110,110\n90,90\n";

// The side a case expects. The read-out stands right of the mouse unless it would not fit in the
// window there.
enum class Side { RightOfMouse, LeftOfMouse };

// The fixture isolates the read-out by drawing the same state twice, once without its font and
// once with it. What differs between the two frames is the read-out alone. A check either paints
// the expected text onto the bare frame and compares the whole surface, or demands that both
// frames are equal. The tests then sample single pixels of the frame left on the screen.
class PointerFeedback : public InWorkingDirectory {
protected:
    // The screen as drawPlot leaves it, and as it would be without any read-out.
    struct Frames {
        SurfacePtr drawn;
        SurfacePtr withoutReadout;
    };

    // The frame with the read-out is drawn last and stays on app.screen, so callers can go on
    // reading pixels after the comparison. Swapping the two draws would leave the bare frame
    // there.
    static Frames drawBoth(Application& app)
    {
        // Kept so that the pointer can be put back before the second draw.
        TTF_Font* font = app.readoutFont;
        app.readoutFont = nullptr;
        drawOnePlot(app);
        // A copy is needed because the second draw overwrites the screen.
        SurfacePtr withoutReadout = copySurface(app.screen);
        app.readoutFont = font;
        drawOnePlot(app);
        return {copySurface(app.screen), std::move(withoutReadout)};
    }

    // The frame holds exactly one read-out, with the text, beside the mouse on the given side.
    static ::testing::AssertionResult showsReadout(Application& app, const std::string& text, Side side)
    {
        const Frames frames = drawBoth(app);
        const TextSize size = measureText(readoutStyle(app), text);
        const int mouseX = static_cast<int>(app.mouseX);
        // Checks the case itself before the frame. With the mouse at 960 in a window 1000 wide,
        // only a text narrower than 18 pixels fits on the right, so a case expecting the wrong
        // side is reported as such.
        const bool fitsRight = mouseX + size.w + 22 < static_cast<int>(app.windowWidth);
        if (fitsRight != (side == Side::RightOfMouse)) {
            return ::testing::AssertionFailure() << "the case puts a read-out " << size.w << " wide on the wrong side";
        }
        // On the right the text starts 22 pixels after the mouse, at 62 for a mouse at 40. On the
        // left it ends 12 pixels before it: 30 wide with the mouse at 960 starts at 918.
        const int left = side == Side::RightOfMouse ? mouseX + 22 : mouseX - size.w - 12;
        blitText(frames.withoutReadout.get(), readoutStyle(app), text, left, static_cast<int>(app.mouseY) + 10);
        // Comparing the whole surface also catches a second read-out or a stray text elsewhere.
        return sameArea(frames.drawn.get(), frames.withoutReadout.get(), 0, 0, frames.drawn->w, frames.drawn->h,
                        "readout");
    }

    static ::testing::AssertionResult showsNoReadout(Application& app)
    {
        const Frames frames = drawBoth(app);
        return sameArea(frames.drawn.get(), frames.withoutReadout.get(), 0, 0, frames.drawn->w, frames.drawn->h,
                        "no-readout");
    }
};

// A record drawn in its ordinary colour. Black is excluded so that a record that was not drawn at
// all does not pass as unlit.
bool isGrey(SDL_Color c)
{
    return !isBlack(c) && c.r == c.g && c.g == c.b;
}

// Green must exceed red by more than 20 while red equals blue: (10, 31, 10) counts as lit and (10,
// 30, 10) does not.
bool isLit(SDL_Color c)
{
    return c.g > c.r + 20 && c.r == c.b;
}

// One hover is checked in three ways: the read-out's text, the bright stretch on the hovered axis,
// and which records are lit where they arrive at b.
TEST_F(PointerFeedback, HoverLightsTheRecordsInTheBandAndMarksItsStretch)
{
    struct Case {
        const char* label;
        bool flipped;
        std::uint32_t mouseX;
        std::uint32_t mouseY;
        const char* column;
        std::vector<double> lit;
        std::vector<double> unlit;
        int bandFrom;
        int bandTo;
        std::string text;
        Side side;
    };
    // The axes run from row 20 to row 320, so 200 units take 300 rows. Row 170 is 50 percent, and
    // 4 points either way give 46 to 54 percent, values 92 to 108, rows 182 to 158. Near an end
    // the band is cut off: row 21 counts as 99 percent, so it runs from 95 to 100, values 190 to
    // 200. On a flipped axis the text names the upper end last.
    const Case cases[] = {
        {"upright, middle", false, 40, 170, "a", {92, 108}, {90, 110, 0, 200}, 158, 182, "92 - 108",
         Side::RightOfMouse},
        {"flipped, middle", true, 40, 170, "a", {92, 108}, {90, 110, 0, 200}, 158, 182, "108 - 92",
         Side::RightOfMouse},
        {"upright, top", false, 40, 21, "a", {200}, {0, 92, 108, 110}, 20, 35, "190 - 200", Side::RightOfMouse},
        {"upright, bottom", false, 40, 319, "a", {0}, {200, 90, 110}, 308, 320, "0 - 8", Side::RightOfMouse},
        {"flipped, bottom", true, 40, 319, "a", {200}, {0, 90}, 305, 320, "200 - 190", Side::RightOfMouse},
        {"near the right edge", false, 960, 170, "b", {92, 108}, {90, 110}, 158, 182, "92 - 108",
         Side::LeftOfMouse},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        auto app = startViewer({bandData});
        app->flipped["a"] = c.flipped;
        app->mouseX = c.mouseX;
        app->mouseY = c.mouseY;
        EXPECT_TRUE(showsReadout(*app, c.text, c.side));

        const int x = static_cast<int>(axisX(*app, c.column));
        for (int y = c.bandFrom; y <= c.bandTo; ++y) {
            ASSERT_TRUE(pixelIs(app->screen, x, y, app->brightGreen, "hover-band")) << "row " << y;
        }
        // The rows just outside the band must have the plain colour again. A band touching an end
        // of the axis has no such row there, as with row 19 for the band from 20 to 35.
        for (int y : {c.bandFrom - 1, c.bandTo + 1}) {
            if (y < 20 || y > 320) continue;
            EXPECT_TRUE(pixelIs(app->screen, x, y, app->darkGreen, "hover-band")) << "row " << y;
        }
        // Next to b every record arrives at its row on b, which is upright.
        for (double value : c.lit) {
            // Column 967 is one pixel left of b's axis at 968, so the sample shows the record and
            // not the axis line.
            const SDL_Color seen = pixelAt(app->screen, 967, rowOfValue(*app, "b", value));
            EXPECT_TRUE(isLit(seen)) << "value " << value << " is " << describe(seen);
        }
        for (double value : c.unlit) {
            const SDL_Color seen = pixelAt(app->screen, 967, rowOfValue(*app, "b", value));
            EXPECT_TRUE(isGrey(seen)) << "value " << value << " is " << describe(seen);
        }
        app.reset();
    }
}

// Value 92 lies in the hover band but outside the any-of range on b. The filter wins: its row is
// black beside b and halfway across, neither lit nor grey, while 108 passes both.
TEST_F(PointerFeedback, RecordsTheFiltersLeaveOutAreNotLit)
{
    auto app = startViewer({bandData});
    app->mouseX = 40;
    app->mouseY = 170;
    app->anyOfRanges["b"] = {{100, 200}};
    drawOnePlot(*app);
    EXPECT_TRUE(isLit(pixelAt(app->screen, 967, rowOfValue(*app, "b", 108))));
    EXPECT_TRUE(isBlack(pixelAt(app->screen, 967, rowOfValue(*app, "b", 92))));
    EXPECT_TRUE(isBlack(pixelAt(app->screen, 500, rowOfValue(*app, "b", 92))));
}

// A press on a followed by a move towards b lights the whole of b as the swap's other axis. With
// no active axis the same pointer position marks nothing.
TEST_F(PointerFeedback, ADraggedSwapMarksTheAxisTheReleaseWouldSwapWith)
{
    struct Case {
        const char* label;
        std::int32_t activeAxis;
        bool targetLit;
    };
    const Case cases[] = {
        {"dragging from a", 0, true},
        {"pressed outside the plot band", -1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        auto app = startViewer({bandData});
        app->leftButtonDown = true;
        app->activeAxis = c.activeAxis;
        app->mouseX = 900;
        app->mouseY = 170;
        // Draws the frame that the pixel checks below read.
        EXPECT_TRUE(showsNoReadout(*app));
        for (int y = 20; y <= 320; ++y) {
            ASSERT_TRUE(pixelIs(app->screen, 968, y, c.targetLit ? app->brightGreen : app->darkGreen, "swap-target"))
                << "row " << y;
        }
        // No hover band while the button is down.
        EXPECT_TRUE(isGrey(pixelAt(app->screen, 967, rowOfValue(*app, "b", 92))));
        app.reset();
    }
}

// Rows 20 and 320 themselves lie outside the band, although the axis line covers them; rows 21 and
// 319 are the first that react.
TEST_F(PointerFeedback, NothingIsDrawnOutsideThePlotBandOrWithoutAShownAxis)
{
    struct Case {
        const char* label;
        bool left;
        bool ctrl;
        std::uint32_t mouseY;
    };
    const Case cases[] = {
        {"hover on the axis top", false, false, 20},
        {"hover on the axis bottom", false, false, 320},
        {"Ctrl below the axes", false, true, 330},
        {"dragging above the axes", true, false, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        auto app = startViewer({bandData});
        app->activeAxis = 0;
        app->leftButtonDown = c.left;
        app->ctrlDown = c.ctrl;
        app->mouseX = 40;
        // The reference frame uses the same button and keys with the mouse on row 0, so the height
        // of the mouse is the only difference between the two frames.
        app->mouseY = 0;
        drawOnePlot(*app);
        SurfacePtr without = copySurface(app->screen);
        app->mouseY = c.mouseY;
        drawOnePlot(*app);
        EXPECT_TRUE(sameArea(app->screen, without.get(), 0, 0, 1000, 400, "outside-band"));
        app.reset();
    }

    auto app = startViewer({bandData});
    for (AxisSlot& slot : app->axes) slot.visible = false;
    app->mouseX = 40;
    app->mouseY = 170;
    // With every slot hidden there is no nearest axis to find, and both the hover and the value
    // mode have to cope with that.
    for (bool ctrl : {false, true}) {
        app->ctrlDown = ctrl;
        drawOnePlot(*app);
        for (int x = 0; x < 1000; x += 7) {
            ASSERT_EQ(litRows(app->screen, x, 0, 399), std::vector<int>()) << "Ctrl " << ctrl << ", x " << x;
        }
    }
}

// In value mode the read-out gives one value, taken at the mouse's height as a whole percent of
// the column's range. Ctrl, Alt and both together give the same text.
TEST_F(PointerFeedback, CtrlOrAltShowsTheValueAPressWouldAnchorAt)
{
    struct Case {
        const char* label;
        std::string csv;
        bool ctrl;
        bool alt;
        std::uint32_t mouseX;
        std::uint32_t mouseY;
        std::string text;
        Side side;
    };
    // Row 170 is 50 percent of 200, hence 100. Row 233 lies 87 of 300 rows above the bottom and is
    // expected as 28 percent, 56, so a change in how the percent is rounded shows up here. Row 140
    // is 60 percent of 2000000, printed in exponent form.
    const Case cases[] = {
        {"Ctrl", bandData, true, false, 40, 170, "100", Side::RightOfMouse},
        {"Alt", bandData, false, true, 40, 170, "100", Side::RightOfMouse},
        {"both", bandData, true, true, 40, 170, "100", Side::RightOfMouse},
        {"whole percent 28", bandData, true, false, 40, 233, "56", Side::RightOfMouse},
        {"near the right edge", bandData, true, false, 960, 170, "100", Side::LeftOfMouse},
        // Codes 0 to 3: 1.5 is as near to green as to blue, and green comes first.
        {"categories", "c,n\nred,1\ngreen,2\nred,3\nblue,4\ngray,5\n", true, false, 40, 170, "green",
         Side::RightOfMouse},
        {"large numbers", "big,n\n0,1\n2000000,2\n", false, true, 40, 140, "1.2e+06", Side::RightOfMouse},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        auto app = startViewer({c.csv});
        app->ctrlDown = c.ctrl;
        app->altDown = c.alt;
        app->mouseX = c.mouseX;
        app->mouseY = c.mouseY;
        EXPECT_TRUE(showsReadout(*app, c.text, c.side));
        // No band line and nothing lit: the value mode shows only the read-out.
        EXPECT_TRUE(pixelIs(app->screen, 32, c.mouseY, app->darkGreen, "value-mode"));
        app.reset();
    }
}

// Once a range drag has begun, the value belongs to the axis that was pressed, even when the
// pointer has moved next to another one. The keys held choose which pair is drawn.
TEST_F(PointerFeedback, ARangeDragShowsItsMarkAndKeepsTheReadoutOnTheDraggedAxis)
{
    struct Case {
        const char* label;
        bool ctrl;
        bool alt;
        int from;
        int to;
        bool anyOf;
    };
    // All-of pair 50 to 150 (rows 245 to 95), any-of pair 20 to 60 (rows 290 to 230) on a.
    const Case cases[] = {
        {"Ctrl", true, false, 95, 245, false},
        {"Alt", false, true, 230, 290, true},
        {"Ctrl and Alt", true, true, 230, 290, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        auto app = startViewer({bandData});
        app->flipped["b"] = true;
        app->leftButtonDown = true;
        app->activeAxis = 0;
        app->ctrlDown = c.ctrl;
        app->altDown = c.alt;
        // Both pairs are set in every case, so the keys alone decide. With Ctrl and Alt together
        // the any-of pair is shown, and the rows that only the all-of pair covers must stay dark
        // green.
        app->allOfAnchor = 50;
        app->allOfCurrent = 150;
        app->anyOfAnchor = 20;
        app->anyOfCurrent = 60;
        // Beside the flipped b, at a height where a reads 73 percent and b would read 26.
        app->mouseX = 960;
        // Row 100 is 220 of 300 rows above the bottom, 73 whole percent, which is 146 on a.
        // Flipped b would give 26 percent, 52, so the text tells the two axes apart.
        app->mouseY = 100;
        EXPECT_TRUE(showsReadout(*app, "146", Side::LeftOfMouse));

        const SDL_Color colour = c.anyOf ? app->skyBlue : app->brightGreen;
        for (int y = 20; y <= 320; ++y) {
            ASSERT_TRUE(pixelIs(app->screen, 32, y, c.from <= y && y <= c.to ? colour : app->darkGreen, "drag-mark"))
                << "row " << y;
        }
        for (int y : {c.from, c.to}) {
            // Columns 30 and 34 are the outer ends of the ticks around the axis at 32.
            for (int x : {30, 34}) EXPECT_TRUE(pixelIs(app->screen, x, y, colour, "drag-mark"));
        }
        app.reset();
    }
}

// The anchor's start value lies below both columns' ranges. Its mark must run down to the window's
// last row, not jump to the top or vanish when the computed row is too large for an integer.
TEST_F(PointerFeedback, AMarkFromTheDragStartValueRunsOffTheAxisWithoutWrapping)
{
    struct Case {
        const char* label;
        std::string csv;
        double current;
        int currentRow;
    };
    // With a span of 200, value -100 falls on row 470, below a window of 400 rows. With a span of
    // 1e-300 the distance is far beyond any integer type, so the row has to be limited before it
    // is converted.
    const Case cases[] = {
        {"span 200", "a,b\n0,0\n200,200\n", 100, 170},
        // -100 lies a 10^304-fold span below this column's minimum.
        {"tiny span", "a,b\n0,0\n1e-300,200\n", 1e-300, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        auto app = startViewer({c.csv});
        // The test leaves the anchor at the value it has in a newly started viewer, so this is a
        // precondition for the expected rows.
        ASSERT_DOUBLE_EQ(app->allOfAnchor, -100.0) << "the drag start value";
        app->leftButtonDown = true;
        app->ctrlDown = true;
        app->activeAxis = 0;
        app->allOfCurrent = c.current;
        app->mouseX = 40;
        app->mouseY = 300;
        drawOnePlot(*app);
        ASSERT_EQ(rowOfValue(*app, "a", c.current), c.currentRow);
        // Continues past the axis bottom at row 320 to the window's last row, since the far end of
        // the mark lies below both.
        for (int y = c.currentRow; y < 400; ++y) {
            ASSERT_TRUE(pixelIs(app->screen, 32, y, app->brightGreen, "drag-start")) << "row " << y;
        }
        EXPECT_TRUE(pixelIs(app->screen, 34, c.currentRow, app->brightGreen, "drag-start"));
        // When the mark already starts at the axis top there is no axis row above it to check.
        if (c.currentRow > 20) {
            EXPECT_TRUE(pixelIs(app->screen, 32, c.currentRow - 1, app->darkGreen, "drag-start"));
        }
        app.reset();
    }
}

}  // namespace
