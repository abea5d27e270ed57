// loader - reads the data file and parses its bytes into the dataset containers: columns, types, codes, ranges

#include "data/dataset.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <map>
#include <string_view>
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

// A number beyond the range of doubles, which from_chars reports without saying on which side: the
// largest finite double when its first non-zero digit stands at 10^0 or above, else 0.
double outOfRangeNumber(std::string_view number)
{
    std::size_t i = 0;
    while (i < number.size() && number[i] == '0') ++i;
    const std::size_t integerStart = i;
    while (i < number.size() && isDigit(number[i])) ++i;
    // The power of ten of the first non-zero digit, before the exponent.
    long long order = static_cast<long long>(i - integerStart) - 1;
    if (i == integerStart && i < number.size() && number[i] == '.') {
        std::size_t zeros = 0;
        for (++i; i < number.size() && number[i] == '0'; ++i) ++zeros;
        order = -static_cast<long long>(zeros) - 1;
    }
    while (i < number.size() && number[i] != 'e' && number[i] != 'E') ++i;
    long long exponent = 0;
    bool negative = false;
    if (i < number.size()) {
        ++i;
        if (i < number.size() && (number[i] == '+' || number[i] == '-')) negative = number[i++] == '-';
        // Saturated: no text can hold enough digits for the order to outweigh this.
        constexpr long long saturated = 1000000000000000000;
        for (; i < number.size(); ++i) {
            if (exponent < saturated / 10) exponent = exponent * 10 + (number[i] - '0');
        }
    }
    const long long power = negative ? order - exponent : order + exponent;
    return power >= 0 ? largestDouble : 0.0;
}

// Bytes asked of the file at a time; a small file gets a buffer of its own size, a stream of unknown
// size (a pipe) a modest one.
constexpr std::size_t chunkBytes = std::size_t(1) << 20;
constexpr std::size_t unknownSizeChunkBytes = std::size_t(1) << 16;

// The size of a stream that can be wound back, left at its start; 0 for one that cannot (a pipe).
std::size_t streamSize(std::istream& in)
{
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    in.clear();
    in.seekg(0, std::ios::beg);
    if (size <= 0 || !in.good()) {
        in.clear();
        return 0;
    }
    return static_cast<std::size_t>(size);
}

// A column while the file is read: whether every text so far begins with a digit, and the range of
// the numbers read so far (the range of a numeric column when the file ends).
struct ColumnFill {
    const std::string* name;
    CellList* cells;
    bool numeric;
    ColumnRange numbers;
};

// Data bytes read before the cell lists are sized from what they held, and the room given on top.
constexpr std::size_t sampleBytes = std::size_t(1) << 20;
constexpr std::size_t sampleParts = 8;
constexpr std::size_t spareShare = 256;

// One entry of the table of a column's distinct texts: the hash of the text, and 1 + the index of the
// first cell that holds it (0 for an empty entry).
struct CodeSlot {
    std::size_t hash;
    std::size_t firstCell;
};

// The slot for the hash's text in a table whose size is a power of two, probed one after the other from
// where the hash points: the slot holding the text, or the empty slot where it goes.
std::size_t codeSlotOf(const std::vector<CodeSlot>& slots, const CellList& cells, std::size_t hash,
                       std::string_view text)
{
    const std::size_t mask = slots.size() - 1;
    std::size_t at = hash & mask;
    while (slots[at].firstCell != 0) {
        const CodeSlot& slot = slots[at];
        if (slot.hash == hash && std::string_view(cells[slot.firstCell - 1].text) == text) break;
        at = (at + 1) & mask;
    }
    return at;
}

// Codes by first appearance; a hash table of the distinct texts, open, kept at most half full, keeps
// this linear in the number of cells without an allocation per text. Returns the column's range: the
// codes run from 0 to the number of distinct texts minus one (the column has cells, or it would not be
// categorical). slots is scratch room that one column hands to the next.
ColumnRange codeCategories(CellList& cells, std::vector<CodeSlot>& slots)
{
    constexpr std::size_t firstSlots = 16;
    slots.assign(firstSlots, CodeSlot{0, 0});
    const std::hash<std::string_view> hashOf;
    std::size_t distinct = 0;
    for (std::size_t r = 0; r < cells.size(); ++r) {
        Cell& cell = cells[r];
        const std::size_t hash = hashOf(cell.text);
        CodeSlot& slot = slots[codeSlotOf(slots, cells, hash, cell.text)];
        if (slot.firstCell != 0) {
            cell.value = cells[slot.firstCell - 1].value;
            continue;
        }
        slot = {hash, r + 1};
        cell.value = static_cast<double>(distinct);
        ++distinct;
        if (distinct * 2 > slots.size()) {
            std::vector<CodeSlot> full(slots.size() * 2, CodeSlot{0, 0});
            full.swap(slots);
            for (const CodeSlot& moved : full) {
                if (moved.firstCell != 0) {
                    slots[codeSlotOf(slots, cells, moved.hash, cells[moved.firstCell - 1].text)] = moved;
                }
            }
        }
    }
    return {0.0, static_cast<double>(distinct) - 1.0};
}

}  // namespace

