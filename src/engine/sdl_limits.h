// sdl_limits - the sizes and coordinates SDL 1.2 and SDL_gfx can hold: pitches, pixel offsets, 16-bit corners
// What the window, the text images and the line drawer must stay within, each named once.
#pragma once

#include <cstdint>

// SDL 1.2 keeps a surface's pitch, its bytes per row, in 16 bits.
constexpr std::int64_t largestPitch = 0xFFFF;
// Bytes of SDL 1.2's widest pixel, the 32-bit one.
constexpr std::int64_t widestPixelBytes = 4;
// The widest surface of such pixels whose pitch does not wrap: 16383.
constexpr std::int64_t widestSurface = largestPitch / widestPixelBytes;
// SDL 1.2's rectangles hold their widths and heights in 16 bits: the highest surface.
constexpr std::int64_t highestSurface = 0xFFFF;
// SDL's blitters (and SDL2's under sdl12-compat) find a row's first byte as y * pitch in a signed 32-bit int.
constexpr std::int64_t largestPixelOffset = 0x7FFFFFFF;
// SDL_Rect corners and SDL_gfx's coordinates and clip edges are signed 16-bit.
constexpr std::int64_t smallestCoordinate = -32768;
constexpr std::int64_t largestCoordinate = 32767;
