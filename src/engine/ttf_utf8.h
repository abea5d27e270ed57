// ttf_utf8 - UTF-8 text as SDL_ttf 2.0.11 reads it: the 16-bit codes of the glyphs it draws, in order
// Both the guard around SDL_ttf and our own text read texts through it, so they agree with SDL_ttf's
// pixels on every byte string, malformed ones included.
#pragma once

#include <cstdint>
#include <vector>

// The codes SDL_ttf draws for the text: a lead byte takes as many following bytes as it announces,
// whatever they are, the terminating zero and up to two bytes after it included (the caller puts zeros
// there); bits above 16 are lost, a stray byte stands for itself, and the text ends at the first code 0.
// Byte order marks draw nothing; after a swapped one the codes that follow are read byte-swapped.
std::vector<std::uint16_t> ttfGlyphCodes(const char* text);
