// table_check - one pass over a table, read as the viewer's loader reads it, for what a user may not expect
// Lines, fields and the digit rule are the viewer's own format module; this adds how the file looks. The
// file is read in pieces and never written, and only a few bytes of each name and example are kept.

#include "launcher.h"

#include <algorithm>
#include <cstdint>
#include <unordered_map>

#include "data/format.h"
#include "terminal_text.h"

namespace {

constexpr std::string_view byteOrderMark = "\xEF\xBB\xBF";

// Examples shown to the user are cut to this many bytes, at a character boundary.
constexpr std::size_t exampleBytes = keptBytes - 1;

// Bytes asked of the file at a time.
constexpr std::size_t pieceBytes = std::size_t(1) << 20;

void note(LineFinding& finding, std::size_t line)
{
    if (finding.count++ == 0) finding.firstLine = line;
}

// What the check sees of one field, which may come in several parts: its length, its first and last
// byte, a hash of all its bytes and, when asked for, its first keptBytes bytes.
struct FieldGlimpse {
    std::size_t length = 0;
    char first = 0;
    char last = 0;
    std::uint64_t hash = 14695981039346656037ull;
    bool keep = false;
    std::string kept;

    void add(std::string_view bytes, bool hashed)
    {
        if (bytes.empty()) return;
        if (length == 0) first = bytes.front();
        last = bytes.back();
        length += bytes.size();
        if (keep && kept.size() < keptBytes) kept.append(bytes.substr(0, keptBytes - kept.size()));
        // FNV-1a, which takes the bytes in any parts alike.
        if (hashed) {
            for (const char c : bytes) hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ull;
        }
    }
};

// A header name as the check keeps it: a hash of its bytes, its length and its first bytes.
struct NameKey {
    std::uint64_t hash;
    std::size_t length;
    std::string firstBytes;

    bool operator==(const NameKey& other) const
    {
        return hash == other.hash && length == other.length && firstBytes == other.firstBytes;
    }
};

struct NameKeyHash {
    std::size_t operator()(const NameKey& key) const { return static_cast<std::size_t>(key.hash); }
};

// Watches the fields of a line for a value whose quotes a comma split in two.
struct QuoteWatch {
    bool open = false;
    bool split = false;

    // Takes the fields that are not empty, in order: their first and last bytes and their length.
    void field(char first, char last, std::size_t length)
    {
        if (!open && first != '"') return;
        if (open && last == '"') split = true;
        if (first == '"' && (length == 1 || last != '"')) open = true;
    }
};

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
    return "\"" + terminalSafe(shortened(text)) + "\"";
}

std::string plural(std::size_t count, const char* one, const char* many)
{
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

// The columns past the described ones, counted.
std::string moreColumns(std::size_t count)
{
    return plural(count, "more column", "more columns");
}

}  // namespace

struct TableCheckState {
    TableCheckState() : cutter(*this) {}

    bool keepsFirstBytes(char first) const
    {
        if (lineNumber == 1) return true;
        return kept < positions.size() && positions[kept].otherValues == 0 && !isDigitByte(first);
    }

    void fieldPart(std::string_view bytes)
    {
        if (bytes.empty()) return;
        if (glimpse.length == 0) glimpse.keep = keepsFirstBytes(bytes.front());
        if (lineNumber == 1) watchHeaderBytes(bytes);
        glimpse.add(bytes, lineNumber == 1);
    }

    void field(std::string_view bytes)
    {
        // A value in one piece, as nearly all are, is seen straight from its bytes.
        if (lineNumber != 1 && glimpse.length == 0) {
            value(bytes.front(), bytes.back(), bytes.size(), bytes);
            return;
        }
        fieldPart(bytes);
        if (lineNumber == 1) {
            quotes.field(glimpse.first, glimpse.last, glimpse.length);
            emptyBeforeKept = emptyBeforeKept || sawEmpty;
            headerField();
            ++kept;
        } else {
            value(glimpse.first, glimpse.last, glimpse.length, glimpse.kept);
        }
        glimpse = FieldGlimpse();
    }

