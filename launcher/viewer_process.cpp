// viewer_process - starts the viewer in its run directory, passes signals on to it and waits for its end;
// the launcher's own end by a signal; messages shown on the desktop

#include "launcher.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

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

constexpr std::size_t passedCount = sizeof passedSignals / sizeof passedSignals[0];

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

const int passedSignals[7] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM};

ViewerEnd runViewerProcess(const std::string& viewer, int runFd, const std::vector<std::string>& environment)
{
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

int launcherExitCode(const ViewerEnd& end)
{
    return end.kind == ViewerEnd::Kind::exited && end.code == viewerEndedNormally ? 0 : 1;
}

void endBySignal(int signalNumber)
{
    // The launcher did not fail: a SIGQUIT ends it without a core file.
    const rlimit noCore {0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    signal(signalNumber, SIG_DFL);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signalNumber);
    raise(signalNumber);
    sigprocmask(SIG_UNBLOCK, &only, nullptr);
    _exit(128 + signalNumber);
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
