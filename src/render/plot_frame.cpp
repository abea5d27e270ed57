// plot_frame - one frame of the plot area: the axes with their labels, names and range marks
// The frame plan is made once at the start and handed to every part.

#include "render/plot_internal.h"

#include "app/application.h"

namespace {

void drawValueLabel(const Application& app, const std::string& text, std::int64_t x, std::int64_t y)
{
    SDL_Surface* image = renderText(labelStyle(app), text);
    if (image == nullptr) return;
    placeImage(app, image, labelLeft(app, x, image->w), y);
}

void drawAxisName(const Application& app, const std::string& name, std::int64_t x)
{
    SDL_Surface* image = renderText(nameStyle(app), name);
    if (image == nullptr) return;
    placeImage(app, image, nameLeft(app, x, image->w), axisNameTop(app));
}

void drawRangeMarks(const Application& app, const ShownAxis& axis, const RangeList* ranges, SDL_Color colour)
{
    if (ranges == nullptr) return;
    for (const ValueRange& range : *ranges) {
        drawRangeMark(app, axis.x, valueRowOn(app, axis, range.low), valueRowOn(app, axis, range.high), colour);
    }
}

}  // namespace

void drawPlot(const Application& app)
{
    const FramePlan frame = planFrame(app);
    const std::int64_t bottom = axisBottom(app);
    // The axis a swap is being dragged from shows no marks, so the user sees which one moves.
    const bool swapping = !app.ctrlDown && !app.altDown;

    for (std::size_t k = 0; k < frame.shown.size(); ++k) {
        const ShownAxis& axis = frame.shown[k];
        const std::string& name = *axis.name;
        if (axis.range != nullptr) {
            // Each end is labelled with the value drawn there.
            const double bottomValue = axis.flipped ? axis.range->max : axis.range->min;
            const double topValue = axis.flipped ? axis.range->min : axis.range->max;
            drawValueLabel(app, exactValueText(app, name, bottomValue), axis.x, bottom);
            drawValueLabel(app, exactValueText(app, name, topValue), axis.x, topLabelY);
        }
        drawAxisName(app, name, axis.x);
        if (k + 1 < frame.shown.size()) drawRecordSegments(app, frame, static_cast<int>(k));

        const bool active = app.activeAxis >= 0 && axis.index == static_cast<std::size_t>(app.activeAxis);
        if (active && swapping) {
            drawLine(app, axis.x, axisTop, axis.x, bottom, app.brightGreen, opaque);
            continue;
        }
        drawLine(app, axis.x, axisTop, axis.x, bottom, app.darkGreen, opaque);
        drawRangeMarks(app, axis, axis.allOf, app.brightGreen);
        drawRangeMarks(app, axis, axis.anyOf, app.skyBlue);
    }

    drawPointerFeedback(app, frame);
}
