// selection_child - loads a table as the viewer does and writes its selection, with every record passing, and
// the fields the viewer holds; run by the readers' round-trip test
// Usage: selection_child TABLE SELECTION FIELDS. FIELDS gets a JSON object: "names", the distinct column
// names in header order, and "records", each record's texts (empty where a column has no cell), every byte a
// character of the same code. Exit code 0 when both were written, 1 when not, 2 on bad usage.

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "app/application.h"

namespace {

// A JSON string whose characters' codes are the text's bytes.
std::string jsonText(const std::string& text)
{
    std::string json = "\"";
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte >= 0x7F || c == '"' || c == '\\') {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
            json += escaped;
        } else {
            json += c;
        }
    }
    return json + "\"";
}

std::string jsonList(const std::vector<std::string>& texts)
{
    std::string json = "[";
    for (std::size_t i = 0; i < texts.size(); ++i) json += (i > 0 ? "," : "") + jsonText(texts[i]);
    return json + "]";
}

bool writeAll(const char* path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out << bytes;
    return static_cast<bool>(out.flush());
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 4) return 2;
    Application app;
    loadDataFile(app, argv[1]);
    const std::vector<std::string> names = columnNamesInFileOrder(app);
    std::string fields = "{\"names\":" + jsonList(names) + ",\"records\":[";
    for (std::size_t r = 0; r < recordCount(app); ++r) {
        std::vector<std::string> record;
        for (const std::string& name : names) {
            const CellList& cells = app.columns.at(name);
            record.push_back(r < cells.size() ? cells[r].text : "");
        }
        fields += (r > 0 ? "," : "") + jsonList(record);
    }
    fields += "]}\n";
    return writeAll(argv[2], selectionCsv(app)) && writeAll(argv[3], fields) ? 0 : 1;
}
