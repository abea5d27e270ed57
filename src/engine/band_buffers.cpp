// band_buffers - memory of its own for each drawing thread's band of rows, apart from every other band's
// Page-aligned blocks from aligned new, which every C++17 target has (the Windows runtime has no
// aligned_alloc).

#include "engine/band_buffers.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <new>

namespace {

constexpr std::size_t pageBytes = 4096;

// The rows above a band's first row that the drawer may point at before its first write there.
constexpr int rowsAbove = 2;

std::size_t wholePages(std::size_t bytes)
{
    return (bytes + pageBytes - 1) / pageBytes * pageBytes;
}

// Where the held rows start in a buffer for rows of the pitch: after a page of padding and the rows
// above them, on a page boundary.
std::size_t rowsOffset(int pitch)
{
    return pageBytes + wholePages(static_cast<std::size_t>(rowsAbove) * static_cast<std::size_t>(pitch));
}

unsigned char* rowAddress(SDL_Surface* surface, int y)
{
    return static_cast<unsigned char*>(surface->pixels) +
           static_cast<std::ptrdiff_t>(y) * static_cast<std::ptrdiff_t>(surface->pitch);
}

}  // namespace

RowBand reachableRows(const SDL_Surface* surface, RowBand band)
{
    const SDL_Rect& clip = surface->clip_rect;
    const int top = std::max<int>(0, clip.y);
    const int bottom = std::min<int>(surface->h, clip.y + clip.h) - 1;
    return {std::max(band.first, top), std::min(band.last, bottom)};
}

std::size_t bandBufferBytes(int rows, int pitch)
{
    if (rows <= 0) return 0;
    return rowsOffset(pitch) + wholePages(static_cast<std::size_t>(rows) * static_cast<std::size_t>(pitch)) + pageBytes;
}

void BandBuffer::reserve(std::size_t bytes)
{
    if (bytes <= capacity_) return;
    memory_.reset();
    capacity_ = 0;
    memory_.reset(static_cast<unsigned char*>(::operator new (bytes, std::align_val_t{pageBytes})));
    capacity_ = bytes;
}

std::size_t BandBuffer::capacity() const
{
    return capacity_;
}

RowBand BandBuffer::holdRows(SDL_Surface* surface, RowBand band)
{
    const RowBand rows = reachableRows(surface, band);
    if (rows.first > rows.last) return rows;
    const int count = rows.last - rows.first + 1;
    assert(bandBufferBytes(count, surface->pitch) <= capacity_);
    unsigned char* held = memory_.get() + rowsOffset(surface->pitch);
    std::memcpy(held, rowAddress(surface, rows.first), static_cast<std::size_t>(count) * surface->pitch);
    return {rows.first, rows.last, reinterpret_cast<Uint32*>(held), rows.first};
}

void BandBuffer::returnRows(SDL_Surface* surface, RowBand held) const
{
    if (held.first > held.last) return;
    const std::size_t bytes = static_cast<std::size_t>(held.last - held.first + 1) * surface->pitch;
    std::memcpy(rowAddress(surface, held.first), held.held, bytes);
}

void BandBuffer::Release::operator()(unsigned char* memory) const
{
    ::operator delete (memory, std::align_val_t{pageBytes});
}
