// aaline - anti-aliased lines written straight into a 32-bit surface, with aalineRGBA's integer arithmetic
// The clipping, the special cases and the Wu loop follow SDL_gfx 2.0.25 step for step, so every pixel,
// the order of overlapping writes and the quirks (the float slope, the anti-diagonal's weights) agree.
// A band of rows gets exactly the writes of the whole line that fall into it, in the same order.

#include "engine/aaline.h"

#include "engine/sdl_limits.h"

#ifdef VINDRASOLEK_HAVE_SDL_GFX
#include <SDL_gfxPrimitives.h>
#endif

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

constexpr Uint8 opaque = 255;
constexpr int smallestRow = static_cast<int>(smallestCoordinate);
constexpr int largestRow = static_cast<int>(largestCoordinate);
using Canvas = LineCanvas;
using Ink = LineInk;

Sint16 wrap16(int value)
{
    return static_cast<Sint16>(static_cast<std::uint16_t>(static_cast<unsigned>(value)));
}

// A float to 16 bits as the compiled library does it. SDL_gfx's C source casts the float to a 16-bit
// int, which is undefined for values out of range; the compiled code truncates to 32 bits, where
// anything out of range or not a number becomes the lowest value, and keeps the low 16 bits.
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
    return canvas.pixels + static_cast<std::ptrdiff_t>(y - canvas.firstRow) * canvas.stride + x;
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
        const __m128i both =
            _mm_unpacklo_epi32(_mm_cvtsi32_si128(static_cast<int>(*near)), _mm_cvtsi32_si128(static_cast<int>(*far)));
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

// Carries of the Wu loop's 32-bit error accumulator, starting at 0, after k steps of erradj: the sum
// wraps floor(k * erradj / 2^32) times. A step of 0 (the anti-diagonal) carries at every step, because
// the loop's test for a carry is "not above the value before".
int carriesAfter(int k, Uint32 erradj)
{
    if (erradj == 0) return k;
    return static_cast<int>((static_cast<std::uint64_t>(k) * erradj) >> 32);
}

// The accumulator after k steps.
Uint32 accumulatorAfter(int k, Uint32 erradj)
{
    return static_cast<Uint32>(static_cast<std::uint64_t>(k) * erradj);
}

// The fewest steps after which the loop has carried at least m times (m from 0 to 65536).
int stepsToCarry(int m, Uint32 erradj)
{
    if (m <= 0) return 0;
    if (erradj == 0) return m;
    return static_cast<int>(((static_cast<std::uint64_t>(m) << 32) + erradj - 1) / erradj);
}

