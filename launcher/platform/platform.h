// platform - what the launcher does differently on each system: its own process, paths, files and
// folders, the run directories' locks, the font, the viewer's process and the signals passed on to it
// One implementation file per system, chosen by the build: posix.cpp or windows.cpp. Messages name the failed step in
// the launcher's words and end with the system's reason.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// [SECTION] Handles

// An open folder: a descriptor where the system has them, a handle elsewhere; noFolder for none.
using FolderHandle = std::intptr_t;
constexpr FolderHandle noFolder = -1;

// The permission bits a file is given, where the system has them.
using FileMode = unsigned;

// [SECTION] The launcher's own process

// Bit n of openStandardDescriptors's result: standard stream n (0 input, 1 output, 2 errors) was closed.
constexpr unsigned standardOutputClosed = 1u << 1;
constexpr unsigned standardErrorsClosed = 1u << 2;

// Opens the standard streams that are closed on the system's null device, so no file the launcher opens
// later takes their place and receives its messages; bit n of the result is set when stream n was closed.
unsigned openStandardDescriptors();

// A reader that went away must not end the launcher before its viewer: writes then fail quietly.
void ignoreBrokenPipes();

// The folder of the running program, so an installation works from any prefix; empty when unknown.
std::string programDirectory();

// The launcher's environment as NAME=value entries.
std::vector<std::string> processEnvironment();

// The processors this process may run on, at least 1.
unsigned processorsToRunOn();

// Why the viewer would find no window system to open its window on, or empty.
std::string windowSystemRefusal();

// [SECTION] Paths

// True when the path does not depend on the working directory.
bool isAbsolutePath(const std::string& path);

// The path made absolute against the working directory given.
std::string absolutePath(const std::string& path, const std::string& workingDirectory);

// The working directory; empty, with the reason in error, when it cannot be named (it was removed, or
// the path is too long).
std::string workingDirectory(std::string& error);

// The path of name in the folder, with the system's separator.
std::string pathInFolder(const std::string& folder, const std::string& name);

// The longest path a file can be opened by, in bytes.
std::size_t longestOpenablePath();

// Where the run directories live; empty, with the reason in refusal, when the user has no such place.
std::string userStateDirectory(std::string& refusal);

// [SECTION] Files

// The reason the table at path cannot be handed to the viewer as it stands (it is missing, a directory,
// unreadable, or a device that never ends), or empty when it can.
std::string tableFileRefusal(const std::string& path);

// What a path names, links followed.
enum class FileKind { missing, regular, other };
FileKind fileKind(const std::string& path);

// Reads a regular file to its end, or until take returns false, handing take each piece of at most
// pieceBytes, without changing it; false with the reason in error when it is no regular file or cannot be
// opened or read.
bool readRegularFile(const std::string& path, std::size_t pieceBytes, const std::function<bool(std::string_view)>& take,
                     std::string& error);

// The reason the path cannot take a finding, or empty: its folder must exist and be writable, and it
// must not be a directory, a device or other special file, or the table at tablePath (through any name).
std::string outputRefusal(const std::string& path, const std::string& tablePath);

// Whether two paths name the same file: the same last name in the same folder, however each is written.
bool sameOutput(const std::string& path, const std::string& other);

// The mode a new file of the user's gets, as the system's defaults for the process make it.
FileMode newFileMode();

// Copies the file name in the folder (a link there is not followed) to path: into a new file beside
// path, made lasting, given mode and renamed over path, so a link at path is replaced and path is either
// as it was or the whole copy. lineFeeds counts the copy's line feeds; false with the reason (the step
// and the system's word) in error.
bool installFile(FolderHandle folder, const char* name, const std::string& path, FileMode mode, std::size_t& lineFeeds,
                 std::string& error);

// [SECTION] Folders and run directories

// Opens the state directory, making it and its missing parents private to the user. The state directory
// and the folder holding it must be real directories owned by the user and writable by nobody else;
// noFolder on failure, with the reason in error.
FolderHandle openStateDirectory(const std::string& stateDir, std::string& error);

// Closes a folder the platform opened; noFolder is ignored.
void closeFolder(FolderHandle folder);

// What making or renaming an entry of a folder came to: done, the name taken already, or another failure.
enum class NameResult { done, taken, failed };

// Makes the directory name in the folder, private to the user; the reason when it is not done.
NameResult makeDirectoryIn(FolderHandle folder, const std::string& name, std::string& reason);

// Opens the directory name in the folder (a link is not followed), takes its lock without waiting, which
// it holds while open, and makes it private to the user; noFolder with the reason when it cannot.
FolderHandle openLockedDirectoryIn(FolderHandle folder, const std::string& name, std::string& reason);

// Renames the entry from to the name to in the folder unless that name is taken; the reason when it is
// not done.
NameResult renameIn(FolderHandle folder, const std::string& from, const std::string& to, std::string& reason);

// Removes the empty directory name from the folder.
void removeEmptyDirectoryIn(FolderHandle folder, const std::string& name);

// The real directories (never links) in the folder, by name.
std::vector<std::string> directoriesIn(FolderHandle folder);

// Removes the directory name in the folder with all it holds unless another process holds its lock.
void removeUnlockedDirectory(FolderHandle folder, const std::string& name);

// Writes bytes to the new file name in the folder, readable by the user alone; false with the reason.
bool writeNewFileIn(FolderHandle folder, const char* name, const std::string& bytes, std::string& error);

// Makes name in the folder stand for the file target: a link to it where the system makes links; false
// with the reason.
bool linkIn(FolderHandle folder, const char* name, const std::string& target, std::string& error);

// The bytes of the file name in the folder (a link there is not followed); empty when it cannot be read.
std::string readFileIn(FolderHandle folder, const char* name);

// True when the folder holds name, of any kind.
bool existsIn(FolderHandle folder, const char* name);

// Removes the file name from the folder, when it is there.
void removeFileIn(FolderHandle folder, const char* name);

// [SECTION] Random bytes

// Fills bytes with the system's randomness; without it, with bytes that still differ by process and time.
void randomBytes(unsigned char* bytes, std::size_t count);

// [SECTION] The font

// The file of DejaVu Sans, which the viewer is given as its font; empty when the system has none.
std::string findFont();

// [SECTION] The viewer's process and signals

// How the viewer's process ended, and the signal that ended the launcher's wait (0: none).
struct ViewerEnd {
    enum class Kind { exited, signalled, notStarted };
    Kind kind = Kind::notStarted;
    int code = 0;
    int launcherSignal = 0;
    std::string error;
};

// Runs the viewer in the run directory's folder, which the viewer inherits with its lock, and waits for
// it. The viewer ends with the launcher; the signals that would end the launcher meanwhile are passed on
// to it.
ViewerEnd runViewerProcess(const std::string& viewer, FolderHandle runFolder,
                           const std::vector<std::string>& environment);

// Ends the launcher by the signal given, as the default action would, or with 128 + its number.
[[noreturn]] void endBySignal(int signalNumber);

// The system's name of a signal, as "Terminated".
std::string signalName(int signalNumber);

// Shows a message on the desktop, detached, with a time limit, never waited for.
void notifyDesktop(const std::string& message);
