// ttf_utf8 - UTF-8 text as SDL_ttf 2.0.11 reads it: its decoding step for step, then its byte order marks

#include "engine/ttf_utf8.h"

#include <cstddef>
#include <cstring>

namespace {

constexpr std::uint16_t byteOrderMark = 0xFEFF;
constexpr std::uint16_t swappedByteOrderMark = 0xFFFE;

}  // namespace

std::vector<std::uint16_t> ttfGlyphCodes(const char* text)
{
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(text);
    // SDL_ttf counts the bytes up to the first zero, but a sequence that starts before it reads on.
    const std::size_t length = std::strlen(text);
    std::vector<std::uint16_t> codes;
    codes.reserve(length);
    bool swapped = false;
    for (std::size_t i = 0; i < length; ++i) {
        const unsigned lead = bytes[i];
        const int following = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : 0;
        unsigned code = following == 0 ? lead : lead & (0x3Fu >> following);
        for (int k = 0; k < following; ++k) code = (code << 6) | (bytes[++i] & 0x3Fu);
        std::uint16_t unit = static_cast<std::uint16_t>(code);
        if (unit == 0) break;
        if (unit == byteOrderMark || unit == swappedByteOrderMark) {
            swapped = unit == swappedByteOrderMark;
            continue;
        }
        if (swapped) unit = static_cast<std::uint16_t>((unit << 8) | (unit >> 8));
        codes.push_back(unit);
    }
    return codes;
}
