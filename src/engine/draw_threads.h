// draw_threads - the threads that draw a frame together: a phase's lines each into its own band of rows,
// and the frame's plan each over its own slice of the records
// Started once after the video mode is set, waiting between hand-overs, stopped and joined at shutdown.
#pragma once

#include <SDL.h>
#include <pthread.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include "engine/aaline.h"
#include "engine/band_buffers.h"
#include "engine/row_work.h"

// One phase of line drawing: draw(context, band) draws, in order, every line of the phase into band.
struct LinePhase {
    void (*draw)(const void* context, RowBand band);
    const void* context;
};

// Work shared by the threads: run(context, thread, threads) does the share of thread, from 0 to threads - 1.
struct ThreadTask {
    void (*run)(const void* context, int thread, int threads);
    const void* context;
};

// Where handing work to the helpers stops paying, and how much memory their bands may take.
struct ThreadLimits {
    // A phase of fewer estimated blends is drawn by the calling thread alone.
    std::uint64_t smallestPhase;
    // A task of fewer items is done by the calling thread alone.
    std::size_t smallestTask;
    // Above this many bytes of band buffers a phase is drawn on the shared surface.
    std::size_t bufferBytes;
    // How long a helper that has ended its share waits awake for the next hand-over before it sleeps.
    int spinMicroseconds;
    // Whether each thread's band is sized by how fast it drew its earlier bands, rather than cut evenly
    // by the estimate alone.
    bool balance;
};

// The limits measured for the viewer's frames.
extern const ThreadLimits measuredLimits;

// Every phase and task on every thread, through buffers of any size: the way to reach every path.
inline constexpr ThreadLimits noLimits = {0, 0, std::numeric_limits<std::size_t>::max(), 0, false};

// The calling thread and count - 1 helpers, which wait until work is handed to them.
class DrawThreads {
public:
    // Starts the helpers; when the system refuses one, the threads started so far draw.
    explicit DrawThreads(int count, const ThreadLimits& limits = measuredLimits);
    // Wakes the helpers to stop and joins them.
    ~DrawThreads();
    DrawThreads(const DrawThreads&) = delete;
    DrawThreads& operator=(const DrawThreads&) = delete;

    // The threads that draw a phase, the calling thread included.
    int count() const;

    // The limits the threads were started with.
    const ThreadLimits& limits() const;

    // The band of each thread when the rows top to bottom are cut evenly; the first and last reach past them.
    std::vector<RowBand> bands(int top, int bottom) const;

    // Runs the task on every thread at once and returns when all have ended; a task of fewer items than
    // the limit runs on the calling thread alone, as thread 0 of 1.
    void run(ThreadTask task, std::size_t items);

    // Draws the phase on the surface: in bands cut by its work on every thread, or on the calling thread
    // alone over every row when its work is below the limit.
    void run(SDL_Surface* surface, const PhaseWork& work, LinePhase phase);

    // Draws the phase on every thread at once, thread k in bands[k], each through a buffer of its own
    // when they fit the limit and on the shared surface when not; returns when all have ended, with
    // every band's rows back on the surface for the calling thread's next drawing.
    void run(SDL_Surface* surface, const std::vector<RowBand>& bands, LinePhase phase);

    // The bytes the band buffers hold.
    std::size_t bufferBytes() const;

private:
    struct Helper {
        DrawThreads* threads;
        int thread;
        pthread_t id;
    };

    struct BandPhase;

    // How long a thread took for its band of a phase: written by that thread alone during the phase,
    // read by the calling thread after it. Each on cache lines of its own.
    struct alignas(64) BandTiming {
        std::int64_t nanoseconds = 0;
    };

    // The share of a phase's work for each thread's band: in proportion to the work per nanosecond each
    // has drawn so far; empty before every thread has drawn a band that took measurable time.
    std::vector<double> bandShares() const;
    // Takes the timings of the phase just drawn in bands, cut from work, into each thread's speed.
    void learnSpeeds(const PhaseWork& work, const std::vector<RowBand>& bands);
    // Makes room in every buffer for its band of the surface; false when that would pass the limit.
    bool reserveBuffers(const SDL_Surface* surface, const std::vector<RowBand>& bands);
    // Thread's share of a phase: its band, through its buffer or on the surface.
    static void drawBand(const void* context, int thread, int threads);
    // Waits awake for up to the limit's time until done() holds; false when it did not.
    template <typename Done>
    bool spinUntil(const Done& done) const;
    // Hands the task to the helpers, does thread 0's share and waits until every helper has ended.
    void handOver(ThreadTask task);
    static void* serveHelper(void* helper);
    void serve(int thread);

    ThreadLimits limits_;
    pthread_mutex_t mutex_;
    // Signalled when a hand-over starts or the helpers are to stop, for the helpers asleep.
    pthread_cond_t started_;
    // Signalled when the last helper has ended its share, for the calling thread asleep.
    pthread_cond_t ended_;
    std::vector<Helper> helpers_;
    // Written before each hand-over is counted in handOvers_, read by the helpers after it.
    ThreadTask task_;
    std::atomic<unsigned long> handOvers_;
    std::atomic<int> working_;
    std::atomic<int> sleeping_;
    std::atomic<bool> stopping_;
    // Under the mutex: the calling thread sleeps on ended_.
    bool waiting_;
    // Thread k's rows, written by thread k alone during a phase.
    std::vector<BandBuffer> buffers_;
    // Thread k's timing of the last phase, written by thread k alone during it.
    std::vector<BandTiming> timings_;
    // Each thread's estimated work per nanosecond, smoothed over the phases; 0 before its first.
    std::vector<double> speeds_;
};

// Threads for count to draw, the calling one among them, as the settings ask; null for fewer than two.
std::unique_ptr<DrawThreads> startDrawThreads(int count);
