// loader - reads the data file into the dataset containers, types the columns and codes the categories

#include "data/dataset.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <locale.h>
#include <map>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "app/application.h"

namespace {

constexpr double largestDouble = std::numeric_limits<double>::max();

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Length of the leading decimal number of text: digits, then optionally a point and digits, then
// optionally e or E, an optional sign and at least one digit.
std::size_t numberLength(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size() && isDigit(text[i])) ++i;
    if (i == 0) return 0;
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && isDigit(text[i])) ++i;
    }
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        std::size_t j = i + 1;
        if (j < text.size() && (text[j] == '+' || text[j] == '-')) ++j;
        if (j < text.size() && isDigit(text[j])) {
            while (j < text.size() && isDigit(text[j])) ++j;
            i = j;
        }
    }
    return i;
}

// Every power of ten up to 10^22 is a double without rounding.
constexpr double exactPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                       1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
constexpr int mostDecimals = 22;
constexpr std::uint64_t largestExactInteger = std::uint64_t(1) << 53;

// The leading number of text when it has no exponent: its digits over a power of ten. When both are
// exact doubles, the one rounding of the division is the correctly rounded value, the same as a full
// conversion gives. False when text may not be read so (no leading digit, an e or E after the digits,
// too many digits); the caller then reads it the long way.
bool readPlainDecimal(std::string_view text, double& value)
{
    std::uint64_t digits = 0;
    int digitCount = 0;
    int decimals = 0;
    std::size_t i = 0;
    for (; i < text.size() && isDigit(text[i]); ++i) {
        digits = digits * 10 + static_cast<std::uint64_t>(text[i] - '0');
        ++digitCount;
    }
    if (i == 0) return false;
    if (i < text.size() && text[i] == '.') {
        for (++i; i < text.size() && isDigit(text[i]); ++i) {
            digits = digits * 10 + static_cast<std::uint64_t>(text[i] - '0');
            ++digitCount;
            ++decimals;
        }
    }
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) return false;
    // 19 digits cannot overflow 64 bits; the wrapped value of more is never used.
    if (digitCount > 19 || digits > largestExactInteger || decimals > mostDecimals) return false;
    value = static_cast<double>(digits) / exactPowersOfTen[decimals];
    return true;
}

// A number beyond the range of doubles: the largest finite double when too large, 0 (or the
// nearest subnormal) when too small.
double outOfRangeNumber(std::string_view number)
{
    static const locale_t plain = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    const std::string terminated(number);
    const double value = strtod_l(terminated.c_str(), nullptr, plain);
    if (value > largestDouble) return largestDouble;
    return value;
}

// Bytes asked of the file at a time; a longer line makes the buffer grow. A small file gets a buffer
// of its own size, a stream of unknown size (a pipe) a modest one.
constexpr std::size_t chunkBytes = std::size_t(1) << 20;
constexpr std::size_t unknownSizeChunkBytes = std::size_t(1) << 16;

// Hands out the lines of a stream, as readLine cuts them, without copying them: a line feed ends a line
// and takes a carriage return just before it along; the last line, after the last line feed, keeps its
// bytes as they are and may be empty. A read that fails ends the lines where the end of the file would.
class LineReader {
public:
    LineReader(std::istream& in, std::size_t bufferBytes) : in_(in), buffer_(bufferBytes) {}

