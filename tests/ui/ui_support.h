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

// A placed text: its text, the style it is drawn in and its rectangle.
struct PlacedText {
    std::string text;
    TextStyle style;
    int x, y, w, h;
};

// The text of a control-bar item: a legend entry's column name or a button's label.
inline std::string itemText(const ControlBarItem& item)
{
    switch (item.kind) {
    case ControlBarItemKind::Legend: return item.name;
    case ControlBarItemKind::Reverse: return "Reverse";
    case ControlBarItemKind::Restore: return "Restore";
    case ControlBarItemKind::Flip: return "Flip";
    case ControlBarItemKind::None: break;
    }
    return std::string();
}

// The items of the bar where the bar's own walk puts them, each in the style of its kind.
inline std::vector<PlacedText> barLayout(const Application& app)
{
    std::vector<PlacedText> placed;
    walkControlBar(app, [&app, &placed](const ControlBarItem& item, const TextRect& rect, SDL_Surface*) {
        const bool legend = item.kind == ControlBarItemKind::Legend;
        const TextStyle style = legend ? legendStyle(app, isColumnHidden(app, item.name)) : buttonStyle(app);
        placed.push_back({itemText(item), style, static_cast<int>(rect.x), static_cast<int>(rect.y), rect.w, rect.h});
    });
    return placed;
}

// The bar on a black copy of the screen: every text at the rectangle the walk gives it, drawn in the
// style the caller expects for it; a walked text without an expected style fails the test.
inline SurfacePtr barPicture(const Application& app, const std::vector<std::pair<std::string, TextStyle>>& styles)
{
    SurfacePtr picture = copySurface(app.screen);
    SDL_FillRect(picture.get(), nullptr, 0);
    for (const PlacedText& placed : barLayout(app)) {
        const auto expected = std::find_if(styles.begin(), styles.end(),
                                           [&placed](const auto& style) { return style.first == placed.text; });
        if (expected == styles.end()) {
            ADD_FAILURE() << "no style expected for " << placed.text;
            continue;
        }
        blitText(picture.get(), expected->second, placed.text, placed.x, placed.y);
    }
    return picture;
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