// Canvas and ink come by value: the pixel writes then cannot alias them, and they stay in registers.
// Banded draws only the pixels in the rows of band, in the order the whole line writes them; a line
// drawn whole (Banded false) takes the same code with every row in the band.
template <typename PairBlend, bool Banded>
void drawClipped(const Canvas canvas, Sint16 x1, Sint16 y1, Sint16 x2, Sint16 y2, const Ink ink, const RowBand band)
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
    // The line's rows inside the band.
    const int first = Banded ? std::max(band.first, yy0) : yy0;
    const int last = Banded ? std::min(band.last, yy1) : yy1;
    if (Banded && first > last) return;
    int dx = xx1 - xx0;
    int dy = yy1 - yy0;

    // Straight runs and the end pixels below are blended one pixel at a time through the portable blend,
    // on both paths: there is no pair to put into one register.
    if (dx == 0) {
        drawRun(canvas, pixelAt(canvas, x1, first), canvas.stride, last - first + 1, ink);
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
        const std::ptrdiff_t step = yStep * canvas.stride + xStep;
        // The run goes from the first point in its own direction; its pixels in the band are one stretch.
        const int skipped = yStep > 0 ? first - y1 : y1 - last;
        drawRun(canvas, pixelAt(canvas, x1 + skipped * xStep, y1 + skipped * yStep), step, last - first + 1, ink);
        return;
    }

    const int xdir = dx >= 0 ? 1 : -1;
    dx = dx >= 0 ? dx : -dx;
    // The first pixel goes to the clipped first point, wherever the loop starts.
    if (!Banded || (first <= y1 && y1 <= last)) putPixel(canvas, pixelAt(canvas, x1, y1), ink.colour, ink.alpha);
    // Each loop writes pixels only within the box of the two clipped ends, which lies inside the clip
    // rectangle, so SDL_gfx's clip test of every pixel can be left out: erradj is 2^32 * d / D truncated
    // (d the short side, D the long one), so after the loop's D - 1 steps the carries, at most
    // (D - 1) * d / D, stay below d, and the pair's second pixel reaches the clipped end's column or row
    // at the most. The anti-diagonal, whose step wraps to 0, carries D - 1 times and so ends there too.
    if (dy > dx) {
        // From 2^16 * dx / dy below 2^16, so the shift stays inside 32 bits.
        const Uint32 erradj = static_cast<Uint32>((static_cast<std::int64_t>(dx) << 16) / dy) << 16;
        // Step i (1 to dy - 1) writes the two neighbours in row yy0 + i; the band's steps are one stretch.
        const int firstStep = Banded ? std::max(first - yy0, 1) : 1;
        const int lastStep = Banded ? std::min(last - yy0, dy - 1) : dy - 1;
        const int walked = firstStep - 1;
        Uint32 erracc = Banded ? accumulatorAfter(walked, erradj) : 0;
        if (Banded) xx0 += carriesAfter(walked, erradj) * xdir;
        int x0pxdir = xx0 + xdir;
        Uint32* row = pixelAt(canvas, 0, yy0 + walked);
        for (int steps = lastStep - firstStep + 1; steps > 0; --steps) {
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
        // Along an anti-diagonal 2^16 * dy / dx is 2^16, and the step 2^32. SDL_gfx's C source shifts it
        // in a 32-bit int, which is undefined; the compiled library's shift keeps the low 32 bits, 0, and
        // so does this one: every step then carries, and the weights are 255 on the line and 0 below it.
        const Uint32 erradj = static_cast<Uint32>(((static_cast<std::int64_t>(dy) << 16) / dx) << 16);
        // Step i (1 to dx - 1) writes the pixel in row yy0 + carries and the one below it. The steps with
        // both rows in the band come between those with only the lower one (at the band's top edge) and
        // those with only the upper one (at its bottom edge); the pair at an edge is split, each pixel
        // blended by itself, so no write reaches a row outside the band.
        const int lastStep = dx - 1;
        const int lowerOnlyFrom = Banded ? std::max(stepsToCarry(first - yy0 - 1, erradj), 1) : 1;
        const int pairsFrom = Banded ? std::max(stepsToCarry(first - yy0, erradj), 1) : 1;
        const int pairsTo = Banded ? std::min(stepsToCarry(last - yy0, erradj) - 1, lastStep) : lastStep;
        const int upperOnlyTo = Banded ? std::min(stepsToCarry(last - yy0 + 1, erradj) - 1, lastStep) : lastStep;
        const int walked = lowerOnlyFrom - 1;
        Uint32 erracc = Banded ? accumulatorAfter(walked, erradj) : 0;
        Uint32* pixel = pixelAt(canvas, xx0 + walked * xdir, yy0 + (Banded ? carriesAfter(walked, erradj) : 0));
        const auto advance = [&]() {
            const Uint32 before = erracc;
            erracc += erradj;
            if (erracc <= before) pixel += canvas.stride;
            pixel += xdir;
            return erracc >> 24;
        };
        if (Banded) {
            for (int step = lowerOnlyFrom; step < pairsFrom && step <= upperOnlyTo; ++step) {
                const Uint32 wgt = advance();
                putPixel(canvas, pixel + canvas.stride, ink.colour, weighted(ink.alpha, wgt));
            }
        }
        for (int steps = pairsTo - pairsFrom + 1; steps > 0; --steps) {
            const Uint32 wgt = advance();
            blend.pair(pixel, pixel + canvas.stride, weighted(ink.alpha, 255 - wgt), weighted(ink.alpha, wgt));
        }
        if (Banded) {
            for (int step = std::max(pairsTo + 1, pairsFrom); step <= upperOnlyTo; ++step) {
                const Uint32 wgt = advance();
                putPixel(canvas, pixel, ink.colour, weighted(ink.alpha, 255 - wgt));
            }
        }
    }
    if (!Banded || (first <= y2 && y2 <= last)) putPixel(canvas, pixelAt(canvas, x2, y2), ink.colour, ink.alpha);
}

}  // namespace

