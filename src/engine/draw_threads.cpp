// draw_threads - the threads that draw a frame together: a phase's lines each into its own band of rows,
// and the frame's plan each over its own slice of the records
// A phase's lines are drawn by every thread, each keeping the pixels of its band: the frame stays the
// one thread's frame to the byte.

#include "engine/draw_threads.h"

#include <chrono>
#include <thread>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// A moment's pause in a wait that stays awake, sparing the core's other hardware thread.
void relax()
{
#if defined(__SSE2__)
    _mm_pause();
#endif
}

std::int64_t steadyNanoseconds()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// How much of a phase's timing goes into a thread's speed: enough to follow a core that other work
// slows down within a few frames, little enough that one phase's hiccup does not swing the cuts.
constexpr double learningRate = 0.25;

}  // namespace

// One phase as every thread draws it.
struct DrawThreads::BandPhase {
    SDL_Surface* surface;
    const std::vector<RowBand>* bands;
    LinePhase phase;
    bool buffered;
    std::vector<BandBuffer>* buffers;
    std::vector<BandTiming>* timings;
};

// Measured with whole frames of 1k to 3k records on a 15-core machine (one run, load average about 7):
// frames of phases of 70k estimated blends (1k records with ranges) ran 0.82, 0.99 and 1.05 x as fast
// on 2, 4 and 8 threads as on one; of 150k (2k with ranges) 0.96, 1.22 and 1.36 x; of 240k (3k with
// ranges) 1.10, 1.55 and 1.95 x; so from 200k blends a phase goes to the threads. A plan below 30k items (3k
// records of ten shown axes) costs less than waking the helpers. 64 MiB of band buffers hold the bands
// of a 4K screen. An empty phase's hand-over cost 50 to 175 us with helpers that sleep at once and under
// 2 us (2 to 8 threads) with helpers that wait awake for 200 us, which spans the main thread's drawing
// between two phases; the wait yields its core, so more threads than free cores lose nothing by it.
// The bands are sized by the threads' measured speeds (see bandsByWork for what the estimate alone gave).
const ThreadLimits measuredLimits = {200000, 30000, std::size_t{64} << 20, 200, true};

DrawThreads::DrawThreads(int count, const ThreadLimits& limits)
    : limits_(limits),
      task_{nullptr, nullptr},
      handOvers_(0),
      working_(0),
      sleeping_(0),
      stopping_(false),
      waiting_(false)
{
    pthread_mutex_init(&mutex_, nullptr);
    pthread_cond_init(&started_, nullptr);
    pthread_cond_init(&ended_, nullptr);
    const std::size_t helpers = count > 1 ? static_cast<std::size_t>(count - 1) : 0;
    // Reserved first: each helper keeps the address of its entry.
    helpers_.reserve(helpers);
    for (std::size_t i = 0; i < helpers; ++i) {
        helpers_.push_back({this, static_cast<int>(i + 1), pthread_t()});
        if (pthread_create(&helpers_.back().id, nullptr, serveHelper, &helpers_.back()) != 0) {
            helpers_.pop_back();
            break;
        }
    }
    buffers_.resize(helpers_.size() + 1);
    timings_.resize(helpers_.size() + 1);
    speeds_.assign(helpers_.size() + 1, 0.0);
}

DrawThreads::~DrawThreads()
{
    stopping_.store(true);
    handOvers_.fetch_add(1);
    pthread_mutex_lock(&mutex_);
    pthread_cond_broadcast(&started_);
    pthread_mutex_unlock(&mutex_);
    for (Helper& helper : helpers_) pthread_join(helper.id, nullptr);
    pthread_cond_destroy(&ended_);
    pthread_cond_destroy(&started_);
    pthread_mutex_destroy(&mutex_);
}

int DrawThreads::count() const
{
    return static_cast<int>(helpers_.size()) + 1;
}

const ThreadLimits& DrawThreads::limits() const
{
    return limits_;
}

std::vector<RowBand> DrawThreads::bands(int top, int bottom) const
{
    return evenBands(count(), top, bottom);
}

void DrawThreads::run(ThreadTask task, std::size_t items)
{
    if (helpers_.empty() || items < limits_.smallestTask) {
        task.run(task.context, 0, 1);
        return;
    }
    handOver(task);
}

void DrawThreads::run(SDL_Surface* surface, const PhaseWork& work, LinePhase phase)
{
    if (helpers_.empty() || work.total() < limits_.smallestPhase) {
        phase.draw(phase.context, everyRow);
        return;
    }
    const std::vector<RowBand> bands = bandsByWork(count(), work, bandShares());
    run(surface, bands, phase);
    if (limits_.balance) learnSpeeds(work, bands);
}

std::vector<double> DrawThreads::bandShares() const
{
    if (!limits_.balance) return {};
    for (double speed : speeds_) {
        if (speed <= 0.0) return {};
    }
    return speeds_;
}

void DrawThreads::learnSpeeds(const PhaseWork& work, const std::vector<RowBand>& bands)
{
    for (std::size_t k = 0; k < speeds_.size() && k < bands.size(); ++k) {
        const std::uint64_t done = bandWork(work, bands[k]);
        const std::int64_t nanoseconds = timings_[k].nanoseconds;
        // A band without work, or too quick to time, says nothing of its thread.
        if (done == 0 || nanoseconds <= 0) continue;
        const double speed = static_cast<double>(done) / static_cast<double>(nanoseconds);
        speeds_[k] = speeds_[k] <= 0.0 ? speed : speeds_[k] + learningRate * (speed - speeds_[k]);
    }
}

