// format - the data file's format: lines, fields, the first-byte digit rule, the leading number, category codes
// Fed the file's bytes in pieces cut anywhere, it hands out views of those bytes, so a reader keeps only what
// it wants. Free of SDL and of the Application: the viewer's loader and the launcher's table check share it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory_resource>
#include <string_view>
#include <unordered_map>

// True for a byte from '0' to '9', the first byte of every text of a numeric column.
inline bool isDigitByte(char byte)
{
    return byte >= '0' && byte <= '9';
}

// True when text begins with a digit byte: a column whose every text does is numeric.
inline bool beginsWithDigit(std::string_view text)
{
    return !text.empty() && isDigitByte(text.front());
}

// The decimal number text begins with (digits, optional fraction, optional exponent), whatever the locale;
// beyond the range of doubles the largest finite one or 0. length becomes how many bytes of text the number
// takes, 0 when text does not begin with a digit; the bytes after them are ignored.
double leadingNumber(std::string_view text, std::size_t& length);

// The decimal number text begins with, as above.
inline double leadingNumber(std::string_view text)
{
    std::size_t length = 0;
    return leadingNumber(text, length);
}

// The bytes leadingNumber takes of text, read the same way without working out the number.
std::size_t leadingNumberLength(std::string_view text);

// True when text is a number and nothing more: its leading number takes all of it.
inline bool isPlainNumber(std::string_view text)
{
    const std::size_t length = leadingNumberLength(text);
    return length != 0 && length == text.size();
}

// Calls visit(field) for every non-empty run of bytes between delimiters, in order.
template <typename Visit>
void forEachField(std::string_view text, char delimiter, Visit&& visit)
{
    std::size_t start = 0;
    for (std::size_t i = 0; i <= text.size(); ++i) {
        if (i == text.size() || text[i] == delimiter) {
            if (i > start) visit(text.substr(start, i - start));
            start = i + 1;
        }
    }
}

// Calls visit(line) for every line of text that a line feed ends, without the line feed and a carriage
// return just before it; returns the bytes after the last line feed, a line not ended yet.
template <typename Visit>
std::string_view forEachEndedLine(std::string_view text, Visit&& visit)
{
    const char* start = text.data();
    const char* const end = start + text.size();
    while (start != end) {
        const std::size_t left = static_cast<std::size_t>(end - start);
        const char* const lineFeed = static_cast<const char*>(std::memchr(start, '\n', left));
        if (lineFeed == nullptr) break;
        std::string_view line(start, static_cast<std::size_t>(lineFeed - start));
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        visit(line);
        start = lineFeed + 1;
    }
    return std::string_view(start, static_cast<std::size_t>(end - start));
}

// Marks the comma bytes of eight bytes read as one word: the high bit of each byte that is a comma.
inline std::uint64_t commaBits(std::uint64_t word)
{
    constexpr std::uint64_t ones = 0x0101010101010101ULL;
    constexpr std::uint64_t highs = 0x8080808080808080ULL;
    const std::uint64_t x = word ^ (ones * ',');
    // Exact, unlike the shorter test for a zero byte: no bit is set for a byte that only follows a comma.
    return ~(((x & ~highs) + ~highs) | x | ~highs);
}

// Cuts a data file, fed in pieces cut anywhere, into lines and fields, and tells the reader, in file order:
//   reader.fieldPart(bytes)  bytes of a field that goes on in a later piece (never empty);
//   reader.field(bytes)      the rest of a field that holds at least one byte (all of it without parts);
//   reader.emptyField()      a field without a byte, which the format drops;
//   reader.lineEnd(next)     the end of a line, after its fields; next is the file offset after it.
// A line ends at a line feed, which a carriage return just before it joins; any other carriage return,
// the last line's too, belongs to a field. Every file has a last line after its last line feed, which is
// empty when the file ends with one. Fields end at commas. The views live only during the call.
template <typename Reader>
class FieldCutter {
public:
    explicit FieldCutter(Reader& reader) : reader_(reader) {}

