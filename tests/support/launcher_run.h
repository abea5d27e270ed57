// launcher_run - the built launcher run as a child with the real viewer on the dummy driver, and what its
// tests read of the processes and run directories it leaves
// Built into the launcher's tests, which know the paths as VINDRASOLEK_LAUNCHER, VINDRASOLEK_FAULT_SHIM and
// VINDRASOLEK_STAGED_SAMPLE.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <csignal>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "fixture.h"

// The built launcher, and the sample table it opens without TABLE.
extern const std::string launcherProgram;
extern const std::string stagedSample;

// How long a start may take before the test gives up on it; a guard, not a measurement.
constexpr auto startLimit = std::chrono::seconds(60);

// A table of two numeric columns and two records, which the viewer opens without a word from the launcher.
extern const std::string smallTable;

// A launch: arguments, and the environment's XDG_STATE_HOME and HOME (null: unset).
struct Launch {
    std::vector<std::string> arguments;
    const char* xdgStateHome = "state";
    const char* home = "home";
    const char* videoDriver = "dummy";
    // PATH for the launcher; null: the test's own.
    const char* searchPath = nullptr;
    // Whether the viewer is expected to start its window, so that the test ends it with SIGTERM.
    bool endsWithSignal = true;
    // The launcher's working directory, relative to the test's; empty: the test's own.
    std::string workingDirectory;
    // Whether that directory is removed once the launcher is in it, before it runs.
    bool removeWorkingDirectory = false;
    // What the launcher's stdin, stdout and stderr are: "file" (the out and err files), "closed", or a path.
    std::string stdoutTo = "file";
    std::string stderrTo = "file";
    bool stdinClosed = false;
    // A path the launcher's stdin is opened on for reading; empty: the test's own stdin.
    std::string stdinFrom;
    // The faults the shim injects (VINDRASOLEK_FAULT), empty: no shim.
    std::string fault;
    // Variables set (name, value) or, with a null value, unset for the launcher.
    std::vector<std::pair<std::string, const char*>> environment;
    // The umask the launcher starts with; -1: the test's own.
    int umask = -1;
    // Called once the viewer has started, in place of the signal that ends the run.
    std::function<void(pid_t launcher, pid_t viewer)> whenStarted;
};

// How a launch ended, and what the launcher wrote.
struct LaunchEnd {
    int exitCode = -1;
    // The launcher was ended by this signal (0: it exited).
    int signal = 0;
    pid_t viewer = -1;
    std::string out;
    std::string err;
};

// The absolute path of a name in the working directory.
std::string inDirectory(const char* value);

// The run directories under a state directory, oldest first.
std::vector<std::string> runDirectories(const std::string& stateDir);

// True once a viewer's log holds the three font lines that end its start-up.
bool startedUp(const std::string& log);

// The parent of a process, -1 when it cannot be read.
pid_t parentOf(pid_t pid);

// The viewer started by the launcher: the child process of pid.
pid_t childOf(pid_t parent);

// Runs the launcher from the working directory, with stdout and stderr in files; once the viewer has
// started (its log in a new run directory under stateDir, empty: ./state/vindrasolek, says so), signal goes
// to the viewer (its normal end), or with toViewer false to the launcher.
LaunchEnd launch(const Launch& how, int signal = SIGTERM, bool toViewer = true, const std::string& stateDir = "");

// The one run directory a launch left under stateDir, or empty.
std::string onlyRunDirectory(const std::string& stateDir);

// A launch that ends by itself before any viewer starts; it must leave no state directory.
LaunchEnd launchWithoutViewer(Launch how);

// True when no process has the id any more.
bool processGone(pid_t pid);

// Waits for the condition, up to the start limit.
bool eventually(const std::function<bool()>& condition);

// The tests that run the built launcher, each in a working directory of its own.
using LauncherRun = InWorkingDirectory;
