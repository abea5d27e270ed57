// bench_viewer - a started viewer on a generated table, in a temporary working directory of its own
// Shared by the frame benchmark and the frame driver that callgrind measures.
#pragma once

#include <SDL.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/application.h"
#include "app/findings.h"
#include "app/main_loop.h"
#include "engine/aaline.h"
#include "scratch_directory.h"

// What the plot shows while a frame is measured.
enum class FrameState { NoRanges, Ranges, Hover };

// The state's short name for reports: no_ranges, ranges, hover.
const char* frameStateName(FrameState state);

// The state named by text; false when the name is unknown.
bool frameStateFromName(const std::string& text, FrameState& state);

// Writes config.txt (1000 x 400), data.csv with the frame table of the given records and tahoma.ttf into
// the working directory, then starts the viewer on the dummy video driver; null when start-up fails.
std::unique_ptr<Application> startBenchViewer(std::size_t records);

// No ranges: the mouse above the plot. Ranges: two all-of ranges and one any-of range, the mouse above
// the plot. Hover: no ranges, the mouse at mid-height on the middle axis.
void applyFrameState(Application& app, FrameState state);

// The drawer's short name for reports: own, aalineRGBA.
const char* lineDrawerName(LineDrawer drawer);

// The drawer named by text; false when the name is unknown.
bool lineDrawerFromName(const std::string& text, LineDrawer& drawer);

// drawFrame with every line drawn by the drawer given; the Application's own drawer is kept.
void drawFrameWith(Application& app, LineDrawer drawer);

// The plot's record segments of every pair of neighbouring shown axes, the bulk of a frame's lines.
void drawAllRecordSegments(const Application& app);

// A line as the plot hands it to the drawer.
struct PlotLine {
    Sint16 x1, y1, x2, y2;
};

// The frame's record lines in the order it draws them: every passing record's segments pair by pair,
// then the polylines the hover band lights.
std::vector<PlotLine> frameRecordLines(const Application& app);

// The pixels the drawer blends for lines that lie inside the clip rectangle: two a step of the longer
// side for the Wu loop, one a pixel for straight lines and the down-right diagonal.
std::uint64_t lineBlends(const std::vector<PlotLine>& lines);

using BenchSurface = std::unique_ptr<SDL_Surface, void (*)(SDL_Surface*)>;

// A copy of the surface: same format, every byte of every pixel. Null when it cannot be made.
BenchSurface copyOf(SDL_Surface* surface);

// True when the two surfaces of one size and format hold the same bytes in every pixel.
bool samePixels(SDL_Surface* a, SDL_Surface* b);
