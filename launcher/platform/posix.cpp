// posix - the launcher on POSIX systems (Linux): descriptors, paths under /, files made and replaced
// through descriptors, run directories locked with flock, fontconfig, fork and exec, signals passed on
// Every folder is reached through a descriptor, so what is checked is what is used.

#include "platform/platform.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <pwd.h>
#include <sched.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/random.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include "launcher.h"
#include "platform/files.h"
#include "terminal_text.h"

namespace {

// [SECTION] Paths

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

std::string homeDirectory()
{
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] != '\0') return home;
    const passwd* user = getpwuid(getuid());
    return user != nullptr && user->pw_dir != nullptr ? user->pw_dir : "";
}

// Where the run directories live: $XDG_STATE_HOME/vindrasolek when that is an absolute path, else
// HOME/.local/state/vindrasolek; empty when neither gives an absolute path.
std::string stateDirectory(const char* xdgStateHome, const char* home)
{
    // A relative or empty XDG_STATE_HOME is invalid and is ignored.
    if (xdgStateHome != nullptr && xdgStateHome[0] == '/') return std::string(xdgStateHome) + "/vindrasolek";
    if (home != nullptr && home[0] == '/') return std::string(home) + "/.local/state/vindrasolek";
    return "";
}

// [SECTION] Files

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

// [SECTION] Folders

constexpr mode_t privateMode = 0700;

// Why an open directory is not safe to work in, or empty: it must be the user's and writable by nobody else.
std::string ownershipProblem(int fd)
{
    struct stat status {};
    if (fstat(fd, &status) != 0) return std::strerror(errno);
    if (!S_ISDIR(status.st_mode)) return "not a directory";
    if (status.st_uid != geteuid()) return "owned by another user";
    if ((status.st_mode & (S_IWGRP | S_IWOTH)) != 0) return "writable by others than its owner";
    return "";
}

// Opens the directory name in parent (or the path, for AT_FDCWD) without following a link; made with
// mode 0700 when missing. -1 with the reason in error.
int openOrMakeDirectory(int parent, const std::string& name, const std::string& shownPath, std::string& error)
{
    const int flags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
    bool made = false;
    int fd = openat(parent, name.c_str(), flags);
    if (fd < 0 && errno == ENOENT) {
        if (mkdirat(parent, name.c_str(), privateMode) == 0) {
            made = true;
        } else if (errno != EEXIST) {
            error = "cannot make " + quotedName(shownPath) + ": " + std::strerror(errno);
            return -1;
        }
        fd = openat(parent, name.c_str(), flags);
    }
    if (fd < 0) {
        struct stat status {};
        if (errno == ELOOP || (errno == ENOTDIR && fstatat(parent, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 &&
                               S_ISLNK(status.st_mode))) {
            error = "the state folder " + quotedName(shownPath) + " is a symbolic link, not a directory";
        } else {
            error = "cannot open " + quotedName(shownPath) + ": " + std::strerror(errno);
        }
        return -1;
    }
    // The umask takes rights away from mkdirat's mode; the owner needs all three.
    if (made) fchmod(fd, privateMode);
    return fd;
}

// Makes the missing folders of path up to (not including) its last part, each with mode 0700.
bool makeParents(const std::string& path, std::string& error)
{
    for (std::size_t at = path.find('/', 1); at != std::string::npos; at = path.find('/', at + 1)) {
        const std::string part = path.substr(0, at);
        if (mkdir(part.c_str(), privateMode) == 0) {
            chmod(part.c_str(), privateMode);
        } else if (errno != EEXIST) {
            error = "cannot make " + quotedName(part) + ": " + std::strerror(errno);
            return false;
        }
    }
    return true;
}

// Removes everything inside the open directory, never following a link; false when something stays.
bool removeContents(int fd)
{
    const int listed = dup(fd);
    if (listed < 0) return false;
    DIR* dir = fdopendir(listed);
    if (dir == nullptr) {
        close(listed);
        return false;
    }
    bool all = true;
    std::vector<std::string> names;
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") names.push_back(name);
    }
    closedir(dir);
    for (const std::string& name : names) {
        if (unlinkat(fd, name.c_str(), 0) == 0) continue;
        const int inner = openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (inner < 0) {
            all = false;
            continue;
        }
        all = removeContents(inner) && all;
        close(inner);
        if (unlinkat(fd, name.c_str(), AT_REMOVEDIR) != 0) all = false;
    }
    return all;
}

