// lines - pens on the screen through the Application's drawer, and phases of lines on its drawing threads

#include "render/lines.h"

#include "app/application.h"
#include "render/plot.h"

LinePen linePen(const Application& app, SDL_Color colour, Uint8 alpha, RowBand band)
{
    return LinePen(app.screen, colour, alpha, app.lineDrawing.drawer, BlendPath::Sse2, band);
}

void drawLine(const LinePen& pen, std::int64_t x1, std::int64_t y1, std::int64_t x2, std::int64_t y2)
{
    // Each coordinate is clamped on its own, so a line with an end outside the 16-bit range
    // changes slope instead of being cut at the edge.
    pen.draw(toPixel(x1), toPixel(y1), toPixel(x2), toPixel(y2));
}

void drawLine(const Application& app, std::int64_t x1, std::int64_t y1, std::int64_t x2, std::int64_t y2,
              SDL_Color colour, Uint8 alpha)
{
    // The pen takes the default band, everyRow, so a callback drawing one band of a phase needs
    // the pen overload instead.
    drawLine(linePen(app, colour, alpha), x1, y1, x2, y2);
}

// planFrame asks this too, and counts line work only when the answer is not null.
DrawThreads* lineThreads(const Application& app)
{
    DrawThreads* threads = app.lineDrawing.threads.get();
    // Lines that go to aalineRGBA are drawn whole, by this thread alone.
    if (threads == nullptr || app.lineDrawing.drawer != LineDrawer::Own || !ownsLineSurface(app.screen)) {
        return nullptr;
    }
    return threads;
}

void runLinePhase(const Application& app, const PhaseWork& work, LinePhase phase)
{
    DrawThreads* threads = lineThreads(app);
    if (threads == nullptr) {
        // One call covers all rows, so the callback must not count on being split into bands.
        phase.draw(phase.context, everyRow);
        return;
    }
    threads->run(app.screen, work, phase);
}

void drawRangeMark(const Application& app, std::int64_t x, std::int64_t lowRow, std::int64_t highRow, SDL_Color colour)
{
    drawLine(app, x, lowRow, x, highRow, colour, opaque);
    // With x = 32 the ticks run from 30 to 34; being opaque, they can cross the line's ends
    // without blending twice.
    drawLine(app, x - tickHalfWidth, lowRow, x + tickHalfWidth, lowRow, colour, opaque);
    drawLine(app, x - tickHalfWidth, highRow, x + tickHalfWidth, highRow, colour, opaque);
}
