// geometry - where the shown axes stand, and how values and mouse heights become rows and percents
// Everything is signed 64-bit or double, so narrow or short windows never wrap an unsigned value.

#include "render/plot.h"
#include "render/plot_internal.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "app/application.h"

namespace {

// The first axis's room on the left is kept on the right as well.
constexpr std::int64_t sideRoom = 2 * firstAxisX;
// The rows above the axis top and below the axis bottom together.
constexpr std::int64_t axisLengthMargin = axisTop + axisBottomMargin;

// Beyond this a percent places a row far outside any 16-bit coordinate, so nothing visible changes
// when it is cut; cutting keeps infinities (a value over a column of tiny span) out of the arithmetic.
constexpr double percentLimit = 1e12;

std::int64_t xAt(std::int64_t spacing, int ordinal)
{
    return firstAxisX + ordinal * spacing;
}

// The left edge of a text centred on x, moved back inside the window. Where the text is wider than the
// window and centring puts it left of 0, leftEdgeWins keeps it at 0, otherwise its right end is kept at W.
std::int64_t keptInside(const Application& app, std::int64_t x, int w, bool leftEdgeWins)
{
    const std::int64_t left = centredLeft(x, w);
    const std::int64_t rightmost = static_cast<std::int64_t>(app.windowWidth) - w;
    if (left < 0) return leftEdgeWins ? 0 : std::min<std::int64_t>(0, rightmost);
    return std::min(left, rightmost);
}

}  // namespace

Sint16 toPixel(double coordinate)
{
    if (std::isnan(coordinate)) return 0;
    const double truncated = std::trunc(coordinate);
    if (truncated <= smallestCoordinate) return static_cast<Sint16>(smallestCoordinate);
    if (truncated >= largestCoordinate) return static_cast<Sint16>(largestCoordinate);
    return static_cast<Sint16>(truncated);
}

Sint16 toPixel(std::int64_t coordinate)
{
    if (coordinate <= smallestCoordinate) return static_cast<Sint16>(smallestCoordinate);
    if (coordinate >= largestCoordinate) return static_cast<Sint16>(largestCoordinate);
    return static_cast<Sint16>(coordinate);
}

int shownAxisCount(const Application& app)
{
    int count = 0;
    for (const AxisSlot& slot : app.axes) count += slot.visible ? 1 : 0;
    return count;
}

std::int64_t axisSpacing(const Application& app)
{
    const std::int64_t room = static_cast<std::int64_t>(app.windowWidth) - sideRoom;
    const int shown = shownAxisCount(app);
    if (room <= 0 || shown == 0) return 0;
    // A single axis stands at the left; the spacing then spans the whole room.
    if (shown == 1) return room;
    return room / (shown - 1);
}

std::vector<ShownAxisPlace> shownAxes(const Application& app)
{
    const std::int64_t spacing = axisSpacing(app);
    std::vector<ShownAxisPlace> shown;
    int ordinal = 0;
    for (std::size_t index = 0; index < app.axes.size(); ++index) {
        if (!app.axes[index].visible) continue;
        shown.push_back({index, ordinal, xAt(spacing, ordinal)});
        ++ordinal;
    }
    return shown;
}

std::int64_t axisX(const Application& app, const std::string& name)
{
    for (const ShownAxisPlace& axis : shownAxes(app)) {
        if (app.axes[axis.index].name == name) return axis.x;
    }
    return 0;
}

std::optional<ShownAxisPlace> nearestAxis(const Application& app, std::int64_t x)
{
    std::optional<ShownAxisPlace> best;
    std::int64_t bestDistance = 0;
    for (const ShownAxisPlace& axis : shownAxes(app)) {
        const std::int64_t distance = std::llabs(x - axis.x);
        if (!best || distance < bestDistance) {
            best = axis;
            bestDistance = distance;
        }
    }
    return best;
}

std::int64_t axisBottom(const Application& app)
{
    return static_cast<std::int64_t>(app.windowHeight) - axisBottomMargin;
}

bool inPlotBand(const Application& app, std::int64_t y)
{
    return axisTop < y && y < axisBottom(app);
}

double rowAtPercent(std::int64_t windowHeight, bool flipped, double percent)
{
    const double step = static_cast<double>(windowHeight - axisLengthMargin) / 100;
    if (std::isnan(percent)) percent = 0.0;
    if (percent > percentLimit) percent = percentLimit;
    if (percent < -percentLimit) percent = -percentLimit;
    if (flipped) return step * percent + static_cast<double>(axisTop);
    return static_cast<double>(windowHeight - axisBottomMargin) - step * percent;
}

double percentAtRow(std::int64_t windowHeight, bool flipped, std::int64_t row)
{
    const double length = static_cast<double>(windowHeight - axisLengthMargin);
    // Only ever asked inside the plot band, which is empty unless the axis has a length.
    if (length <= 0) return 0.0;
    const std::int64_t fromMinimum = flipped ? row - axisTop : windowHeight - axisBottomMargin - row;
    return static_cast<double>(fromMinimum) / length * 100;
}

double mousePercent(const Application& app, const std::string& name)
{
    return percentAtRow(app.windowHeight, isFlipped(app, name), app.mouseY);
}

int wholeMousePercent(const Application& app, const std::string& name)
{
    // Inside the plot band this is 0 to 99; the clamp only keeps the cast defined elsewhere.
    const double percent = std::trunc(mousePercent(app, name));
    if (percent <= std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
    if (percent >= std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
    return static_cast<int>(percent);
}

double percentToY(const Application& app, const std::string& name, double percent)
{
    return rowAtPercent(app.windowHeight, isFlipped(app, name), percent);
}

std::int64_t axisNameTop(const Application& app)
{
    return axisBottom(app) + nameBelowAxis;
}

std::int64_t centredLeft(std::int64_t x, int w)
{
    return x - w / 2;
}

std::int64_t labelLeft(const Application& app, std::int64_t x, int w)
{
    return keptInside(app, x, w, true);
}

std::int64_t nameLeft(const Application& app, std::int64_t x, int w)
{
    return keptInside(app, x, w, false);
}
