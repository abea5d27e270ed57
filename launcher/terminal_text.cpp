// terminal_text - bytes from files and file names made safe to print on a terminal
// A table or a file name may hold escape sequences that retitle or clear the terminal, or a NUL that
// would cut a C string short; nothing of theirs reaches the terminal as it stands.

#include "terminal_text.h"

namespace {

void appendEscaped(std::string& out, unsigned char byte)
{
    constexpr char digits[] = "0123456789ABCDEF";
    out += "\\x";
    out += digits[byte >> 4];
    out += digits[byte & 0x0F];
}

bool isContinuation(unsigned char byte)
{
    return (byte & 0xC0) == 0x80;
}

// Length of the valid UTF-8 sequence that starts at text[at], 0 when none does (overlong forms,
// surrogates and code points above U+10FFFF are not valid).
std::size_t sequenceLength(std::string_view text, std::size_t at, char32_t& codePoint)
{
    const auto lead = static_cast<unsigned char>(text[at]);
    std::size_t length = 0;
    char32_t lowest = 0;
    if (lead < 0x80) {
        codePoint = lead;
        return 1;
    } else if ((lead & 0xE0) == 0xC0) {
        length = 2;
        lowest = 0x80;
        codePoint = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
        lowest = 0x800;
        codePoint = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4;
        lowest = 0x10000;
        codePoint = lead & 0x07;
    } else {
        return 0;
    }
    if (text.size() - at < length) return 0;
    for (std::size_t i = 1; i < length; ++i) {
        const auto byte = static_cast<unsigned char>(text[at + i]);
        if (!isContinuation(byte)) return 0;
        codePoint = (codePoint << 6) | (byte & 0x3F);
    }
    if (codePoint < lowest || codePoint > 0x10FFFF) return 0;
    if (codePoint >= 0xD800 && codePoint <= 0xDFFF) return 0;
    return length;
}

bool isControl(char32_t codePoint)
{
    return codePoint < 0x20 || (codePoint >= 0x7F && codePoint <= 0x9F);
}

}  // namespace

std::string terminalSafe(std::string_view bytes)
{
    std::string out;
    out.reserve(bytes.size());
    for (std::size_t at = 0; at < bytes.size();) {
        char32_t codePoint = 0;
        const std::size_t length = sequenceLength(bytes, at, codePoint);
        if (length == 0) {
            appendEscaped(out, static_cast<unsigned char>(bytes[at]));
            ++at;
        } else if (isControl(codePoint)) {
            for (std::size_t i = 0; i < length; ++i) appendEscaped(out, static_cast<unsigned char>(bytes[at + i]));
            at += length;
        } else if (codePoint == '\\') {
            out += "\\\\";
            ++at;
        } else {
            out.append(bytes.substr(at, length));
            at += length;
        }
    }
    return out;
}

std::string quotedName(const std::string& name)
{
    return "'" + terminalSafe(name) + "'";
}
