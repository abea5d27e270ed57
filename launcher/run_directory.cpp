// run_directory - where each run of the viewer works: run directories' names, pruning the old ones, and
// config.txt and the font in a new one

#include "launcher.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <functional>

namespace {

// Run directory names: runNameStamp's time, then six random letters and digits, as
// 20261220-143005-123456-Ab3xYz. The fixed width makes the names sort by age.
constexpr std::size_t stampLength = 22;
constexpr std::size_t runNameLength = 29;

// A run directory while it is made: pruning never takes such a name.
const char* const unfinishedPrefix = ".unfinished-";

// How old an unfinished run directory must be before pruning takes it.
constexpr long unfinishedSeconds = 60;

bool isRunDirectoryName(const std::string& name)
{
    if (name.size() != runNameLength) return false;
    for (std::size_t i = 0; i < stampLength; ++i) {
        const bool dash = i == 8 || i == 15;
        if (dash ? name[i] != '-' : (name[i] < '0' || name[i] > '9')) return false;
    }
    return name[stampLength] == '-';
}

std::string randomLetters(std::size_t count)
{
    static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    unsigned char bytes[16] = {};
    randomBytes(bytes, sizeof bytes);
    std::string out;
    for (std::size_t i = 0; i < count; ++i) out += letters[bytes[i % sizeof bytes] % (sizeof letters - 1)];
    return out;
}

}  // namespace

std::string runNameStamp(long seconds, long microseconds)
{
    const std::time_t time = seconds;
    // The launcher has one thread, so gmtime's one result cannot be overwritten meanwhile.
    std::tm utc{};
    if (const std::tm* converted = std::gmtime(&time)) utc = *converted;
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &utc);
    char micro[16];
    std::snprintf(micro, sizeof micro, "-%06ld", microseconds);
    return std::string(stamp) + micro;
}

std::string runNameStampNow()
{
    const auto sinceEpoch = std::chrono::system_clock::now().time_since_epoch();
    const long long micro = std::chrono::duration_cast<std::chrono::microseconds>(sinceEpoch).count();
    // Whole seconds and the microseconds after them, also before 1970.
    long long seconds = micro / 1000000;
    long long rest = micro % 1000000;
    if (rest < 0) {
        rest += 1000000;
        --seconds;
    }
    return runNameStamp(static_cast<long>(seconds), static_cast<long>(rest));
}

std::string runDirectoryName()
{
    return runNameStampNow() + "-" + randomLetters(6);
}

std::string unfinishedRunDirectoryName()
{
    return unfinishedPrefix + randomLetters(12);
}

bool makeRunDirectory(FolderHandle state, RunDirectory& run, std::string& error)
{
    // Made and locked under a name pruning passes over, then renamed into place: no other launcher ever
    // sees it unlocked.
    std::string unfinished;
    std::string reason;
    for (int attempt = 0;; ++attempt) {
        unfinished = unfinishedRunDirectoryName();
        const NameResult made = makeDirectoryIn(state, unfinished, reason);
        if (made == NameResult::done) break;
        if (made == NameResult::failed || attempt == 100) {
            error = "cannot make a run directory: " + reason;
            return false;
        }
    }
    const FolderHandle folder = openLockedDirectoryIn(state, unfinished, reason);
    if (folder == noFolder) {
        error = "cannot lock a new run directory: " + reason;
        removeEmptyDirectoryIn(state, unfinished);
        return false;
    }
    for (int attempt = 0;; ++attempt) {
        const std::string name = runDirectoryName();
        const NameResult renamed = renameIn(state, unfinished, name, reason);
        if (renamed == NameResult::done) {
            run.folder = folder;
            run.name = name;
            return true;
        }
        if (renamed == NameResult::failed || attempt == 100) {
            error = "cannot name a new run directory: " + reason;
            closeFolder(folder);
            removeEmptyDirectoryIn(state, unfinished);
            return false;
        }
    }
}

void pruneRunDirectories(FolderHandle state, const std::string& keep, std::size_t kept, const std::string& now)
{
    std::vector<std::string> names;
    for (const std::string& name : directoriesIn(state)) {
        // One left unfinished by a launcher that was killed as it made it; a launcher makes its own in
        // well under a minute, and one still at work holds its lock.
        if (name.compare(0, std::strlen(unfinishedPrefix), unfinishedPrefix) == 0) {
            if (changedLongerAgoIn(state, name, unfinishedSeconds)) removeUnlockedDirectory(state, name);
            continue;
        }
        if (!isRunDirectoryName(name) || name == keep) continue;
        if (name.compare(0, stampLength, now) > 0) continue;
        names.push_back(name);
    }
    std::sort(names.begin(), names.end(), std::greater<>());
    // The directory being started takes one of the kept places.
    for (std::size_t i = kept > 0 ? kept - 1 : 0; i < names.size(); ++i) removeUnlockedDirectory(state, names[i]);
}

bool prepareRunDirectory(FolderHandle run, const std::string& config, const std::string& font, std::string& error)
{
    std::string reason;
    if (!writeNewFileIn(run, configFileName, config, reason)) {
        error = std::string("cannot write ") + configFileName + " in the run directory: " + reason;
        return false;
    }
    const std::string fontFile = fontFileName(viewerFontFamily);
    if (!font.empty() && !linkIn(run, fontFile.c_str(), font, reason)) {
        error = "cannot link " + fontFile + " in the run directory: " + reason;
        return false;
    }
    return true;
}
