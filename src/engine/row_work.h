// row_work - a phase's blends estimated row by row, and bands cut where the estimate adds up evenly
// Counting every line's steps row by row costs about what drawing them does; each line instead spreads
// its blends evenly over its rows in a difference array, and one prefix sum gives the cumulative count.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/aaline.h"

// A phase's estimated blends on the rows top to bottom: cumulative[i] is the count of rows top to top + i.
struct PhaseWork {
    int top = 0;
    std::vector<std::uint64_t> cumulative;

    // The count of every row; 0 without rows.
    std::uint64_t total() const;
};

// The estimate of a phase's lines as they are counted, line by line, into a difference array.
class RowWorkCount {
public:
    RowWorkCount() = default;
    // Counts the rows top to bottom; no rows when bottom is above top.
    RowWorkCount(int top, int bottom);

    // A line from (x1, y1) to (x2, y2): its blends, two a step plus what drawing a line costs besides,
    // spread over its rows; rows above top count as top's, rows below bottom as bottom's.
    void addLine(int x1, int y1, int x2, int y2);

    // Adds the lines another count of the same rows holds.
    void add(const RowWorkCount& other);

    // The cumulative count of the lines added so far.
    PhaseWork work() const;

private:
    int top_ = 0;
    int bottom_ = -1;
    // Sixteenths of a blend, each line's share per row added at its first row and taken off after its last.
    std::vector<std::int64_t> difference_;
};

// The band of each of threads threads over the phase's rows, cut so that each gets about the same share
// of the work, or band k about shares[k] of it where shares are given (any positive numbers, in
// proportion), the first band reaching up and the last down to every other row. Without work the rows
// are cut evenly.
std::vector<RowBand> bandsByWork(int threads, const PhaseWork& work, const std::vector<double>& shares = {});

// The estimated work of the rows of band.
std::uint64_t bandWork(const PhaseWork& work, RowBand band);

// The band of each of threads threads when the rows top to bottom are cut evenly (some empty when there
// are more threads than rows); the first and the last reach past them.
std::vector<RowBand> evenBands(int threads, int top, int bottom);
