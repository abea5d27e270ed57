// posix - the launcher on POSIX systems (Linux): descriptors, paths under /, files made and replaced
// through descriptors, run directories locked with flock, fontconfig, fork and exec, signals passed on
// Every folder is reached through a descriptor, so what is checked is what is used.

#include "platform/platform.h"

#include <algorithm>
#include <iterator>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <malloc.h>
#include <poll.h>
#include <pwd.h>
#include <sched.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/random.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statfs.h>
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

FileIdentity identityOfStatus(const struct stat& status)
{
    return {true, static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino)};
}

// The file systems of processes, devices and the kernel (statfs's magic numbers), where a finding never goes.
constexpr unsigned long systemFileSystems[] = {
    0x9fa0,      // proc
    0x62656572,  // sysfs
    0x1cd1,      // devpts
    0x27e0eb,    // cgroup
    0x63677270,  // cgroup2
    0x64626720,  // debugfs
    0x74726163,  // tracefs
    0x73636673,  // securityfs
    0x6165676c,  // pstore
    0xcafe4a11,  // bpf
    0xde5e81e4,  // efivarfs
    0x62656570,  // configfs
    0x65735543,  // fusectl
    0x42494e4d,  // binfmt_misc
};

// True when the open folder lies in /proc, /sys or /dev, or on a file system of theirs mounted elsewhere.
// /dev is told by its device: devtmpfs reports itself as a tmpfs.
bool inSystemFiles(int folder)
{
    struct statfs fileSystem {};
    if (fstatfs(folder, &fileSystem) == 0) {
        const unsigned long type = static_cast<unsigned long>(fileSystem.f_type);
        if (std::find(std::begin(systemFileSystems), std::end(systemFileSystems), type) !=
            std::end(systemFileSystems)) {
            return true;
        }
    }
    char link[32];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", folder);
    char where[PATH_MAX];
    const ssize_t length = readlink(link, where, sizeof where - 1);
    if (length > 0) {
        const std::string path(where, static_cast<std::size_t>(length));
        for (const char* top : {"/proc", "/sys", "/dev"}) {
            const std::size_t size = std::strlen(top);
            if (path.compare(0, size, top) == 0 && (path.size() == size || path[size] == '/')) return true;
        }
    }
    struct stat status {};
    struct stat devices {};
    struct stat root {};
    return fstat(folder, &status) == 0 && stat("/dev", &devices) == 0 && stat("/", &root) == 0 &&
           devices.st_dev != root.st_dev && status.st_dev == devices.st_dev;
}

// True when the name in the folder leads to a file that the folder lists under another spelling, as on a
// file system that takes names alike whatever their case: replacing it would replace that other name.
bool takenUnderAnotherSpelling(int folder, const std::string& name)
{
    struct stat status {};
    if (fstatat(folder, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) return false;
    const int listed = openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listed < 0) return false;
    DIR* dir = fdopendir(listed);
    if (dir == nullptr) {
        close(listed);
        return false;
    }
    bool found = false;
    while (const dirent* entry = readdir(dir)) {
        if (name == entry->d_name) {
            found = true;
            break;
        }
    }
    closedir(dir);
    return !found;
}

// [SECTION] New files taken back on a signal

// The signals whose default action ends the launcher, which may come while a copy is made.
constexpr int endingSignals[] = {SIGHUP,  SIGINT,  SIGQUIT,   SIGTERM, SIGUSR1, SIGUSR2,
                                 SIGALRM, SIGXFSZ, SIGVTALRM, SIGPROF, SIGXCPU};
constexpr std::size_t endingCount = sizeof endingSignals / sizeof endingSignals[0];

// The new file a handler takes back: its folder's descriptor (-1: none) and its name.
volatile sig_atomic_t unfinishedFolder = -1;
char unfinishedName[32];

void removeUnfinishedAndEnd(int signalNumber)
{
    if (unfinishedFolder >= 0) unlinkat(static_cast<int>(unfinishedFolder), unfinishedName, 0);
    // The signal stays blocked while this runs and ends the launcher, as its default does, on the return.
    signal(signalNumber, SIG_DFL);
    raise(signalNumber);
}