bool ownsLineSurface(const SDL_Surface* surface)
{
    // Nothing to write into: no surface, or one whose pixels SDL has not mapped.
    if (surface == nullptr || surface->pixels == nullptr || surface->format == nullptr) return false;
    // Its pixels are only there while it is locked; aalineRGBA locks it around the line.
    if (SDL_MUSTLOCK(surface)) return false;
    const SDL_PixelFormat& format = *surface->format;
    // The blends read and write whole 32-bit pixels and clear the unused byte; SDL_gfx blends an alpha
    // channel by a rule of its own.
    if (format.BytesPerPixel != 4 || format.Amask != 0) return false;
    // Every row, and so every pixel, must start on a 32-bit boundary for the words to be read as such; a
    // surface made over unaligned memory is drawn by aalineRGBA, which reads it byte by byte.
    if (surface->pitch % 4 != 0 || reinterpret_cast<std::uintptr_t>(surface->pixels) % alignof(Uint32) != 0) {
        return false;
    }
    // The clip edges must fit SDL_gfx's 16 bits.
    if (surface->w > largestCoordinate || surface->h > largestCoordinate) return false;
    // Each colour a whole byte of the word, as the blends take them apart.
    const auto byteChannel = [](Uint32 mask, Uint8 shift) { return shift % 8 == 0 && mask == (0xffu << shift); };
    return byteChannel(format.Rmask, format.Rshift) && byteChannel(format.Gmask, format.Gshift) &&
           byteChannel(format.Bmask, format.Bshift);
}

LinePen::LinePen(SDL_Surface* surface, SDL_Color colour, Uint8 alpha, LineDrawer drawer, BlendPath path, RowBand band)
    : surface_(surface), colour_(colour), alpha_(alpha), band_(band), way_(Way::Nothing), canvas_{}, ink_{}
{
    if (drawer == LineDrawer::AalineRGBA || !ownsLineSurface(surface)) {
        // SDL_gfx draws the whole line; a caller with bands draws such a surface on one thread.
        assert(band.first == everyRow.first && band.last == everyRow.last);
        way_ = Way::Reference;
        return;
    }
    const SDL_Rect& clip = surface->clip_rect;
    if (clip.w == 0 || clip.h == 0) return;
    const SDL_PixelFormat& format = *surface->format;
    // A band with rows of its own is drawn into them, the surface's row heldFrom at their first word.
    canvas_ = {band.held != nullptr ? band.held : static_cast<Uint32*>(surface->pixels),
               band.held != nullptr ? band.heldFrom : 0,
               surface->pitch / 4,
               clip.x,
               clip.y,
               wrap16(clip.x + clip.w - 1),
               wrap16(clip.y + clip.h - 1),
               format.Rmask | format.Gmask | format.Bmask};
    ink_ = {SDL_MapRGB(surface->format, colour.r, colour.g, colour.b), alpha};
    const bool whole = band.first <= canvas_.top && band.last >= canvas_.bottom;
#if defined(__SSE2__)
    if (path == BlendPath::Sse2) {
        way_ = whole ? Way::Sse2Whole : Way::Sse2Banded;
        return;
    }
#else
    // Asking for SSE2 in a build without it gives the portable blend, and so the same bytes.
    (void)path;
#endif
    way_ = whole ? Way::PortableWhole : Way::PortableBanded;
}