    // The next line, valid until the next call; false once the last line has been handed out.
    bool next(std::string_view& line)
    {
        if (done_) return false;
        std::size_t searched = begin_;
        for (;;) {
            const char* const base = buffer_.data();
            const void* lineFeed = std::memchr(base + searched, '\n', end_ - searched);
            if (lineFeed != nullptr) {
                const std::size_t lineEnd = static_cast<std::size_t>(static_cast<const char*>(lineFeed) - base);
                line = std::string_view(base + begin_, lineEnd - begin_);
                if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
                begin_ = lineEnd + 1;
                return true;
            }
            if (exhausted_) {
                line = std::string_view(base + begin_, end_ - begin_);
                begin_ = end_;
                done_ = true;
                return true;
            }
            searched = end_ - begin_;
            refill();
        }
    }

private:
    // Moves the unread bytes to the front, grows the buffer if they fill it, and reads what fits after them.
    void refill()
    {
        const std::size_t unread = end_ - begin_;
        if (begin_ > 0) std::memmove(buffer_.data(), buffer_.data() + begin_, unread);
        begin_ = 0;
        end_ = unread;
        if (end_ == buffer_.size()) buffer_.resize(buffer_.size() * 2);
        in_.read(buffer_.data() + end_, static_cast<std::streamsize>(buffer_.size() - end_));
        end_ += static_cast<std::size_t>(in_.gcount());
        if (!in_.good()) exhausted_ = true;
    }

    std::istream& in_;
    std::vector<char> buffer_;
    std::size_t begin_ = 0;
    std::size_t end_ = 0;
    bool exhausted_ = false;
    bool done_ = false;
};

// The line feeds of a stream that can be wound back, counted in a quick pass that leaves it at its
// start; 0 for a stream that cannot (a pipe), which is then read only once.
std::size_t countLineFeeds(std::istream& in, std::size_t& bytes)
{
    bytes = 0;
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    in.clear();
    in.seekg(0, std::ios::beg);
    if (size <= 0 || !in.good()) {
        in.clear();
        return 0;
    }
    std::vector<char> chunk(std::min(chunkBytes, static_cast<std::size_t>(size)));
    std::size_t lineFeeds = 0;
    for (;;) {
        // Through the stream, which turns a failing read (a directory) into its state, never a throw.
        in.read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
        const std::streamsize got = in.gcount();
        if (got <= 0) break;
        bytes += static_cast<std::size_t>(got);
        const char* const end = chunk.data() + got;
        for (const char* at = chunk.data(); at < end; ++at) {
            at = static_cast<const char*>(std::memchr(at, '\n', static_cast<std::size_t>(end - at)));
            if (at == nullptr) break;
            ++lineFeeds;
        }
    }
    in.clear();
    in.seekg(0, std::ios::beg);
    return lineFeeds;
}

// A column while the file is read: whether every text so far begins with a digit, and the range of
// the numbers read so far (the range of a numeric column when the file ends).
struct ColumnFill {
    const std::string* name;
    CellList* cells;
    std::size_t positions;
    bool numeric;
    ColumnRange numbers;
};

// The columns of the header, one fill per name, and the fill of every header position.
struct HeaderColumns {
    std::vector<ColumnFill> fills;
    std::vector<std::size_t> fillAt;
};

HeaderColumns addHeaderColumns(Application& app, std::string_view header)
{
    HeaderColumns columns;
    std::map<const CellList*, std::size_t> fillOf;
    forEachField(header, ',', [&](std::string_view field) {
        const std::string name(field);
        const auto column = app.columns.try_emplace(name).first;
        const auto [entry, isNew] = fillOf.try_emplace(&column->second, columns.fills.size());
        if (isNew) columns.fills.push_back({&column->first, &column->second, 0, true, {largestDouble, 0.0}});
        ++columns.fills[entry->second].positions;
        columns.fillAt.push_back(entry->second);
        app.axes.push_back({name, true});
        app.flipped.try_emplace(name, false);
        app.allOfRanges.try_emplace(name);
        app.anyOfRanges.try_emplace(name);
        app.columnRanges.try_emplace(name, ColumnRange{0.0, 0.0});
    });
    app.savedAxes = app.axes;
    return columns;
}

// Room for every cell a full table of that many data lines has, so the lists never move while they
// grow. Skipped when the lines cannot all be full: each cell takes at least a byte and a separator.
void reserveCells(std::vector<ColumnFill>& fills, std::size_t dataLines, std::size_t fileBytes)
{
    std::size_t cells = 0;
    for (const ColumnFill& fill : fills) cells += fill.positions * dataLines;
    if (cells == 0 || cells > fileBytes / 2 + 1) return;
    for (ColumnFill& fill : fills) fill.cells->reserve(fill.positions * dataLines);
}

