// lines - how the plot draws its lines: pens on the screen, phases on the drawing threads, range marks
// The line drawer and the drawing threads are engines of their own; this is where the plot meets them.
#pragma once

#include <SDL.h>

#include <cstdint>

#include "engine/aaline.h"
#include "engine/draw_threads.h"
#include "engine/row_work.h"

struct Application;

// The alpha of a line that covers what lies beneath it: the drawer stores its pixels rather than blending.
constexpr Uint8 opaque = 255;

// A pen for lines of the colour and alpha on screen, through the Application's drawer, into band.
LinePen linePen(const Application& app, SDL_Color colour, Uint8 alpha, RowBand band = everyRow);

// An anti-aliased line of the pen, its ends passed through toPixel; every line of the plot goes through it.
void drawLine(const LinePen& pen, std::int64_t x1, std::int64_t y1, std::int64_t x2, std::int64_t y2);

// One line on screen with a pen of its own.
void drawLine(const Application& app, std::int64_t x1, std::int64_t y1, std::int64_t x2, std::int64_t y2,
              SDL_Color colour, Uint8 alpha);

// The drawing threads that draw the frame's phases; null when this thread draws every line, as it does
// without threads and for a screen that goes to aalineRGBA.
DrawThreads* lineThreads(const Application& app);

// Runs a phase of line drawing to its end: on the Application's drawing threads, each in its band of
// rows cut by the phase's work, or on this thread over every row when there are none for lines or the
// phase is too small for them.
void runLinePhase(const Application& app, const PhaseWork& work, LinePhase phase);

// runLinePhase of draw(band), a callable drawing the phase's lines into band.
template <typename Draw>
void drawInBands(const Application& app, const PhaseWork& work, const Draw& draw)
{
    const auto call = [](const void* context, RowBand band) { (*static_cast<const Draw*>(context))(band); };
    runLinePhase(app, work, {call, &draw});
}

// A range mark at x: the line between the two rows, then a 5-pixel tick across each end.
void drawRangeMark(const Application& app, std::int64_t x, std::int64_t lowRow, std::int64_t highRow, SDL_Color colour);
