// findings - the selection and the picture: the viewer's variables for them and the records a selection
// holds; checking their paths and putting the copies in place is the system's (platform/platform.h)

#include "launcher.h"

#include <algorithm>
#include <cstring>
#include <utility>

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

FindingPlaces::~FindingPlaces()
{
    closeFolder(selection.folder);
    closeFolder(picture.folder);
}

bool sameIgnoringCase(const std::string& one, const std::string& other)
{
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    return one.size() == other.size() &&
           std::equal(one.begin(), one.end(), other.begin(), [&](char a, char b) { return lower(a) == lower(b); });
}

namespace {

// Opens one place and checks it against the table; the refusal, or empty.
std::string openPlace(const std::string& path, const std::string& tablePath, const FileIdentity& table,
                      FindingPlace& place)
{
    place.path = path;
    std::string refusal;
    place.folder = openOutputFolder(path, refusal);
    if (place.folder == noFolder) return refusal;
    place.name = fileNameOf(path);
    if (sameIdentity(identityIn(place.folder, place.name), table)) return quotedName(path) + " is the table itself";
    if (sameIdentity(identityOfFolder(place.folder), identityOfFolderOf(tablePath)) &&
        sameIgnoringCase(place.name, fileNameOf(tablePath))) {
        return quotedName(path) + " differs from the table's name only in case, which some file systems take "
                                  "for the table itself";
    }
    place.takenAtStart = existsIn(place.folder, place.name.c_str());
    return outputNameRefusal(place.folder, place.name, path);
}

}  // namespace

std::string openFindingPlaces(const std::string& selection, const std::string& picture, const std::string& tablePath,
                              FindingPlaces& places)
{
    places.table = identityOf(tablePath);
    for (const auto& [path, place] : {std::pair{&selection, &places.selection}, std::pair{&picture, &places.picture}}) {
        if (path->empty()) continue;
        const std::string refusal = openPlace(*path, tablePath, places.table, *place);
        if (!refusal.empty()) return refusal;
    }
    if (selection.empty() || picture.empty()) return "";
    if (sameIdentity(identityIn(places.selection.folder, places.selection.name),
                     identityIn(places.picture.folder, places.picture.name))) {
        return "--selection and --picture name the same file, " + quotedName(picture);
    }
    if (!sameIdentity(identityOfFolder(places.selection.folder), identityOfFolder(places.picture.folder))) return "";
    if (namesOneFile(places.selection.name, places.picture.name)) {
        return "--selection and --picture name the same file, " + quotedName(picture);
    }
    if (sameIgnoringCase(places.selection.name, places.picture.name)) {
        return "--selection and --picture name files whose names differ only in case, which some file systems "
               "take for one: " +
               quotedName(selection) + " and " + quotedName(picture);
    }
    return "";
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
