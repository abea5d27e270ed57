// table_check - one pass over a table, read as the viewer's loader reads it, for what a user may not expect
// Lines end at a line feed (a carriage return before it goes too), fields at commas, empty fields drop out,
// and a column whose every text begins with a digit is numeric. The file itself is never written.

#include "launcher.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>

namespace {

constexpr std::string_view byteOrderMark = "\xEF\xBB\xBF";

// Examples shown to the user are cut to this many bytes, at a character boundary.
constexpr std::size_t exampleBytes = 40;

bool beginsWithDigit(std::string_view text)
{
    return !text.empty() && text[0] >= '0' && text[0] <= '9';
}

void note(LineFinding& finding, std::size_t line, std::string_view text)
{
    if (finding.count++ == 0) finding.first = {line, std::string(text)};
}

// Marks the comma bytes of eight bytes read as one word: the high bit of each byte that is a comma.
std::uint64_t commaBits(std::uint64_t word)
{
    constexpr std::uint64_t ones = 0x0101010101010101ULL;
    constexpr std::uint64_t highs = 0x8080808080808080ULL;
    const std::uint64_t x = word ^ (ones * ',');
    // Exact, unlike the shorter test for a zero byte: no bit is set for a byte that only follows a comma.
    return ~(((x & ~highs) + ~highs) | x | ~highs);
}

// Calls visit(field) for every field of the line, empty ones included, as split cuts them. Eight bytes
// are searched for commas at a time: fields are short, so a library search per field costs more.
template <typename Visit>
void forEachRawField(std::string_view line, Visit visit)
{
    const char* fieldStart = line.data();
    const char* at = fieldStart;
    const char* const end = fieldStart + line.size();
    for (; end - at >= 8; at += 8) {
        std::uint64_t word;
        std::memcpy(&word, at, sizeof word);
        // The lowest bit must stand for the first byte.
        if constexpr (__BYTE_ORDER__ == __ORDER_BIG_ENDIAN__) word = __builtin_bswap64(word);
        for (std::uint64_t bits = commaBits(word); bits != 0; bits &= bits - 1) {
            const char* const comma = at + __builtin_ctzll(bits) / 8;
            visit(std::string_view(fieldStart, static_cast<std::size_t>(comma - fieldStart)));
            fieldStart = comma + 1;
        }
    }
    for (; at != end; ++at) {
        if (*at != ',') continue;
        visit(std::string_view(fieldStart, static_cast<std::size_t>(at - fieldStart)));
        fieldStart = at + 1;
    }
    visit(std::string_view(fieldStart, static_cast<std::size_t>(end - fieldStart)));
}

// What one line holds, field by field.
struct LineShape {
    std::size_t kept = 0;
    bool emptyBeforeKept = false;
    bool quotedComma = false;
};

// Watches the fields of a line for a value whose quotes a comma split in two.
struct QuoteWatch {
    bool open = false;
    bool split = false;

