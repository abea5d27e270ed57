// row_work - a phase's blends estimated row by row, and bands cut where the estimate adds up evenly

#include "engine/row_work.h"

#include <algorithm>
#include <cstdlib>

namespace {

// What drawing a line costs besides its blends (the clipping, the set-up of its loop), in blends.
constexpr std::int64_t lineCostBlends = 16;

// The counts are kept in sixteenths of a blend, so a long line's share of a row keeps its fraction.
constexpr int fractionBits = 4;

}  // namespace

std::uint64_t PhaseWork::total() const
{
    return cumulative.empty() ? 0 : cumulative.back();
}

RowWorkCount::RowWorkCount(int top, int bottom)
    : top_(top), bottom_(bottom), difference_(bottom >= top ? static_cast<std::size_t>(bottom - top) + 2 : 0, 0)
{
}

void RowWorkCount::addLine(int x1, int y1, int x2, int y2)
{
    if (difference_.empty()) return;
    const std::int64_t steps = std::max(std::llabs(std::int64_t{x2} - x1), std::llabs(std::int64_t{y2} - y1));
    const int first = std::clamp(std::min(y1, y2), top_, bottom_);
    const int last = std::clamp(std::max(y1, y2), top_, bottom_);
    const std::int64_t share = ((2 * steps + lineCostBlends) << fractionBits) / (last - first + 1);
    difference_[static_cast<std::size_t>(first - top_)] += share;
    difference_[static_cast<std::size_t>(last - top_) + 1] -= share;
}

void RowWorkCount::add(const RowWorkCount& other)
{
    for (std::size_t i = 0; i < difference_.size() && i < other.difference_.size(); ++i) {
        difference_[i] += other.difference_[i];
    }
}

PhaseWork RowWorkCount::work() const
{
    PhaseWork work;
    work.top = top_;
    if (difference_.empty()) return work;
    work.cumulative.resize(difference_.size() - 1);
    std::int64_t row = 0;
    std::int64_t sum = 0;
    for (std::size_t i = 0; i + 1 < difference_.size(); ++i) {
        row += difference_[i];
        sum += row;
        work.cumulative[i] = static_cast<std::uint64_t>(sum) >> fractionBits;
    }
    return work;
}

std::vector<RowBand> bandsByWork(int threads, const PhaseWork& work, const std::vector<double>& shares)
{
    // Each pixel has one owner: thread k alone writes the rows of band k, and every thread draws every
    // line of the phase in the phase's order, keeping only its rows. So each pixel gets the same blends
    // in the same order as when one thread draws everything, and the frame is the same to the byte,
    // wherever the cuts fall.
    //
    // Each band is drawn in a buffer of its own, its rows copied in and out for every phase: on the
    // 15-core machine (100k records, hover, one run at load average 11) 2 threads drawing on the shared
    // screen ran 0.85 x one thread and 1.71 x in their own buffers, 8 threads 2.04 x and 3.10 x. The
    // copies cost 15 to 50 us a phase (the screen's 1.6 MB in and out, split over the threads): under
    // 0.5 % of a 100k frame, 3 % of a 10k frame with ranges on 2 threads. Copying once per frame would
    // save at most that and needs the main thread's texts, axes and marks between phases drawn into the
    // buffers; gaps between bands (every other band first, the rest after) need no copies but a second
    // hand-over and a second walk over the phase's lines, 140 us for 100k lines, more than the copies.
    //
    // The drawing threads give each band a share in proportion to its thread's measured speed: by the
    // estimate alone the outer bands of the 100k hover frame on 8 threads took 32 to 35 ms of a frame,
    // the inner ones 37 to 40, and the main thread waited 6 to 10 ms of the 41 ms its phases took.
    const std::vector<std::uint64_t>& cumulative = work.cumulative;
    const std::size_t rows = cumulative.size();
    const std::uint64_t total = work.total();
    if (threads < 1) threads = 1;
    if (total == 0) return evenBands(threads, work.top, work.top + static_cast<int>(rows) - 1);
    const std::size_t count = static_cast<std::size_t>(threads);
    // sharesBefore[k]: the shares of the bands before band k, out of sharesBefore[count]; equal shares are cut in
    // whole numbers.
    const bool given =
        shares.size() == count && std::all_of(shares.begin(), shares.end(), [](double share) { return share > 0.0; });
    std::vector<double> sharesBefore(count + 1, 0.0);
    for (std::size_t k = 0; given && k < count; ++k) sharesBefore[k + 1] = sharesBefore[k] + shares[k];
    const auto cutAt = [&](std::size_t k) -> std::uint64_t {
        if (!given) return total * k / count;
        return std::min(total, static_cast<std::uint64_t>(static_cast<double>(total) *
                                                          (sharesBefore[k] / sharesBefore[count])));
    };
    // ends[k] is the count of rows in the bands before band k: the cut before k falls where the
    // cumulative count reaches their share of the total, the row it falls into going to the side that
    // holds most of it.
    std::vector<std::size_t> ends(count + 1, 0);
    ends.back() = rows;
    for (std::size_t k = 1; k < count; ++k) {
        const std::uint64_t target = cutAt(k);
        const std::size_t row = static_cast<std::size_t>(
            std::lower_bound(cumulative.begin(), cumulative.end(), target) - cumulative.begin());
        const std::uint64_t before = row == 0 ? 0 : cumulative[row - 1];
        const std::size_t cut = row < rows && target - before > cumulative[row] - target ? row + 1 : row;
        ends[k] = std::max(std::min(cut, rows), ends[k - 1]);
    }
    std::vector<RowBand> bands(static_cast<std::size_t>(threads));
    for (std::size_t k = 0; k < bands.size(); ++k) {
        bands[k] = {work.top + static_cast<int>(ends[k]), work.top + static_cast<int>(ends[k + 1]) - 1};
    }
    bands.front().first = everyRow.first;
    bands.back().last = everyRow.last;
    return bands;
}

std::uint64_t bandWork(const PhaseWork& work, RowBand band)
{
    const std::int64_t rows = static_cast<std::int64_t>(work.cumulative.size());
    const std::int64_t first = std::max<std::int64_t>(std::int64_t{band.first} - work.top, 0);
    const std::int64_t last = std::min<std::int64_t>(std::int64_t{band.last} - work.top, rows - 1);
    if (first > last) return 0;
    const std::uint64_t above = first == 0 ? 0 : work.cumulative[static_cast<std::size_t>(first - 1)];
    return work.cumulative[static_cast<std::size_t>(last)] - above;
}

std::vector<RowBand> evenBands(int threads, int top, int bottom)
{
    // The owners' rule of bandsByWork holds for any cut; this one gives every band the same rows.

    const std::int64_t count = std::max(threads, 1);
    const std::int64_t rows = bottom >= top ? std::int64_t{bottom} - top + 1 : 0;
    std::vector<RowBand> cut(static_cast<std::size_t>(count));
    for (std::int64_t k = 0; k < count; ++k) {
        cut[static_cast<std::size_t>(k)] = {static_cast<int>(top + k * rows / count),
                                            static_cast<int>(top + (k + 1) * rows / count - 1)};
    }
    cut.front().first = everyRow.first;
    cut.back().last = everyRow.last;
    return cut;
}
