// table_check - a pass over a table, read as the viewer's loader reads it, for what a user may not expect,
// and a second over the same bytes for the texts its notes name
// Lines, fields and the digit rule are the viewer's own format module; this adds how the file looks. The
// file is read in pieces and never written; the first pass keeps counts of each column, the second a few
// bytes of the names and examples of the columns the notes name.

#include "launcher.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdint>
#include <map>
#include <optional>

#include "data/format.h"
#include "terminal_text.h"

namespace {

constexpr std::string_view byteOrderMark = "\xEF\xBB\xBF";

// Examples shown to the user are cut to this many bytes, at a character boundary.
constexpr std::size_t exampleBytes = keptBytes - 1;

// The share of the check's time budget its first pass may take: the second, for the texts the notes name,
// reads the same bytes again at about the same pace.
constexpr double firstPassShare = 0.45;

// Bytes asked of the file at a time.
constexpr std::size_t pieceBytes = std::size_t(1) << 20;

void note(LineFinding& finding, std::size_t line)
{
    if (finding.count++ == 0) finding.firstLine = line;
}

constexpr std::uint64_t hashStart = 14695981039346656037ull;

// The bytes a value may begin with before its number, as a number written after a comma and a blank.
constexpr std::string_view blanks = " \t";

// True for a byte a number's text begins with, a sign or a point included.
bool beginsNumber(char byte)
{
    return isDigitByte(byte) || byte == '+' || byte == '-' || byte == '.';
}

// FNV-1a, which takes the bytes in any parts alike.
std::uint64_t hashOn(std::uint64_t hash, std::string_view bytes)
{
    for (const char c : bytes) hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    return hash;
}

// A field's bytes with every run of digits cut to one digit, as far as they fit. Digits stand only in runs
// in a number's form, so the leading number takes a text whole exactly when it takes this shape whole,
// and the shape of a whole number is at most six bytes ("0.0e+0"): one that does not fit is no number.
struct NumberShape {
    char bytes[8] = {};
    std::size_t size = 0;
    bool overflow = false;

    void add(std::string_view part)
    {
        for (const char c : part) {
            if (isDigitByte(c) && size > 0 && isDigitByte(bytes[size - 1])) continue;
            if (size == sizeof bytes) {
                overflow = true;
                return;
            }
            bytes[size++] = c;
        }
    }

    bool plain() const { return !overflow && isPlainNumber(std::string_view(bytes, size)); }
};

// What the check sees of one field that comes in several parts: its length, its first and last byte,
// its first keptBytes bytes, and, as its first byte asks, a hash of all its bytes (a name, or a value that
// may be named) or its number's shape (a value beginning with a digit).
struct FieldGlimpse {
    std::size_t length = 0;
    char first = 0;
    char last = 0;
    std::uint64_t hash = hashStart;
    bool hashed = false;
    std::string kept;
    NumberShape shape;
    // The first byte that is no blank, once one has come.
    char solid = 0;
    bool solidSeen = false;

    void add(std::string_view bytes, bool isName)
    {
        if (bytes.empty()) return;
        if (length == 0) {
            first = bytes.front();
            hashed = isName || !isDigitByte(first);
        }
        if (!solidSeen) {
            const std::size_t at = bytes.find_first_not_of(blanks);
            solidSeen = at != std::string_view::npos;
            if (solidSeen) solid = bytes[at];
        }
        last = bytes.back();
        length += bytes.size();
        if (kept.size() < keptBytes) kept.append(bytes.substr(0, keptBytes - kept.size()));
        if (hashed) {
            hash = hashOn(hash, bytes);
        } else if (!isName && !shape.overflow) {
            shape.add(bytes);
        }
    }
};

// One value as the check takes it: from its bytes when it came in one piece, as nearly all do, else from
// the glimpse of its parts.
struct ValueSight {
    char first;
    char last;
    std::size_t length;
    // All its bytes in one piece, else its first keptBytes bytes.
    std::string_view bytes;
    const FieldGlimpse* glimpse;

