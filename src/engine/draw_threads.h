// draw_threads - the threads that draw a frame's record lines together, each into its own band of rows
// Started once after the video mode is set, asleep between phases, stopped and joined at shutdown.
#pragma once

#include <pthread.h>

#include <memory>
#include <vector>

#include "engine/aaline.h"

// One phase of line drawing: draw(context, band) draws, in order, every line of the phase into band.
struct LinePhase {
    void (*draw)(const void* context, RowBand band);
    const void* context;
};

// The calling thread and count - 1 helpers, which sleep until a phase is run.
class DrawThreads {
public:
    // Starts the helpers; when the system refuses one, the threads started so far draw.
    explicit DrawThreads(int count);
    // Wakes the helpers to stop and joins them.
    ~DrawThreads();
    DrawThreads(const DrawThreads&) = delete;
    DrawThreads& operator=(const DrawThreads&) = delete;

    // The threads that draw a phase, the calling thread included.
    int count() const;

    // The band of each thread when the rows top to bottom are shared; the first and last reach past them.
    std::vector<RowBand> bands(int top, int bottom) const;

    // Runs the phase on every thread at once, each with its band, and returns when all have ended.
    void run(int top, int bottom, LinePhase phase);

private:
    struct Helper {
        DrawThreads* threads;
        std::size_t band;
        pthread_t thread;
    };

    static void* serveHelper(void* helper);
    void serve(std::size_t band);

    pthread_mutex_t mutex_;
    // Signalled when a phase starts or the helpers are to stop.
    pthread_cond_t started_;
    // Signalled when the last helper has ended its part of the phase.
    pthread_cond_t ended_;
    std::vector<Helper> helpers_;
    std::vector<RowBand> bands_;
    LinePhase phase_;
    unsigned long phaseNumber_;
    std::size_t drawing_;
    bool stopping_;
};

// Threads for count to draw, the calling one among them, as the settings ask; null for fewer than two.
std::unique_ptr<DrawThreads> startDrawThreads(int count);