    // The next bytes of the file.
    void feed(std::string_view piece)
    {
        const char* at = piece.data();
        const char* const end = at + piece.size();
        const std::size_t pieceStart = fed_;
        fed_ += piece.size();
        if (at == end) return;
        if (heldCarriageReturn_) {
            heldCarriageReturn_ = false;
            if (*at == '\n') {
                endField(std::string_view());
                reader_.lineEnd(pieceStart + 1);
                ++at;
            } else {
                part(std::string_view("\r", 1));
            }
        }
        while (at != end) {
            const std::size_t left = static_cast<std::size_t>(end - at);
            const auto* const lineFeed = static_cast<const char*>(std::memchr(at, '\n', left));
            const char* const lineEnd = lineFeed != nullptr ? lineFeed : end;
            const char* fieldStart = at;
            const char* c = at;
            // Eight bytes at a time: fields are short, so a library search per field costs more.
            for (; lineEnd - c >= 8; c += 8) {
                std::uint64_t word;
                std::memcpy(&word, c, sizeof word);
                if constexpr (__BYTE_ORDER__ == __ORDER_BIG_ENDIAN__) word = __builtin_bswap64(word);
                for (std::uint64_t bits = commaBits(word); bits != 0; bits &= bits - 1) {
                    const char* const comma = c + __builtin_ctzll(bits) / 8;
                    endField(std::string_view(fieldStart, static_cast<std::size_t>(comma - fieldStart)));
                    fieldStart = comma + 1;
                }
            }
            for (; c != lineEnd; ++c) {
                if (*c != ',') continue;
                endField(std::string_view(fieldStart, static_cast<std::size_t>(c - fieldStart)));
                fieldStart = c + 1;
            }
            std::string_view last(fieldStart, static_cast<std::size_t>(lineEnd - fieldStart));
            if (lineFeed == nullptr) {
                // A carriage return at the end of the piece waits for the next byte.
                if (!last.empty() && last.back() == '\r') {
                    heldCarriageReturn_ = true;
                    last.remove_suffix(1);
                }
                if (!last.empty()) part(last);
                return;
            }
            if (!last.empty() && last.back() == '\r') last.remove_suffix(1);
            endField(last);
            at = lineFeed + 1;
            reader_.lineEnd(pieceStart + static_cast<std::size_t>(at - piece.data()));
        }
    }

    // The end of the file: the rest of its last line.
    void finish()
    {
        if (heldCarriageReturn_) part(std::string_view("\r", 1));
        heldCarriageReturn_ = false;
        endField(std::string_view());
        reader_.lineEnd(fed_);
    }

private:
    void part(std::string_view bytes)
    {
        reader_.fieldPart(bytes);
        fieldOpen_ = true;
    }

    void endField(std::string_view bytes)
    {
        if (fieldOpen_ || !bytes.empty()) {
            reader_.field(bytes);
        } else {
            reader_.emptyField();
        }
        fieldOpen_ = false;
    }

    Reader& reader_;
    std::size_t fed_ = 0;
    // Parts of the field under way have been handed out.
    bool fieldOpen_ = false;
    // The last byte fed was a carriage return, which a line feed may follow.
    bool heldCarriageReturn_ = false;
};

// Category codes 0, 1, 2 ... by first appearance: the texts must outlive the coder, which keeps views. Its
// entries come from a first block inside it, then from blocks it holds until it ends, not from an
// allocation each.
class FirstAppearanceCodes {
public:
    // Room for the given number of distinct texts without a rehash.
    explicit FirstAppearanceCodes(std::size_t expected) : blocks_(firstBlock_, sizeof firstBlock_), codes_(&blocks_)
    {
        codes_.reserve(expected);
    }
    FirstAppearanceCodes(const FirstAppearanceCodes&) = delete;
    FirstAppearanceCodes& operator=(const FirstAppearanceCodes&) = delete;

    // The text's code: the one it got first, or the next one.
    double codeOf(std::string_view text)
    {
        return codes_.try_emplace(text, static_cast<double>(codes_.size())).first->second;
    }

    // How many distinct texts have come.
    std::size_t count() const { return codes_.size(); }

private:
    alignas(std::max_align_t) std::byte firstBlock_[4096];
    std::pmr::monotonic_buffer_resource blocks_;
    std::pmr::unordered_map<std::string_view, double> codes_;
};
