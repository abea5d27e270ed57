// mouse_handlers - what a press, a motion and a release mean where the mouse is
// The handlers keep no state of their own; a drag lives in activeAxis and the drag pairs.

#include "ui/interaction.h"

#include "app/application.h"
#include "render/plot.h"

namespace {

bool modifierHeld(const Application& app)
{
    return app.ctrlDown || app.altDown;
}

// Flips every shown axis whose name rectangle strictly holds (x, y); overlapping names flip together.
void flipAxesNamedAt(Application& app, std::int64_t x, std::int64_t y)
{
    const std::int64_t top = axisNameTop(app);
    for (const ShownAxisPlace& axis : shownAxes(app)) {
        const std::string& name = app.axes[axis.index].name;
        SDL_Surface* image = renderText(nameStyle(app), name);
        if (image == nullptr) continue;
        // The plot shifts a name that crosses a window edge back inside; the rectangle it reacts to stays.
        const TextRect rect = {centredLeft(axis.x, image->w), top, image->w, image->h};
        SDL_FreeSurface(image);
        if (strictlyInside(rect, x, y)) toggleAxisFlip(app, name);
    }
}

// Runs the command of a control-bar item; true when the release is handled by it alone.
bool runControlBarItem(Application& app, const ControlBarItem& item)
{
    switch (item.kind) {
    case ControlBarItemKind::Legend:
        toggleColumnVisible(app, item.name);
        return true;
    case ControlBarItemKind::Reverse:
        reverseAxes(app);
        break;
    case ControlBarItemKind::Restore:
        restoreAxes(app);
        break;
    case ControlBarItemKind::Flip:
        flipAllAxes(app);
        break;
    case ControlBarItemKind::None:
        break;
    }
    return false;
}

// A swap, or with Ctrl or Alt a commit, when the release is in the band and a drag is armed.
void finishDrag(Application& app, std::int32_t x)
{
    if (!inPlotBand(app, app.mouseY) || app.activeAxis == -1) return;
    if (modifierHeld(app)) {
        commitRangeDrag(app);
        return;
    }
    const std::optional<ShownAxisPlace> target = nearestAxis(app, x);
    if (target && target->index != static_cast<std::size_t>(app.activeAxis)) {
        swapAxes(app, static_cast<std::size_t>(app.activeAxis), target->index);
    }
}

}  // namespace

void onMouseButtonDown(Application& app, std::int32_t x)
{
    if (!inPlotBand(app, app.mouseY)) return;
    // A press in the band always arms a drag, with or without a modifier.
    const std::optional<ShownAxisPlace> nearest = nearestAxis(app, x);
    app.activeAxis = nearest ? static_cast<std::int32_t>(nearest->index) : -1;
    if (nearest && modifierHeld(app)) beginRangeDrag(app);
}

void onMouseMotion(Application& app)
{
    if (!inPlotBand(app, app.mouseY) || !app.leftButtonDown || !modifierHeld(app) || app.activeAxis == -1) return;
    trackRangeDrag(app);
}

void onMouseButtonUp(Application& app, std::int32_t x, std::int32_t y, bool left)
{
    if (left) {
        flipAxesNamedAt(app, x, y);
        if (!runControlBarItem(app, controlBarItemAt(app, x, y))) finishDrag(app, x);
    } else if (inPlotBand(app, app.mouseY) && !modifierHeld(app)) {
        const std::optional<ShownAxisPlace> nearest = nearestAxis(app, x);
        if (nearest) clearRangesAt(app, app.axes[nearest->index].name);
    }
    // Every release ends the drag, so a right release during a left drag leaves nothing for the left one.
    app.activeAxis = -1;
}
