// aaline - the anti-aliased line drawer of every line the plot draws: SDL_gfx's aalineRGBA, bit for bit
// On 32-bit surfaces with byte channels and no alpha channel it writes the pixels itself; any other
// surface goes to aalineRGBA, which stays the reference.
#pragma once

#include <SDL.h>

// How the drawer blends its pixels: plain integer arithmetic, or SSE2 where the build has it.
enum class BlendPath { Portable, Sse2 };

// True when the drawer writes the surface's pixels itself rather than handing the line to aalineRGBA.
bool ownsLineSurface(const SDL_Surface* surface);

// The line aalineRGBA draws from (x1, y1) to (x2, y2), blended through the given path.
void drawAntialiasedLine(SDL_Surface* surface, Sint16 x1, Sint16 y1, Sint16 x2, Sint16 y2, SDL_Color colour,
                         Uint8 alpha, BlendPath path);

// The same through the fastest path of this build.
void drawAntialiasedLine(SDL_Surface* surface, Sint16 x1, Sint16 y1, Sint16 x2, Sint16 y2, SDL_Color colour,
                         Uint8 alpha);
