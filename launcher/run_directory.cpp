// run_directory - where each run of the viewer works: the state directory, new run directories, pruning, config.txt

#include "launcher.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Run directory names: runNameStamp's time, then six random letters and digits, as
// 20261220-143005-123456-Ab3xYz. The fixed width makes the names sort by age.
constexpr std::size_t stampLength = 22;
constexpr std::size_t runNameLength = 29;

// A run directory while it is made: pruning never takes such a name.
const char* const unfinishedPrefix = ".unfinished-";

constexpr mode_t privateMode = 0700;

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
    if (getrandom(bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes)) {
        // Without randomness the name still differs by process and time, and mkdirat refuses a taken one.
        timeval now {};
        gettimeofday(&now, nullptr);
        const unsigned long seed = static_cast<unsigned long>(getpid()) * 2654435761u ^
                                   static_cast<unsigned long>(now.tv_usec) ^ static_cast<unsigned long>(now.tv_sec);
        for (std::size_t i = 0; i < sizeof bytes; ++i) bytes[i] = static_cast<unsigned char>(seed >> ((i % 8) * 8));
    }
    std::string out;
    for (std::size_t i = 0; i < count; ++i) out += letters[bytes[i % sizeof bytes] % (sizeof letters - 1)];
    return out;
}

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

const char* const debianFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const char* const fontFamily = "DejaVu Sans";

bool isReadableFile(const std::string& path)
{
    struct stat status {};
    return stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) && access(path.c_str(), R_OK) == 0;
}

int millisecondsSince(const timespec& start)
{
    timespec now {};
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
        timespec start {};
        clock_gettime(CLOCK_MONOTONIC, &start);
        bool inTime = true;
        char chunk[512];
        for (;;) {
            const int left = fontLookupMilliseconds - millisecondsSince(start);
            pollfd ready {pipeEnds[0], POLLIN, 0};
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

// Writes all of bytes to the new file name in the directory; false with errno set on failure.
bool writeNewFile(int dirFd, const char* name, const std::string& bytes)
{
    const int fd = openat(dirFd, name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t now = write(fd, bytes.data() + written, bytes.size() - written);
        if (now < 0 && errno == EINTR) continue;
        if (now <= 0) break;
        written += static_cast<std::size_t>(now);
    }
    const int writeError = written == bytes.size() ? 0 : (errno != 0 ? errno : EIO);
    if (close(fd) != 0) return false;
    errno = writeError;
    return writeError == 0;
}

}  // namespace

std::string stateDirectory(const char* xdgStateHome, const char* home)
{
    // A relative or empty XDG_STATE_HOME is invalid and is ignored.
    if (xdgStateHome != nullptr && xdgStateHome[0] == '/') return std::string(xdgStateHome) + "/vindrasolek";
    if (home != nullptr && home[0] == '/') return std::string(home) + "/.local/state/vindrasolek";
    return "";
}

int openStateDirectory(const std::string& stateDir, std::string& error)
{
    // The folder that holds it ($XDG_STATE_HOME or ~/.local/state) and the state directory itself are
    // checked through their descriptors: what is checked is what is used.
    std::string base = stateDir.substr(0, stateDir.rfind('/'));
    while (base.size() > 1 && base.back() == '/') base.pop_back();
    if (!makeParents(base, error)) return -1;
    const int baseFd = openOrMakeDirectory(AT_FDCWD, base, base, error);
    if (baseFd < 0) return -1;
    std::string problem = ownershipProblem(baseFd);
    if (!problem.empty()) {
        error = "the state folder " + quotedName(base) + " is " + problem;
        close(baseFd);
        return -1;
    }
    const int fd = openOrMakeDirectory(baseFd, "vindrasolek", stateDir, error);
    close(baseFd);
    if (fd < 0) return -1;
    problem = ownershipProblem(fd);
    if (!problem.empty()) {
        error = "the state folder " + quotedName(stateDir) + " is " + problem;
        close(fd);
        return -1;
    }
    return fd;
}

std::string runNameStamp(long seconds, long microseconds)
{
    const time_t time = seconds;
    tm utc {};
    gmtime_r(&time, &utc);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &utc);
    char micro[16];
    std::snprintf(micro, sizeof micro, "-%06ld", microseconds);
    return std::string(stamp) + micro;
}

