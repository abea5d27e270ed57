// line_fuzzer - fuzzed lines drawn by our drawer and by aalineRGBA on twin surfaces must leave equal bytes
// Input: surface size, an optional clip rectangle and a number of threads, a seed for the background and
// the rows cut into bands, then lines of 13 bytes each; both blend paths, whole and in bands drawn by the
// threads, are compared with SDL_gfx after every input.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "line_reference.h"

namespace {

// The input read front to back; bytes past its end read as 0.
struct Reader {
    const std::uint8_t* data;
    std::size_t size;
    std::size_t at = 0;

    std::uint8_t byte() { return at < size ? data[at++] : 0; }
    std::int16_t word() { return static_cast<std::int16_t>(byte() | (byte() << 8)); }
    bool done() const { return at >= size; }
};

// A raw 16-bit coordinate, or, when near is set, one within a few pixels of the span [0, extent).
Sint16 coordinate(std::int16_t raw, bool near, int extent)
{
    if (!near) return raw;
    const int span = extent + 8;
    return static_cast<Sint16>(((raw % span) + span) % span - 4);
}

// The drawing threads of a count from the input, started once for the whole fuzzing session.
DrawThreads& threadsFor(std::uint8_t pick)
{
    static const int counts[] = {2, 3, 8, 13};
    static std::unique_ptr<DrawThreads> pools[4];
    std::unique_ptr<DrawThreads>& pool = pools[pick % 4];
    if (pool == nullptr) pool = std::make_unique<DrawThreads>(counts[pick % 4]);
    return *pool;
}

// Says where the drawers differ, with the input's lines, and stops the fuzzer.
[[noreturn]] void report(const char* how, BlendPath path, SDL_Surface* start, const PixelDifference& difference,
                         const std::vector<LineCase>& lines)
{
    std::fprintf(stderr, "%s, %s path on %d x %d, clip (%d, %d, %d, %d): %s\n", how,
                 path == BlendPath::Sse2 ? "SSE2" : "portable", start->w, start->h, start->clip_rect.x,
                 start->clip_rect.y, start->clip_rect.w, start->clip_rect.h, describeDifference(difference).c_str());
    for (const LineCase& line : lines) std::fprintf(stderr, "  line %s\n", describeLine(line).c_str());
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Reader in = {data, size};
    const int w = 1 + in.byte() % 96;
    const int h = 1 + in.byte() % 64;
    const std::uint8_t clipMode = in.byte();
    SDL_Rect clip = {static_cast<Sint16>(static_cast<std::int8_t>(in.byte())),
                     static_cast<Sint16>(static_cast<std::int8_t>(in.byte())), in.byte(), in.byte()};
    const std::uint32_t seed = in.byte() | (in.byte() << 8);

    OwnedSurface start = newLineSurface(w, h);
    if (start == nullptr) return 0;
    fillBytes(start.get(), seed);
    if (clipMode % 2 == 1) SDL_SetClipRect(start.get(), &clip);

    std::vector<LineCase> lines;
    while (!in.done() && lines.size() < 64) {
        const std::uint8_t mode = in.byte();
        LineCase line = {};
        line.x1 = coordinate(in.word(), (mode & 1) != 0, w);
        line.y1 = coordinate(in.word(), (mode & 2) != 0, h);
        line.x2 = coordinate(in.word(), (mode & 4) != 0, w);
        line.y2 = coordinate(in.word(), (mode & 8) != 0, h);
        line.colour = {in.byte(), in.byte(), in.byte(), 0};
        line.alpha = in.byte();
        lines.push_back(line);
    }

    // Bits 1 and 2 of the clip byte pick the threads; the seed's bytes place the rows cut into bands,
    // on, around or off the surface.
    DrawThreads& threads = threadsFor(static_cast<std::uint8_t>(clipMode >> 1));
    const int top = static_cast<int>(seed % static_cast<std::uint32_t>(h + 4)) - 2;
    const int bottom = top + static_cast<int>((seed >> 8) % static_cast<std::uint32_t>(h + 4)) - 2;
    for (BlendPath path : {BlendPath::Portable, BlendPath::Sse2}) {
        const LineComparison whole = compareLines(start.get(), lines, path);
        if (whole.difference.found) report("whole lines", path, start.get(), whole.difference, lines);
        const LineComparison banded = compareLinesInBands(start.get(), lines, path, threads, top, bottom);
        if (banded.difference.found) {
            std::fprintf(stderr, "%d threads over rows %d to %d\n", threads.count(), top, bottom);
            report("lines in bands", path, start.get(), banded.difference, lines);
        }
    }
    return 0;
}
