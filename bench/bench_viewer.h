// bench_viewer - a started viewer on a generated table, in a temporary working directory of its own
// Shared by the frame benchmark and the frame driver that callgrind measures.
#pragma once

#include <SDL.h>

#include <cstddef>
#include <memory>
#include <string>

#include "app/application.h"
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

// Which drawer a measured frame's lines go through: ours, or SDL_gfx's aalineRGBA as the reference.
enum class LineDrawer { Own, AalineRGBA };

// The drawer's short name for reports: own, aalineRGBA.
const char* lineDrawerName(LineDrawer drawer);

// The drawer named by text; false when the name is unknown.
bool lineDrawerFromName(const std::string& text, LineDrawer& drawer);

using BenchSurface = std::unique_ptr<SDL_Surface, void (*)(SDL_Surface*)>;

// The screen's twin with an alpha channel in its unused byte: our drawer leaves such a surface to
// aalineRGBA, and its colour channels come out as the screen's would. Null when it cannot be made.
BenchSurface referenceScreen(const Application& app);

// drawFrame with target standing in for the screen (the screen itself when target is null).
void drawFrameOn(Application& app, SDL_Surface* target);

// The plot's record segments of every pair of neighbouring shown axes, the bulk of a frame's lines.
void drawAllRecordSegments(const Application& app);

// True when the two surfaces of one size hold the same red, green and blue in every pixel.
bool sameColours(SDL_Surface* a, SDL_Surface* b);
