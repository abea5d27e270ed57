// control_bar - the legend of all columns and the three buttons, drawn and hit-tested by one layout walk

#include "ui/interaction.h"

#include "app/application.h"
#include "render/plot.h"

namespace {

struct Button {
    ControlBarItemKind kind;
    const char* text;
};

constexpr Button buttons[] = {
    {ControlBarItemKind::Reverse, controlBarButtonLabels[0]},
    {ControlBarItemKind::Restore, controlBarButtonLabels[1]},
    {ControlBarItemKind::Flip, controlBarButtonLabels[2]},
};
static_assert(sizeof buttons / sizeof buttons[0] == sizeof controlBarButtonLabels / sizeof controlBarButtonLabels[0]);

// Renders one item and, when it has an image, places it in the row and visits it.
void layOutItem(const ControlBarItem& item, const std::string& text, const TextStyle& style, std::int64_t top,
                ControlBarRow& row, const ControlBarVisit& visit)
{
    SDL_Surface* image = renderText(style, text);
    // A text that cannot be rendered takes no room; the items after it close the gap.
    if (image == nullptr) return;
    const TextRect rect = {row.place(image->w), top, image->w, image->h};
    visit(item, rect, image);
    SDL_FreeSurface(image);
}

}  // namespace

std::int64_t controlBarTop(const Application& app)
{
    return static_cast<std::int64_t>(app.windowHeight) - controlBarAboveBottom;
}

bool strictlyInside(const TextRect& rect, std::int64_t x, std::int64_t y)
{
    return rect.x < x && x < rect.x + rect.w && rect.y < y && y < rect.y + rect.h;
}

void walkControlBar(const Application& app, const ControlBarVisit& visit)
{
    const std::int64_t top = controlBarTop(app);
    ControlBarRow row;
    // The legend follows the column names, so reordering the axes never moves an entry.
    for (const auto& column : app.columns) {
        const std::string& name = column.first;
        const bool hidden = isColumnHidden(app, name);
        layOutItem({ControlBarItemKind::Legend, name}, name, legendStyle(app, hidden), top, row, visit);
    }
    for (const Button& button : buttons) {
        layOutItem({button.kind, std::string()}, button.text, buttonStyle(app), top, row, visit);
    }
}

bool isColumnHidden(const Application& app, const std::string& name)
{
    for (const AxisSlot& slot : app.axes) {
        if (slot.name == name && !slot.visible) return true;
    }
    return false;
}

void drawControlBar(const Application& app)
{
    walkControlBar(app, [&app](const ControlBarItem&, const TextRect& rect, SDL_Surface* image) {
        SDL_Rect at = {toPixel(rect.x), toPixel(rect.y), static_cast<Uint16>(rect.w), static_cast<Uint16>(rect.h)};
        SDL_UpperBlit(image, nullptr, app.screen, &at);
    });
}

ControlBarItem controlBarItemAt(const Application& app, std::int64_t x, std::int64_t y)
{
    ControlBarItem hit = {ControlBarItemKind::None, std::string()};
    walkControlBar(app, [&hit, x, y](const ControlBarItem& item, const TextRect& rect, SDL_Surface*) {
        if (strictlyInside(rect, x, y)) hit = item;
    });
    return hit;
}
