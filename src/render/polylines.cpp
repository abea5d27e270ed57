// polylines - the records as translucent lines between neighbouring shown axes

#include "render/plot_internal.h"

#include "app/application.h"

#include <algorithm>

namespace {

// Fixed colour of a record's segments; many records running together brighten the plot.
constexpr SDL_Color recordColour = {255, 255, 255, 0};
// Alphas out of 255: a record's line adds about a fifth of its colour, a highlighted one slightly
// more than a quarter.
constexpr Uint8 recordAlpha = 50;
constexpr Uint8 highlightAlpha = 70;

}  // namespace

void drawRecordSegments(const Application& app, const FramePlan& frame, int ordinal)
{
    const std::size_t k = static_cast<std::size_t>(ordinal);
    if (ordinal < 0 || k + 1 >= frame.shown.size()) return;
    const ShownAxis& left = frame.shown[k];
    const ShownAxis& right = frame.shown[k + 1];
    if (left.cells == nullptr || right.cells == nullptr) return;

    const std::vector<Sint16>& leftRows = frame.rows[k];
    const std::vector<Sint16>& rightRows = frame.rows[k + 1];
    // Without threads the plan counts no work.
    const PhaseWork uncounted;
    // The plan's rows are pixels already; only the axes' columns are turned into them, once.
    const Sint16 leftX = toPixel(left.x);
    const Sint16 rightX = toPixel(right.x);
    // A record beyond the right column's length has no segment into it, nor one the filters leave out.
    const std::size_t count = std::min({leftRows.size(), rightRows.size(), frame.passing.size()});
    const Sint16* const from = leftRows.data();
    const Sint16* const to = rightRows.data();
    const std::uint8_t* const passing = frame.passing.data();
    drawInBands(app, k < frame.segmentWork.size() ? frame.segmentWork[k] : uncounted, [&](RowBand band) {
        linePen(app, recordColour, recordAlpha, band).drawBetween(leftX, from, rightX, to, passing, count);
    });
}

void drawHighlightedPolyline(const Application& app, const FramePlan& frame, std::size_t r, SDL_Color colour)
{
    drawHighlightedPolyline(highlightPen(app, colour, everyRow), app, frame, r);
}

LinePen highlightPen(const Application& app, SDL_Color colour, RowBand band)
{
    return linePen(app, colour, highlightAlpha, band);
}

void drawHighlightedPolyline(const LinePen& pen, const Application& app, const FramePlan& frame, std::size_t r)
{
    const bool planned = recordPasses(frame, r);
    const auto rowOn = [&](std::size_t k) {
        return planned ? frame.rows[k][r] : valueRowOn(app, frame.shown[k], (*frame.shown[k].cells)[r].value);
    };
    for (std::size_t k = 0; k + 1 < frame.shown.size(); ++k) {
        const ShownAxis& left = frame.shown[k];
        const ShownAxis& right = frame.shown[k + 1];
        if (left.cells == nullptr || right.cells == nullptr) continue;
        if (r >= left.cells->size() || r >= right.cells->size()) continue;
        drawLine(pen, left.x, rowOn(k), right.x, rowOn(k + 1));
    }
}