    // A record's field that is not empty: its first and last bytes, its length and its first bytes (all
    // of them that were kept).
    void value(char first, char last, std::size_t length, std::string_view firstBytes)
    {
        quotes.field(first, last, length);
        emptyBeforeKept = emptyBeforeKept || sawEmpty;
        if (kept < positions.size() && !isDigitByte(first)) {
            PositionWatch& watch = positions[kept];
            if (watch.otherValues++ == 0) watch.firstText = {lineNumber, std::string(firstBytes.substr(0, keptBytes))};
        }
        ++kept;
    }

    void emptyField() { sawEmpty = true; }

    void lineEnd(std::size_t)
    {
        if (lineNumber == 1) {
            headerEnd();
        } else if (kept > 0 && facts.headerFields > 0) {
            // A line without a single value, as an empty one, adds no record.
            ++facts.records;
            ++linesKeeping[std::min(kept, facts.headerFields)];
            if (emptyBeforeKept) {
                note(facts.emptyFields, lineNumber);
            } else if (kept < facts.headerFields) {
                note(facts.shortLines, lineNumber);
            }
            if (kept > facts.headerFields) note(facts.longLines, lineNumber);
        }
        if (quotes.split) note(facts.quotedCommas, lineNumber);
        ++lineNumber;
        kept = 0;
        sawEmpty = false;
        emptyBeforeKept = false;
        quotes = QuoteWatch();
    }

    void watchHeaderBytes(std::string_view bytes)
    {
        semicolon = semicolon || bytes.find(';') != std::string_view::npos;
        tab = tab || bytes.find('\t') != std::string_view::npos;
    }

    void headerField()
    {
        // Only the line's first field begins where the file does.
        if (kept == 0 && !sawEmpty) {
            facts.byteOrderMark = std::string_view(glimpse.kept).substr(0, byteOrderMark.size()) == byteOrderMark;
        }
        NameKey key{glimpse.hash, glimpse.length, std::move(glimpse.kept)};
        const auto [entry, isNew] = columnOf.try_emplace(std::move(key), facts.columns.size());
        if (isNew) {
            facts.columns.emplace_back();
            facts.columns.back().name = entry->first.firstBytes;
        }
        ++facts.columns[entry->second].places;
        columnAt.push_back(entry->second);
    }

    void headerEnd()
    {
        facts.headerFields = kept;
        positions.resize(kept);
        linesKeeping.resize(kept + 1);
        if (emptyBeforeKept) note(facts.emptyFields, 1);
        if (kept == 1) facts.otherSeparator = semicolon ? ';' : tab ? '\t' : 0;
        // The names are known now; only the columns' places are needed from here on.
        columnOf = {};
    }

    TableFacts finish()
    {
        facts.empty = fedBytes == 0;
        cutter.finish();
        if (facts.empty) {
            TableFacts empty;
            empty.empty = true;
            return empty;
        }
        facts.headerOnly = facts.headerFields > 0 && facts.records == 0;
        // A name's column takes the values of all its positions; its first text is the earliest of theirs.
        std::size_t laterLines = facts.records;
        for (std::size_t p = 0; p < positions.size(); ++p) {
            laterLines -= linesKeeping[p];
            CheckedColumn& column = facts.columns[columnAt[p]];
            column.values += laterLines;
            column.digitValues += laterLines - positions[p].otherValues;
            TableExample& first = positions[p].firstText;
            if (first.line != 0 && (column.firstOther.line == 0 || first.line < column.firstOther.line)) {
                column.firstOther = std::move(first);
            }
        }
        return std::move(facts);
    }

    FieldCutter<TableCheckState> cutter;
    std::size_t fedBytes = 0;
    TableFacts facts;
    std::size_t lineNumber = 1;
    // The line under way: fields kept so far, whether an empty one came, and one before a kept one.
    std::size_t kept = 0;
    bool sawEmpty = false;
    bool emptyBeforeKept = false;
    QuoteWatch quotes;
    FieldGlimpse glimpse;
    // The header: its names' columns, the column of every position, and the bytes it holds.
    std::unordered_map<NameKey, std::size_t, NameKeyHash> columnOf;
    std::vector<std::size_t> columnAt;
    bool semicolon = false;
    bool tab = false;
    std::vector<PositionWatch> positions;
    // linesKeeping[k]: the records that kept k fields, k counted up to the header's fields.
    std::vector<std::size_t> linesKeeping;
};