// A new file in a folder under a name of its own, removed unless renamed: on the way out of the scope and
// by the handlers of the signals that would end the launcher while it exists.
class TemporaryGuard {
public:
    explicit TemporaryGuard(int folder) : folder_(folder) {}
    TemporaryGuard(const TemporaryGuard&) = delete;
    TemporaryGuard& operator=(const TemporaryGuard&) = delete;

    ~TemporaryGuard()
    {
        if (made_) unlinkat(folder_, name_.c_str(), 0);
        disarm();
    }

    // Makes the file, readable and writable by the user alone; its descriptor, or -1 with errno set.
    int make()
    {
        arm();
        for (int attempt = 0; attempt < 100; ++attempt) {
            unsigned char bytes[6];
            randomBytes(bytes, sizeof bytes);
            static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
            name_ = ".vindrasolek-";
            for (const unsigned char byte : bytes) name_ += letters[byte % (sizeof letters - 1)];
            // Made and named for the handlers with the signals held back, so that none comes between.
            sigset_t all;
            sigset_t before;
            sigfillset(&all);
            sigprocmask(SIG_BLOCK, &all, &before);
            const int fd = openat(folder_, name_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
            const int error = errno;
            if (fd >= 0) {
                std::memcpy(unfinishedName, name_.c_str(), name_.size() + 1);
                unfinishedFolder = folder_;
                made_ = true;
            }
            sigprocmask(SIG_SETMASK, &before, nullptr);
            if (fd >= 0) return fd;
            errno = error;
            if (error != EEXIST) return -1;
        }
        return -1;
    }

    // Renames the file to name, without replacing a taken name when asked; false with errno set.
    bool renameTo(const std::string& name, bool noReplace)
    {
        const int renamed = renameat2(folder_, name_.c_str(), folder_, name.c_str(), noReplace ? RENAME_NOREPLACE : 0);
        if (renamed != 0) return false;
        made_ = false;
        unfinishedFolder = -1;
        return true;
    }

private:
    void arm()
    {
        struct sigaction takeBack {};
        takeBack.sa_handler = removeUnfinishedAndEnd;
        sigfillset(&takeBack.sa_mask);
        for (std::size_t i = 0; i < endingCount; ++i) {
            sigaction(endingSignals[i], nullptr, &previous_[i]);
            // A signal the launcher was started to ignore stays ignored.
            if (previous_[i].sa_handler == SIG_DFL) sigaction(endingSignals[i], &takeBack, nullptr);
        }
        armed_ = true;
    }

    void disarm()
    {
        if (!armed_) return;
        const int saved = errno;
        unfinishedFolder = -1;
        for (std::size_t i = 0; i < endingCount; ++i) sigaction(endingSignals[i], &previous_[i], nullptr);
        errno = saved;
    }

    int folder_;
    std::string name_;
    bool made_ = false;
    bool armed_ = false;
    struct sigaction previous_[endingCount] {};
};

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

// [SECTION] Messages

// How long a message waits for stderr to take its bytes, so that a full pipe never holds the launcher up.
constexpr int errorsWaitMilliseconds = 100;

// A wait that ran out: stderr is not read, and later messages are dropped at once while it stays full.
bool errorsStuck = false;
std::uint64_t droppedBytes = 0;

// [SECTION] The viewer's process and signals

// The signals sent to the launcher that are passed on to its viewer.
constexpr int passedSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM};
constexpr std::size_t passedCount = sizeof passedSignals / sizeof passedSignals[0];

// The viewer's process id while it runs, and the last signal passed on; a handler reaches nothing else.
volatile sig_atomic_t viewerPid = 0;
volatile sig_atomic_t passedSignal = 0;

// Only wakes the launcher's wait when its viewer ends.
void noteChildEnd(int) {}

// The passed signals, and SIGCHLD with them when asked.
sigset_t quitSignals(bool withChildEnd)
{
    sigset_t set;
    sigemptyset(&set);
    for (const int s : passedSignals) sigaddset(&set, s);
    if (withChildEnd) sigaddset(&set, SIGCHLD);
    return set;
}