    std::string_view firstBytes() const { return bytes.substr(0, keptBytes); }
    std::uint64_t hash() const { return glimpse != nullptr ? glimpse->hash : hashOn(hashStart, bytes); }
    // Whether it looks like a number: after any blanks, a digit, a sign or a point.
    bool looksLikeNumber() const
    {
        if (glimpse != nullptr) return glimpse->solidSeen && beginsNumber(glimpse->solid);
        // Nearly every value begins with no blank: its first byte tells.
        if (first != ' ' && first != '\t') return beginsNumber(first);
        const std::size_t at = bytes.find_first_not_of(blanks);
        return at != std::string_view::npos && beginsNumber(bytes[at]);
    }
    bool plainNumber() const { return glimpse != nullptr ? glimpse->shape.plain() : isPlainNumber(bytes); }

    // The number it begins with; false when the first bytes kept of it may not hold all of the number.
    // Before the end of the bytes seen, only an exponent's e and sign wait for a digit.
    bool number(double& value) const
    {
        std::size_t taken = 0;
        value = leadingNumber(bytes, taken);
        return glimpse == nullptr || length == bytes.size() || taken + 2 < bytes.size();
    }
};

// A name's key: the hash of all its bytes with its length mixed in; with its first bytes, it tells names
// apart.
std::uint64_t nameKey(std::uint64_t hash, std::size_t length)
{
    return hashOn(hash, std::string_view(reinterpret_cast<const char*>(&length), sizeof length));
}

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

// A value of a column the check may name: its first bytes and line, its length and, when it is longer than
// those bytes, the hash of all of them, so the same text is told by them; and how many values are the same.
struct NamedValue {
    TableExample example;
    std::size_t length = 0;
    std::uint64_t hash = 0;
    std::size_t count = 0;

    bool sameText(const ValueSight& value) const
    {
        return length == value.length && example.text.front() == value.first && example.text == value.firstBytes() &&
               (length <= keptBytes || hash == value.hash());
    }
};

// A column looks numeric, and a note on its kind informs, when at least half its values look like numbers.
bool looksNumeric(std::size_t digitValues, std::size_t numberLikeValues, std::size_t values)
{
    return (digitValues + numberLikeValues) * 2 >= values;
}

// What the check keeps of one column's values (all places of a repeated name) besides its counts: while
// every value begins with a digit, the first one read by its leading number; from the first value that
// does not, the values that do not, each named where it first stands.
struct ColumnWatch {
    std::vector<NamedValue> named;
    // A value not beginning with a digit was left unnamed: every one named came before it.
    bool namingOver = false;

    void take(CheckedColumn& column, const ValueSight& value, std::size_t line)
    {
        ++column.values;
        const bool numeric = column.digitValues + 1 == column.values;
        if (isDigitByte(value.first)) {
            ++column.digitValues;
            if (value.plainNumber()) return;
            ++column.restValues;
            // Only a numeric column is read by numbers and shows one.
            if (numeric && named.empty() && value.number(column.restNumber)) named.push_back(nameOf(value, line));
            return;
        }
        if (value.looksLikeNumber()) ++column.numberLikeValues;
        if (numeric) named.clear();
        for (NamedValue& name : named) {
            if (name.sameText(value)) {
                ++name.count;
                return;
            }
        }
        // Beyond the first, only values that come while the column still looks numeric are named, so a
        // column of words keeps one; and none after the first left unnamed, which may come again.
        if (named.empty()) {
            named.push_back(nameOf(value, line));
        } else if (!namingOver && named.size() < namedValues &&
                   looksNumeric(column.digitValues, column.numberLikeValues, column.values)) {
            named.reserve(namedValues);
            named.push_back(nameOf(value, line));
        } else {
            namingOver = true;
        }
    }

    // The examples of the column once all its values have come.
    void finish(CheckedColumn& column)
    {
        if (column.digitValues < column.values || named.empty()) column.restNumber = 0.0;
        column.examples.reserve(named.size());
        for (NamedValue& name : named) column.examples.push_back({std::move(name.example), name.count});
        named = {};
    }

