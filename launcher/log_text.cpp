// log_text - the viewer's Windows-1250 log as UTF-8 for the terminal

#include "launcher.h"

namespace {

// Code points of the bytes 0x80 to 0xFF; 0 marks the five bytes Windows-1250 leaves unassigned.
constexpr char16_t upperHalf[128] = {
    0x20AC, 0,      0x201A, 0,      0x201E, 0x2026, 0x2020, 0x2021, 0,      0x2030, 0x0160, 0x2039, 0x015A,
    0x0164, 0x017D, 0x0179, 0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0,      0x2122,
    0x0161, 0x203A, 0x015B, 0x0165, 0x017E, 0x017A, 0x00A0, 0x02C7, 0x02D8, 0x0141, 0x00A4, 0x0104, 0x00A6,
    0x00A7, 0x00A8, 0x00A9, 0x015E, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x017B, 0x00B0, 0x00B1, 0x02DB, 0x0142,
    0x00B4, 0x00B5, 0x00B6, 0x00B7, 0x00B8, 0x0105, 0x015F, 0x00BB, 0x013D, 0x02DD, 0x013E, 0x017C, 0x0154,
    0x00C1, 0x00C2, 0x0102, 0x00C4, 0x0139, 0x0106, 0x00C7, 0x010C, 0x00C9, 0x0118, 0x00CB, 0x011A, 0x00CD,
    0x00CE, 0x010E, 0x0110, 0x0143, 0x0147, 0x00D3, 0x00D4, 0x0150, 0x00D6, 0x00D7, 0x0158, 0x016E, 0x00DA,
    0x0170, 0x00DC, 0x00DD, 0x0162, 0x00DF, 0x0155, 0x00E1, 0x00E2, 0x0103, 0x00E4, 0x013A, 0x0107, 0x00E7,
    0x010D, 0x00E9, 0x0119, 0x00EB, 0x011B, 0x00ED, 0x00EE, 0x010F, 0x0111, 0x0144, 0x0148, 0x00F3, 0x00F4,
    0x0151, 0x00F6, 0x00F7, 0x0159, 0x016F, 0x00FA, 0x0171, 0x00FC, 0x00FD, 0x0163, 0x02D9,
};

// Shown for a byte the table marks 0, so an unassigned byte stays visible in the log instead of
// vanishing.
constexpr char16_t replacementCharacter = 0xFFFD;

// The code point must fit in 16 bits, since there is no four-byte form; the one caller passes
// char16_t values. For example 0x0161 takes the middle branch and becomes the bytes 0xC5 0xA1.
void appendUtf8(std::string& out, char32_t c)
{
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

bool isContinuation(unsigned char byte)
{
    return (byte & 0xC0) == 0x80;
}

// Length of the well-formed UTF-8 sequence of two to four bytes at the start of text, or 0: no
// overlong forms, no surrogates, nothing beyond U+10FFFF. None of the log's own Slovak texts holds one.
std::size_t utf8SequenceLength(std::string_view text)
{
    // Where plain char is signed, bytes from 0x80 up would be negative and fail the range tests
    // below. The text must hold at least one byte.
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(0);
    std::size_t length = 0;
    // The second byte's range narrows for four lead bytes; the defaults are the full continuation
    // range.
    unsigned char secondLow = 0x80;
    unsigned char secondHigh = 0xBF;
    // 0xC0 and 0xC1 could only begin overlong forms of ASCII, so the two-byte leads start at 0xC2.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        // After 0xE0 a second byte below 0xA0 would be overlong, and after 0xED one above 0x9F
        // would be a surrogate.
        if (lead == 0xE0) secondLow = 0xA0;
        if (lead == 0xED) secondHigh = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) secondLow = 0x90;
        if (lead == 0xF4) secondHigh = 0x8F;
    } else {
        return 0;
    }
    // This has to come before the second byte is read. A sequence cut off by the end of the text
    // counts as none.
    if (text.size() < length) return 0;
    if (byte(1) < secondLow || byte(1) > secondHigh) return 0;
    for (std::size_t i = 2; i < length; ++i) {
        if (!isContinuation(byte(i))) return 0;
    }
    return length;
}

}  // namespace

std::string windows1250ToUtf8(std::string_view text)
{
    std::string out;
    out.reserve(text.size() + text.size() / 4);
    for (std::size_t i = 0; i < text.size();) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte < 0x80) {
            out += text[i];
            ++i;
            continue;
        }
        const std::size_t sequence = utf8SequenceLength(text.substr(i));
        // UTF-8 is tried before the table, or a path's letters would be encoded twice: 0xC4 0x8D
        // passes as one letter here, while the table would make two of it.
        if (sequence > 0) {
            out.append(text.substr(i, sequence));
            i += sequence;
            continue;
        }
        const char16_t mapped = upperHalf[byte - 0x80];
        // Byte 0x9A reads entry 0x1A, which is 0x0161; byte 0x81 finds 0 and gives the replacement
        // character.
        appendUtf8(out, mapped != 0 ? mapped : replacementCharacter);
        ++i;
    }
    return out;
}
