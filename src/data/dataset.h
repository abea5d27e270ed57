// dataset - the table's cells, the axis order and flags, the range selections and the queries drawing asks
// The seven containers are members of the Application; everything here works on them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "data/format.h"

struct Application;

// One field of the data file: its bytes as written, and its number or category code.
struct Cell {
    std::string text;
    double value;
};

// One axis of the plot, in the order the axes are laid out.
struct AxisSlot {
    std::string name;
    bool visible;
};

// A marked range of a column's values, both ends included; low is never above high.
struct ValueRange {
    double low;
    double high;
};

// A column's smallest and largest value (max never below 0.0).
struct ColumnRange {
    double min;
    double max;
};

using CellList = std::vector<Cell>;
using RangeList = std::vector<ValueRange>;
using RangeMap = std::map<std::string, RangeList>;

// Value of a cell still waiting for its number or category code while loading.
constexpr double uncodedValue = -1.0;

// Reads the data file into the dataset containers and logs whether it could be opened.
void loadDataFile(Application& app, const std::string& path);

// What the data file parser keeps from one piece of the file to the next.
struct DataParserState;

// Fills the dataset containers from a data file's bytes, handed over in pieces cut anywhere, in one pass.
class DataParser {
public:
    // Expects empty containers; fileBytes, the file's size when known (0 when not), sizes the cell lists once.
    DataParser(Application& app, std::size_t fileBytes);
    ~DataParser();
    DataParser(const DataParser&) = delete;
    DataParser& operator=(const DataParser&) = delete;

    // The next bytes of the file; a line may run across any number of pieces.
    void feed(std::string_view bytes);

    // The end of the file: its last line, then every column's type, category codes and range.
    void finish();

private:
    std::unique_ptr<DataParserState> state_;
};

// Fills the dataset containers from a whole data file held in memory.
void parseDataFile(Application& app, std::string_view bytes);

// True when some cell's text does not begin with a digit: its values are category codes.
bool isCategorical(const CellList& cells);

// The column's flip flag; false for a name without an entry.
bool isFlipped(const Application& app, const std::string& name);

// Text of the first cell whose value equals x exactly; "Not found" when none does.
std::string exactValueText(const Application& app, const std::string& name, double x);

// Text of the earliest cell strictly nearest to x, with -1.0 as a textless first candidate.
std::string nearestCategoryText(const Application& app, const std::string& name, double x);

// Where x lies between the column's min (0) and max (100); -1.0 without a ColumnRange.
double valuePercent(const Application& app, const std::string& name, double x);

// The percent of x within range; 50 when the column's min equals its max.
double percentInRange(double x, const ColumnRange& range);

// The value at percent p of the range: min + (max - min) / 100 * p.
double valueAtPercent(const ColumnRange& range, double p);

// True when low <= v <= high.
bool rangeHolds(const ValueRange& range, double v);

// Number of records: the length of the longest cell list.
std::size_t recordCount(const Application& app);

// For every record, 1 when it passes the all-of test (a range of every column with a cell for it and
// all-of ranges holds its value) and the any-of test (no such column has any-of ranges, or one holds it).
std::vector<std::uint8_t> recordsPassing(const Application& app);

// One column's part in the filters: its cells and its range lists, null where it has none.
struct ColumnFilter {
    const CellList* cells;
    const RangeList* allOf;
    const RangeList* anyOf;
};

// The columns whose ranges can hold a record back, looked up once for many records.
struct RecordFilter {
    std::vector<ColumnFilter> columns;
};

// The filter of the current ranges; it points into the Application's containers.
RecordFilter recordFilter(const Application& app);

// recordsPassing's answers for the records first to end - 1, written to passing[0] to passing[end - first - 1].
void markRecordsPassing(const RecordFilter& filter, std::size_t first, std::size_t end, std::uint8_t* passing);

// The distinct column names in the order the header line first names them.
std::vector<std::string> columnNamesInFileOrder(const Application& app);

// The header of the distinct names, then every record that passes both filters, as LF-ended lines of
// comma-joined cell texts; a column without a cell for the record gives an empty field, and a text
// holding a double quote or a carriage return, or of blanks alone on its line, is quoted with its quotes
// doubled.
std::string selectionCsv(const Application& app);

// The entry of a per-column map for the name; null when there is none. A lookup never adds a key.
template <typename Value>
const Value* findColumn(const std::map<std::string, Value>& map, const std::string& name)
{
    const auto found = map.find(name);
    return found == map.end() ? nullptr : &found->second;
}

// The same lookup in a map the caller may change.
template <typename Value>
Value* findColumn(std::map<std::string, Value>& map, const std::string& name)
{
    return const_cast<Value*>(findColumn(std::as_const(map), name));
}