    static NamedValue nameOf(const ValueSight& value, std::size_t line)
    {
        const std::uint64_t hash = value.length > keptBytes ? value.hash() : 0;
        return {{line, std::string(value.firstBytes())}, value.length, hash, 1};
    }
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

// The values that make a column categorical, with their counts, as far as they are named.
std::string namedOthers(const CheckedColumn& column)
{
    std::size_t named = 0;
    std::string text;
    const std::size_t others = column.values - column.digitValues;
    for (std::size_t i = 0; i < column.examples.size(); ++i) {
        const CountedExample& other = column.examples[i];
        named += other.count;
        const bool last = i + 1 == column.examples.size() && named == others;
        if (i > 0) text += last ? " and " : ", ";
        text += quoted(other.example.text) + " (" +
                (i == 0 ? plural(other.count, "value", "values") : std::to_string(other.count)) + ")";
    }
    if (named < others) {
        text +=
            " and " + plural(others - named, "more value that does", "more values that do") + " not begin with a digit";
    }
    if (column.digitValues > 0) {
        text += column.restValues == 0 ? "; the others are numbers" : "; the others begin with a digit";
    }
    return text;
}

// A number as the shortest text that reads back as the same double.
std::string numberText(double number)
{
    char text[32];
    const std::to_chars_result result = std::to_chars(text, text + sizeof text, number, std::chars_format::general);
    return std::string(text, result.ptr);
}

// Whether a value read by its leading number looks like a date or a time: the number followed by a dash,
// a slash or a colon and a letter or digit, as 19-Sep-03, 2004-03-05, 03/05/2004 and 12:30 are.
bool looksLikeDateOrTime(const std::string& text)
{
    std::size_t length = 0;
    leadingNumber(text, length);
    if (length == 0 || length + 1 >= text.size()) return false;
    const char mark = text[length];
    const char next = text[length + 1];
    const bool letterOrDigit = isDigitByte(next) || (next >= 'a' && next <= 'z') || (next >= 'A' && next <= 'Z');
    return (mark == '-' || mark == '/' || mark == ':') && letterOrDigit;
}

// The columns past the described ones, counted.
std::string moreColumns(std::size_t count)
{
    return plural(count, "more column", "more columns");
}

// A column's counts in the first pass, 32 bits each; a count that passes them carries into a table. While
// every value begins with a digit, more counts those read by their leading number, which choose a column
// the notes name; from the first that does not, the values that look like numbers, which then do.
struct ColumnCounts {
    std::uint32_t values = 0;
    std::uint32_t digitValues = 0;
    std::uint32_t more = 0;
};

// Which count of a column a carry belongs to.
enum class Count : unsigned { values, digitValues, more };

// The first pass's counts of every column: 12 bytes a column, and the carries of counts past 32 bits.
class CountTable {
public:
    void assign(std::size_t columns) { counts_.assign(columns, ColumnCounts()); }
    std::size_t size() const { return counts_.size(); }
    ColumnCounts& operator[](std::size_t column) { return counts_[column]; }

    void bump(std::uint32_t& count, std::size_t column, Count which)
    {
        if (++count == 0) ++carries_[key(column, which)];
    }

    // Sets a count back to 0.
    void reset(std::uint32_t& count, std::size_t column, Count which)
    {
        count = 0;
        if (!carries_.empty()) carries_.erase(key(column, which));
    }

    std::uint64_t full(std::uint32_t count, std::size_t column, Count which) const
    {
        if (carries_.empty()) return count;
        const auto carry = carries_.find(key(column, which));
        return carry == carries_.end() ? count : count + (carry->second << 32);
    }

    void clear()
    {
        counts_ = {};
        carries_ = {};
    }

private:
    static std::size_t key(std::size_t column, Count which) { return column * 3 + static_cast<unsigned>(which); }

    std::vector<ColumnCounts> counts_;
    std::map<std::size_t, std::uint64_t> carries_;
};

// The header's names' keys, one per place, in blocks of a fixed size, so growing never copies them.
class KeyBlocks {
public:
    void push(std::uint64_t key)
    {
        if (size_ % blockKeys == 0) blocks_.push_back(std::make_unique<std::uint64_t[]>(blockKeys));
        blocks_[size_ / blockKeys][size_ % blockKeys] = key;
        ++size_;
    }
    std::uint64_t& operator[](std::size_t at) { return blocks_[at / blockKeys][at % blockKeys]; }
    std::size_t size() const { return size_; }
    void clear()
    {
        decltype(blocks_)().swap(blocks_);
        size_ = 0;
    }

private:
    static constexpr std::size_t blockKeys = std::size_t(1) << 14;
    std::vector<std::unique_ptr<std::uint64_t[]>> blocks_;
    std::size_t size_ = 0;
};

// A place of the header whose name an earlier place already holds, and the column of that name.
struct RepeatedPlace {
    std::uint32_t place;
    std::uint32_t column;
};

}  // namespace

struct TableCheckState {
    explicit TableCheckState(bool every) : everyColumn(every) { cutter.emplace(*this); }