// The number is read as the cell arrives, while its bytes are at hand; a column that turns out to be
// categorical gets codes instead once the whole file has been read.
void appendCell(ColumnFill& fill, std::string_view field)
{
    double value = uncodedValue;
    if (fill.numeric && beginsWithDigit(field)) {
        value = leadingNumber(field);
        if (value < fill.numbers.min) fill.numbers.min = value;
        if (value > fill.numbers.max) fill.numbers.max = value;
    } else {
        fill.numeric = false;
    }
    fill.cells->push_back({std::string(field), value});
}

// Fields beyond the header's last position have no column and are dropped.
void addRecordCells(HeaderColumns& columns, std::string_view line)
{
    std::size_t position = 0;
    forEachField(line, ',', [&](std::string_view field) {
        if (position < columns.fillAt.size()) appendCell(columns.fills[columns.fillAt[position]], field);
        ++position;
    });
}

// Codes by first appearance; a hash of the texts keeps this linear in the number of cells. Returns the
// column's range: the codes run from 0 to the number of distinct texts minus one (the column has cells,
// or it would not be categorical).
ColumnRange codeCategories(CellList& cells)
{
    std::unordered_map<std::string_view, double> codes;
    double nextCode = 0.0;
    for (Cell& cell : cells) {
        const auto [entry, isNew] = codes.try_emplace(cell.text, nextCode);
        if (isNew) nextCode += 1.0;
        cell.value = entry->second;
    }
    return {0.0, nextCode - 1.0};
}

}  // namespace

void loadDataFile(Application& app, const std::string& path)
{
    // A stream opens a directory on Linux and then fails at the first read; it is no data file, and the log
    // says so as it does for a missing one (and as Windows, where such a stream does not open, would).
    std::error_code notADirectory;
    std::ifstream file;
    if (!std::filesystem::is_directory(path, notADirectory)) file.open(path);
    app.logger.writeLine("Data file \"" + path + "\" opened = " + (file.is_open() ? "true" : "false"));
    if (!file.is_open()) return;

    std::size_t fileBytes = 0;
    const std::size_t dataLines = countLineFeeds(file, fileBytes);
    LineReader lines(file, fileBytes > 0 ? std::min(chunkBytes, fileBytes + 1) : unknownSizeChunkBytes);
    std::string_view line;
    lines.next(line);
    HeaderColumns columns = addHeaderColumns(app, line);
    reserveCells(columns.fills, dataLines, fileBytes);
    while (lines.next(line)) addRecordCells(columns, line);

    for (ColumnFill& fill : columns.fills) {
        CellList& cells = *fill.cells;
        // Short lines leave reserved room unused; give it back when it is more than a little.
        if (cells.capacity() - cells.size() > cells.size() / 16) cells.shrink_to_fit();
        if (!fill.numeric) fill.numbers = codeCategories(cells);
    }
    for (const ColumnFill& fill : columns.fills) app.columnRanges[*fill.name] = fill.numbers;
    app.logger.writeLine("Data succesfully loaded");
}

bool beginsWithDigit(std::string_view text)
{
    return !text.empty() && isDigit(text.front());
}

bool isCategorical(const CellList& cells)
{
    for (const Cell& cell : cells) {
        if (!beginsWithDigit(cell.text)) return true;
    }
    return false;
}

double leadingNumber(std::string_view text)
{
    double value = 0.0;
    if (readPlainDecimal(text, value)) return value;
    const std::string_view number = text.substr(0, numberLength(text));
    if (number.empty()) return 0.0;
    const std::from_chars_result result = std::from_chars(number.data(), number.data() + number.size(), value);
    if (result.ec == std::errc::result_out_of_range) return outOfRangeNumber(number);
    return value;
}