void DrawThreads::run(SDL_Surface* surface, const std::vector<RowBand>& bands, LinePhase phase)
{
    if (helpers_.empty()) {
        phase.draw(phase.context, everyRow);
        return;
    }
    BandPhase job = {surface, &bands, phase, reserveBuffers(surface, bands), &buffers_, &timings_};
    handOver({drawBand, &job});
}

std::size_t DrawThreads::bufferBytes() const
{
    std::size_t bytes = 0;
    for (const BandBuffer& buffer : buffers_) bytes += buffer.capacity();
    return bytes;
}

bool DrawThreads::reserveBuffers(const SDL_Surface* surface, const std::vector<RowBand>& bands)
{
    std::vector<std::size_t> needed(buffers_.size(), 0);
    std::size_t total = 0;
    for (std::size_t k = 0; k < buffers_.size() && k < bands.size(); ++k) {
        const RowBand rows = reachableRows(surface, bands[k]);
        needed[k] = bandBufferBytes(rows.last - rows.first + 1, surface->pitch);
        const std::size_t bytes = std::max(needed[k], buffers_[k].capacity());
        if (bytes > limits_.bufferBytes - total) return false;
        total += bytes;
    }
    for (std::size_t k = 0; k < buffers_.size(); ++k) buffers_[k].reserve(needed[k]);
    return true;
}

void DrawThreads::drawBand(const void* context, int thread, int)
{
    const BandPhase& job = *static_cast<const BandPhase*>(context);
    const std::size_t k = static_cast<std::size_t>(thread);
    const RowBand band = (*job.bands)[k];
    // Thread k alone touches buffer k and timing k.
    const std::int64_t start = steadyNanoseconds();
    if (!job.buffered) {
        if (band.first <= band.last) job.phase.draw(job.phase.context, band);
    } else {
        BandBuffer& buffer = (*job.buffers)[k];
        const RowBand held = buffer.holdRows(job.surface, band);
        if (held.first <= held.last) {
            job.phase.draw(job.phase.context, held);
            buffer.returnRows(job.surface, held);
        }
    }
    (*job.timings)[k].nanoseconds = steadyNanoseconds() - start;
}

template <typename Done>
bool DrawThreads::spinUntil(const Done& done) const
{
    if (done()) return true;
    if (limits_.spinMicroseconds <= 0) return false;
    const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(limits_.spinMicroseconds);
    for (;;) {
        for (int i = 0; i < 64; ++i) {
            relax();
            if (done()) return true;
        }
        if (std::chrono::steady_clock::now() >= until) return false;
        std::this_thread::yield();
    }
}

void DrawThreads::handOver(ThreadTask task)
{
    task_ = task;
    working_.store(static_cast<int>(helpers_.size()), std::memory_order_relaxed);
    // A helper that goes to sleep counts itself in sleeping_ before it looks at handOvers_ once more,
    // and this thread looks at sleeping_ after counting the hand-over: one of the two sees the other.
    handOvers_.fetch_add(1);
    if (sleeping_.load() > 0) {
        pthread_mutex_lock(&mutex_);
        pthread_cond_broadcast(&started_);
        pthread_mutex_unlock(&mutex_);
    }

    task.run(task.context, 0, count());

    if (spinUntil([this] { return working_.load(std::memory_order_acquire) == 0; })) return;
    pthread_mutex_lock(&mutex_);
    waiting_ = true;
    while (working_.load(std::memory_order_acquire) != 0) pthread_cond_wait(&ended_, &mutex_);
    waiting_ = false;
    pthread_mutex_unlock(&mutex_);
}

void* DrawThreads::serveHelper(void* helper)
{
    Helper& self = *static_cast<Helper*>(helper);
    self.threads->serve(self.thread);
    return nullptr;
}

void DrawThreads::serve(int thread)
{
    unsigned long done = 0;
    for (;;) {
        if (!spinUntil([&] { return handOvers_.load(std::memory_order_acquire) != done; })) {
            pthread_mutex_lock(&mutex_);
            sleeping_.fetch_add(1);
            while (handOvers_.load() == done) pthread_cond_wait(&started_, &mutex_);
            sleeping_.fetch_sub(1);
            pthread_mutex_unlock(&mutex_);
        }
        done = handOvers_.load(std::memory_order_acquire);
        if (stopping_.load()) break;
        // Nothing is locked while the share is done.
        const ThreadTask task = task_;
        task.run(task.context, thread, count());
        if (working_.fetch_sub(1, std::memory_order_acq_rel) == 1) {
            // The last helper to end wakes the calling thread if it has gone to sleep.
            pthread_mutex_lock(&mutex_);
            if (waiting_) pthread_cond_signal(&ended_);
            pthread_mutex_unlock(&mutex_);
        }
    }
}

std::unique_ptr<DrawThreads> startDrawThreads(int count)
{
    if (count < 2) return nullptr;
    return std::make_unique<DrawThreads>(count);
}
