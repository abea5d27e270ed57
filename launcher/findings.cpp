// findings - the selection and the picture: the paths they may go to, the viewer's variables for them,
// and their copies from the run directory to the user's paths, each whole or not at all

#include "launcher.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/files.h"

namespace {

// The folder a path names its file in: "." for a bare name, "/" for a name at the root.
std::string folderOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string lastNameOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool isVariable(const std::string& entry, const char* name)
{
    const std::size_t length = std::strlen(name);
    return entry.size() > length && entry.compare(0, length, name) == 0 && entry[length] == '=';
}

// Copies from one descriptor to the other, counting line feeds; the failed step's words, or null.
const char* copyBytes(int from, int to, std::size_t& lineFeeds)
{
    char chunk[65536];
    for (;;) {
        const ssize_t got = read(from, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return "cannot read the viewer's file";
        if (got == 0) return nullptr;
        for (ssize_t i = 0; i < got; ++i) lineFeeds += chunk[i] == '\n';
        if (!writeAll(to, std::string_view(chunk, static_cast<std::size_t>(got)))) return "cannot write the copy";
    }
}

}  // namespace

const char* const selectionInRun = "selection.csv";
const char* const pictureInRun = "picture.png";

std::string outputRefusal(const std::string& path, const std::string& tablePath)
{
    if (path.empty()) return "the file name is empty";
    // "out/" or "out/." can only name a folder.
    const std::string last = lastNameOf(path);
    if (last.empty() || last == "." || last == "..") return quotedName(path) + " names a folder, not a file";
    const std::string folder = folderOf(path);
    struct stat status {};
    if (stat(folder.c_str(), &status) != 0) {
        return "cannot write " + quotedName(path) + ": its folder " + quotedName(folder) + ": " + std::strerror(errno);
    }
    if (!S_ISDIR(status.st_mode)) {
        return "cannot write " + quotedName(path) + ": its folder " + quotedName(folder) + " is not a directory";
    }
    // The effective user writes the file, root and a read-only file system included.
    if (faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) != 0) {
        return "cannot write in the folder " + quotedName(folder) + " of " + quotedName(path) + ": " +
               std::strerror(errno);
    }
    if (lstat(path.c_str(), &status) != 0) return "";
    // A link is replaced, so only where it leads to a directory or the table is it looked through.
    struct stat target = status;
    if (S_ISLNK(status.st_mode) && stat(path.c_str(), &target) != 0) return "";
    if (S_ISDIR(target.st_mode)) return quotedName(path) + " is a directory";
    if (!S_ISREG(status.st_mode) && !S_ISLNK(status.st_mode)) {
        return quotedName(path) + " is a device or other special file, not a regular file";
    }
    struct stat table {};
    if (stat(tablePath.c_str(), &table) == 0 && table.st_dev == target.st_dev && table.st_ino == target.st_ino) {
        return quotedName(path) + " is the table itself";
    }
    return "";
}

bool sameOutput(const std::string& path, const std::string& other)
{
    if (lastNameOf(path) != lastNameOf(other)) return false;
    struct stat folder {};
    struct stat otherFolder {};
    if (stat(folderOf(path).c_str(), &folder) != 0 || stat(folderOf(other).c_str(), &otherFolder) != 0) {
        return path == other;
    }
    return folder.st_dev == otherFolder.st_dev && folder.st_ino == otherFolder.st_ino;
}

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

bool installFile(int dirFd, const char* name, const std::string& path, mode_t mode, std::size_t& lineFeeds,
                 std::string& error)
{
    lineFeeds = 0;
    const int from = openat(dirFd, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (from < 0) {
        error = errno == ENOENT ? std::string("the viewer wrote none")
                                : std::string("cannot open the viewer's file: ") + std::strerror(errno);
        return false;
    }
    struct stat status {};
    if (fstat(from, &status) != 0 || !S_ISREG(status.st_mode)) {
        error = "the viewer's file is not a regular file";
        close(from);
        return false;
    }
    // Made in path's folder, so that the rename never crosses file systems.
    std::string temporary = folderOf(path) + "/.vindrasolek-XXXXXX";
    const int to = mkostemp(temporary.data(), O_CLOEXEC);
    if (to < 0) {
        error = std::string("cannot make a new file in its folder: ") + std::strerror(errno);
        close(from);
        return false;
    }
    const char* failedStep = copyBytes(from, to, lineFeeds);
    int failure = errno;
    close(from);
    const auto fail = [&](const char* words) {
        failedStep = words;
        failure = errno;
    };
    if (failedStep == nullptr && fsync(to) != 0) fail("cannot sync the copy to the disk");
    if (failedStep == nullptr && fchmod(to, mode) != 0) fail("cannot set the copy's mode");
    if (close(to) != 0 && failedStep == nullptr) fail("cannot write the copy");
    if (failedStep == nullptr && rename(temporary.c_str(), path.c_str()) != 0) {
        fail("cannot rename the copy into place");
    }
    if (failedStep != nullptr) {
        unlink(temporary.c_str());
        error = std::string(failedStep) + ": " + std::strerror(failure);
        return false;
    }
    // The new name itself is made lasting too; a folder that cannot be synced leaves the file in place.
    const int folder = open(folderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        fsync(folder);
        close(folder);
    }
    return true;
}

bool countTableRecords(const std::string& path, std::size_t& records)
{
    // The table check reads the file as the viewer's loader does, through the same format module.
    TableFacts facts;
    std::string error;
    if (!checkTableFile(path, facts, error)) return false;
    records = 0;
    for (const CheckedColumn& column : facts.columns) records = std::max(records, column.values);
    return true;
}