struct DataParserState {
    DataParserState(Application& app, std::size_t fileBytes) : app(app), fileBytes(fileBytes) {}

    // The header's columns, one fill per name, and the fill of every header position.
    void addHeaderColumns(std::string_view header)
    {
        // Room for every position at once; empty fields leave some unused.
        const std::size_t positions = static_cast<std::size_t>(std::count(header.begin(), header.end(), ',')) + 1;
        fillAt.reserve(positions);
        fills.reserve(positions);
        app.axes.reserve(positions);
        // A fill for every position first; positions whose name repeats share one fill afterwards.
        bool repeats = false;
        forEachField(header, ',', [&](std::string_view field) {
            const auto [column, isNew] = app.columns.try_emplace(std::string(field));
            repeats = repeats || !isNew;
            app.axes.push_back({column->first, true});
            fillAt.push_back(fills.size());
            fills.push_back({&column->first, &column->second, true, {largestDouble, 0.0}});
        });
        if (repeats) shareRepeatedFills();
        // The other per-column maps get the same names, which come in order from the columns' map: each
        // goes at the end, where the hint says, without a search.
        for (const auto& column : app.columns) {
            const std::string& name = column.first;
            app.flipped.emplace_hint(app.flipped.end(), name, false);
            app.allOfRanges.emplace_hint(app.allOfRanges.end(), name, RangeList());
            app.anyOfRanges.emplace_hint(app.anyOfRanges.end(), name, RangeList());
            app.columnRanges.emplace_hint(app.columnRanges.end(), name, ColumnRange{0.0, 0.0});
        }
        app.savedAxes = app.axes;
    }

    // Every position of a name gets the fill of its first position, and only first positions keep a fill,
    // in their order. Positions sorted by cell list, then by position, put each name's first position first.
    void shareRepeatedFills()
    {
        std::vector<std::size_t> order(fills.size());
        for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
        const std::less<const CellList*> before;
        std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
            return before(fills[a].cells, fills[b].cells) || (fills[a].cells == fills[b].cells && a < b);
        });
        // First the first position of every position's name, then, in order, the fill it gets.
        for (std::size_t i = 0; i < order.size(); ++i) {
            const bool repeat = i > 0 && fills[order[i]].cells == fills[order[i - 1]].cells;
            fillAt[order[i]] = repeat ? fillAt[order[i - 1]] : order[i];
        }
        std::size_t kept = 0;
        for (std::size_t position = 0; position < fillAt.size(); ++position) {
            if (fillAt[position] == position) {
                fills[kept] = fills[position];
                fillAt[position] = kept++;
            } else {
                // The first position comes earlier, so its fill is already known.
                fillAt[position] = fillAt[fillAt[position]];
            }
        }
        fills.resize(kept);
    }

    // Room for a full list. Once a sample of the data has been read, the list is sized for the whole file
    // at the rate the sample gave, so it grows once and never moves again when the lines are alike;
    // before, and without a file size, it doubles.
    void makeRoom(CellList& cells) const
    {
        const std::size_t size = cells.size();
        std::size_t room = size < 8 ? 16 : size * 2;
        const std::size_t dataBytes = fileBytes > dataStart ? fileBytes - dataStart : 0;
        const std::size_t readBytes = lineStart - dataStart;
        if (dataBytes > readBytes && readBytes > 0 && readBytes >= std::min(sampleBytes, dataBytes / sampleParts)) {
            const double rate = static_cast<double>(size) / static_cast<double>(readBytes);
            // Every later cell takes at least two bytes, itself and a comma or line feed.
            const std::size_t most = size + (dataBytes - readBytes) / 2 + 1;
            const double projected = std::min(rate * static_cast<double>(dataBytes), static_cast<double>(most));
            const std::size_t whole = static_cast<std::size_t>(projected);
            room = std::max(whole + whole / spareShare + 16, size + size / 8 + 16);
        }
        cells.reserve(room);
    }

    // The number is read as the cell arrives, while its bytes are at hand; a column that turns out to be
    // categorical gets codes instead once the whole file has been read.
    void appendCell(ColumnFill& fill, std::string_view field) const
    {
        double value = uncodedValue;
        if (fill.numeric && beginsWithDigit(field)) {
            value = leadingNumber(field);
            if (value < fill.numbers.min) fill.numbers.min = value;
            if (value > fill.numbers.max) fill.numbers.max = value;
        } else {
            fill.numeric = false;
        }
        CellList& cells = *fill.cells;
        if (cells.size() == cells.capacity()) makeRoom(cells);
        cells.push_back({std::string(field), value});
    }

    // The header, or a record whose fields beyond the header's last position have no column and are dropped.
    void takeLine(std::string_view line, std::size_t start)
    {
        lineStart = start;
        if (header) {
            addHeaderColumns(line);
            header = false;
            return;
        }
        if (dataStart == 0) dataStart = start;
        std::size_t position = 0;
        forEachField(line, ',', [&](std::string_view field) {
            if (position < fillAt.size()) appendCell(fills[fillAt[position]], field);
            ++position;
        });
    }

    Application& app;
    const std::size_t fileBytes;
    // Bytes of the file handed over so far; where the line being taken and the first data line start.
    std::size_t fedBytes = 0;
    std::size_t lineStart = 0;
    std::size_t dataStart = 0;
    bool header = true;
    // The beginning of a line whose line feed has not come yet.
    std::string openLine;
    std::vector<ColumnFill> fills;
    std::vector<std::size_t> fillAt;
};

