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

// Writes a message to stderr without ever waiting long: it waits up to a tenth of a second for stderr to
// take bytes (no wait once a wait ran out, until a write goes through), writes at most an atomic pipe write
// at a time, and drops what stderr does not take.
void writeToErrors(std::string_view text);

// The bytes of messages writeToErrors dropped so far.
std::uint64_t droppedErrorBytes();

// Whether stderr is a terminal, where a message may be rewritten in place.
bool errorsAreTerminal();

// Gives the memory the launcher freed back to the system, so that what the table check used does not stay
// the launcher's while the viewer runs.
void releaseFreedMemory();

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

// An open regular file that the table check and the record count read, through one descriptor.
using TableHandle = std::intptr_t;
constexpr TableHandle noTable = -1;

// Opens the regular file at path for the check; noTable with the reason when it is no regular file or
// cannot be opened.
TableHandle openRegularTable(const std::string& path, std::string& error);

// Reads the table's next bytes, up to size; the bytes read (0 at its end), or -1 with the reason.
long long readTable(TableHandle table, char* bytes, std::size_t size, std::string& error);

// Makes the next read start at the table's first byte again; false with the reason.
bool rewindTable(TableHandle table, std::string& error);

// Closes a table the platform opened; noTable is ignored.
void closeTable(TableHandle table);

// How copying a table that is not a regular file came to an end.
struct StreamCopy {
    enum class Result { done, failed, signalled };
    Result result = Result::failed;
    // The signal that ended the copy, which the launcher then ends by.
    int signal = 0;
    // The table is a terminal, not a pipe.
    bool terminal = false;
    std::uint64_t bytes = 0;
    std::string error;
};

// Reads the table at path, a pipe, a named pipe or a terminal, once and to its end into the new file name in
// the folder (readable by the user alone), handing take each piece as it comes and progress the bytes so
// far. A signal that would end the launcher ends the copy at once, waiting or not; the copy's file stays.
StreamCopy copyStreamIn(const std::string& path, FolderHandle folder, const char* name,
                        const std::function<void(std::string_view)>& take,
                        const std::function<void(std::uint64_t)>& progress);

// What a path names, links followed.
enum class FileKind { missing, regular, other };
FileKind fileKind(const std::string& path);

// Reads a regular file to its end, or until take returns false, handing take each piece of at most
// pieceBytes, without changing it; false with the reason in error when it is no regular file or cannot be
// opened or read.
bool readRegularFile(const std::string& path, std::size_t pieceBytes, const std::function<bool(std::string_view)>& take,
                     std::string& error);

// The mode a new file of the user's gets, as the system's defaults for the process make it.
FileMode newFileMode();

// [SECTION] The findings' places

// A file's identity where the system gives one. Two names of one file have the same identity on most file
// systems, not on all: some give each spelling of one name its own.
struct FileIdentity {
    bool known = false;
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
};

inline bool sameIdentity(const FileIdentity& one, const FileIdentity& other)
{
    return one.known && other.known && one.device == other.device && one.inode == other.inode;
}

// The identity of the file a path names, links followed; unknown when there is none.
FileIdentity identityOf(const std::string& path);

// The last name of path, the one its folder holds; empty when path ends in a separator.
std::string fileNameOf(const std::string& path);

// True when the system takes the two names in one folder for one file on every file system: when they are
// equal, and where names are alike whatever their case, when they differ only in case.
bool namesOneFile(const std::string& one, const std::string& other);

// Opens the folder path names its file in, once, so that every later step on that file goes through this
// folder whatever happens to the path meanwhile. The folder must exist and be a directory the launcher
// may write in; noFolder, with the refusal's one line, when not.
FolderHandle openOutputFolder(const std::string& path, std::string& refusal);

// The reason the name in the folder (path as the user gave it, for the words) cannot take a finding, or
// empty: it must be missing, a regular file or a link to one or to nothing, never a directory, a device or
// other special file, a link to one, or a file its folder lists under another spelling of the name (as a
// file system that takes names alike whatever their case does), and its folder must lie outside the system's files of
// processes, devices and the kernel.
std::string outputNameRefusal(FolderHandle folder, const std::string& name, const std::string& path);

// The identity of what the name in the folder leads to, links followed; unknown when nothing.
FileIdentity identityIn(FolderHandle folder, const std::string& name);

// The identity of an open folder; unknown when it cannot be told.
FileIdentity identityOfFolder(FolderHandle folder);

// The identity of the folder path names its file in, links followed; unknown when there is none.
FileIdentity identityOfFolderOf(const std::string& path);

// What putting a copy in place came to: done, refused because the name leads to a file to be spared, or
// another failure.
enum class InstallResult { done, spared, failed };

// Copies the file name in the folder from (a link there is not followed) to the name toName in the folder
// to: into a new file made there, made lasting, given mode and renamed over toName, so a link at toName is
// replaced and toName is either as it was or the whole copy. Right before the rename, a file at toName
// that is one of spared, or that its folder lists under another spelling of toName, is left alone
// (spared). No new file stays behind, also when a signal ends the
// launcher meanwhile. lineFeeds counts the copy's line feeds and installed is the copy's identity; the
// reason (the step and the system's word) in error when not done.
InstallResult installFileIn(FolderHandle from, const char* name, FolderHandle to, const std::string& toName,
                            const std::vector<FileIdentity>& spared, FileMode mode, std::size_t& lineFeeds,
                            FileIdentity& installed, std::string& error);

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

// True when the entry name in the folder was last changed more than the seconds given ago.
bool changedLongerAgoIn(FolderHandle folder, const std::string& name, long seconds);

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
    // The viewer did not end within viewerGraceSeconds of the signal passed on, and was killed.
    bool killedAfterGrace = false;
    std::string error;
    // The viewer exited without the log's shutdown lines: something ended it on its way, not its user.
    bool unfinished = false;
};

// How long a viewer may take to end after a signal passed on to it before it is killed: SDL only queues
// the quit, which a viewer still loading its table does not see.
constexpr int viewerGraceSeconds = 3;

// Runs the viewer in the run directory's folder, which the viewer inherits with its lock, and waits for
// it. The viewer ends with the launcher; the signals that would end the launcher meanwhile are passed on
// to it, and a viewer that does not end within viewerGraceSeconds of one is killed. Its stderr comes
// through the launcher, which passes it on with writeToErrors.
ViewerEnd runViewerProcess(const std::string& viewer, FolderHandle runFolder,
                           const std::vector<std::string>& environment);

// Ends the launcher by the signal given, as the default action would, or with 128 + its number.
[[noreturn]] void endBySignal(int signalNumber);

// The system's name of a signal, as "Terminated".
std::string signalName(int signalNumber);

// Shows a message on the desktop, detached, with a time limit, never waited for.
void notifyDesktop(const std::string& message);