    void fieldPart(std::string_view bytes)
    {
        if (bytes.empty()) return;
        if (lineNumber == 1) watchHeaderBytes(bytes);
        glimpse.add(bytes, lineNumber == 1);
    }

    void field(std::string_view bytes)
    {
        // A value in one piece, as nearly all are, is seen straight from its bytes.
        if (lineNumber != 1 && glimpse.length == 0) {
            value({bytes.front(), bytes.back(), bytes.size(), bytes, nullptr});
            return;
        }
        fieldPart(bytes);
        if (lineNumber == 1) {
            quotes.field(glimpse.first, glimpse.last, glimpse.length);
            keptOne();
            headerField();
            ++kept;
        } else {
            value({glimpse.first, glimpse.last, glimpse.length, glimpse.kept, &glimpse});
        }
        glimpse = FieldGlimpse();
    }

    // A record's field that is not empty.
    void value(const ValueSight& sight)
    {
        quotes.field(sight.first, sight.last, sight.length);
        keptOne();
        if (kept < facts.headerFields) {
            const std::uint32_t column = columnHere();
            if (!secondPass) {
                count(column, sight);
            } else if (readValues) {
                const std::size_t slot = slotOf(column);
                if (slot != noSlot) watches[slot].take(facts.columns[slot], sight, lineNumber);
            }
        }
        ++kept;
    }

    // The first pass's counts of a value of the column.
    void count(std::uint32_t column, const ValueSight& sight)
    {
        ColumnCounts& c = counts[column];
        const bool numeric = c.values == c.digitValues;
        counts.bump(c.values, column, Count::values);
        if (isDigitByte(sight.first)) {
            counts.bump(c.digitValues, column, Count::digitValues);
            if (numeric && !sight.plainNumber()) counts.bump(c.more, column, Count::more);
            return;
        }
        if (numeric) counts.reset(c.more, column, Count::more);
        if (sight.looksLikeNumber()) counts.bump(c.more, column, Count::more);
    }

    // The column of the place kept of the header or of a record, whose places come in order.
    std::uint32_t columnHere()
    {
        if (nextRepeat < repeats.size() && repeats[nextRepeat].place == kept) return repeats[nextRepeat++].column;
        return static_cast<std::uint32_t>(kept - nextRepeat);
    }

    // A field kept at the position kept: an empty one before it moved it left, which matters where it
    // lands on a column (any field of the header does).
    void keptOne()
    {
        if (lineNumber == 1 || kept < facts.headerFields) emptyBeforeKept = emptyBeforeKept || sawEmpty;
        emptyLast = false;
    }

    void emptyField()
    {
        sawEmpty = true;
        emptyLast = true;
    }

    void lineEnd(std::size_t)
    {
        if (lineNumber == 1) {
            headerEnd();
        } else if (kept > 0 && facts.headerFields > 0) {
            // A line without a single value, as an empty one, adds no record.
            ++facts.records;
            if (emptyBeforeKept) {
                note(facts.emptyFields, lineNumber);
            } else if (emptyLast && kept < facts.headerFields) {
                note(facts.emptyLastFields, lineNumber);
            } else if (kept < facts.headerFields) {
                note(facts.shortLines, lineNumber);
            }
            if (kept > facts.headerFields) note(facts.longLines, lineNumber);
        }
        if (quotes.split) note(facts.quotedCommas, lineNumber);
        ++lineNumber;
        kept = 0;
        nextRepeat = 0;
        sawEmpty = false;
        emptyBeforeKept = false;
        emptyLast = false;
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
        if (!secondPass) {
            keys.push(nameKey(glimpse.hash, glimpse.length) | keyMark);
            return;
        }
        const std::size_t slot = slotOf(columnHere());
        if (slot == noSlot) return;
        CheckedColumn& column = facts.columns[slot];
        if (column.places++ == 0) column.name = std::move(glimpse.kept);
    }

    void headerEnd()
    {
        facts.headerFields = kept;
        if (emptyBeforeKept) note(facts.emptyFields, 1);
        if (kept == 1) facts.otherSeparator = semicolon ? ';' : tab ? '\t' : 0;
        if (!secondPass) placeColumns();
    }