    // Takes the fields that are not empty, in order.
    void field(std::string_view f)
    {
        if (!open && f.front() != '"') return;
        if (open && f.back() == '"') split = true;
        if (f.front() == '"' && (f.size() == 1 || f.back() != '"')) open = true;
    }
};

// Calls visit(field, position) for every field the viewer keeps, empty ones dropped, and tells what
// the line held besides.
template <typename Visit>
LineShape forEachKeptField(std::string_view line, Visit visit)
{
    LineShape shape;
    QuoteWatch quotes;
    bool sawEmpty = false;
    forEachRawField(line, [&](std::string_view field) {
        if (field.empty()) {
            sawEmpty = true;
            return;
        }
        quotes.field(field);
        shape.emptyBeforeKept |= sawEmpty;
        visit(field, shape.kept);
        ++shape.kept;
    });
    shape.quotedComma = quotes.split;
    return shape;
}

// What the values at one header position held: how many did not begin with a digit, and the first.
// How many values a position got follows from how many fields the lines kept.
struct PositionWatch {
    std::size_t otherValues = 0;
    TableExample firstText;
};

std::string shortened(const std::string& text)
{
    if (text.size() <= exampleBytes) return text;
    std::size_t cut = exampleBytes;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    return text.substr(0, cut) + "...";
}

std::string quoted(const std::string& text)
{
    return "\"" + shortened(text) + "\"";
}

std::string plural(std::size_t count, const char* one, const char* many)
{
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

}  // namespace

TableFacts checkTable(std::string_view bytes)
{
    TableFacts facts;
    if (bytes.empty()) {
        facts.empty = true;
        return facts;
    }
    facts.byteOrderMark = bytes.substr(0, byteOrderMark.size()) == byteOrderMark;

    std::vector<std::size_t> columnAt;
    std::size_t columnCount = 0;
    std::vector<PositionWatch> positions;
    // linesKeeping[k]: the records that kept k fields, k counted up to the header's fields.
    std::vector<std::size_t> linesKeeping;
    std::vector<std::string_view> names;
    std::size_t lineNumber = 0;
    std::size_t at = 0;
    while (at <= bytes.size()) {
        const std::size_t lineFeed = bytes.find('\n', at);
        const bool last = lineFeed == std::string_view::npos;
        std::string_view line = bytes.substr(at, last ? std::string_view::npos : lineFeed - at);
        if (!last && !line.empty() && line.back() == '\r') line.remove_suffix(1);
        ++lineNumber;
        // A file ending in a line feed ends with an empty last line, which adds nothing.
        if (last && line.empty() && lineNumber > 1) break;

        LineShape shape;
        if (lineNumber == 1) {
            std::unordered_map<std::string_view, std::size_t> columnOf;
            shape = forEachKeptField(line, [&](std::string_view field, std::size_t) {
                const auto [entry, isNew] = columnOf.try_emplace(field, columnCount);
                if (isNew) {
                    ++columnCount;
                    names.push_back(field);
                }
                columnAt.push_back(entry->second);
            });
            facts.headerFields = shape.kept;
            positions.resize(shape.kept);
            linesKeeping.resize(shape.kept + 1);
            std::vector<std::size_t> uses(columnCount, 0);
            for (const std::size_t c : columnAt) ++uses[c];
            for (std::size_t c = 0; c < columnCount; ++c) {
                if (uses[c] > 1) facts.duplicates.push_back({std::string(names[c]), uses[c]});
            }
            if (shape.kept == 1) {
                if (line.find(';') != std::string_view::npos) {
                    facts.otherSeparator = ';';
                } else if (line.find('\t') != std::string_view::npos) {
                    facts.otherSeparator = '\t';
                }
            }
        } else {
            shape = forEachKeptField(line, [&](std::string_view field, std::size_t position) {
                if (position >= positions.size() || beginsWithDigit(field)) return;
                PositionWatch& watch = positions[position];
                if (watch.otherValues++ == 0) watch.firstText = {lineNumber, std::string(field)};
            });
            // A line without a single value, as an empty one, adds no record.
            if (shape.kept > 0 && facts.headerFields > 0) {
                ++facts.records;
                ++linesKeeping[std::min(shape.kept, facts.headerFields)];
                if (shape.emptyBeforeKept) {
                    note(facts.emptyFields, lineNumber, line);
                } else if (shape.kept < facts.headerFields) {
                    note(facts.shortLines, lineNumber, line);
                }
                if (shape.kept > facts.headerFields) note(facts.longLines, lineNumber, line);
            }
        }
        if (lineNumber == 1 && shape.emptyBeforeKept) note(facts.emptyFields, lineNumber, line);
        if (shape.quotedComma) note(facts.quotedCommas, lineNumber, line);
        if (last) break;
        at = lineFeed + 1;
    }

    facts.headerOnly = facts.headerFields > 0 && facts.records == 0;
    // A name's column takes the values of all its positions; its first text is the earliest of theirs.
    std::vector<CategoricalColumn> byColumn(columnCount);
    std::size_t laterLines = facts.records;
    for (std::size_t p = 0; p < positions.size(); ++p) {
        laterLines -= linesKeeping[p];
        CategoricalColumn& column = byColumn[columnAt[p]];
        column.values += laterLines;
        column.digitValues += laterLines - positions[p].otherValues;
        const TableExample& first = positions[p].firstText;
        if (first.line != 0 && (column.first.line == 0 || first.line < column.first.line)) column.first = first;
    }
    for (std::size_t c = 0; c < columnCount; ++c) {
        if (byColumn[c].first.line == 0) continue;
        byColumn[c].name = std::string(names[c]);
        facts.categorical.push_back(std::move(byColumn[c]));
    }
    return facts;
}

std::vector<std::string> describeTable(const TableFacts& facts)
{
    std::vector<std::string> lines;
    if (facts.empty) {
        lines.push_back("the file is empty: the viewer will show no columns and no records");
        return lines;
    }
    if (facts.headerFields == 0) {
        lines.push_back("line 1 holds no column names: the viewer will show no columns and ignore every record");
    }
    if (facts.byteOrderMark) {
        lines.push_back("the file begins with a UTF-8 byte-order mark: the viewer keeps its three bytes as the "
                        "start of the first column name");
    }
    if (facts.otherSeparator != 0) {
        lines.push_back(std::string("the header is one single field holding ") +
                        (facts.otherSeparator == ';' ? "semicolons" : "tabs") +
                        ": the viewer separates fields by commas only, so the whole table is one column");
    }
    for (const DuplicateName& duplicate : facts.duplicates) {
        lines.push_back("the column name " + quoted(duplicate.name) + " stands " + std::to_string(duplicate.count) +
                        " times in the header: the viewer makes one column of it, with one axis per place, and "
                        "that column takes the values of all " + std::to_string(duplicate.count) + " places");
    }
    if (facts.headerOnly) lines.push_back("the file has a header but no records: the axes will have nothing to show");
    const std::string headerCount = std::to_string(facts.headerFields);
    if (facts.emptyFields.count > 0) {
        lines.push_back(plural(facts.emptyFields.count, "line has", "lines have") +
                        " an empty field, the first at line " + std::to_string(facts.emptyFields.first.line) +
                        ": the viewer drops empty fields, so the values after them move left and those records "
                        "join values of different columns");
    }
    if (facts.shortLines.count > 0) {
        lines.push_back(plural(facts.shortLines.count, "line has", "lines have") +
                        " fewer fields than the header's " + headerCount + ", the first at line " +
                        std::to_string(facts.shortLines.first.line) +
                        ": the last columns get no value from them, so from there on their records join values "
                        "of different lines");
    }
    if (facts.longLines.count > 0) {
        lines.push_back(plural(facts.longLines.count, "line has", "lines have") + " more fields than the header's " +
                        headerCount + ", the first at line " + std::to_string(facts.longLines.first.line) +
                        ": the viewer drops the values after the last column");
    }
    if (facts.quotedCommas.count > 0) {
        lines.push_back(plural(facts.quotedCommas.count, "line has", "lines have") +
                        " a quoted field holding a comma, the first at line " +
                        std::to_string(facts.quotedCommas.first.line) +
                        ": the viewer knows no quoting, so the comma splits the field and the quotes stay in "
                        "the values");
    }
    for (const CategoricalColumn& column : facts.categorical) {
        const std::size_t others = column.values - column.digitValues;
        std::string text = "column " + quoted(column.name) + " is categorical because its value " +
                           quoted(column.first.text) + " at line " + std::to_string(column.first.line) +
                           " does not begin with a digit";
        if (column.digitValues > 0) {
            text += " (" + std::to_string(others) + " of its " + std::to_string(column.values) + " values do not)";
        }
        lines.push_back(text + ": its texts are coded 0, 1, 2 ... in order of first appearance, not read as numbers");
    }
    return lines;
}

bool checkTableFile(const std::string& path, TableFacts& facts, std::string& error)
{
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = std::strerror(errno);
        return false;
    }
    struct stat status {};
    if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        error = "not a regular file";
        close(fd);
        return false;
    }
    const auto size = static_cast<std::size_t>(status.st_size);
    if (size == 0) {
        close(fd);
        facts = checkTable({});
        return true;
    }
    void* const mapped = mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
    close(fd);
    if (mapped == MAP_FAILED) {
        error = std::strerror(errno);
        return false;
    }
    madvise(mapped, size, MADV_SEQUENTIAL);
    facts = checkTable(std::string_view(static_cast<const char*>(mapped), size));
    munmap(mapped, size);
    return true;
}
