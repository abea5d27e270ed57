// frame_driver - draws a number of frames of a generated table, for callgrind to count instructions
// Usage: vindrasolek_frame_driver RECORDS no_ranges|ranges|hover FRAMES [own|aalineRGBA]. Only
// drawMeasuredFrames is meant to be collected (--toggle-collect), so start-up and loading stay out of the count.

#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/application.h"
#include "bench_viewer.h"

namespace {

__attribute__((noinline)) void drawMeasuredFrames(Application& app, SDL_Surface* target, int frames)
{
    for (int i = 0; i < frames; ++i) drawFrameOn(app, target);
}

}  // namespace

int main(int argc, char** argv)
{
    FrameState state = FrameState::NoRanges;
    LineDrawer drawer = LineDrawer::Own;
    if (argc < 4 || argc > 5 || !frameStateFromName(argv[2], state) ||
        (argc == 5 && !lineDrawerFromName(argv[4], drawer))) {
        std::fprintf(stderr, "usage: %s RECORDS no_ranges|ranges|hover FRAMES [own|aalineRGBA]\n", argv[0]);
        return 2;
    }
    const std::size_t records = std::strtoull(argv[1], nullptr, 10);
    const int frames = std::atoi(argv[3]);
    ScratchDirectory scratch("vindrasolek-bench");
    if (scratch.path().empty()) return 1;
    auto app = startBenchViewer(records);
    if (app == nullptr) {
        std::fprintf(stderr, "the viewer did not start\n");
        return 1;
    }
    applyFrameState(*app, state);
    BenchSurface reference = referenceScreen(*app);
    if (reference == nullptr) return 1;
    SDL_Surface* target = drawer == LineDrawer::Own ? nullptr : reference.get();
    // One frame first, so what happens only once (library set-up, first allocations) is not counted.
    drawFrameOn(*app, target);
    drawMeasuredFrames(*app, target, frames);
    return 0;
}