// [SECTION] The font

const char* const debianFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const char* const fontFamily = "DejaVu Sans";

// How long fontconfig may take to answer before the launcher stops waiting and ends it.
constexpr int fontLookupMilliseconds = 5000;

bool isReadableFile(const std::string& path)
{
    struct stat status {};
    return stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) && access(path.c_str(), R_OK) == 0;
}

int millisecondsSince(const timespec& start)
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int>((now.tv_sec - start.tv_sec) * 1000 + (now.tv_nsec - start.tv_nsec) / 1000000);
}

// What fc-match answers for DejaVu Sans: the family it chose, a line feed, and its file; empty when
// fontconfig is missing, fails or takes longer than fontLookupMilliseconds (then it is ended).
std::string askFontconfig()
{
    int pipeEnds[2];
    if (pipe2(pipeEnds, O_CLOEXEC) != 0) return "";
    const pid_t launcher = getpid();
    const pid_t child = fork();
    if (child == 0) {
        // A lookup that hangs must not outlive the launcher.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != launcher) _exit(127);
        dup2(pipeEnds[1], STDOUT_FILENO);
        const int devNull = open("/dev/null", O_RDWR);
        if (devNull >= 0) {
            dup2(devNull, STDIN_FILENO);
            dup2(devNull, STDERR_FILENO);
        }
        execlp("fc-match", "fc-match", "--format=%{family[0]}\n%{file}", "DejaVu Sans:style=Book",
               static_cast<char*>(nullptr));
        _exit(127);
    }
    close(pipeEnds[1]);
    std::string answer;
    if (child > 0) {
        timespec start{};
        clock_gettime(CLOCK_MONOTONIC, &start);
        bool inTime = true;
        char chunk[512];
        for (;;) {
            const int left = fontLookupMilliseconds - millisecondsSince(start);
            pollfd ready{pipeEnds[0], POLLIN, 0};
            const int polled = left > 0 ? poll(&ready, 1, left) : 0;
            if (polled < 0 && errno == EINTR) continue;
            if (polled <= 0) {
                inTime = false;
                break;
            }
            const ssize_t got = read(pipeEnds[0], chunk, sizeof chunk);
            if (got > 0) {
                answer.append(chunk, static_cast<std::size_t>(got));
            } else if (got == 0 || errno != EINTR) {
                break;
            }
        }
        if (!inTime) kill(child, SIGKILL);
        int status = 0;
        while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
        if (!inTime || !WIFEXITED(status) || WEXITSTATUS(status) != 0) answer.clear();
    }
    close(pipeEnds[0]);
    return answer;
}

// [SECTION] The viewer's process and signals

// The signals sent to the launcher that are passed on to its viewer.
constexpr int passedSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM};
constexpr std::size_t passedCount = sizeof passedSignals / sizeof passedSignals[0];

// The viewer's process id while it runs, and the last signal passed on; a handler reaches nothing else.
volatile sig_atomic_t viewerPid = 0;
volatile sig_atomic_t passedSignal = 0;

void passOn(int signalNumber)
{
    const int saved = errno;
    passedSignal = signalNumber;
    if (viewerPid > 0) kill(static_cast<pid_t>(viewerPid), signalNumber);
    errno = saved;
}

// How long a desktop notification may take before it is ended.
constexpr unsigned notifySeconds = 10;

// The child's signals as a new program expects them: default dispositions, the mask given.
void resetSignals(const sigset_t& mask)
{
    for (const int s : passedSignals) signal(s, SIG_DFL);
    signal(SIGPIPE, SIG_DFL);
    sigprocmask(SIG_SETMASK, &mask, nullptr);
}