    // The columns of the header's places from their names' keys: the places whose name an earlier one
    // holds, each with its column, and the columns whose names repeat. A table of the first places by
    // their keys makes the key of every later place of a name the name's first place, which a key's top
    // bit, always set, tells apart.
    void placeColumns()
    {
        const std::size_t places = keys.size();
        {
            // Half again as many slots as places, each a place plus one (0: free), found from the key by linear
            // probing; the slot a key begins at is its high bits below the mark scaled to the slots.
            const std::size_t slots = places + places / 2 + 1;
            std::vector<std::uint32_t> firstPlaces(slots, 0);
            for (std::size_t p = 0; p < places; ++p) {
                const std::uint64_t key = keys[p];
                std::size_t slot = static_cast<std::size_t>((static_cast<unsigned __int128>(key << 1) * slots) >> 64);
                for (;; slot = slot + 1 == slots ? 0 : slot + 1) {
                    const std::uint32_t held = firstPlaces[slot];
                    if (held == 0) {
                        firstPlaces[slot] = static_cast<std::uint32_t>(p + 1);
                        break;
                    }
                    if (keys[held - 1] == key) {
                        keys[p] = held - 1;
                        break;
                    }
                }
            }
        }
        const auto repeatsAt = [this](std::size_t p) { return keys[p] < keyMark; };
        std::size_t repeated = 0;
        for (std::size_t p = 0; p < places; ++p) repeated += repeatsAt(p) ? 1 : 0;
        repeats.reserve(repeated);
        for (std::size_t p = 0; p < places; ++p) {
            if (!repeatsAt(p)) continue;
            const auto first = static_cast<std::uint32_t>(keys[p]);
            const auto before = std::lower_bound(repeats.begin(), repeats.end(), first,
                                                 [](const RepeatedPlace& r, std::uint32_t at) { return r.place < at; });
            const auto column = static_cast<std::uint32_t>(first - static_cast<std::size_t>(before - repeats.begin()));
            repeats.push_back({static_cast<std::uint32_t>(p), column});
        }
        keys.clear();
        facts.columnCount = places - repeated;
        counts.assign(facts.columnCount);
        // The names that repeat, counted in the values' place before any value comes.
        for (const RepeatedPlace& r : repeats) ++counts[r.column].values;
        for (std::size_t c = 0; c < counts.size(); ++c) {
            if (counts[c].values == 0) continue;
            if (facts.repeatedColumns++ < describedColumns) wanted.push_back(static_cast<std::uint32_t>(c));
            counts[c].values = 0;
        }
    }

    // The bit every name's key holds, which no place's number does.
    static constexpr std::uint64_t keyMark = std::uint64_t(1) << 63;

    static constexpr std::size_t noSlot = static_cast<std::size_t>(-1);

    // The place of a column among those whose texts are read, or noSlot.
    std::size_t slotOf(std::uint32_t column) const
    {
        if (everyColumn) return column;
        const auto at = std::lower_bound(wanted.begin(), wanted.end(), column);
        return at != wanted.end() && *at == column ? static_cast<std::size_t>(at - wanted.begin()) : noSlot;
    }

    // Ends the first pass: the totals of each kind, and the columns whose texts the notes name.
    bool readAgain()
    {
        if (secondPass || firstPassOver) return false;
        firstPassOver = true;
        facts.empty = fedBytes == 0;
        cutter->finish();
        if (facts.empty) return false;
        facts.headerOnly = facts.headerFields > 0 && facts.records == 0;
        bool valuesWanted = false;
        for (std::size_t c = 0; c < counts.size(); ++c) {
            const ColumnCounts& column = counts[c];
            const std::uint64_t values = counts.full(column.values, c, Count::values);
            const std::uint64_t digitValues = counts.full(column.digitValues, c, Count::digitValues);
            const std::uint64_t more = counts.full(column.more, c, Count::more);
            facts.longestColumn = std::max<std::size_t>(facts.longestColumn, values);
            bool named = false;
            if (digitValues < values && looksNumeric(digitValues, more, values)) {
                named = facts.categoricalColumns++ < describedColumns;
            }
            if (more != 0 && digitValues == values) {
                named = facts.readByNumberColumns++ < describedColumns || named;
            }
            if (named) wanted.push_back(static_cast<std::uint32_t>(c));
            valuesWanted = valuesWanted || named;
        }
        counts.clear();
        std::sort(wanted.begin(), wanted.end());
        wanted.erase(std::unique(wanted.begin(), wanted.end()), wanted.end());
        if (everyColumn) {
            wanted.clear();
            valuesWanted = true;
        }
        if (!everyColumn && wanted.empty()) return false;
        // The second pass reads the same bytes for their texts; the first pass's facts stand.
        firstFacts = std::move(facts);
        facts = TableFacts();
        const std::size_t slots = everyColumn ? firstFacts.columnCount : wanted.size();
        facts.columns.resize(slots);
        watches.resize(slots);
        for (std::size_t s = 0; s < slots; ++s) facts.columns[s].number = everyColumn ? s : wanted[s];
        readValues = valuesWanted;
        secondPass = true;
        fedBytes = 0;
        lineNumber = 1;
        kept = 0;
        nextRepeat = 0;
        sawEmpty = emptyBeforeKept = emptyLast = false;
        semicolon = tab = false;
        quotes = QuoteWatch();
        glimpse = FieldGlimpse();
        cutter.emplace(*this);
        return true;
    }