void LinePen::draw(Sint16 x1, Sint16 y1, Sint16 x2, Sint16 y2) const
{
    if (way_ == Way::Reference) {
#ifdef VINDRASOLEK_HAVE_SDL_GFX
        aalineRGBA(surface_, x1, y1, x2, y2, colour_.r, colour_.g, colour_.b, alpha_);
#else
        // A build without SDL_gfx (the Windows one) has no aalineRGBA to hand such a surface to: the line
        // is not drawn. The screen is asked for at 32 bits, which this drawer takes; should SDL give one of
        // another format, or one that must be locked, the plot shows without its lines.
        (void)x1, (void)y1, (void)x2, (void)y2;
#endif
        return;
    }
    if (way_ == Way::Nothing || misses(y1, y2)) return;
    // Every band clips the whole line against the whole clip rectangle, so every band draws the same
    // line; clipping against the band itself would move the ends through the float slope.
    if (!clipLine(canvas_, x1, y1, x2, y2)) return;
    switch (way_) {
#if defined(__SSE2__)
    case Way::Sse2Whole:
        drawClipped<PairBlendSse2, false>(canvas_, x1, y1, x2, y2, ink_, band_);
        return;
    case Way::Sse2Banded:
        drawClipped<PairBlendSse2, true>(canvas_, x1, y1, x2, y2, ink_, band_);
        return;
#endif
    case Way::PortableWhole:
        drawClipped<PairBlendPortable, false>(canvas_, x1, y1, x2, y2, ink_, band_);
        return;
    case Way::PortableBanded:
        drawClipped<PairBlendPortable, true>(canvas_, x1, y1, x2, y2, ink_, band_);
        return;
    default:
        return;
    }
}

void LinePen::drawBetween(Sint16 x1, const Sint16* rows1, Sint16 x2, const Sint16* rows2, const std::uint8_t* drawn,
                          std::size_t count) const
{
    std::size_t i = 0;
#if defined(__SSE2__)
    // Eight lines at a time: which of them are drawn and reach the band, found without a branch a line;
    // a band of a phase on several threads meets about half of them, an order no branch predictor finds.
    // Rows are 16-bit, so the band's edges are taken to 16 bits; a band wholly outside them meets none.
    if (band_.first > largestRow || band_.last < smallestRow) return;
    const __m128i first = _mm_set1_epi16(static_cast<short>(std::max(band_.first, smallestRow)));
    const __m128i last = _mm_set1_epi16(static_cast<short>(std::min(band_.last, largestRow)));
    for (; i + 8 <= count; i += 8) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows1 + i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows2 + i));
        const __m128i bytes = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(drawn + i));
        const __m128i skipped = _mm_cmpeq_epi16(_mm_unpacklo_epi8(bytes, _mm_setzero_si128()), _mm_setzero_si128());
        const __m128i above = _mm_cmplt_epi16(_mm_max_epi16(a, b), first);
        const __m128i below = _mm_cmpgt_epi16(_mm_min_epi16(a, b), last);
        const __m128i left = _mm_or_si128(skipped, _mm_or_si128(above, below));
        unsigned reach = ~static_cast<unsigned>(_mm_movemask_epi8(_mm_packs_epi16(left, _mm_setzero_si128()))) & 0xffu;
        while (reach != 0) {
            const std::size_t j = i + static_cast<std::size_t>(__builtin_ctz(reach));
            draw(x1, rows1[j], x2, rows2[j]);
            reach &= reach - 1;
        }
    }
#endif
    for (; i < count; ++i) {
        if (drawn[i] != 0 && !misses(rows1[i], rows2[i])) draw(x1, rows1[i], x2, rows2[i]);
    }
}

void drawAntialiasedLine(SDL_Surface* surface, Sint16 x1, Sint16 y1, Sint16 x2, Sint16 y2, SDL_Color colour,
                         Uint8 alpha, BlendPath path, RowBand band)
{
    LinePen(surface, colour, alpha, LineDrawer::Own, path, band).draw(x1, y1, x2, y2);
}

void drawAntialiasedLine(SDL_Surface* surface, Sint16 x1, Sint16 y1, Sint16 x2, Sint16 y2, SDL_Color colour,
                         Uint8 alpha, LineDrawer drawer, RowBand band)
{
    LinePen(surface, colour, alpha, drawer, BlendPath::Sse2, band).draw(x1, y1, x2, y2);
}
