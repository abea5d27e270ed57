// launch - the launcher from arguments to exit code: refusals, the table check, the run directory, the viewer's end,
// the findings put in place

#include "launcher.h"
#include "terminal_text.h"
#include "window_fit.h"

#include <algorithm>
#include <cstdio>

namespace {

constexpr int refusedCode = 2;
constexpr int failedCode = 1;

void say(const std::string& text)
{
    std::fprintf(stderr, "vindrasolek: %s\n", text.c_str());
}

// A refusal or failure: on stderr, and on the desktop too when the launcher was opened from there.
int endWith(int code, const std::string& text, bool fromDesktop)
{
    say(text);
    if (fromDesktop) notifyDesktop(text);
    return code;
}

// Writes the text to stdout; false when it cannot be written whole.
bool print(const std::string& text)
{
    const bool written = std::fputs(text.c_str(), stdout) >= 0;
    return std::fflush(stdout) == 0 && written && std::ferror(stdout) == 0;
}

void checkTableOf(const std::string& path)
{
    const FileKind kind = fileKind(path);
    if (kind == FileKind::missing) return;
    // Reading a pipe or a terminal would take its bytes from the viewer; other devices are refused before.
    if (kind != FileKind::regular) {
        say(terminalSafe(path) + " is not a regular file (a pipe or a terminal), so it is not checked");
        return;
    }
    TableFacts facts;
    std::string error;
    if (!checkTableFile(path, facts, error)) {
        say("cannot check " + terminalSafe(path) + ": " + error);
        return;
    }
    for (const std::string& line : describeTable(facts)) say(line);
}

// Why the findings' paths cannot be written, or empty.
std::string findingsRefusal(const LaunchOptions& options, const std::string& dataPath)
{
    for (const std::string* path : {&options.selectionFile, &options.pictureFile}) {
        if (path->empty()) continue;
        const std::string refusal = outputRefusal(*path, dataPath);
        if (!refusal.empty()) return refusal;
    }
    if (!options.selectionFile.empty() && !options.pictureFile.empty() &&
        sameOutput(options.selectionFile, options.pictureFile)) {
        return "--selection and --picture name the same file, " + quotedName(options.pictureFile);
    }
    return "";
}

// Puts the viewer's file name at path; false, after telling why, when path was left as it was.
bool installFinding(const char* what, FolderHandle run, const char* name, const std::string& path,
                    const std::string& runDir, std::size_t& lineFeeds, bool fromDesktop)
{
    std::string error;
    if (installFile(run, name, path, newFileMode(), lineFeeds, error)) {
        removeFileIn(run, name);
        return true;
    }
    if (existsIn(run, name)) error += "; the viewer's copy stays in " + terminalSafe(pathInFolder(runDir, name));
    endWith(failedCode, std::string(what) + " was not written to " + quotedName(path) + ": " + error, fromDesktop);
    return false;
}

// After a normal end: the findings asked for, each put in place and told of unless quiet; false when one
// was not written.
bool installFindings(const LaunchOptions& options, FolderHandle run, const std::string& runDir,
                     const std::string& dataPath)
{
    bool all = true;
    std::size_t lineFeeds = 0;
    if (!options.selectionFile.empty()) {
        if (installFinding("the selection", run, selectionInRun, options.selectionFile, runDir, lineFeeds,
                           options.fromDesktop)) {
            // The header takes the first line.
            const std::size_t passing = lineFeeds > 0 ? lineFeeds - 1 : 0;
            if (!options.quiet) {
                std::size_t records = 0;
                // A table read from a pipe cannot be counted again.
                const std::string total = countTableRecords(dataPath, records) ? " of " + std::to_string(records) : "";
                say(std::to_string(passing) + total + " records pass the ranges; written to " +
                    terminalSafe(options.selectionFile));
            }
        } else {
            all = false;
        }
    }
    if (!options.pictureFile.empty()) {
        if (installFinding("the picture", run, pictureInRun, options.pictureFile, runDir, lineFeeds,
                           options.fromDesktop)) {
            if (!options.quiet) say("picture written to " + terminalSafe(options.pictureFile));
        } else {
            all = false;
        }
    }
    return all;
}

void showLog(const std::string& runDir, FolderHandle run)
{
    const std::string log = readFileIn(run, logFileName);
    if (log.empty()) {
        say("the viewer left no log in " + terminalSafe(runDir));
        return;
    }
    say("its log, " + terminalSafe(pathInFolder(runDir, logFileName)) + ":");
    // Line by line, so the log's own line ends stay while every other control byte is shown escaped.
    const std::string text = windows1250ToUtf8(log);
    for (std::size_t at = 0; at < text.size();) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(at, end - at);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const std::string shown = terminalSafe(line) + "\n";
        std::fputs(shown.c_str(), stderr);
        at = end + 1;
    }
}

// Tells how the viewer ended, then shows its log; the text for the desktop is the first line.
std::string reportEnd(const ViewerEnd& end, const std::string& viewer, const std::string& runDir, FolderHandle run)
{
    std::string text;
    switch (end.kind) {
    case ViewerEnd::Kind::notStarted:
        text = "cannot run the viewer " + quotedName(viewer) + ": " + end.error;
        say(text);
        return text;
    case ViewerEnd::Kind::signalled:
        text = "the viewer was ended by signal " + std::to_string(end.code) + " (" + signalName(end.code) + ")";
        break;
    case ViewerEnd::Kind::exited:
        text = end.code == viewerFailedToStart ? "the viewer could not start"
                                               : "the viewer ended with exit code " + std::to_string(end.code);
        break;
    }
    say(text);
    showLog(runDir, run);
    return text;
}

}  // namespace