void passOn(int signalNumber)
{
    const int saved = errno;
    passedSignal = signalNumber;
    if (viewerPid > 0) kill(static_cast<pid_t>(viewerPid), signalNumber);
    errno = saved;
}

// The quit signals held and passed on by passOn while it lives, let through only inside the waits that
// take waitMask, so that none comes between a look at passedSignal and the wait; SIGCHLD with them when
// a child's end must wake the wait too.
class HeldQuitSignals {
public:
    explicit HeldQuitSignals(bool withChildEnd) : withChildEnd_(withChildEnd)
    {
        const sigset_t held = quitSignals(withChildEnd);
        sigprocmask(SIG_BLOCK, &held, &previousMask_);
        waitMask_ = previousMask_;
        for (const int s : passedSignals) sigdelset(&waitMask_, s);
        if (withChildEnd) sigdelset(&waitMask_, SIGCHLD);
        passedSignal = 0;
        struct sigaction forward {};
        forward.sa_handler = passOn;
        sigemptyset(&forward.sa_mask);
        for (std::size_t i = 0; i < passedCount; ++i) sigaction(passedSignals[i], &forward, &previous_[i]);
        if (withChildEnd) {
            struct sigaction childEnd {};
            childEnd.sa_handler = noteChildEnd;
            sigemptyset(&childEnd.sa_mask);
            childEnd.sa_flags = SA_NOCLDSTOP;
            sigaction(SIGCHLD, &childEnd, &previousChildEnd_);
        }
    }
    ~HeldQuitSignals()
    {
        for (std::size_t i = 0; i < passedCount; ++i) sigaction(passedSignals[i], &previous_[i], nullptr);
        if (withChildEnd_) sigaction(SIGCHLD, &previousChildEnd_, nullptr);
        sigprocmask(SIG_SETMASK, &previousMask_, nullptr);
    }
    HeldQuitSignals(const HeldQuitSignals&) = delete;
    HeldQuitSignals& operator=(const HeldQuitSignals&) = delete;

    const sigset_t& waitMask() const { return waitMask_; }
    const sigset_t& previousMask() const { return previousMask_; }

private:
    bool withChildEnd_;
    sigset_t previousMask_{};
    sigset_t waitMask_{};
    struct sigaction previous_[passedCount] {};
    struct sigaction previousChildEnd_ {};
};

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
                             int errorPipe, int errorsPipe, const sigset_t& mask)
{
    int error = 0;
    // The death signal is set after the fork: the launcher may have ended before, which getppid shows. It
    // is SIGKILL, which no viewer busy loading can leave unseen.
    if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || getppid() != launcher) {
        error = ESRCH;
    } else if (dup2(errorsPipe, STDERR_FILENO) < 0 || fcntl(runFd, F_SETFD, 0) != 0 || fchdir(runFd) != 0) {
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

void writeToErrors(std::string_view text)
{
    timespec start{};
    clock_gettime(CLOCK_MONOTONIC, &start);
    while (!text.empty()) {
        const int left = errorsStuck ? 0 : std::max(0, errorsWaitMilliseconds - millisecondsSince(start));
        pollfd ready{STDERR_FILENO, POLLOUT, 0};
        const int polled = poll(&ready, 1, left);
        if (polled < 0 && errno == EINTR) continue;
        if (polled <= 0 || (ready.revents & POLLOUT) == 0) {
            errorsStuck = errorsStuck || polled == 0;
            droppedBytes += text.size();
            return;
        }
        // A pipe that polls writable has room for one atomic write, so this one never waits.
        const ssize_t wrote = write(STDERR_FILENO, text.data(), std::min<std::size_t>(text.size(), PIPE_BUF));
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote <= 0) {
            droppedBytes += text.size();
            return;
        }
        errorsStuck = false;
        text.remove_prefix(static_cast<std::size_t>(wrote));
    }
}

std::uint64_t droppedErrorBytes()
{
    return droppedBytes;
}