// In the child: the viewer ends with the launcher, keeps the run directory's descriptor (and its lock),
// works in it and gets the environment given; on failure the errno goes back through the pipe.
[[noreturn]] void execViewer(const std::string& viewer, int runFd, char* const* environment, pid_t launcher,
                             int errorPipe, const sigset_t& mask)
{
    int error = 0;
    // The death signal is set after the fork: the launcher may have ended before, which getppid shows.
    if (prctl(PR_SET_PDEATHSIG, SIGTERM) != 0 || getppid() != launcher) {
        error = ESRCH;
    } else if (fcntl(runFd, F_SETFD, 0) != 0 || fchdir(runFd) != 0) {
        error = errno;
    } else {
        resetSignals(mask);
        char* const argv[] = {const_cast<char*>(viewer.c_str()), nullptr};
        execve(viewer.c_str(), argv, environment);
        error = errno;
    }
    ssize_t ignored = write(errorPipe, &error, sizeof error);
    (void)ignored;
    _exit(127);
}

}  // namespace

unsigned openStandardDescriptors()
{
    unsigned closed = 0;
    for (int fd = 0; fd <= 2; ++fd) {
        if (fcntl(fd, F_GETFD) != -1) continue;
        closed |= 1u << fd;
        // open takes the lowest free descriptor, which is this one.
        const int opened = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
        if (opened >= 0 && opened != fd) close(opened);
    }
    return closed;
}

void ignoreBrokenPipes()
{
    signal(SIGPIPE, SIG_IGN);
}

std::string programDirectory()
{
    char path[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0) return "";
    const std::string program(path, static_cast<std::size_t>(length));
    return program.substr(0, program.rfind('/'));
}

std::vector<std::string> processEnvironment()
{
    std::vector<std::string> entries;
    for (char** entry = environ; *entry != nullptr; ++entry) entries.emplace_back(*entry);
    return entries;
}

unsigned processorsToRunOn()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0) return 1;
    const int count = CPU_COUNT(&set);
    return count < 1 ? 1 : static_cast<unsigned>(count);
}

std::string windowSystemRefusal()
{
    return displayRefusal(std::getenv("DISPLAY"), std::getenv("WAYLAND_DISPLAY"), std::getenv("SDL_VIDEODRIVER"));
}

bool isAbsolutePath(const std::string& path)
{
    return !path.empty() && path[0] == '/';
}

std::string absolutePath(const std::string& path, const std::string& workingDirectory)
{
    if (isAbsolutePath(path)) return path;
    if (!workingDirectory.empty() && workingDirectory.back() == '/') return workingDirectory + path;
    return workingDirectory + "/" + path;
}

std::string workingDirectory(std::string& error)
{
    errno = 0;
    std::string path(256, '\0');
    while (getcwd(path.data(), path.size()) == nullptr) {
        if (errno != ERANGE) {
            error = std::strerror(errno != 0 ? errno : ENOENT);
            return "";
        }
        path.resize(path.size() * 2);
    }
    path.resize(std::strlen(path.c_str()));
    // A working directory that was removed reads as "(unreachable)/...".
    if (path.empty() || path[0] != '/') {
        error = std::strerror(errno != 0 ? errno : ENOENT);
        return "";
    }
    return path;
}

std::string pathInFolder(const std::string& folder, const std::string& name)
{
    return folder + "/" + name;
}

std::size_t longestOpenablePath()
{
    return PATH_MAX - 1;
}

std::string userStateDirectory(std::string& refusal)
{
    const std::string home = homeDirectory();
    const std::string stateDir = stateDirectory(std::getenv("XDG_STATE_HOME"), home.c_str());
    if (stateDir.empty()) {
        refusal = "no place for the run directory: HOME is not an absolute path and XDG_STATE_HOME is unset, "
                  "empty or relative";
    }
    return stateDir;
}

std::string tableFileRefusal(const std::string& path)
{
    struct stat status {};
    if (stat(path.c_str(), &status) != 0) {
        return "cannot open " + quotedName(path) + ": " + std::strerror(errno);
    }
    if (S_ISDIR(status.st_mode)) return quotedName(path) + " is a directory, not a table";
    // Without O_NONBLOCK a named pipe would wait here for a writer.
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return "cannot read " + quotedName(path) + ": " + std::strerror(errno);
    // A device like /dev/zero never ends; a terminal is read as the user types.
    const bool endlessDevice = S_ISCHR(status.st_mode) && isatty(fd) == 0;
    close(fd);
    if (endlessDevice) return quotedName(path) + " is a device, not a table";
    return "";
}