TableCheck::TableCheck() : state_(std::make_unique<TableCheckState>()) {}

TableCheck::~TableCheck() = default;

void TableCheck::feed(std::string_view bytes)
{
    state_->fedBytes += bytes.size();
    state_->cutter.feed(bytes);
}

TableFacts TableCheck::finish()
{
    return state_->finish();
}

TableFacts checkTable(std::string_view bytes)
{
    TableCheck check;
    check.feed(bytes);
    return check.finish();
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
    std::size_t repeated = 0;
    for (const CheckedColumn& column : facts.columns) {
        if (column.places < 2) continue;
        if (++repeated > describedColumns) continue;
        const std::string places = std::to_string(column.places);
        lines.push_back("the column name " + quoted(column.name) + " stands " + places +
                        " times in the header: the viewer makes one column of it, with one axis per place, and "
                        "that column takes the values of all " +
                        places + " places");
    }
    if (repeated > describedColumns) {
        lines.push_back("and the names of " + moreColumns(repeated - describedColumns) +
                        " stand more than once in the header");
    }
    if (facts.headerOnly) lines.push_back("the file has a header but no records: the axes will have nothing to show");
    const std::string headerCount = std::to_string(facts.headerFields);
    if (facts.emptyFields.count > 0) {
        lines.push_back(plural(facts.emptyFields.count, "line has", "lines have") +
                        " an empty field, the first at line " + std::to_string(facts.emptyFields.firstLine) +
                        ": the viewer drops empty fields, so the values after them move left and those records "
                        "join values of different columns");
    }
    if (facts.shortLines.count > 0) {
        lines.push_back(plural(facts.shortLines.count, "line has", "lines have") + " fewer fields than the header's " +
                        headerCount + ", the first at line " + std::to_string(facts.shortLines.firstLine) +
                        ": the last columns get no value from them, so from there on their records join values "
                        "of different lines");
    }
    if (facts.longLines.count > 0) {
        lines.push_back(plural(facts.longLines.count, "line has", "lines have") + " more fields than the header's " +
                        headerCount + ", the first at line " + std::to_string(facts.longLines.firstLine) +
                        ": the viewer drops the values after the last column");
    }
    if (facts.quotedCommas.count > 0) {
        lines.push_back(plural(facts.quotedCommas.count, "line has", "lines have") +
                        " a quoted field holding a comma, the first at line " +
                        std::to_string(facts.quotedCommas.firstLine) +
                        ": the viewer knows no quoting, so the comma splits the field and the quotes stay in "
                        "the values");
    }
    std::size_t categorical = 0;
    for (const CheckedColumn& column : facts.columns) {
        if (column.firstOther.line == 0) continue;
        if (++categorical > describedColumns) continue;
        const std::size_t others = column.values - column.digitValues;
        std::string text = "column " + quoted(column.name) + " is categorical because its value " +
                           quoted(column.firstOther.text) + " at line " + std::to_string(column.firstOther.line) +
                           " does not begin with a digit";
        if (column.digitValues > 0) {
            text += " (" + std::to_string(others) + " of its " + std::to_string(column.values) + " values do not)";
        }
        lines.push_back(text + ": its texts are coded 0, 1, 2 ... in order of first appearance, not read as numbers");
    }
    if (categorical > describedColumns) {
        lines.push_back("and " + moreColumns(categorical - describedColumns) + " are categorical as well");
    }
    return lines;
}

bool checkTableFile(const std::string& path, TableFacts& facts, std::string& error)
{
    TableCheck check;
    const auto feed = [&check](std::string_view piece) { check.feed(piece); };
    if (!readRegularFile(path, pieceBytes, feed, error)) return false;
    facts = check.finish();
    return true;
}
