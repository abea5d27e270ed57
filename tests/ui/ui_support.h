// ui_support - what the interaction tests share: range lists as text, rows of whole percents, gestures,
// and the fixture of the mouse-gesture tests
#pragma once

#include <SDL.h>
#include <gtest/gtest.h>

#include <iomanip>
#include <limits>
#include <locale>
#include <memory>
#include <sstream>
#include <string>

#include <vector>

#include "pixels.h"
#include "fixture.h"
#include "render/plot.h"
#include "ui/interaction.h"

// A range list as "[low, high] [low, high]", exact enough to tell every double apart.
inline std::string describeRanges(const RangeList& ranges)
{
    std::ostringstream text;
    text.imbue(std::locale::classic());
    text << std::setprecision(std::numeric_limits<double>::max_digits10);
    for (const ValueRange& range : ranges) {
        if (text.tellp() > 0) text << " ";
        text << "[" << range.low << ", " << range.high << "]";
    }
    return text.str();
}

// The ranges of a column in a map as text; "missing" when the map has no list for it.
inline std::string rangesOf(const RangeMap& map, const std::string& name)
{
    const auto found = map.find(name);
    return found == map.end() ? "missing" : describeRanges(found->second);
}

// The axes as "a -b c", a minus marking a hidden slot.
inline std::string axesOf(const Application& app)
{
    std::string text;
    for (const AxisSlot& slot : app.axes) {
        if (!text.empty()) text += " ";
        text += (slot.visible ? "" : "-") + slot.name;
    }
    return text;
}

// The flipped columns in name order.
inline std::string flippedOf(const Application& app)
{
    std::string text;
    for (const auto& [name, flipped] : app.flipped) {
        if (flipped) text += (text.empty() ? "" : " ") + name;
    }
    return text;
}

// The first row of the plot band where the column reads whole percent t; -1 when none does.
// Asks the plot's own geometry, leaving the stored mouse height as it found it.
inline int rowOfWholePercent(Application& app, const std::string& name, int t)
{
    const std::uint32_t saved = app.mouseY;
    int found = -1;
    for (std::int64_t y = axisTop + 1; y < axisBottom(app) && found == -1; ++y) {
        app.mouseY = static_cast<std::uint32_t>(y);
        if (wholeMousePercent(app, name) == t) found = static_cast<int>(y);
    }
    app.mouseY = saved;
    return found;
}

// How a legend entry is drawn, shown or hidden.
inline TextStyle legendStyle(const Application& app, bool hidden)
{
    if (hidden) return {app.uiFont, app.midGray, app.nearBlack, 1};
    return {app.uiFont, app.offWhite, app.dimGray, 1};
}

// How the three buttons are drawn.
inline TextStyle buttonStyle(const Application& app)
{
    return {app.uiFont, app.paleRed, app.dimGray, 1};
}

// One text of the control bar as it should stand: its text, style and rectangle.
struct PlacedText {
    std::string text;
    TextStyle style;
    int x, y, w, h;
};

// The bar laid out from measured texts: from the bar's first x on its top row, a gap between one text
// and the next; a text without an image takes no room.
inline std::vector<PlacedText> expectedBar(const Application& app,
                                           const std::vector<std::pair<std::string, TextStyle>>& texts)
{
    std::vector<PlacedText> placed;
    int x = static_cast<int>(controlBarFirstX);
    const int top = static_cast<int>(controlBarTop(app));
    for (const auto& [text, style] : texts) {
        const TextSize size = measureText(style, text);
        if (size.w == 0) continue;
        placed.push_back({text, style, x, top, size.w, size.h});
        x += size.w + static_cast<int>(controlBarGap);
    }
    return placed;
}

// The legend entries of the names, all shown, then the three buttons.
inline std::vector<PlacedText> expectedBar(const Application& app, const std::vector<std::string>& names)
{
    std::vector<std::pair<std::string, TextStyle>> texts;
    for (const std::string& name : names) texts.push_back({name, legendStyle(app, false)});
    for (const char* button : {"Reverse", "Restore", "Flip"}) texts.push_back({button, buttonStyle(app)});
    return expectedBar(app, texts);
}

