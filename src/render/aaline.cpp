// aaline - anti-aliased lines written straight into a 32-bit surface, with aalineRGBA's integer arithmetic
// The clipping, the special cases and the Wu loop follow SDL_gfx 2.0.25 step for step, so every pixel,
// the order of overlapping writes and the quirks (the float slope, the anti-diagonal's weights) agree.

#include "render/aaline.h"

#include "render/plot.h"

#ifndef _WIN32
#include <SDL_gfxPrimitives.h>
#endif

#include <algorithm>
#include <cstdint>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

constexpr Uint8 opaque = 255;
// Where a line may write: the surface's pixels as 32-bit words and its clip edges as SDL_gfx holds them.
struct Canvas {
    Uint32* pixels;
    std::ptrdiff_t stride;
    Sint16 left;
    Sint16 top;
    Sint16 right;
    Sint16 bottom;
    // The channel bytes; a blend clears the unused byte, as SDL_gfx's does.
    Uint32 channels;
};

// One line's colour in the surface's format, with the opacity of its unweighted pixels.
struct Ink {
    Uint32 colour;
    Uint32 alpha;
};

Sint16 wrap16(int value)
{
    return static_cast<Sint16>(static_cast<std::uint16_t>(static_cast<unsigned>(value)));
}

// A float to 16 bits as the compiled library does it: to 32 bits with truncation, where anything out of
// range or not a number becomes the lowest value, then the low 16 bits.
Sint16 truncate16(float value)
{
    const bool inRange = value >= -2147483648.0f && value < 2147483648.0f;
    const std::int32_t whole = inRange ? static_cast<std::int32_t>(value) : INT32_MIN;
    return wrap16(whole);
}

// d + (s - d) * alpha / 256 rounded down, per channel byte; alpha below 256.
Uint32 blendPortable(Uint32 destination, Uint32 source, Uint32 alpha, Uint32 channels)
{
    const Uint32 keep = 256 - alpha;
    const Uint32 even = (((destination & 0x00ff00ffu) * keep + (source & 0x00ff00ffu) * alpha) >> 8) & 0x00ff00ffu;
    const Uint32 odd =
        (((destination >> 8) & 0x00ff00ffu) * keep + ((source >> 8) & 0x00ff00ffu) * alpha) & 0xff00ff00u;
    return (even | odd) & channels;
}

// A pixel as SDL_gfx puts it: stored when opaque, otherwise blended, also at alpha 0.
void putPixel(const Canvas& canvas, Uint32* pixel, Uint32 colour, Uint32 alpha)
{
    *pixel = alpha == opaque ? colour : blendPortable(*pixel, colour, alpha, canvas.channels);
}

Uint32* pixelAt(const Canvas& canvas, int x, int y)
{
    return canvas.pixels + static_cast<std::ptrdiff_t>(y) * canvas.stride + x;
}

// count pixels from first, step words apart, all at the line's own alpha.
void drawRun(const Canvas& canvas, Uint32* first, std::ptrdiff_t step, int count, const Ink& ink)
{
    for (int i = 0; i < count; ++i) putPixel(canvas, first + i * step, ink.colour, ink.alpha);
}

// The weighted alpha of a Wu pixel: never 255, so these pixels always blend.
Uint32 weighted(Uint32 alpha, Uint32 weight)
{
    return (alpha * weight) >> 8;
}

// The Wu loop's pixel pair at one step, the pixel on the line's side first, blended one by one.
class PairBlendPortable {
public:
    PairBlendPortable(Uint32 colour, Uint32 channels) : colour_(colour), channels_(channels) {}

    void pair(Uint32* near, Uint32* far, Uint32 nearAlpha, Uint32 farAlpha) const
    {
        *near = blendPortable(*near, colour_, nearAlpha, channels_);
        *far = blendPortable(*far, colour_, farAlpha, channels_);
    }

    // Two neighbours in one row, left one first.
    void row(Uint32* left, Uint32 leftAlpha, Uint32 rightAlpha) const { pair(left, left + 1, leftAlpha, rightAlpha); }

private:
    Uint32 colour_;
    Uint32 channels_;
};

#if defined(__SSE2__)
// Both pixels of a step in one register: 16-bit lanes hold d * (256 - a) + s * a, which stays below 65536.
class PairBlendSse2 {
public:
    PairBlendSse2(Uint32 colour, Uint32 channels)
        : source_(_mm_unpacklo_epi8(_mm_set1_epi32(static_cast<int>(colour)), _mm_setzero_si128())),
          channels_(_mm_set1_epi32(static_cast<int>(channels)))
    {
    }

    void pair(Uint32* near, Uint32* far, Uint32 nearAlpha, Uint32 farAlpha) const
    {
        const __m128i both = _mm_unpacklo_epi32(_mm_cvtsi32_si128(static_cast<int>(*near)),
                                                _mm_cvtsi32_si128(static_cast<int>(*far)));
        const __m128i result = blend(both, nearAlpha, farAlpha);
        *near = static_cast<Uint32>(_mm_cvtsi128_si32(result));
        *far = static_cast<Uint32>(_mm_cvtsi128_si32(_mm_srli_si128(result, 4)));
    }

