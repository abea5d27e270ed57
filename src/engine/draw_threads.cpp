// draw_threads - the threads that draw a frame's record lines together, each into its own band of rows
// A phase's lines are drawn by every thread, each keeping the pixels of its band: the frame stays the
// one thread's frame to the byte.

#include "engine/draw_threads.h"

#include <cstdint>

DrawThreads::DrawThreads(int count) : phase_{nullptr, nullptr}, phaseNumber_(0), drawing_(0), stopping_(false)
{
    pthread_mutex_init(&mutex_, nullptr);
    pthread_cond_init(&started_, nullptr);
    pthread_cond_init(&ended_, nullptr);
    const std::size_t helpers = count > 1 ? static_cast<std::size_t>(count - 1) : 0;
    // Reserved first: each helper keeps the address of its entry.
    helpers_.reserve(helpers);
    for (std::size_t i = 0; i < helpers; ++i) {
        helpers_.push_back({this, i + 1, pthread_t()});
        if (pthread_create(&helpers_.back().thread, nullptr, serveHelper, &helpers_.back()) != 0) {
            helpers_.pop_back();
            break;
        }
    }
}

DrawThreads::~DrawThreads()
{
    pthread_mutex_lock(&mutex_);
    stopping_ = true;
    pthread_cond_broadcast(&started_);
    pthread_mutex_unlock(&mutex_);
    for (Helper& helper : helpers_) pthread_join(helper.thread, nullptr);
    pthread_cond_destroy(&ended_);
    pthread_cond_destroy(&started_);
    pthread_mutex_destroy(&mutex_);
}

int DrawThreads::count() const
{
    return static_cast<int>(helpers_.size()) + 1;
}

std::vector<RowBand> DrawThreads::bands(int top, int bottom) const
{
    // Each pixel has one owner: thread k alone writes the rows of band k, and every thread draws every
    // line of the phase in the phase's order, keeping only its rows. So each pixel gets the same blends
    // in the same order as when one thread draws everything, and the frame is the same to the byte.
    // The rows top to bottom, which the lines reach, are cut into even bands (some empty when there are
    // more threads than rows); the first band reaches up and the last down to every other row.
    const std::int64_t threads = count();
    const std::int64_t rows = bottom >= top ? std::int64_t{bottom} - top + 1 : 0;
    std::vector<RowBand> cut(static_cast<std::size_t>(threads));
    for (std::int64_t k = 0; k < threads; ++k) {
        cut[static_cast<std::size_t>(k)] = {static_cast<int>(top + k * rows / threads),
                                            static_cast<int>(top + (k + 1) * rows / threads - 1)};
    }
    cut.front().first = everyRow.first;
    cut.back().last = everyRow.last;
    return cut;
}

void DrawThreads::run(int top, int bottom, LinePhase phase)
{
    if (helpers_.empty()) {
        phase.draw(phase.context, everyRow);
        return;
    }
    pthread_mutex_lock(&mutex_);
    bands_ = bands(top, bottom);
    phase_ = phase;
    drawing_ = helpers_.size();
    ++phaseNumber_;
    pthread_cond_broadcast(&started_);
    pthread_mutex_unlock(&mutex_);

    phase.draw(phase.context, bands_.front());

    pthread_mutex_lock(&mutex_);
    while (drawing_ > 0) pthread_cond_wait(&ended_, &mutex_);
    pthread_mutex_unlock(&mutex_);
}

void* DrawThreads::serveHelper(void* helper)
{
    Helper& self = *static_cast<Helper*>(helper);
    self.threads->serve(self.band);
    return nullptr;
}

void DrawThreads::serve(std::size_t band)
{
    unsigned long done = 0;
    pthread_mutex_lock(&mutex_);
    for (;;) {
        while (phaseNumber_ == done && !stopping_) pthread_cond_wait(&started_, &mutex_);
        if (stopping_) break;
        done = phaseNumber_;
        const LinePhase phase = phase_;
        const RowBand rows = bands_[band];
        // Nothing is locked while the lines are drawn.
        pthread_mutex_unlock(&mutex_);
        if (rows.first <= rows.last) phase.draw(phase.context, rows);
        pthread_mutex_lock(&mutex_);
        if (--drawing_ == 0) pthread_cond_signal(&ended_);
    }
    pthread_mutex_unlock(&mutex_);
}

std::unique_ptr<DrawThreads> startDrawThreads(int count)
{
    if (count < 2) return nullptr;
    return std::make_unique<DrawThreads>(count);
}
