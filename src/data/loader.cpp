// loader - reads the data file and parses its bytes into the dataset containers: columns, types, codes, ranges

#include "data/dataset.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <string_view>
#include <vector>

#include "app/application.h"
#include "platform/text_files.h"

namespace {

constexpr double largestDouble = std::numeric_limits<double>::max();

// Bytes asked of the file at a time, into the stream's buffer, and the pieces the parser takes from it,
// small enough to stay in the cache while they are parsed.
constexpr std::size_t fileReadBytes = std::size_t(1) << 20;
constexpr std::size_t pieceBytes = std::size_t(1) << 16;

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

// Codes by first appearance. Returns the column's range: the codes run from 0 to the number of distinct
// texts minus one (the column has cells, or it would not be categorical).
ColumnRange codeCategories(CellList& cells)
{
    constexpr std::size_t firstCodes = 64;
    FirstAppearanceCodes codes(firstCodes);
    for (Cell& cell : cells) cell.value = codes.codeOf(cell.text);
    return {0.0, static_cast<double>(codes.count()) - 1.0};
}

}  // namespace

struct DataParserState {
    DataParserState(Application& app, std::size_t fileBytes) : app(app), fileBytes(fileBytes), cutter(*this)
    {
        // Room for the positions of a usual header at once.
        constexpr std::size_t usualPositions = 16;
        fills.reserve(usualPositions);
        fillAt.reserve(usualPositions);
        app.axes.reserve(usualPositions);
    }

    // A header name: its column, unless an earlier position named it, its axis and a fill of its own.
    void addHeaderColumn(std::string_view name)
    {
        const auto [column, isNew] = app.columns.try_emplace(std::string(name));
        repeats = repeats || !isNew;
        app.axes.push_back({column->first, true});
        fillAt.push_back(fills.size());
        fills.push_back({&column->first, &column->second, true, {largestDouble, 0.0}});
    }

    // The end of the header: positions whose name repeats share one fill, and the other per-column maps get
    // the names, which come in order from the columns' map: each goes at the end, where the hint says,
    // without a search.
    void endHeader()
    {
        if (repeats) shareRepeatedFills();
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

    // What the field cutter hands over. A field of the header is a name; a field of a record goes to the
    // column of its position, and fields beyond the header's last position have no column and are dropped.
    bool keepsField() const { return header || position < fillAt.size(); }

    void fieldPart(std::string_view bytes)
    {
        if (keepsField()) openField.append(bytes);
    }

    void field(std::string_view bytes)
    {
        if (keepsField()) {
            std::string_view whole = bytes;
            if (!openField.empty()) {
                openField.append(bytes);
                whole = openField;
            }
            if (header) {
                addHeaderColumn(whole);
            } else {
                appendCell(fills[fillAt[position]], whole);
            }
            openField.clear();
        }
        ++position;
    }

    void emptyField() {}

    void lineEnd(std::size_t next)
    {
        if (header) {
            endHeader();
            header = false;
            dataStart = next;
        }
        lineStart = next;
        position = 0;
    }

    Application& app;
    const std::size_t fileBytes;
    FieldCutter<DataParserState> cutter;
    // Where the line being read and the first data line start, as offsets in the file.
    std::size_t lineStart = 0;
    std::size_t dataStart = 0;
    bool header = true;
    // Whether a header name came twice; the position of the next field in its line.
    bool repeats = false;
    std::size_t position = 0;
    // The bytes so far of a field that runs across pieces.
    std::string openField;
    std::vector<ColumnFill> fills;
    std::vector<std::size_t> fillAt;
};

void loadDataFile(Application& app, const std::string& path)
{
    // A stream opens a directory on Linux and then fails at the first read; it is no data file, and the log
    // says so as it does for a missing one (and as Windows, where such a stream does not open, would).
    std::error_code notADirectory;
    // The stream's own buffer, made before it and so outliving it, takes each read of the file whole.
    std::vector<char> buffer(fileReadBytes);
    std::ifstream file;
    file.rdbuf()->pubsetbuf(buffer.data(), static_cast<std::streamsize>(buffer.size()));
    // The path's bytes name the file as the system reads them; the log shows them as config.txt holds them.
    const std::filesystem::path name = namedFile(path);
    if (!std::filesystem::is_directory(name, notADirectory)) file.open(name, std::ios::binary);
    app.logger.writeLine("Data file \"" + path + "\" opened = " + (file.is_open() ? "true" : "false"));
    if (!file.is_open()) return;

    const std::size_t fileBytes = streamSize(file);
    std::vector<char> piece(pieceBytes);
    DataParser parser(app, fileBytes);
    // peek asks the file once for more when the stream's buffer is empty; readsome then takes what that read
    // brought, never asking again. A read that fails part-way thus ends the file where it failed, with every
    // byte read before (a longer read would drop those of its earlier steps). The stream turns a failing read
    // into its state, never a throw.
    while (file.peek() != std::ifstream::traits_type::eof()) {
        const std::streamsize got = file.readsome(piece.data(), static_cast<std::streamsize>(piece.size()));
        parser.feed(std::string_view(piece.data(), static_cast<std::size_t>(got)));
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
    state_->cutter.feed(bytes);
}

void DataParser::finish()
{
    DataParserState& state = *state_;
    state.cutter.finish();
    for (ColumnFill& fill : state.fills) {
        CellList& cells = *fill.cells;
        // Short lines leave room unused; give it back when it is more than a little.
        if (cells.capacity() - cells.size() > cells.size() / 16) cells.shrink_to_fit();
        if (!fill.numeric) fill.numbers = codeCategories(cells);
    }
    for (const ColumnFill& fill : state.fills) state.app.columnRanges[*fill.name] = fill.numbers;
}

void parseDataFile(Application& app, std::string_view bytes)
{
    DataParser parser(app, bytes.size());
    parser.feed(bytes);
    parser.finish();
}

bool isCategorical(const CellList& cells)
{
    for (const Cell& cell : cells) {
        if (!beginsWithDigit(cell.text)) return true;
    }
    return false;
}