    // Two neighbours in one row, left one first: one 64-bit load and store.
    void row(Uint32* left, Uint32 leftAlpha, Uint32 rightAlpha) const
    {
        const __m128i both = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(left));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(left), blend(both, leftAlpha, rightAlpha));
    }

private:
    // The two pixels in the low 64 bits, blended at their alphas, the unused byte cleared.
    __m128i blend(__m128i both, Uint32 firstAlpha, Uint32 secondAlpha) const
    {
        const __m128i destination = _mm_unpacklo_epi8(both, _mm_setzero_si128());
        const __m128i pair = _mm_cvtsi32_si128(static_cast<int>(firstAlpha | (secondAlpha << 16)));
        const __m128i twice = _mm_unpacklo_epi16(pair, pair);
        const __m128i alpha = _mm_unpacklo_epi32(twice, twice);
        const __m128i keep = _mm_sub_epi16(_mm_set1_epi16(256), alpha);
        const __m128i sum = _mm_add_epi16(_mm_mullo_epi16(destination, keep), _mm_mullo_epi16(source_, alpha));
        return _mm_and_si128(_mm_packus_epi16(_mm_srli_epi16(sum, 8), _mm_setzero_si128()), channels_);
    }

    __m128i source_;
    __m128i channels_;
};
#endif

enum ClipEdge { leftEdge = 1, rightEdge = 2, bottomEdge = 4, topEdge = 8 };

int clipCode(const Canvas& canvas, Sint16 x, Sint16 y)
{
    int code = 0;
    if (x < canvas.left) {
        code |= leftEdge;
    } else if (x > canvas.right) {
        code |= rightEdge;
    }
    if (y < canvas.top) {
        code |= topEdge;
    } else if (y > canvas.bottom) {
        code |= bottomEdge;
    }
    return code;
}

// Cohen-Sutherland with SDL_gfx's float slope and 16-bit steps; it may leave the ends swapped.
bool clipLine(const Canvas& canvas, Sint16& x1, Sint16& y1, Sint16& x2, Sint16& y2)
{
    for (;;) {
        int code1 = clipCode(canvas, x1, y1);
        int code2 = clipCode(canvas, x2, y2);
        if ((code1 | code2) == 0) return true;
        if ((code1 & code2) != 0) return false;
        if (code1 == 0) {
            std::swap(x1, x2);
            std::swap(y1, y2);
            std::swap(code1, code2);
        }
        const float slope = x2 != x1 ? static_cast<float>(y2 - y1) / static_cast<float>(x2 - x1) : 1.0f;
        if ((code1 & leftEdge) != 0) {
            y1 = wrap16(y1 + truncate16(static_cast<float>(canvas.left - x1) * slope));
            x1 = canvas.left;
        } else if ((code1 & rightEdge) != 0) {
            y1 = wrap16(y1 + truncate16(static_cast<float>(canvas.right - x1) * slope));
            x1 = canvas.right;
        } else if ((code1 & bottomEdge) != 0) {
            if (x2 != x1) x1 = wrap16(x1 + truncate16(static_cast<float>(canvas.bottom - y1) / slope));
            y1 = canvas.bottom;
        } else {
            if (x2 != x1) x1 = wrap16(x1 + truncate16(static_cast<float>(canvas.top - y1) / slope));
            y1 = canvas.top;
        }
    }
}

