// commands - the six ways of changing how the data is shown: order, visibility and orientation of the axes
// No command touches the cells, the column ranges, the saved axis order or the drag.

#include "ui/interaction.h"

#include <algorithm>
#include <utility>

#include "app/application.h"

void reverseAxes(Application& app)
{
    std::reverse(app.axes.begin(), app.axes.end());
}

void restoreAxes(Application& app)
{
    app.axes = app.savedAxes;
    for (auto& entry : app.flipped) entry.second = false;
    // Ranges marked with Alt survive; the keys of the Ctrl map stay, with empty lists.
    for (auto& entry : app.allOfRanges) entry.second.clear();
}

void flipAllAxes(Application& app)
{
    for (auto& entry : app.flipped) entry.second = !entry.second;
}

void toggleColumnVisible(Application& app, const std::string& name)
{
    const auto slot = std::find_if(app.axes.begin(), app.axes.end(),
                                   [&name](const AxisSlot& candidate) { return candidate.name == name; });
    if (slot != app.axes.end()) slot->visible = !slot->visible;
}

void toggleAxisFlip(Application& app, const std::string& name)
{
    if (bool* flag = findColumn(app.flipped, name)) *flag = !*flag;
}

void swapAxes(Application& app, std::size_t first, std::size_t second)
{
    if (first >= app.axes.size() || second >= app.axes.size()) return;
    std::swap(app.axes[first], app.axes[second]);
}