bool makeRunDirectory(int stateFd, RunDirectory& run, std::string& error)
{
    // Made and locked under a name pruning passes over, then renamed into place: no other launcher ever
    // sees it unlocked.
    std::string unfinished;
    for (int attempt = 0;; ++attempt) {
        unfinished = unfinishedPrefix + randomLetters(12);
        if (mkdirat(stateFd, unfinished.c_str(), privateMode) == 0) break;
        if (errno != EEXIST || attempt == 100) {
            error = std::string("cannot make a run directory: ") + std::strerror(errno);
            return false;
        }
    }
    const int fd = openat(stateFd, unfinished.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0 || flock(fd, LOCK_EX | LOCK_NB) != 0) {
        error = std::string("cannot lock a new run directory: ") + std::strerror(errno);
        if (fd >= 0) close(fd);
        unlinkat(stateFd, unfinished.c_str(), AT_REMOVEDIR);
        return false;
    }
    fchmod(fd, privateMode);
    for (int attempt = 0;; ++attempt) {
        timeval now {};
        gettimeofday(&now, nullptr);
        const std::string name = runNameStamp(now.tv_sec, now.tv_usec) + "-" + randomLetters(6);
        if (renameat2(stateFd, unfinished.c_str(), stateFd, name.c_str(), RENAME_NOREPLACE) == 0) {
            run.fd = fd;
            run.name = name;
            return true;
        }
        if (errno != EEXIST || attempt == 100) {
            error = std::string("cannot name a new run directory: ") + std::strerror(errno);
            close(fd);
            unlinkat(stateFd, unfinished.c_str(), AT_REMOVEDIR);
            return false;
        }
    }
}

void pruneRunDirectories(int stateFd, const std::string& keep, std::size_t kept, const std::string& now)
{
    std::vector<std::string> names;
    const int listed = dup(stateFd);
    if (listed < 0) return;
    DIR* dir = fdopendir(listed);
    if (dir == nullptr) {
        close(listed);
        return;
    }
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        struct stat status {};
        // A link is never taken for a run directory, so pruning stays inside.
        if (!isRunDirectoryName(name) || name == keep) continue;
        if (name.compare(0, stampLength, now) > 0) continue;
        if (fstatat(stateFd, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(status.st_mode)) {
            names.push_back(name);
        }
    }
    closedir(dir);
    std::sort(names.begin(), names.end(), std::greater<>());
    // The directory being started takes one of the kept places.
    for (std::size_t i = kept > 0 ? kept - 1 : 0; i < names.size(); ++i) {
        const int fd = openat(stateFd, names[i].c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) continue;
        // A directory whose lock is held belongs to a viewer that runs.
        if (flock(fd, LOCK_EX | LOCK_NB) == 0 && removeContents(fd)) {
            unlinkat(stateFd, names[i].c_str(), AT_REMOVEDIR);
        }
        close(fd);
    }
}

std::string findFont()
{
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

bool prepareRunDirectory(int runFd, const std::string& config, const std::string& font, std::string& error)
{
    if (!writeNewFile(runFd, configFileName, config)) {
        error = std::string("cannot write ") + configFileName + " in the run directory: " + std::strerror(errno);
        return false;
    }
    const std::string fontFile = fontFileName(viewerFontFamily);
    if (!font.empty() && symlinkat(font.c_str(), runFd, fontFile.c_str()) != 0) {
        error = "cannot link " + fontFile + " in the run directory: " + std::strerror(errno);
        return false;
    }
    return true;
}
