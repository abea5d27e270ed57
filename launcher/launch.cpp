// launch - the launcher from arguments to exit code: refusals, the table check, the run directory, the viewer's end,
// the findings put in place

#include "launcher.h"
#include "terminal_text.h"
#include "window_fit.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

namespace {

constexpr int refusedCode = 2;
constexpr int failedCode = 1;

// The launcher's messages never wait long for stderr (writeToErrors).
void say(const std::string& text)
{
    writeToErrors("vindrasolek: " + text + "\n");
}

// The copy of a table that is not a regular file, which the viewer is given.
const char* const tableInRun = "table.csv";

// How often the copy's progress is shown in place on a terminal.
constexpr auto progressEvery = std::chrono::milliseconds(250);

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

// What the launcher knows of the table's records for the selection's line: a count, or the table the check
// read, to be read again from its start through the same descriptor when the check stopped at its budget.
struct TableCount {
    bool known = false;
    std::size_t records = 0;
    TableHandle table = noTable;
};

// The notes on a regular table, read within the check's budget, and what it tells of the records.
std::vector<std::string> checkRegularTable(const std::string& path, TableCount& count)
{
    std::string error;
    const TableHandle table = openRegularTable(path, error);
    TableFacts facts;
    if (table == noTable || !checkOpenTable(table, checkBudgetSeconds, facts, error)) {
        closeTable(table);
        return {"cannot check " + terminalSafe(path) + ": " + error};
    }
    if (facts.cutShort) {
        count.table = table;
    } else {
        closeTable(table);
        count.known = true;
        count.records = recordsOf(facts);
    }
    return describeTable(facts);
}

// Reads a table that is not a regular file into the run directory, checking the same bytes unless quiet;
// the copy's outcome, with the notes in lines and the records in count.
StreamCopy copyTableIn(const std::string& path, FolderHandle run, const std::string& copyPath, bool quiet,
                       std::vector<std::string>& lines, TableCount& count)
{
    TableCheck check;
    const auto take = [&](std::string_view bytes) {
        if (!quiet) check.feed(bytes);
    };
    // The copy may take long: a terminal shows how far it is, rewritten in place.
    const bool showProgress = !quiet && errorsAreTerminal();
    auto shown = std::chrono::steady_clock::now();
    const auto progress = [&](std::uint64_t bytes) {
        const auto now = std::chrono::steady_clock::now();
        if (!showProgress || now - shown < progressEvery) return;
        shown = now;
        writeToErrors("\rvindrasolek: reading the table: " + byteAmount(bytes) + "\x1B[K");
    };
    const StreamCopy copy = copyStreamIn(path, run, tableInRun, take, progress);
    if (showProgress) writeToErrors("\r\x1B[K");
    if (copy.result != StreamCopy::Result::done || quiet) return copy;
    TableFacts facts;
    if (check.readAgain()) {
        // The texts the notes name come from the copy, read again.
        std::string error;
        const TableHandle again = openRegularTable(copyPath, error);
        const bool read = again != noTable && feedAgain(check, again, copy.bytes, error);
        closeTable(again);
        if (!read) {
            lines = {"cannot check " + terminalSafe(path) + ": " + error};
            return copy;
        }
    }
    facts = check.finish();
    count.known = true;
    count.records = recordsOf(facts);
    lines = describeTable(facts);
    lines.insert(lines.begin(),
                 std::string("read from a ") + (copy.terminal ? "terminal" : "pipe") + ": " + byteAmount(copy.bytes));
    return copy;
}

// Puts the viewer's file name at its place, never over the table or a finding put in place before
// (spared, to which the copy's identity is added); false, after telling why, when the place was left as
// it was.
bool installFinding(const char* what, FolderHandle run, const char* name, const FindingPlace& place,
                    std::vector<FileIdentity>& spared, const std::string& runDir, std::size_t& lineFeeds,
                    bool fromDesktop)
{
    std::string error;
    FileIdentity installed;
    InstallResult result = InstallResult::spared;
    // A name that was free at the start and is taken once the other finding is in place is that finding,
    // on a file system that takes two names for one.
    const bool cameMeanwhile = spared.size() > 1 && !place.takenAtStart && existsIn(place.folder, place.name.c_str());
    if (!cameMeanwhile) {
        result = installFileIn(run, name, place.folder, place.name, spared, newFileMode(), lineFeeds, installed, error);
    }
    if (result == InstallResult::done) {
        removeFileIn(run, name);
        spared.push_back(installed);
        return true;
    }
    if (result == InstallResult::spared) {
        error = cameMeanwhile ? "its name was taken by the other finding, as the file system takes both names for one"
                              : "its name leads to the table, the other finding or a file listed under another "
                                "spelling, which stay as they were";
    }
    if (existsIn(run, name)) error += "; the viewer's copy stays in " + terminalSafe(pathInFolder(runDir, name));
    endWith(failedCode, std::string(what) + " was not written to " + quotedName(place.path) + ": " + error,
            fromDesktop);
    return false;
}

// After a normal end: the findings asked for, each put in place and told of unless quiet; false when one
// was not written.
bool installFindings(const LaunchOptions& options, const FindingPlaces& places, FolderHandle run,
                     const std::string& runDir, TableCount& count)
{
    bool all = true;
    std::size_t lineFeeds = 0;
    std::vector<FileIdentity> spared = {places.table};
    if (!options.selectionFile.empty()) {
        if (installFinding("the selection", run, selectionInRun, places.selection, spared, runDir, lineFeeds,
                           options.fromDesktop)) {
            // The header takes the first line.
            const std::size_t passing = lineFeeds > 0 ? lineFeeds - 1 : 0;
            if (!options.quiet) {
                // Counted through the descriptor the check read, again to its end when the check stopped
                // at its budget, so that a table changed meanwhile cannot give another count.
                if (!count.known && count.table != noTable) count.known = countTableRecords(count.table, count.records);
                const std::string total = count.known ? " of " + std::to_string(count.records) : "";
                say(std::to_string(passing) + total + " records pass the ranges; written to " +
                    terminalSafe(options.selectionFile));
            }
        } else {
            all = false;
        }
    }
    if (!options.pictureFile.empty()) {
        if (installFinding("the picture", run, pictureInRun, places.picture, spared, runDir, lineFeeds,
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
        writeToErrors(terminalSafe(line) + "\n");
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
        if (end.killedAfterGrace) {
            text = "the viewer did not end within " + std::to_string(viewerGraceSeconds) +
                   " s of the signal passed on to it, so it was killed";
            break;
        }
        text = "the viewer was ended by signal " + std::to_string(end.code) + " (" + signalName(end.code) + ")";
        break;
    case ViewerEnd::Kind::exited:
        text = end.code == viewerFailedToStart ? "the viewer could not start"
                                               : "the viewer ended with exit code " + std::to_string(end.code);
        if (end.unfinished) text += " without shutting down (the display may have gone)";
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
    FindingPlaces places;
    const std::string outputRefused = openFindingPlaces(options.selectionFile, options.pictureFile, dataPath, places);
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
    // A pipe or a terminal is read here, once, into the run directory, so that a signal ends the wait for
    // its bytes and the viewer reads a regular file.
    std::string viewerTable = dataPath;
    std::vector<std::string> notes;
    TableCount count;
    if (fileKind(dataPath) != FileKind::regular) {
        const StreamCopy copy =
            copyTableIn(dataPath, run.folder, runDir + "/" + tableInRun, options.quiet, notes, count);
        if (copy.result != StreamCopy::Result::done) {
            removeFileIn(run.folder, tableInRun);
            closeFolder(run.folder);
            if (copy.result == StreamCopy::Result::signalled) endBySignal(copy.signal);
            return endWith(failedCode, "cannot read the table " + quotedName(file) + ": " + copy.error, desktop);
        }
        viewerTable = pathInFolder(runDir, tableInRun);
    } else if (!options.quiet) {
        notes = checkRegularTable(dataPath, count);
    }
    int code = failedCode;
    ViewerEnd end;
    const std::vector<std::string> environment =
        findingsEnvironment(viewerEnvironment(processEnvironment(), usableProcessors()), !options.selectionFile.empty(),
                            !options.pictureFile.empty());
    std::uint32_t width = options.width;
    std::string offEdge;
    if (!options.sizeGiven) width = fittedWindowWidth(viewerTable, font, viewerDisplayWidth(environment), offEdge);
    if (!prepareRunDirectory(run.folder, configText(width, options.height, viewerTable), font, error)) {
        endWith(failedCode, error, desktop);
    } else {
        // The notes on the table and the window come last, right before the window opens.
        if (!options.quiet) {
            for (const std::string& line : notes) say(line);
            if (!offEdge.empty()) say(offEdge);
        }
        notes = {};
        releaseFreedMemory();
        end = runViewerProcess(installedViewer, run.folder, environment);
        code = launcherExitCode(end);
        // Xlib ends the viewer with its normal exit code when the display goes; only a viewer that shut
        // itself down wrote the shutdown's lines last.
        if (code == 0 && !logEndsWithShutdown(readFileIn(run.folder, logFileName))) {
            code = failedCode;
            end.unfinished = true;
        }
        // A viewer ended by the signal the launcher passed on to it ended as asked, not by a fault.
        const bool endedAsAsked =
            end.launcherSignal != 0 && end.kind == ViewerEnd::Kind::signalled && end.code == end.launcherSignal;
        if (end.killedAfterGrace) {
            reportEnd(end, installedViewer, runDir, run.folder);
        } else if (code != 0 && !endedAsAsked) {
            const std::string text = reportEnd(end, installedViewer, runDir, run.folder);
            if (desktop) notifyDesktop(text);
        }
        // The viewer writes its findings at any quit, and SDL makes one of SIGINT and SIGTERM: only a
        // normal end the launcher was not asked to stop puts them in place.
        if (code == 0 && end.launcherSignal == 0) {
            if (!installFindings(options, places, run.folder, runDir, count)) code = failedCode;
        } else {
            removeFileIn(run.folder, selectionInRun);
            removeFileIn(run.folder, pictureInRun);
        }
    }
    closeTable(count.table);
    closeFolder(run.folder);
    if (droppedErrorBytes() > 0) {
        say(std::to_string(droppedErrorBytes()) + " bytes of messages could not be written to stderr");
    }
    if (end.launcherSignal != 0) endBySignal(end.launcherSignal);
    return code;
}
