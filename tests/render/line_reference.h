// line_reference - the same lines drawn by our drawer and by SDL_gfx's aalineRGBA on twin surfaces
// Shared by the exactness tests and the line fuzzer; the comparison covers every byte of every pixel,
// the unused byte of a 32-bit pixel too.
#pragma once

#include <SDL.h>
#include <SDL_gfxPrimitives.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/aaline.h"
#include "engine/draw_threads.h"

// Threads that draw every phase and plan on every thread, each band on the shared surface, as above
// the band buffers' limit.
inline ThreadLimits sharedSurfaceLimits()
{
    ThreadLimits limits = noLimits;
    limits.bufferBytes = 0;
    return limits;
}

// One call of the drawer: both ends, the colour and the alpha.
struct LineCase {
    Sint16 x1;
    Sint16 y1;
    Sint16 x2;
    Sint16 y2;
    SDL_Color colour;
    Uint8 alpha;
};

using OwnedSurface = std::unique_ptr<SDL_Surface, void (*)(SDL_Surface*)>;

// The bits per pixel and channel masks of a surface format.
struct PixelLayout {
    const char* name;
    int depth;
    Uint32 r;
    Uint32 g;
    Uint32 b;
    Uint32 a;
};

// The layout of the viewer's screen on these machines.
inline constexpr PixelLayout screenLayout = {"XRGB8888", 32, 0x00ff0000, 0x0000ff00, 0x000000ff, 0};

inline OwnedSurface newLineSurface(int w, int h, const PixelLayout& layout = screenLayout)
{
    return OwnedSurface(SDL_CreateRGBSurface(SDL_SWSURFACE, w, h, layout.depth, layout.r, layout.g, layout.b, layout.a),
                        SDL_FreeSurface);
}

// Fills every byte of the pixels, padding and unused bytes included, from a small generator seeded by seed.
inline void fillBytes(SDL_Surface* surface, std::uint32_t seed)
{
    std::uint64_t state = seed * 0x9e3779b97f4a7c15ull + 1;
    Uint8* bytes = static_cast<Uint8*>(surface->pixels);
    const std::size_t size = static_cast<std::size_t>(surface->pitch) * static_cast<std::size_t>(surface->h);
    for (std::size_t i = 0; i < size; ++i) {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        bytes[i] = static_cast<Uint8>(state >> 56);
    }
}

// A surface of the same format, bytes and clip rectangle.
inline OwnedSurface twinOf(SDL_Surface* surface)
{
    const SDL_PixelFormat& f = *surface->format;
    OwnedSurface twin(SDL_CreateRGBSurface(SDL_SWSURFACE, surface->w, surface->h, f.BitsPerPixel, f.Rmask, f.Gmask,
                                           f.Bmask, f.Amask),
                      SDL_FreeSurface);
    if (twin == nullptr) return twin;
    if (f.palette != nullptr) SDL_SetColors(twin.get(), f.palette->colors, 0, f.palette->ncolors);
    for (int y = 0; y < surface->h; ++y) {
        std::memcpy(static_cast<Uint8*>(twin->pixels) + y * twin->pitch,
                    static_cast<const Uint8*>(surface->pixels) + y * surface->pitch,
                    static_cast<std::size_t>(surface->w) * f.BytesPerPixel);
    }
    SDL_SetClipRect(twin.get(), &surface->clip_rect);
    return twin;
}

// Where two surfaces of one format first differ, row by row; found is false when no byte does.
struct PixelDifference {
    bool found;
    int x;
    int y;
    Uint32 ours;
    Uint32 reference;
};

inline Uint32 rawPixel(SDL_Surface* surface, int x, int y)
{
    const int bpp = surface->format->BytesPerPixel;
    Uint32 value = 0;
    std::memcpy(&value, static_cast<const Uint8*>(surface->pixels) + y * surface->pitch + x * bpp,
                static_cast<std::size_t>(bpp));
    return value;
}

inline PixelDifference firstDifference(SDL_Surface* ours, SDL_Surface* reference)
{
    for (int y = 0; y < ours->h; ++y) {
        for (int x = 0; x < ours->w; ++x) {
            const Uint32 a = rawPixel(ours, x, y);
            const Uint32 b = rawPixel(reference, x, y);
            if (a != b) return {true, x, y, a, b};
        }
    }
    return {false, 0, 0, 0, 0};
}

inline std::string describeLine(const LineCase& line)
{
    char text[128];
    std::snprintf(text, sizeof text, "(%d, %d)-(%d, %d) rgb(%d, %d, %d) alpha %d", line.x1, line.y1, line.x2,
                  line.y2, line.colour.r, line.colour.g, line.colour.b, line.alpha);
    return text;
}

inline std::string describeDifference(const PixelDifference& difference)
{
    char text[128];
    std::snprintf(text, sizeof text, "first difference at (%d, %d): ours 0x%08x, aalineRGBA 0x%08x", difference.x,
                  difference.y, static_cast<unsigned>(difference.ours), static_cast<unsigned>(difference.reference));
    return text;
}

// Both results of drawing the same lines on twins of one start surface.
struct LineComparison {
    OwnedSurface ours;
    OwnedSurface reference;
    PixelDifference difference;
};

inline LineComparison compareLines(SDL_Surface* start, const std::vector<LineCase>& lines, BlendPath path)
{
    LineComparison result = {twinOf(start), twinOf(start), {false, 0, 0, 0, 0}};
    for (const LineCase& line : lines) {
        drawAntialiasedLine(result.ours.get(), line.x1, line.y1, line.x2, line.y2, line.colour, line.alpha, path);
        aalineRGBA(result.reference.get(), line.x1, line.y1, line.x2, line.y2, line.colour.r, line.colour.g,
                   line.colour.b, line.alpha);
    }
    result.difference = firstDifference(result.ours.get(), result.reference.get());
    return result;
}

// The same, our lines drawn by the threads in their bands of the rows top to bottom.
inline LineComparison compareLinesInBands(SDL_Surface* start, const std::vector<LineCase>& lines, BlendPath path,
                                          DrawThreads& threads, int top, int bottom)
{
    LineComparison result = {twinOf(start), twinOf(start), {false, 0, 0, 0, 0}};
    struct Phase {
        SDL_Surface* surface;
        const std::vector<LineCase>* lines;
        BlendPath path;
    };
    const Phase phase = {result.ours.get(), &lines, path};
    const auto draw = [](const void* context, RowBand band) {
        const Phase& own = *static_cast<const Phase*>(context);
        for (const LineCase& line : *own.lines) {
            drawAntialiasedLine(own.surface, line.x1, line.y1, line.x2, line.y2, line.colour, line.alpha, own.path,
                                band);
        }
    };
    threads.run(result.ours.get(), threads.bands(top, bottom), {draw, &phase});
    for (const LineCase& line : lines) {
        aalineRGBA(result.reference.get(), line.x1, line.y1, line.x2, line.y2, line.colour.r, line.colour.g,
                   line.colour.b, line.alpha);
    }
    result.difference = firstDifference(result.ours.get(), result.reference.get());
    return result;
}