bool errorsAreTerminal()
{
    return isatty(STDERR_FILENO) != 0;
}

void releaseFreedMemory()
{
    malloc_trim(0);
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
    if (S_ISBLK(status.st_mode)) return quotedName(path) + " is a device, not a table";
    // Opening a named pipe, even without waiting, and closing it again would end a writer that waits for
    // its reader with SIGPIPE: only the right to read it is checked.
    if (S_ISFIFO(status.st_mode)) {
        if (faccessat(AT_FDCWD, path.c_str(), R_OK, AT_EACCESS) != 0) {
            return "cannot read " + quotedName(path) + ": " + std::strerror(errno);
        }
        return "";
    }
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return "cannot read " + quotedName(path) + ": " + std::strerror(errno);
    // A device like /dev/zero never ends; a terminal is read as the user types. A pseudo-terminal's master
    // (/dev/ptmx) passes for a terminal but is a new one nobody types into: it answers TIOCGPTN.
    unsigned int ptyNumber = 0;
    const bool terminal = isatty(fd) != 0 && ioctl(fd, TIOCGPTN, &ptyNumber) != 0;
    close(fd);
    if (S_ISCHR(status.st_mode) && !terminal) return quotedName(path) + " is a device, not a table";
    return "";
}

FileKind fileKind(const std::string& path)
{
    struct stat status {};
    if (stat(path.c_str(), &status) != 0) return FileKind::missing;
    return S_ISREG(status.st_mode) ? FileKind::regular : FileKind::other;
}

TableHandle openRegularTable(const std::string& path, std::string& error)
{
    // Not blocking, so that a pipe put in the file's place cannot hold the start up.
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        error = std::strerror(errno);
        return noTable;
    }
    struct stat status {};
    if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        error = "not a regular file";
        close(fd);
        return noTable;
    }
    return fd;
}

long long readTable(TableHandle table, char* bytes, std::size_t size, std::string& error)
{
    for (;;) {
        const ssize_t got = read(static_cast<int>(table), bytes, size);
        if (got >= 0) return got;
        if (errno == EINTR) continue;
        error = std::strerror(errno);
        return -1;
    }
}

bool rewindTable(TableHandle table, std::string& error)
{
    if (lseek(static_cast<int>(table), 0, SEEK_SET) == 0) return true;
    error = std::strerror(errno);
    return false;
}

void closeTable(TableHandle table)
{
    if (table != noTable) close(static_cast<int>(table));
}

