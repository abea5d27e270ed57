// selection - the records that pass the ranges, written back out as comma-separated text
// The table as the viewer holds it: one column per distinct name, record r the r-th cell of each.

#include "data/dataset.h"

#include <unordered_set>

#include "app/application.h"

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
        csv += names[i];
        cells.push_back(findColumn(app.columns, names[i]));
    }
    csv += '\n';
    const std::vector<std::uint8_t> passing = recordsPassing(app);
    for (std::size_t r = 0; r < passing.size(); ++r) {
        if (!passing[r]) continue;
        for (std::size_t i = 0; i < cells.size(); ++i) {
            if (i > 0) csv += ',';
            // A column without a cell r, from a short line, gives an empty field.
            if (cells[i] != nullptr && r < cells[i]->size()) csv += (*cells[i])[r].text;
        }
        csv += '\n';
    }
    return csv;
}