// The placed text of that name; fails the test when there is none.
inline PlacedText placedText(const std::vector<PlacedText>& bar, const std::string& text)
{
    for (const PlacedText& placed : bar) {
        if (placed.text == text) return placed;
    }
    ADD_FAILURE() << "no " << text << " in the bar";
    return {text, {}, 0, 0, 0, 0};
}

// Drives the real event pump of one started viewer.
class Gestures {
public:
    explicit Gestures(Application& app) : app_(app), pump_{&app, 0, 0} {}

    // Handles every queued event; the test fails if one of them ends the program.
    void poll() { ASSERT_TRUE(pump_.poll()) << "an event ended the program"; }

    void moveTo(int x, int y)
    {
        warpMouse(x, y);
        poll();
    }
    void press(Uint8 button = SDL_BUTTON_LEFT)
    {
        pushButton(SDL_MOUSEBUTTONDOWN, button);
        poll();
    }
    void release(Uint8 button = SDL_BUTTON_LEFT)
    {
        pushButton(SDL_MOUSEBUTTONUP, button);
        poll();
    }
    void click(int x, int y, Uint8 button = SDL_BUTTON_LEFT)
    {
        moveTo(x, y);
        press(button);
        release(button);
    }
    void drag(int x0, int y0, int x1, int y1)
    {
        moveTo(x0, y0);
        press();
        moveTo(x1, y1);
        release();
    }
    void keyDown(SDLKey key)
    {
        pushKey(SDL_KEYDOWN, key);
        poll();
    }
    void keyUp(SDLKey key)
    {
        pushKey(SDL_KEYUP, key);
        poll();
    }
    // The screen as the next frame shows it, before the main loop would clear it.
    void drawFrame()
    {
        clearScreen(app_);
        drawPlot(app_);
        drawControlBar(app_);
    }

private:
    Application& app_;
    EventPump pump_;
};

// Three columns from 0 to 200, so whole percent t is the value 2t; their records lie on the axis ends.
inline const char* const threeColumns = "a,b,c\n0,0,0\n200,200,200\n";

struct Point {
    int x;
    int y;
};

inline Point centreOf(const PlacedText& placed)
{
    return {placed.x + placed.w / 2, placed.y + placed.h / 2};
}

// Where the name of shown axis k reacts to the mouse: centred on the axis, on the names' top row.
inline PlacedText nameRect(const Application& app, int ordinal, const std::string& name)
{
    const TextStyle style = nameStyle(app);
    const TextSize size = measureText(style, name);
    const int x = static_cast<int>(shownAxes(app).at(static_cast<std::size_t>(ordinal)).x);
    return {name, style, x - size.w / 2, static_cast<int>(axisNameTop(app)), size.w, size.h};
}

// True when the area of the name of shown axis k shows exactly that name, as the plot draws it.
inline ::testing::AssertionResult nameShown(const Application& app, int ordinal, const std::string& name)
{
    const PlacedText rect = nameRect(app, ordinal, name);
    SurfacePtr expected = copySurface(app.screen);
    SDL_FillRect(expected.get(), nullptr, 0);
    blitText(expected.get(), rect.style, name, rect.x, rect.y);
    return sameArea(app.screen, expected.get(), rect.x, rect.y, rect.x + rect.w, rect.y + rect.h, "name-" + name);
}

// A started viewer driven through the real event pump. Starting another ends the one before first,
// since an ending viewer shuts SDL down and would take the new one's window with it.
class MouseGestures : public InWorkingDirectory {
protected:
    void start(const std::string& csv, std::uint32_t width = 1000)
    {
        gestures.reset();
        app.reset();
        app = startViewer({csv, width});
        gestures = std::make_unique<Gestures>(*app);
    }
    // The band row where column a reads whole percent t.
    int row(int t) { return rowOfWholePercent(*app, "a", t); }
    // Moves the pointer above the plot band, so the next frame draws no pointer feedback.
    void moveAway() { gestures->moveTo(500, axisTop / 2); }

    std::unique_ptr<Application> app;
    std::unique_ptr<Gestures> gestures;
};
