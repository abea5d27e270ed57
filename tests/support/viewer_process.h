// viewer_process - the built viewer run as a process on the dummy driver and ended with SIGTERM
// For the app tests, which know the program's path as VINDRASOLEK_EXECUTABLE.
#pragma once

#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <grp.h>
#include <signal.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

#include "fixture.h"

// Exit code a sanitizer report gives the viewer, told apart from its own 0 and 1.
constexpr int sanitizerExitCode = 86;
constexpr const char* stderrFile = "viewer-stderr.txt";

// Variables set for the viewer besides the driver, as name and value.
using ViewerEnvironment = std::vector<std::pair<std::string, std::string>>;

// The variable's value with the options added after a colon, or the options alone.
inline std::string withOption(const char* variable, const std::string& options)
{
    const char* current = std::getenv(variable);
    return current != nullptr && *current != '\0' ? std::string(current) + ":" + options : options;
}

// True once the log holds the three font lines that end start-up.
inline bool logShowsStartUpDone(const std::string& log)
{
    std::size_t fonts = 0;
    for (std::size_t at = log.find("TTF_OpenFont"); at != std::string::npos; at = log.find("TTF_OpenFont", at + 1)) {
        ++fonts;
    }
    return fonts == 3;
}

// How a run of the viewer ended: its exit code and in words.
struct ProcessEnd {
    int exitCode;  // -1 when it did not exit by itself
    std::string how;
};

// Runs the built viewer in the working directory until it has started and drawn, then asks it to quit.
// With unprivileged set and the test running as root, the viewer runs as nobody, so file modes count;
// the environment is set in the viewer besides the driver and the sanitizer options.
inline ProcessEnd runViewerProcess(bool unprivileged, const ViewerEnvironment& environment = {})
{
    // nobody may not reach the build folder (a checkout under root's home, say), so it runs a copy
    // of the viewer placed in the working directory.
    std::string program = VINDRASOLEK_EXECUTABLE;
    if (unprivileged && geteuid() == 0) {
        program = (std::filesystem::current_path() / "viewer-copy").string();
        std::error_code error;
        std::filesystem::copy_file(VINDRASOLEK_EXECUTABLE, program, std::filesystem::copy_options::overwrite_existing,
                                   error);
        if (error) return {-1, "cannot copy the viewer: " + error.message()};
        std::filesystem::permissions(program, std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
                                                  std::filesystem::perms::group_exec | std::filesystem::perms::others_read |
                                                  std::filesystem::perms::others_exec,
                                     error);
    }
    const int errors = open(stderrFile, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const pid_t child = fork();
    if (child == 0) {
        dup2(errors, STDERR_FILENO);
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        for (const auto& [name, value] : environment) setenv(name.c_str(), value.c_str(), 1);
        // A sanitizer report must not pass for the normal end's exit code 1; a size SDL cannot allocate
        // must come back as the null that a plain malloc gives.
        setenv("ASAN_OPTIONS", withOption("ASAN_OPTIONS", "exitcode=86:allocator_may_return_null=1").c_str(), 1);
        setenv("UBSAN_OPTIONS", withOption("UBSAN_OPTIONS", "exitcode=86").c_str(), 1);
        if (unprivileged && geteuid() == 0) {
            const gid_t nobody = 65534;
            if (setgroups(0, nullptr) != 0 || setgid(nobody) != 0 || setuid(nobody) != 0) _exit(126);
        }
        execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    close(errors);
    if (child < 0) return {-1, "fork failed"};

    using Clock = std::chrono::steady_clock;
    const auto waitFor = [child](Clock::duration limit, auto done) {
        const Clock::time_point end = Clock::now() + limit;
        int status = 0;
        while (Clock::now() < end) {
            const pid_t ended = waitpid(child, &status, WNOHANG);
            if (ended == child) return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            if (done()) return -2;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return -1;
    };
    // Start-up ends with the font lines; a log that cannot be written shows nothing, so give it time.
    const bool logWritable = readFile("log.txt").find("old log") == std::string::npos;
    int code = waitFor(std::chrono::seconds(logWritable ? 120 : 3),
                       [logWritable] { return logWritable && logShowsStartUpDone(readFile("log.txt")); });
    if (code == -1 && logWritable) {
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
        return {-1, "start-up did not end"};
    }
    if (code >= 0) return {code, "ended by itself"};

    // Let it draw a few frames; a quit that arrives during a frame is handled after that frame.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    kill(child, SIGTERM);
    code = waitFor(std::chrono::seconds(240), [] { return false; });
    if (code == -1) {
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
        return {-1, "did not end after SIGTERM"};
    }
    return {code, "ended after SIGTERM"};
}
