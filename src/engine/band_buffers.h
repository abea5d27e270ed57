// band_buffers - memory of its own for each drawing thread's band of rows, apart from every other band's
// A band's rows of the surface are copied in before the phase's lines and back after them; whole pages
// either side keep two bands' rows off one cache line and one page.
#pragma once

#include <SDL.h>

#include <cstddef>
#include <memory>

#include "engine/aaline.h"

// The rows of the band that a line on the surface can write: those inside its clip rectangle; first
// is above last when there are none.
RowBand reachableRows(const SDL_Surface* surface, RowBand band);

// The bytes a band buffer takes for rows of the given pitch: the rows, the two rows above them that
// the drawer may point at, and whole pages of padding either side.
std::size_t bandBufferBytes(int rows, int pitch);

// One thread's rows of a phase.
class BandBuffer {
public:
    BandBuffer() = default;

    // Room for bytes (from bandBufferBytes); the memory is kept when it is large enough already.
    void reserve(std::size_t bytes);

    // The bytes held now.
    std::size_t capacity() const;

    // Copies the band's reachable rows of the surface in and returns the band drawn into them; a band
    // without reachable rows (first above last) holds nothing. The buffer must have room for them.
    RowBand holdRows(SDL_Surface* surface, RowBand band);

    // Copies the rows held by holdRows back into the surface.
    void returnRows(SDL_Surface* surface, RowBand held) const;

private:
    struct Release {
        void operator()(unsigned char* memory) const;
    };

    std::unique_ptr<unsigned char, Release> memory_;
    std::size_t capacity_ = 0;
};
