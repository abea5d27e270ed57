// selection - the records that pass the ranges, written back out as comma-separated text
// The table as the viewer holds it: one column per distinct name, record r the r-th cell of each; a field
// other readers would split differently is quoted.

#include "data/dataset.h"

#include <unordered_set>

#include "app/application.h"

namespace {

// Appends a field as RFC 4180 writes it. The viewer's fields hold no comma and no line feed; of the other
// bytes only a double quote and a carriage return change where a CSV reader ends a field or a line, so a
// field holding one is quoted and its quotes doubled. A field of blanks alone on its line is quoted too,
// as pandas skips a line of blanks as an empty one. Every other field stays as it is.
void appendField(std::string& csv, std::string_view field, bool aloneOnLine)
{
    const bool blanksAlone = aloneOnLine && field.find_first_not_of(" \t") == std::string_view::npos;
    if (field.find_first_of("\"\r") == std::string_view::npos && !blanksAlone) {
        csv += field;
        return;
    }
    csv += '"';
    for (const char c : field) {
        if (c == '"') csv += '"';
        csv += c;
    }
    csv += '"';
}

}  // namespace

std::vector<std::string> columnNamesInFileOrder(const Application& app)
{
    // A name the header repeats has one cell list, so it is one column here, where it first appeared.
    std::vector<std::string> names;
    std::unordered_set<std::string_view> seen;
    for (const AxisSlot& slot : app.savedAxes) {
        if (seen.insert(slot.name).second) names.push_back(slot.name);
    }
    return names;
}

std::string selectionCsv(const Application& app)
{
    const std::vector<std::string> names = columnNamesInFileOrder(app);
    std::vector<const CellList*> cells;
    std::string csv;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i > 0) csv += ',';
        appendField(csv, names[i], names.size() == 1);
        cells.push_back(findColumn(app.columns, names[i]));
    }
    csv += '\n';
    const std::vector<std::uint8_t> passing = recordsPassing(app);
    for (std::size_t r = 0; r < passing.size(); ++r) {
        if (!passing[r]) continue;
        for (std::size_t i = 0; i < cells.size(); ++i) {
            if (i > 0) csv += ',';
            // A column without a cell r, from a short line, gives an empty field.
            if (cells[i] != nullptr && r < cells[i]->size()) appendField(csv, (*cells[i])[r].text, cells.size() == 1);
        }
        csv += '\n';
    }
    return csv;
}