StreamCopy copyStreamIn(const std::string& path, FolderHandle folder, const char* name,
                        const std::function<void(std::string_view)>& take,
                        const std::function<void(std::uint64_t)>& progress)
{
    StreamCopy copy;
    // A named pipe opened without waiting lets a writer that waits go on; its reads then wait in ppoll
    // alone, where a signal always ends the wait. Opened by its path, the pipe or terminal gets an open
    // file of its own, so the flag never reaches a descriptor the user's shell shares.
    const int from = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (from < 0) {
        copy.error = std::string("cannot open it: ") + std::strerror(errno);
        return copy;
    }
    copy.terminal = isatty(from) != 0;
    const int to = openat(static_cast<int>(folder), name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (to < 0) {
        copy.error = std::string("cannot make its copy in the run directory: ") + std::strerror(errno);
        close(from);
        return copy;
    }
    const HeldQuitSignals quits(false);

    std::vector<char> piece(std::size_t(1) << 16);
    copy.result = StreamCopy::Result::done;
    for (;;) {
        if (passedSignal != 0) {
            copy.result = StreamCopy::Result::signalled;
            copy.signal = passedSignal;
            break;
        }
        pollfd ready{from, POLLIN, 0};
        const int polled = ppoll(&ready, 1, nullptr, &quits.waitMask());
        if (polled < 0 && errno == EINTR) continue;
        if (polled < 0) {
            copy.result = StreamCopy::Result::failed;
            copy.error = std::string("cannot wait for it: ") + std::strerror(errno);
            break;
        }
        const ssize_t got = read(from, piece.data(), piece.size());
        if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (got < 0) {
            copy.result = StreamCopy::Result::failed;
            copy.error = std::string("cannot read it: ") + std::strerror(errno);
            break;
        }
        // The end: the last writer closed the pipe, or the terminal's user typed the end of the input.
        if (got == 0) break;
        const std::string_view bytes(piece.data(), static_cast<std::size_t>(got));
        if (!writeAll(to, bytes)) {
            copy.result = StreamCopy::Result::failed;
            copy.error = std::string("cannot write its copy in the run directory: ") + std::strerror(errno);
            break;
        }
        copy.bytes += bytes.size();
        take(bytes);
        progress(copy.bytes);
    }
    close(from);
    if (close(to) != 0 && copy.result == StreamCopy::Result::done) {
        copy.result = StreamCopy::Result::failed;
        copy.error = std::string("cannot write its copy in the run directory: ") + std::strerror(errno);
    }
    return copy;
}

FileMode newFileMode()
{
    const mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

FileIdentity identityOf(const std::string& path)
{
    struct stat status {};
    if (stat(path.c_str(), &status) != 0) return {};
    return identityOfStatus(status);
}

std::string fileNameOf(const std::string& path)
{
    return lastNameOf(path);
}

bool namesOneFile(const std::string& one, const std::string& other)
{
    return one == other;
}

FolderHandle openOutputFolder(const std::string& path, std::string& refusal)
{
    if (path.empty()) {
        refusal = "the file name is empty";
        return noFolder;
    }
    // "out/" or "out/." can only name a folder.
    const std::string last = lastNameOf(path);
    if (last.empty() || last == "." || last == "..") {
        refusal = quotedName(path) + " names a folder, not a file";
        return noFolder;
    }
    const std::string folder = folderOf(path);
    // Links on the way are followed once, here: the descriptor holds the folder they led to.
    const int fd = open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        struct stat status {};
        refusal =
            errno == ENOTDIR && stat(folder.c_str(), &status) == 0
                ? "cannot write " + quotedName(path) + ": its folder " + quotedName(folder) + " is not a directory"
                : "cannot write " + quotedName(path) + ": its folder " + quotedName(folder) + ": " +
                      std::strerror(errno);
        return noFolder;
    }
    // The effective user writes the file, root and a read-only file system included.
    if (faccessat(fd, ".", W_OK | X_OK, AT_EACCESS) != 0) {
        refusal = "cannot write in the folder " + quotedName(folder) + " of " + quotedName(path) + ": " +
                  std::strerror(errno);
        close(fd);
        return noFolder;
    }
    return fd;
}

std::string outputNameRefusal(FolderHandle folder, const std::string& name, const std::string& path)
{
    const int fd = static_cast<int>(folder);
    struct stat status {};
    const bool exists = fstatat(fd, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0;
    if (exists && S_ISDIR(status.st_mode)) return quotedName(path) + " is a directory";
    if (exists && !S_ISREG(status.st_mode) && !S_ISLNK(status.st_mode)) {
        return quotedName(path) + " is a device or other special file, not a regular file";
    }
    // A link is replaced, not followed: only one that leads to a regular file or to nothing.
    struct stat target {};
    if (exists && S_ISLNK(status.st_mode) && fstatat(fd, name.c_str(), &target, 0) == 0) {
        if (S_ISDIR(target.st_mode)) return quotedName(path) + " is a directory";
        if (!S_ISREG(target.st_mode)) {
            return quotedName(path) + " is a link to a device or other special file, not to a regular file";
        }
    }
    if (exists && takenUnderAnotherSpelling(fd, name)) {
        return quotedName(path) + " is an existing file under another spelling of its name, which its file system "
                                  "takes for the same; give the name as its folder lists it";
    }
    // Replacing a name there (/dev/stdout, a link of /proc's) would change the system, not a file.
    if (inSystemFiles(fd)) {
        return "cannot write " + quotedName(path) + ": its folder " + quotedName(folderOf(path)) +
               " holds the system's files of processes, devices or the kernel";
    }
    return "";
}

FileIdentity identityIn(FolderHandle folder, const std::string& name)
{
    struct stat status {};
    if (fstatat(static_cast<int>(folder), name.c_str(), &status, 0) != 0) return {};
    return identityOfStatus(status);
}

FileIdentity identityOfFolder(FolderHandle folder)
{
    struct stat status {};
    if (fstat(static_cast<int>(folder), &status) != 0) return {};
    return identityOfStatus(status);
}

FileIdentity identityOfFolderOf(const std::string& path)
{
    return identityOf(folderOf(path));
}

InstallResult installFileIn(FolderHandle from, const char* name, FolderHandle to, const std::string& toName,
                            const std::vector<FileIdentity>& spared, FileMode mode, std::size_t& lineFeeds,
                            FileIdentity& installed, std::string& error)
{
    lineFeeds = 0;
    const int source = openat(static_cast<int>(from), name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (source < 0) {
        error = errno == ENOENT ? std::string("the viewer wrote none")
                                : std::string("cannot open the viewer's file: ") + std::strerror(errno);
        return InstallResult::failed;
    }
    struct stat status {};
    if (fstat(source, &status) != 0 || !S_ISREG(status.st_mode)) {
        error = "the viewer's file is not a regular file";
        close(source);
        return InstallResult::failed;
    }
    const int folderFd = static_cast<int>(to);
    // Made in the target's folder, so that the rename never crosses file systems; taken back by the
    // signal handlers should a signal end the launcher before it is renamed.
    TemporaryGuard temporary(folderFd);
    const int copy = temporary.make();
    if (copy < 0) {
        error = std::string("cannot make a new file in its folder: ") + std::strerror(errno);
        close(source);
        return InstallResult::failed;
    }
    const char* failedStep = copyBytes(source, copy, lineFeeds);
    int failure = errno;
    close(source);
    const auto fail = [&](const char* words) {
        failedStep = words;
        failure = errno;
    };
    if (failedStep == nullptr && fsync(copy) != 0) fail("cannot sync the copy to the disk");
    if (failedStep == nullptr && fchmod(copy, static_cast<mode_t>(mode)) != 0) fail("cannot set the copy's mode");
    if (failedStep == nullptr && fstat(copy, &status) != 0) fail("cannot write the copy");
    if (close(copy) != 0 && failedStep == nullptr) fail("cannot write the copy");
    if (failedStep != nullptr) {
        error = std::string(failedStep) + ": " + std::strerror(failure);
        return InstallResult::failed;
    }
    installed = identityOfStatus(status);
    // The name is looked at last, right before the rename: what it leads to then is what would go.
    const FileIdentity there = identityIn(to, toName);
    for (const FileIdentity& kept : spared) {
        if (sameIdentity(there, kept)) return InstallResult::spared;
    }
    // Some file systems give each spelling of one name its own identity: another spelling is never replaced.
    if (takenUnderAnotherSpelling(folderFd, toName)) return InstallResult::spared;
    // A name free a moment ago is taken only if it still is free: one that appeared meanwhile is looked at.
    struct stat entry {};
    const bool taken = fstatat(folderFd, toName.c_str(), &entry, AT_SYMLINK_NOFOLLOW) == 0;
    bool renamed = !taken && temporary.renameTo(toName, true);
    if (!renamed && !taken && errno == EEXIST) {
        const FileIdentity appeared = identityIn(to, toName);
        for (const FileIdentity& kept : spared) {
            if (sameIdentity(appeared, kept)) return InstallResult::spared;
        }
    }
    // A file system that cannot refuse a taken name (EINVAL) gets the plain rename.
    if (!renamed && (taken || errno == EEXIST || errno == EINVAL)) renamed = temporary.renameTo(toName, false);
    if (!renamed) {
        error = std::string("cannot rename the copy into place: ") + std::strerror(errno);
        return InstallResult::failed;
    }
    // The new name itself is made lasting too; a folder that cannot be synced leaves the file in place.
    const int synced = openat(folderFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (synced >= 0) {
        fsync(synced);
        close(synced);
    }
    return InstallResult::done;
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

bool changedLongerAgoIn(FolderHandle folder, const std::string& name, long seconds)
{
    struct stat status {};
    timespec now{};
    if (fstatat(static_cast<int>(folder), name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0 ||
        clock_gettime(CLOCK_REALTIME, &now) != 0) {
        return false;
    }
    return now.tv_sec - status.st_mtim.tv_sec > seconds;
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
    // The exec's failure comes back through one pipe; the viewer's stderr comes through the other, so that
    // a stderr nobody reads never holds the viewer up.
    int errorPipe[2];
    int errorsPipe[2];
    if (pipe2(errorPipe, O_CLOEXEC) != 0) {
        end.error = std::strerror(errno);
        return end;
    }
    if (pipe2(errorsPipe, O_CLOEXEC) != 0) {
        end.error = std::strerror(errno);
        close(errorPipe[0]);
        close(errorPipe[1]);
        return end;
    }
    // Held from before the fork, so none is lost between fork and wait, and none between a look at the
    // viewer and the wait.
    const HeldQuitSignals quits(true);

    // The launcher has one thread, so the parent-death signal follows the launcher's whole life.
    const pid_t launcher = getpid();
    const pid_t child = fork();
    if (child == 0) execViewer(viewer, runFd, envp.data(), launcher, errorPipe[1], errorsPipe[1], quits.previousMask());
    close(errorPipe[1]);
    close(errorsPipe[1]);
    if (child < 0) {
        end.error = std::strerror(errno);
        close(errorPipe[0]);
        close(errorsPipe[0]);
        return end;
    }
    viewerPid = child;

    int execError = 0;
    std::size_t execErrorBytes = 0;
    pollfd pipes[2] = {{errorPipe[0], POLLIN, 0}, {errorsPipe[0], POLLIN, 0}};
    int status = 0;
    bool ended = false;
    timespec signalled{};
    bool graceRuns = false;
    char chunk[PIPE_BUF];
    for (;;) {
        if (!ended && waitpid(child, &status, WNOHANG) == child) ended = true;
        if (!ended && passedSignal != 0 && !graceRuns) {
            graceRuns = true;
            clock_gettime(CLOCK_MONOTONIC, &signalled);
        }
        int wait = -1;
        if (graceRuns && !end.killedAfterGrace && !ended) {
            wait = viewerGraceSeconds * 1000 - millisecondsSince(signalled);
            if (wait <= 0) {
                kill(child, SIGKILL);
                end.killedAfterGrace = true;
                wait = -1;
            }
        }
        // Once the viewer has ended, only what its pipes hold already is taken.
        if (ended) wait = 0;
        if (pipes[0].fd < 0 && pipes[1].fd < 0 && ended) break;
        timespec limit{wait / 1000, (wait % 1000) * 1000000L};
        const int polled = ppoll(pipes, 2, wait < 0 ? nullptr : &limit, &quits.waitMask());
        if (polled < 0 && errno == EINTR) continue;
        if (polled <= 0) {
            if (ended) break;
            continue;
        }
        if (pipes[0].revents != 0) {
            const ssize_t got = read(pipes[0].fd, reinterpret_cast<char*>(&execError) + execErrorBytes,
                                     sizeof execError - execErrorBytes);
            if (got > 0) execErrorBytes += static_cast<std::size_t>(got);
            if (got == 0 || (got < 0 && errno != EINTR) || execErrorBytes == sizeof execError) {
                close(pipes[0].fd);
                pipes[0].fd = -1;
            }
        }
        if (pipes[1].revents != 0) {
            const ssize_t got = read(pipes[1].fd, chunk, sizeof chunk);
            if (got > 0) writeToErrors(std::string_view(chunk, static_cast<std::size_t>(got)));
            if (got == 0 || (got < 0 && errno != EINTR)) {
                close(pipes[1].fd);
                pipes[1].fd = -1;
            }
        }
    }
    for (const pollfd& pipe : pipes) {
        if (pipe.fd >= 0) close(pipe.fd);
    }
    viewerPid = 0;
    end.launcherSignal = passedSignal;

    if (execErrorBytes == sizeof execError) {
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