// Canvas and ink come by value: the pixel writes then cannot alias them, and they stay in registers.
template <typename PairBlend>
void drawClipped(const Canvas canvas, Sint16 x1, Sint16 y1, Sint16 x2, Sint16 y2, const Ink ink)
{
    const PairBlend blend(ink.colour, canvas.channels);
    int xx0 = x1;
    int yy0 = y1;
    int xx1 = x2;
    int yy1 = y2;
    if (yy0 > yy1) {
        std::swap(xx0, xx1);
        std::swap(yy0, yy1);
    }
    int dx = xx1 - xx0;
    int dy = yy1 - yy0;

    if (dx == 0) {
        drawRun(canvas, pixelAt(canvas, x1, yy0), canvas.stride, dy + 1, ink);
        return;
    }
    if (dy == 0) {
        drawRun(canvas, pixelAt(canvas, std::min(x1, x2), y1), 1, (dx < 0 ? -dx : dx) + 1, ink);
        return;
    }
    // Only the down-right diagonal takes SDL_gfx's plain line; the other one goes through the Wu loop.
    if (dx == dy) {
        const int xStep = x2 > x1 ? 1 : -1;
        const int yStep = y2 > y1 ? 1 : -1;
        drawRun(canvas, pixelAt(canvas, x1, y1), yStep * canvas.stride + xStep, dx + 1, ink);
        return;
    }

    const int xdir = dx >= 0 ? 1 : -1;
    dx = dx >= 0 ? dx : -dx;
    // The first pixel goes to the clipped first point, wherever the loop starts.
    putPixel(canvas, pixelAt(canvas, x1, y1), ink.colour, ink.alpha);
    Uint32 erracc = 0;
    if (dy > dx) {
        const Uint32 erradj = static_cast<Uint32>((static_cast<std::int64_t>(dx) << 16) / dy) << 16;
        int x0pxdir = xx0 + xdir;
        Uint32* row = pixelAt(canvas, 0, yy0);
        while (--dy != 0) {
            const Uint32 before = erracc;
            erracc += erradj;
            if (erracc <= before) {
                xx0 = x0pxdir;
                x0pxdir += xdir;
            }
            row += canvas.stride;
            const Uint32 wgt = erracc >> 24;
            const Uint32 nearAlpha = weighted(ink.alpha, 255 - wgt);
            const Uint32 farAlpha = weighted(ink.alpha, wgt);
            if (xdir > 0) {
                blend.row(row + xx0, nearAlpha, farAlpha);
            } else {
                blend.row(row + x0pxdir, farAlpha, nearAlpha);
            }
        }
    } else {
        // Along an anti-diagonal the step is 2^32, which wraps to 0: every step then rolls over, and the
        // weights are 255 on the line and 0 below it.
        const Uint32 erradj = static_cast<Uint32>(((static_cast<std::int64_t>(dy) << 16) / dx) << 16);
        Uint32* pixel = pixelAt(canvas, xx0, yy0);
        while (--dx != 0) {
            const Uint32 before = erracc;
            erracc += erradj;
            if (erracc <= before) pixel += canvas.stride;
            pixel += xdir;
            const Uint32 wgt = erracc >> 24;
            blend.pair(pixel, pixel + canvas.stride, weighted(ink.alpha, 255 - wgt), weighted(ink.alpha, wgt));
        }
    }
    putPixel(canvas, pixelAt(canvas, x2, y2), ink.colour, ink.alpha);
}

}  // namespace

bool ownsLineSurface(const SDL_Surface* surface)
{
    if (surface == nullptr || surface->pixels == nullptr || surface->format == nullptr) return false;
    if (SDL_MUSTLOCK(surface)) return false;
    const SDL_PixelFormat& format = *surface->format;
    if (format.BytesPerPixel != 4 || format.Amask != 0 || surface->pitch % 4 != 0) return false;
    // SDL_gfx keeps the clip edges in 16 bits; wider surfaces would wrap them.
    if (surface->w > largestCoordinate || surface->h > largestCoordinate) return false;
    const auto byteChannel = [](Uint32 mask, Uint8 shift) { return shift % 8 == 0 && mask == (0xffu << shift); };
    return byteChannel(format.Rmask, format.Rshift) && byteChannel(format.Gmask, format.Gshift) &&
           byteChannel(format.Bmask, format.Bshift);
}

void drawAntialiasedLine(SDL_Surface* surface, Sint16 x1, Sint16 y1, Sint16 x2, Sint16 y2, SDL_Color colour,
                         Uint8 alpha, BlendPath path)
{
    if (!ownsLineSurface(surface)) {
#ifdef _WIN32
        // The Windows build has no SDL_gfx to hand such a surface to: the line is not drawn. The screen is
        // asked for at 32 bits, which this drawer takes; should SDL give one of another format, or one that
        // must be locked, the plot shows without its lines.
        (void)x1, (void)y1, (void)x2, (void)y2, (void)colour, (void)alpha;
#else
        aalineRGBA(surface, x1, y1, x2, y2, colour.r, colour.g, colour.b, alpha);
#endif
        return;
    }
    const SDL_Rect& clip = surface->clip_rect;
    if (clip.w == 0 || clip.h == 0) return;
    const SDL_PixelFormat& format = *surface->format;
    const Canvas canvas = {static_cast<Uint32*>(surface->pixels),
                           surface->pitch / 4,
                           clip.x,
                           clip.y,
                           wrap16(clip.x + clip.w - 1),
                           wrap16(clip.y + clip.h - 1),
                           format.Rmask | format.Gmask | format.Bmask};
    if (!clipLine(canvas, x1, y1, x2, y2)) return;
    const Ink ink = {SDL_MapRGB(surface->format, colour.r, colour.g, colour.b), alpha};
#if defined(__SSE2__)
    if (path == BlendPath::Sse2) {
        drawClipped<PairBlendSse2>(canvas, x1, y1, x2, y2, ink);
        return;
    }
#else
    (void)path;
#endif
    drawClipped<PairBlendPortable>(canvas, x1, y1, x2, y2, ink);
}

void drawAntialiasedLine(SDL_Surface* surface, Sint16 x1, Sint16 y1, Sint16 x2, Sint16 y2, SDL_Color colour,
                         Uint8 alpha)
{
    drawAntialiasedLine(surface, x1, y1, x2, y2, colour, alpha, BlendPath::Sse2);
}
