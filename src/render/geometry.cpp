// geometry - where the shown axes stand, and how values and mouse heights become rows and percents
// Everything is signed 64-bit or double, so narrow or short windows never wrap an unsigned value.

#include "render/plot.h"

#include <cmath>
#include <cstdlib>
#include <limits>

#include "app/application.h"

namespace {

constexpr std::int64_t sideRoom = 64;
constexpr std::int64_t axisLengthMargin = 100;
constexpr std::int64_t nameBelowAxis = 15;

// Beyond this a percent places a row far outside any 16-bit coordinate, so nothing visible changes
// when it is cut; cutting keeps infinities (a value over a column of tiny span) out of the arithmetic.
constexpr double percentLimit = 1e12;

}  // namespace

Sint16 toPixel(double coordinate)
{
    if (std::isnan(coordinate)) return 0;
    const double truncated = std::trunc(coordinate);
    if (truncated <= std::numeric_limits<Sint16>::min()) return std::numeric_limits<Sint16>::min();
    if (truncated >= std::numeric_limits<Sint16>::max()) return std::numeric_limits<Sint16>::max();
    return static_cast<Sint16>(truncated);
}

Sint16 toPixel(std::int64_t coordinate)
{
    if (coordinate <= std::numeric_limits<Sint16>::min()) return std::numeric_limits<Sint16>::min();
    if (coordinate >= std::numeric_limits<Sint16>::max()) return std::numeric_limits<Sint16>::max();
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

std::int64_t axisXAt(const Application& app, int ordinal)
{
    return firstAxisX + ordinal * axisSpacing(app);
}

std::int64_t axisX(const Application& app, const std::string& name)
{
    int ordinal = 0;
    for (const AxisSlot& slot : app.axes) {
        if (!slot.visible) continue;
        if (slot.name == name) return axisXAt(app, ordinal);
        ++ordinal;
    }
    return 0;
}

AxisPick nearestAxis(const Application& app, std::int64_t x)
{
    const std::int64_t spacing = axisSpacing(app);
    AxisPick best = {-1, -1};
    std::int64_t bestDistance = 0;
    int ordinal = 0;
    for (std::size_t index = 0; index < app.axes.size(); ++index) {
        if (!app.axes[index].visible) continue;
        const std::int64_t distance = std::llabs(x - (firstAxisX + ordinal * spacing));
        if (best.index == -1 || distance < bestDistance) {
            best = {static_cast<int>(index), ordinal};
            bestDistance = distance;
        }
        ++ordinal;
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

double mousePercent(const Application& app, const std::string& name)
{
    const std::int64_t height = app.windowHeight;
    const std::int64_t y = app.mouseY;
    const double length = static_cast<double>(height - axisLengthMargin);
    // Only ever asked inside the plot band, which is empty unless the axis has a length.
    if (length <= 0) return 0.0;
    const std::int64_t fromMinimum = isFlipped(app, name) ? y - axisTop : height - axisBottomMargin - y;
    return static_cast<double>(fromMinimum) / length * 100;
}

int wholeMousePercent(const Application& app, const std::string& name)
{
    // Inside the plot band this is 0 to 99; the clamp only keeps the cast defined elsewhere.
    const double percent = std::trunc(mousePercent(app, name));
    if (percent <= std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
    if (percent >= std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
    return static_cast<int>(percent);
}

double percentToRow(std::uint32_t windowHeight, bool flipped, double percent)
{
    const std::int64_t height = windowHeight;
    const double step = static_cast<double>(height - axisLengthMargin) / 100;
    if (std::isnan(percent)) percent = 0.0;
    if (percent > percentLimit) percent = percentLimit;
    if (percent < -percentLimit) percent = -percentLimit;
    if (flipped) return step * percent + static_cast<double>(axisTop);
    return static_cast<double>(height - axisBottomMargin) - step * percent;
}

double percentToY(const Application& app, const std::string& name, double percent)
{
    return percentToRow(app.windowHeight, isFlipped(app, name), percent);
}

Sint16 valueRow(const Application& app, const std::string& name, double value)
{
    return toPixel(percentToY(app, name, valuePercent(app, name, value)));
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
    const std::int64_t width = app.windowWidth;
    std::int64_t left = centredLeft(x, w);
    if (left < 0) {
        left = 0;
    } else if (left + w > width) {
        left = width - w;
    }
    return left;
}

std::int64_t nameLeft(const Application& app, std::int64_t x, int w)
{
    const std::int64_t width = app.windowWidth;
    std::int64_t left = centredLeft(x, w);
    if (left < 0) left = 0;
    if (left + w > width) left = width - w;
    return left;
}
