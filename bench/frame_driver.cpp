// frame_driver - draws a number of frames of a generated table, for callgrind to count instructions
// Usage: vindrasolek_frame_driver RECORDS no_ranges|ranges|hover FRAMES [own|aalineRGBA [THREADS]]. Only
// drawMeasuredFrames is meant to be collected (--toggle-collect), so start-up and loading stay out of the
// count; THREADS draws the record lines on that many threads (callgrind counts each thread apart).

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "app/application.h"
#include "bench_viewer.h"
#include "engine/draw_threads.h"

namespace {

__attribute__((noinline)) void drawMeasuredFrames(Application& app, LineDrawer drawer, int frames)
{
    for (int i = 0; i < frames; ++i) drawFrameWith(app, drawer);
}

}  // namespace

int main(int argc, char** argv)
{
    FrameState state = FrameState::NoRanges;
    LineDrawer drawer = LineDrawer::Own;
    if (argc < 4 || argc > 6 || !frameStateFromName(argv[2], state) ||
        (argc >= 5 && !lineDrawerFromName(argv[4], drawer))) {
        std::fprintf(stderr, "usage: %s RECORDS no_ranges|ranges|hover FRAMES [own|aalineRGBA [THREADS]]\n", argv[0]);
        return 2;
    }
    const int threads = argc == 6 ? std::atoi(argv[5]) : 1;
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
    if (threads > 1) app->lineDrawing.threads = std::make_unique<DrawThreads>(threads);
    // One frame first, so what happens only once (library set-up, first allocations) is not counted.
    drawFrameWith(*app, drawer);
    drawMeasuredFrames(*app, drawer, frames);
    return 0;
}