unsigned usableProcessors()
{
    return std::min(processorsToRunOn(), drawThreadsAtMost);
}

int launcherExitCode(const ViewerEnd& end)
{
    return end.kind == ViewerEnd::Kind::exited && end.code == viewerEndedNormally ? 0 : 1;
}

int runLauncher(const std::vector<std::string>& arguments, const std::string& installedViewer,
                const std::string& installedSample, unsigned closedAtStart)
{
    const LaunchOptions options = parseArguments(arguments);
    // What was asked for cannot reach a stdout that was closed.
    const bool stdoutOpen = (closedAtStart & standardOutputClosed) == 0;
    switch (options.action) {
    case LaunchOptions::Action::help:
        return stdoutOpen && print(usageText) ? 0 : failedCode;
    case LaunchOptions::Action::version:
        return stdoutOpen && print(std::string("vindrasolek ") + VINDRASOLEK_VERSION + "\n") ? 0 : failedCode;
    case LaunchOptions::Action::refuse:
        return endWith(refusedCode, options.refusal, options.fromDesktop);
    case LaunchOptions::Action::run:
        break;
    }
    const bool desktop = options.fromDesktop;
    const std::string file = options.hasFile ? options.file : installedSample;
    const std::string refusal = pathRefusal(file);
    if (!refusal.empty()) return endWith(refusedCode, refusal, desktop);
    std::string cwdError;
    const std::string cwd = isAbsolutePath(file) ? std::string() : workingDirectory(cwdError);
    if (!isAbsolutePath(file) && cwd.empty()) {
        return endWith(refusedCode, "cannot name the working directory for " + quotedName(file) + ": " + cwdError,
                       desktop);
    }
    const std::string dataPath = absolutePath(file, cwd);
    // The viewer and the check open the path as it stands, which the system refuses when it is longer.
    if (dataPath.size() > longestOpenablePath()) {
        return endWith(refusedCode,
                       "the absolute path of " + quotedName(file) + " is " + std::to_string(dataPath.size()) +
                           " bytes long, more than the " + std::to_string(longestOpenablePath()) +
                           " a file can be opened by",
                       desktop);
    }
    const std::string outputRefused = findingsRefusal(options, dataPath);
    if (!outputRefused.empty()) return endWith(refusedCode, outputRefused, desktop);

    // The surroundings are checked before the table is read, so that a refusal is the only line.
    const std::string noDisplay = windowSystemRefusal();
    if (!noDisplay.empty()) return endWith(failedCode, noDisplay, desktop);
    std::string error;
    const std::string stateDir = userStateDirectory(error);
    if (stateDir.empty()) return endWith(failedCode, error, desktop);
    const FolderHandle state = openStateDirectory(stateDir, error);
    if (state == noFolder) return endWith(failedCode, error, desktop);
    const std::string font = findFont();
    if (font.empty()) say("DejaVu Sans is not installed, so the plot shows no text");

    RunDirectory run;
    if (!makeRunDirectory(state, run, error)) {
        closeFolder(state);
        return endWith(failedCode, error, desktop);
    }
    pruneRunDirectories(state, run.name, keptRunDirectories, runNameStampNow());
    closeFolder(state);
    const std::string runDir = pathInFolder(stateDir, run.name);
    int code = failedCode;
    ViewerEnd end;
    const std::vector<std::string> environment =
        findingsEnvironment(viewerEnvironment(processEnvironment(), usableProcessors()), !options.selectionFile.empty(),
                            !options.pictureFile.empty());
    std::uint32_t width = options.width;
    std::string offEdge;
    if (!options.sizeGiven) width = fittedWindowWidth(dataPath, font, viewerDisplayWidth(environment), offEdge);
    if (!prepareRunDirectory(run.folder, configText(width, options.height, dataPath), font, error)) {
        endWith(failedCode, error, desktop);
    } else {
        // The notes on the table and the window come last, right before the window opens.
        if (!options.quiet) {
            checkTableOf(dataPath);
            if (!offEdge.empty()) say(offEdge);
        }
        end = runViewerProcess(installedViewer, run.folder, environment);
        code = launcherExitCode(end);
        // A viewer ended by the signal the launcher passed on to it ended as asked, not by a fault.
        const bool endedAsAsked =
            end.launcherSignal != 0 && end.kind == ViewerEnd::Kind::signalled && end.code == end.launcherSignal;
        if (code != 0 && !endedAsAsked) {
            const std::string text = reportEnd(end, installedViewer, runDir, run.folder);
            if (desktop) notifyDesktop(text);
        }
        // The viewer writes its findings at any quit, and SDL makes one of SIGINT and SIGTERM: only a
        // normal end the launcher was not asked to stop puts them in place.
        if (code == 0 && end.launcherSignal == 0) {
            if (!installFindings(options, run.folder, runDir, dataPath)) code = failedCode;
        } else {
            removeFileIn(run.folder, selectionInRun);
            removeFileIn(run.folder, pictureInRun);
        }
    }
    closeFolder(run.folder);
    if (end.launcherSignal != 0) endBySignal(end.launcherSignal);
    return code;
}