    bool wantsMore() const { return secondPass && !secondPassOver && (readValues || lineNumber == 1); }

    TableFacts finish()
    {
        if (!firstPassOver) readAgain();
        if (!secondPass) {
            if (facts.empty) {
                TableFacts empty;
                empty.empty = true;
                return empty;
            }
            return std::move(facts);
        }
        if (!secondPassOver) {
            secondPassOver = true;
            cutter->finish();
        }
        for (std::size_t s = 0; s < watches.size(); ++s) watches[s].finish(facts.columns[s]);
        watches = {};
        firstFacts.columns = std::move(facts.columns);
        return std::move(firstFacts);
    }

    const bool everyColumn;
    std::optional<FieldCutter<TableCheckState>> cutter;
    std::size_t fedBytes = 0;
    TableFacts facts;
    std::size_t lineNumber = 1;
    // The line under way: fields kept so far, whether an empty one came, one before a field kept on a
    // column, and one after the last kept one; the next of the header's repeated places.
    std::size_t kept = 0;
    std::size_t nextRepeat = 0;
    bool sawEmpty = false;
    bool emptyBeforeKept = false;
    bool emptyLast = false;
    QuoteWatch quotes;
    FieldGlimpse glimpse;
    // The header: its names' keys while it is read, then the places whose names repeat.
    KeyBlocks keys;
    std::vector<RepeatedPlace> repeats;
    bool semicolon = false;
    bool tab = false;
    CountTable counts;
    // The second pass: the columns whose texts it reads (all of them with everyColumn), their watches,
    // whether it reads values or the header alone, and the first pass's facts meanwhile.
    std::vector<std::uint32_t> wanted;
    std::vector<ColumnWatch> watches;
    bool readValues = false;
    bool firstPassOver = false;
    bool secondPass = false;
    bool secondPassOver = false;
    TableFacts firstFacts;
};

TableCheck::TableCheck(bool everyColumn) : state_(std::make_unique<TableCheckState>(everyColumn)) {}

TableCheck::~TableCheck() = default;

void TableCheck::feed(std::string_view bytes)
{
    state_->fedBytes += bytes.size();
    state_->cutter->feed(bytes);
}

bool TableCheck::readAgain()
{
    return state_->readAgain();
}

bool TableCheck::wantsMore() const
{
    return state_->wantsMore();
}

TableFacts TableCheck::finish()
{
    return state_->finish();
}

TableFacts checkTable(std::string_view bytes, bool everyColumn)
{
    TableCheck check(everyColumn);
    check.feed(bytes);
    if (check.readAgain()) check.feed(bytes);
    return check.finish();
}

std::vector<std::string> describeTable(const TableFacts& facts)
{
    std::vector<std::string> lines;
    if (facts.cutShort) {
        lines.push_back("checked the first " + byteAmount(facts.checkedBytes) +
                        " of the table, not all of it, so as not to delay the window: the notes tell of those");
    }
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
    if (facts.repeatedColumns > describedColumns) {
        lines.push_back("and the names of " + moreColumns(facts.repeatedColumns - describedColumns) +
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
    if (facts.emptyLastFields.count > 0) {
        lines.push_back(plural(facts.emptyLastFields.count, "line ends", "lines end") +
                        " with empty fields, the first at line " + std::to_string(facts.emptyLastFields.firstLine) +
                        ": the viewer drops empty fields, so those columns get no value from them and their later "
                        "values move up to earlier records");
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
        const bool isCategorical = column.digitValues < column.values;
        if (!isCategorical || !looksNumeric(column.digitValues, column.numberLikeValues, column.values)) continue;
        if (++categorical > describedColumns) continue;
        lines.push_back("column " + quoted(column.name) + " is categorical because of " + namedOthers(column));
    }
    if (facts.categoricalColumns > describedColumns) {
        lines.push_back("and " + moreColumns(facts.categoricalColumns - describedColumns) + " are categorical as well");
    }
    std::size_t readByNumber = 0;
    for (const CheckedColumn& column : facts.columns) {
        if (column.restValues == 0 || column.digitValues < column.values) continue;
        if (++readByNumber > describedColumns) continue;
        std::string text = "column " + quoted(column.name) + " is read by each value's leading number";
        const std::string example = column.examples.empty() ? "" : column.examples.front().example.text;
        if (!column.examples.empty()) text += ": " + quoted(example) + " reads as " + numberText(column.restNumber);
        text += " (" + std::to_string(column.restValues) + " of " + plural(column.values, "value", "values") + ")";
        if (looksLikeDateOrTime(example)) text += "; as dates or times they sort by their first number";
        lines.push_back(text);
    }
    if (facts.readByNumberColumns > describedColumns) {
        lines.push_back("and " + moreColumns(facts.readByNumberColumns - describedColumns) +
                        " are read by their values' leading numbers as well");
    }
    return lines;
}

bool checkTableFile(const std::string& path, TableFacts& facts, std::string& error)
{
    return checkTableFile(path, 0.0, facts, error);
}

bool checkOpenTable(TableHandle table, double budgetSeconds, TableFacts& facts, std::string& error)
{
    using Clock = std::chrono::steady_clock;
    const Clock::time_point start = Clock::now();
    if (!rewindTable(table, error)) return false;
    TableCheck check;
    std::vector<char> piece(pieceBytes);
    std::uint64_t offset = 0;
    bool cutShort = false;
    // Read to the end, whatever size the file reports: files under /proc say 0, and a file cut short
    // meanwhile only ends sooner. One that never ends, or is fed as it is read, ends at the budget.
    for (;;) {
        if (budgetSeconds > 0.0 &&
            std::chrono::duration<double>(Clock::now() - start).count() > budgetSeconds * firstPassShare) {
            cutShort = true;
            break;
        }
        const long long got = readTable(table, piece.data(), piece.size(), error);
        if (got < 0) return false;
        if (got == 0) break;
        check.feed(std::string_view(piece.data(), static_cast<std::size_t>(got)));
        offset += static_cast<std::uint64_t>(got);
    }
    // The texts the notes name come from the same bytes read again, as far as they are wanted.
    if (check.readAgain() && !feedAgain(check, table, offset, error)) return false;
    facts = check.finish();
    facts.cutShort = cutShort;
    // Records may come after the bytes checked.
    if (cutShort) facts.headerOnly = false;
    facts.checkedBytes = offset;
    return true;
}

bool feedAgain(TableCheck& check, TableHandle table, std::uint64_t bytes, std::string& error)
{
    if (!rewindTable(table, error)) return false;
    std::vector<char> piece(pieceBytes);
    for (std::uint64_t again = 0; again < bytes && check.wantsMore();) {
        const std::size_t asked = static_cast<std::size_t>(std::min<std::uint64_t>(piece.size(), bytes - again));
        const long long got = readTable(table, piece.data(), asked, error);
        if (got < 0) return false;
        if (got == 0) break;
        check.feed(std::string_view(piece.data(), static_cast<std::size_t>(got)));
        again += static_cast<std::uint64_t>(got);
    }
    return true;
}

bool checkTableFile(const std::string& path, double budgetSeconds, TableFacts& facts, std::string& error)
{
    const TableHandle table = openRegularTable(path, error);
    if (table == noTable) return false;
    const bool checked = checkOpenTable(table, budgetSeconds, facts, error);
    closeTable(table);
    return checked;
}

std::size_t recordsOf(const TableFacts& facts)
{
    return facts.longestColumn;
}

std::string byteAmount(std::uint64_t bytes)
{
    if (bytes < 1000) return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
    const char* const units[] = {"kB", "MB", "GB", "TB"};
    double amount = static_cast<double>(bytes) / 1000.0;
    std::size_t unit = 0;
    while (amount >= 999.95 && unit + 1 < sizeof units / sizeof units[0]) {
        amount /= 1000.0;
        ++unit;
    }
    char text[32];
    std::snprintf(text, sizeof text, "%.1f %s", amount, units[unit]);
    return text;
}
