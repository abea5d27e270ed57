// viewer_process - starts the viewer in its run directory, passes signals on to it and waits for its end

#include "launcher.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

const int passedSignals[] = {SIGINT, SIGTERM, SIGHUP};

// The viewer's process id while it runs; a signal handler can reach nothing else.
volatile sig_atomic_t viewerPid = 0;

void passOn(int signalNumber)
{
    const int saved = errno;
    if (viewerPid > 0) kill(static_cast<pid_t>(viewerPid), signalNumber);
    errno = saved;
}

constexpr std::size_t passedCount = sizeof passedSignals / sizeof passedSignals[0];

// In the child, which still has the launcher's own signal dispositions: the launcher's signal mask,
// then the viewer; on failure the errno goes back through the pipe.
[[noreturn]] void execViewer(const std::string& viewer, const std::string& workingDirectory, int errorPipe,
                             const sigset_t& mask)
{
    sigprocmask(SIG_SETMASK, &mask, nullptr);
    if (chdir(workingDirectory.c_str()) == 0) {
        execl(viewer.c_str(), viewer.c_str(), static_cast<char*>(nullptr));
    }
    const int error = errno;
    ssize_t ignored = write(errorPipe, &error, sizeof error);
    (void)ignored;
    _exit(127);
}

}  // namespace

ViewerEnd runViewer(const std::string& viewer, const std::string& workingDirectory)
{
    ViewerEnd end;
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

    const pid_t child = fork();
    if (child == 0) execViewer(viewer, workingDirectory, errorPipe[1], previousMask);
    close(errorPipe[1]);
    if (child < 0) {
        end.error = std::strerror(errno);
        close(errorPipe[0]);
        sigprocmask(SIG_SETMASK, &previousMask, nullptr);
        return end;
    }

    viewerPid = child;
    struct sigaction forward {};
    forward.sa_handler = passOn;
    sigemptyset(&forward.sa_mask);
    struct sigaction previous[passedCount];
    for (std::size_t i = 0; i < passedCount; ++i) sigaction(passedSignals[i], &forward, &previous[i]);
    sigprocmask(SIG_SETMASK, &previousMask, nullptr);

    int execError = 0;
    ssize_t got;
    while ((got = read(errorPipe[0], &execError, sizeof execError)) < 0 && errno == EINTR) {
    }
    close(errorPipe[0]);

    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    viewerPid = 0;
    for (std::size_t i = 0; i < passedCount; ++i) sigaction(passedSignals[i], &previous[i], nullptr);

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
    // The viewer ends with 1 after a normal run and with 0 when it could not start.
    return end.kind == ViewerEnd::Kind::exited && end.code == 1 ? 0 : 1;
}
