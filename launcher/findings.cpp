// findings - the selection and the picture: the viewer's variables for them and the records a selection
// holds; checking their paths and putting the copies in place is the system's (platform/platform.h)

#include "launcher.h"

#include <algorithm>
#include <cstring>

namespace {

bool isVariable(const std::string& entry, const char* name)
{
    const std::size_t length = std::strlen(name);
    return entry.size() > length && entry.compare(0, length, name) == 0 && entry[length] == '=';
}

}  // namespace

const char* const selectionInRun = "selection.csv";
const char* const pictureInRun = "picture.png";

std::vector<std::string> findingsEnvironment(const std::vector<std::string>& environment, bool selection, bool picture)
{
    // A variable of the user's own would have the viewer write somewhere the launcher never checked.
    std::vector<std::string> given;
    for (const std::string& entry : environment) {
        if (!isVariable(entry, selectionFileVariable) && !isVariable(entry, pictureFileVariable)) {
            given.push_back(entry);
        }
    }
    if (selection) given.push_back(std::string(selectionFileVariable) + "=" + selectionInRun);
    if (picture) given.push_back(std::string(pictureFileVariable) + "=" + pictureInRun);
    return given;
}

bool countTableRecords(const std::string& path, std::size_t& records)
{
    // The table check reads the file as the viewer's loader does, through the same format module.
    TableFacts facts;
    std::string error;
    if (!checkTableFile(path, facts, error)) return false;
    records = recordsOf(facts);
    return true;
}

bool countTableRecords(TableHandle table, std::size_t& records)
{
    TableFacts facts;
    std::string error;
    // A file that grows as it is read, or reads as 256 GiB as /proc/self/pagemap does, is not counted.
    if (!checkOpenTable(table, countBudgetSeconds, facts, error) || facts.cutShort) return false;
    records = recordsOf(facts);
    return true;
}