void loadDataFile(Application& app, const std::string& path)
{
    // A stream opens a directory on Linux and then fails at the first read; it is no data file, and the log
    // says so as it does for a missing one (and as Windows, where such a stream does not open, would).
    std::error_code notADirectory;
    std::ifstream file;
    if (!std::filesystem::is_directory(path, notADirectory)) file.open(path, std::ios::binary);
    app.logger.writeLine("Data file \"" + path + "\" opened = " + (file.is_open() ? "true" : "false"));
    if (!file.is_open()) return;

    const std::size_t fileBytes = streamSize(file);
    std::vector<char> chunk(fileBytes > 0 ? std::min(chunkBytes, fileBytes + 1) : unknownSizeChunkBytes);
    DataParser parser(app, fileBytes);
    // A read that fails part-way ends the file where it failed, with the bytes it did read.
    while (file.good()) {
        // Through the stream, which turns a failing read into its state, never a throw.
        file.read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
        parser.feed(std::string_view(chunk.data(), static_cast<std::size_t>(file.gcount())));
    }
    parser.finish();
    app.logger.writeLine("Data succesfully loaded");
}

DataParser::DataParser(Application& app, std::size_t fileBytes)
    : state_(std::make_unique<DataParserState>(app, fileBytes))
{
}

DataParser::~DataParser() = default;

void DataParser::feed(std::string_view bytes)
{
    DataParserState& state = *state_;
    const std::size_t pieceStart = state.fedBytes;
    state.fedBytes += bytes.size();
    std::string_view rest = bytes;
    if (!state.openLine.empty()) {
        const std::size_t lineFeed = bytes.find('\n');
        if (lineFeed == std::string_view::npos) {
            state.openLine.append(bytes);
            return;
        }
        // The open line ends in this piece: it is taken whole, its line feed included.
        state.openLine.append(bytes.substr(0, lineFeed + 1));
        const std::size_t start = pieceStart - (state.openLine.size() - lineFeed - 1);
        forEachEndedLine(state.openLine, [&](std::string_view line) { state.takeLine(line, start); });
        state.openLine.clear();
        rest = bytes.substr(lineFeed + 1);
    }
    const char* const pieceData = bytes.data();
    const std::string_view unended = forEachEndedLine(rest, [&](std::string_view line) {
        state.takeLine(line, pieceStart + static_cast<std::size_t>(line.data() - pieceData));
    });
    state.openLine.assign(unended);
}

void DataParser::finish()
{
    DataParserState& state = *state_;
    // The last line needs no line feed, and may be empty; a carriage return at its end stays.
    state.takeLine(state.openLine, state.fedBytes - state.openLine.size());
    state.openLine.clear();
    std::vector<CodeSlot> codes;
    for (ColumnFill& fill : state.fills) {
        CellList& cells = *fill.cells;
        // Short lines leave room unused; give it back when it is more than a little.
        if (cells.capacity() - cells.size() > cells.size() / 16) cells.shrink_to_fit();
        if (!fill.numeric) fill.numbers = codeCategories(cells, codes);
    }
    for (const ColumnFill& fill : state.fills) state.app.columnRanges[*fill.name] = fill.numbers;
}

void parseDataFile(Application& app, std::string_view bytes)
{
    DataParser parser(app, bytes.size());
    parser.feed(bytes);
    parser.finish();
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