FileKind fileKind(const std::string& path)
{
    struct stat status {};
    if (stat(path.c_str(), &status) != 0) return FileKind::missing;
    return S_ISREG(status.st_mode) ? FileKind::regular : FileKind::other;
}

bool readRegularFile(const std::string& path, std::size_t pieceBytes, const std::function<bool(std::string_view)>& take,
                     std::string& error)
{
    // Not blocking, so that a pipe put in the file's place cannot hold the start up.
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        error = std::strerror(errno);
        return false;
    }
    struct stat status {};
    if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        error = "not a regular file";
        close(fd);
        return false;
    }
    // Read to the end, whatever size fstat gave: files under /proc say 0, and a file cut short meanwhile
    // only ends sooner.
    std::vector<char> piece(pieceBytes);
    for (;;) {
        const ssize_t got = read(fd, piece.data(), piece.size());
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            error = std::strerror(errno);
            close(fd);
            return false;
        }
        if (got == 0 || !take(std::string_view(piece.data(), static_cast<std::size_t>(got)))) break;
    }
    close(fd);
    return true;
}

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

FileMode newFileMode()
{
    const mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

bool installFile(FolderHandle folder, const char* name, const std::string& path, FileMode mode, std::size_t& lineFeeds,
                 std::string& error)
{
    lineFeeds = 0;
    const int dirFd = static_cast<int>(folder);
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
    if (failedStep == nullptr && fchmod(to, static_cast<mode_t>(mode)) != 0) fail("cannot set the copy's mode");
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
    const int folderFd = open(folderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd >= 0) {
        fsync(folderFd);
        close(folderFd);
    }
    return true;
}

FolderHandle openStateDirectory(const std::string& stateDir, std::string& error)
{
    // The folder that holds it ($XDG_STATE_HOME or ~/.local/state) and the state directory itself are
    // checked through their descriptors: what is checked is what is used.
    std::string base = stateDir.substr(0, stateDir.rfind('/'));
    while (base.size() > 1 && base.back() == '/') base.pop_back();
    if (!makeParents(base, error)) return noFolder;
    const int baseFd = openOrMakeDirectory(AT_FDCWD, base, base, error);
    if (baseFd < 0) return noFolder;
    std::string problem = ownershipProblem(baseFd);
    if (!problem.empty()) {
        error = "the state folder " + quotedName(base) + " is " + problem;
        close(baseFd);
        return noFolder;
    }
    const int fd = openOrMakeDirectory(baseFd, "vindrasolek", stateDir, error);
    close(baseFd);
    if (fd < 0) return noFolder;
    problem = ownershipProblem(fd);
    if (!problem.empty()) {
        error = "the state folder " + quotedName(stateDir) + " is " + problem;
        close(fd);
        return noFolder;
    }
    return fd;
}

void closeFolder(FolderHandle folder)
{
    if (folder != noFolder) close(static_cast<int>(folder));
}

NameResult makeDirectoryIn(FolderHandle folder, const std::string& name, std::string& reason)
{
    if (mkdirat(static_cast<int>(folder), name.c_str(), privateMode) == 0) return NameResult::done;
    const int error = errno;
    reason = std::strerror(error);
    return error == EEXIST ? NameResult::taken : NameResult::failed;
}

FolderHandle openLockedDirectoryIn(FolderHandle folder, const std::string& name, std::string& reason)
{
    const int fd = openat(static_cast<int>(folder), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0 || flock(fd, LOCK_EX | LOCK_NB) != 0) {
        reason = std::strerror(errno);
        if (fd >= 0) close(fd);
        return noFolder;
    }
    // The umask takes rights away from mkdirat's mode; the owner needs all three.
    fchmod(fd, privateMode);
    return fd;
}

NameResult renameIn(FolderHandle folder, const std::string& from, const std::string& to, std::string& reason)
{
    const int fd = static_cast<int>(folder);
    if (renameat2(fd, from.c_str(), fd, to.c_str(), RENAME_NOREPLACE) == 0) return NameResult::done;
    const int error = errno;
    reason = std::strerror(error);
    return error == EEXIST ? NameResult::taken : NameResult::failed;
}

void removeEmptyDirectoryIn(FolderHandle folder, const std::string& name)
{
    unlinkat(static_cast<int>(folder), name.c_str(), AT_REMOVEDIR);
}

std::vector<std::string> directoriesIn(FolderHandle folder)
{
    const int folderFd = static_cast<int>(folder);
    std::vector<std::string> names;
    const int listed = dup(folderFd);
    if (listed < 0) return names;
    DIR* dir = fdopendir(listed);
    if (dir == nullptr) {
        close(listed);
        return names;
    }
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        struct stat status {};
        // A link is never taken for a directory, so what is removed stays inside.
        if (name == "." || name == "..") continue;
        if (fstatat(folderFd, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(status.st_mode)) {
            names.push_back(name);
        }
    }
    closedir(dir);
    return names;
}

void removeUnlockedDirectory(FolderHandle folder, const std::string& name)
{
    const int folderFd = static_cast<int>(folder);
    const int fd = openat(folderFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return;
    // A directory whose lock is held belongs to a viewer that runs.
    if (flock(fd, LOCK_EX | LOCK_NB) == 0 && removeContents(fd)) unlinkat(folderFd, name.c_str(), AT_REMOVEDIR);
    close(fd);
}

bool writeNewFileIn(FolderHandle folder, const char* name, const std::string& bytes, std::string& error)
{
    const int fd = openat(static_cast<int>(folder), name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        error = std::strerror(errno);
        return false;
    }
    const bool written = writeAll(fd, bytes);
    const int writeError = errno;
    if (close(fd) != 0) {
        error = std::strerror(errno);
        return false;
    }
    if (!written) error = std::strerror(writeError);
    return written;
}

bool linkIn(FolderHandle folder, const char* name, const std::string& target, std::string& error)
{
    if (symlinkat(target.c_str(), static_cast<int>(folder), name) == 0) return true;
    error = std::strerror(errno);
    return false;
}

std::string readFileIn(FolderHandle folder, const char* name)
{
    std::string bytes;
    const int fd = openat(static_cast<int>(folder), name, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return bytes;
    char chunk[65536];
    ssize_t got;
    while ((got = read(fd, chunk, sizeof chunk)) > 0 || (got < 0 && errno == EINTR)) {
        if (got > 0) bytes.append(chunk, static_cast<std::size_t>(got));
    }
    close(fd);
    return bytes;
}

bool existsIn(FolderHandle folder, const char* name)
{
    struct stat status {};
    return fstatat(static_cast<int>(folder), name, &status, AT_SYMLINK_NOFOLLOW) == 0;
}

void removeFileIn(FolderHandle folder, const char* name)
{
    unlinkat(static_cast<int>(folder), name, 0);
}

void randomBytes(unsigned char* bytes, std::size_t count)
{
    if (getrandom(bytes, count, 0) == static_cast<ssize_t>(count)) return;
    // Without randomness the bytes still differ by process and time.
    timeval now{};
    gettimeofday(&now, nullptr);
    const unsigned long seed = static_cast<unsigned long>(getpid()) * 2654435761u ^
                               static_cast<unsigned long>(now.tv_usec) ^ static_cast<unsigned long>(now.tv_sec);
    for (std::size_t i = 0; i < count; ++i) bytes[i] = static_cast<unsigned char>(seed >> ((i % 8) * 8));
}

std::string findFont()
{
    // fontconfig's answer when it names DejaVu Sans in a readable file, else Debian's path.
    const std::string answer = askFontconfig();
    const std::size_t lineEnd = answer.find('\n');
    // fc-match never fails, it substitutes: only its DejaVu Sans is taken.
    if (lineEnd != std::string::npos && answer.compare(0, lineEnd, fontFamily) == 0) {
        const std::string file = answer.substr(lineEnd + 1);
        if (!file.empty() && file[0] == '/' && isReadableFile(file)) return file;
    }
    if (isReadableFile(debianFont)) return debianFont;
    return "";
}

ViewerEnd runViewerProcess(const std::string& viewer, FolderHandle runFolder,
                           const std::vector<std::string>& environment)
{
    const int runFd = static_cast<int>(runFolder);
    ViewerEnd end;
    std::vector<char*> envp;
    for (const std::string& entry : environment) envp.push_back(const_cast<char*>(entry.c_str()));
    envp.push_back(nullptr);
    int errorPipe[2];
    if (pipe2(errorPipe, O_CLOEXEC) != 0) {
        end.error = std::strerror(errno);
        return end;
    }
    // Held back until the handlers know the viewer's id, so none is lost between fork and wait.
    sigset_t passed;
    sigset_t previousMask;
    sigemptyset(&passed);
    for (const int s : passedSignals) sigaddset(&passed, s);
    sigprocmask(SIG_BLOCK, &passed, &previousMask);
    passedSignal = 0;
    struct sigaction forward {};
    forward.sa_handler = passOn;
    sigemptyset(&forward.sa_mask);
    struct sigaction previous[passedCount];
    for (std::size_t i = 0; i < passedCount; ++i) sigaction(passedSignals[i], &forward, &previous[i]);

    // The launcher has one thread, so the parent-death signal follows the launcher's whole life.
    const pid_t launcher = getpid();
    const pid_t child = fork();
    if (child == 0) execViewer(viewer, runFd, envp.data(), launcher, errorPipe[1], previousMask);
    close(errorPipe[1]);
    if (child < 0) {
        end.error = std::strerror(errno);
        close(errorPipe[0]);
        for (std::size_t i = 0; i < passedCount; ++i) sigaction(passedSignals[i], &previous[i], nullptr);
        sigprocmask(SIG_SETMASK, &previousMask, nullptr);
        return end;
    }
    viewerPid = child;
    sigprocmask(SIG_SETMASK, &previousMask, nullptr);

    int execError = 0;
    ssize_t got;
    while ((got = read(errorPipe[0], &execError, sizeof execError)) < 0 && errno == EINTR) {
    }
    close(errorPipe[0]);

    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    sigprocmask(SIG_BLOCK, &passed, nullptr);
    viewerPid = 0;
    end.launcherSignal = passedSignal;
    for (std::size_t i = 0; i < passedCount; ++i) sigaction(passedSignals[i], &previous[i], nullptr);
    sigprocmask(SIG_SETMASK, &previousMask, nullptr);

    if (got == static_cast<ssize_t>(sizeof execError)) {
        end.error = std::strerror(execError);
    } else if (WIFSIGNALED(status)) {
        end.kind = ViewerEnd::Kind::signalled;
        end.code = WTERMSIG(status);
    } else {
        end.kind = ViewerEnd::Kind::exited;
        end.code = WEXITSTATUS(status);
    }
    return end;
}

void endBySignal(int signalNumber)
{
    // The launcher did not fail: a SIGQUIT ends it without a core file.
    const rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    signal(signalNumber, SIG_DFL);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signalNumber);
    raise(signalNumber);
    sigprocmask(SIG_UNBLOCK, &only, nullptr);
    _exit(128 + signalNumber);
}

std::string signalName(int signalNumber)
{
    return strsignal(signalNumber);
}

void notifyDesktop(const std::string& message)
{
    const pid_t child = fork();
    if (child != 0) {
        // The go-between ends at once; notify-send itself is never waited for.
        if (child > 0) {
            while (waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
            }
        }
        return;
    }
    setsid();
    if (fork() != 0) _exit(0);
    const int devNull = open("/dev/null", O_RDWR);
    if (devNull >= 0) {
        for (int fd = 0; fd <= 2; ++fd) dup2(devNull, fd);
    }
    sigset_t none;
    sigemptyset(&none);
    resetSignals(none);
    // The alarm outlives the exec and ends a notify-send that hangs.
    alarm(notifySeconds);
    execlp("notify-send", "notify-send", "--app-name=Vindrasolek", "Vindrasolek", message.c_str(),
           static_cast<char*>(nullptr));
    _exit(127);
}
