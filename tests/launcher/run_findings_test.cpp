// run_findings_test - the built launcher's --selection and --picture: the findings put in place and told
// after a normal end, and left as they were after any other end or a copy that fails

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "fixture.h"
#include "launcher_run.h"
#include "png_header.h"

namespace fs = std::filesystem;

namespace {

// The permission bits of a file, or of a link itself.
mode_t fileMode(const std::string& path)
{
    // Zeroed first because lstat's result is not checked: for a path that does not exist the
    // function then gives 0, which matches no mode expected below.
    struct stat status {};
    lstat(path.c_str(), &status);
    // The mask drops the file type bits and keeps setuid, setgid and sticky, so one of those set
    // by mistake fails the comparison as well.
    return status.st_mode & 07777;
}

}  // namespace

TEST_F(LauncherRun, AfterANormalEndTheFindingsAreInPlaceAndTold)
{
    // Column a takes two fields a line, so the viewer holds three records of two lines.
    const std::string repeated = "a,b,a\n1,2,3\n4\n";
    const std::string selection = "a,b\n1,2\n3,\n4,\n";
    struct Case {
        const char* label;
        std::string selectionFile, pictureFile;  // empty: not asked for
        int umask;
        bool quiet;
        // Compared with the end of stderr only, so other lines may come before it.
        std::string told;  // the last lines of stderr
    };
    // The name on disk holds the raw escape byte, while the message must show it as the four
    // characters \x1B. The hex escape ends at '[', which is no hex digit.
    const std::string odd = "výber s \x1B[2J.csv";
    const Case cases[] = {
        {"both", "found.csv", "plot.png", 022, false,
         "vindrasolek: 3 of 3 records pass the ranges; written to found.csv\n"
         "vindrasolek: picture written to plot.png\n"},
        {"a folder and a tight umask", "out/found.csv", "out/plot.png", 027, false,
         "vindrasolek: 3 of 3 records pass the ranges; written to out/found.csv\n"
         "vindrasolek: picture written to out/plot.png\n"},
        {"no umask, the selection alone", "found.csv", "", 0, false,
         "vindrasolek: 3 of 3 records pass the ranges; written to found.csv\n"},
        {"the picture alone, quiet", "", "plot.png", 022, true, ""},
        {"a name with blanks, non-ASCII letters and control bytes", odd, "", 022, false,
         "vindrasolek: 3 of 3 records pass the ranges; written to výber s \\x1B[2J.csv\n"},
        // The link is replaced by the file, and what it led to stays.
        {"a link at FILE", "linked.csv", "", 022, false,
         "vindrasolek: 3 of 3 records pass the ranges; written to linked.csv\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Made anew for each case: the relative names below lead into it, and create_symlink
        // throws when linked.csv is already there.
        WorkingDirectory directory;
        writeFile("data.csv", repeated);
        fs::create_directory("out");
        writeFile("target.csv", "not to be written");
        fs::create_symlink("target.csv", "linked.csv");
        Launch how;
        how.umask = c.umask;
        how.arguments = {"--size", "320x200", "data.csv"};
        if (c.quiet) how.arguments.push_back("--quiet");
        // The selection is given as two arguments and the picture as one with '=', both after the
        // table's name, so both spellings and that order are covered.
        if (!c.selectionFile.empty()) how.arguments.insert(how.arguments.end(), {"--selection", c.selectionFile});
        if (!c.pictureFile.empty()) how.arguments.insert(how.arguments.end(), {"--picture=" + c.pictureFile});
        const LaunchEnd end = launch(how);
        EXPECT_EQ(end.exitCode, 0) << end.err;
        // Guards the substr below: with a shorter stderr the unsigned subtraction would wrap and
        // substr would throw.
        ASSERT_GE(end.err.size(), c.told.size());
        EXPECT_EQ(end.err.substr(end.err.size() - c.told.size()), c.told) << end.err;
        // With an empty told the comparison above holds for any stderr, so silence needs its own
        // check.
        if (c.quiet) {
            EXPECT_EQ(end.err, "");
        }
        // For example, umask 027 gives 0640, 022 gives 0644 and 0 gives 0666.
        const mode_t mode = 0666 & ~static_cast<mode_t>(c.umask);
        if (!c.selectionFile.empty()) {
            EXPECT_EQ(readFile(c.selectionFile), selection);
            // readFile alone would not tell a new file from a link that leads to one with the same
            // content.
            EXPECT_FALSE(fs::is_symlink(c.selectionFile));
            EXPECT_EQ(fileMode(c.selectionFile), mode);
        }
        if (!c.pictureFile.empty()) {
            EXPECT_EQ(pngHeader(readFile(c.pictureFile)), (PngHeader {320, 200, 8, 2}));
            EXPECT_EQ(fileMode(c.pictureFile), mode);
        }
        EXPECT_EQ(readFile("target.csv"), "not to be written");
        EXPECT_EQ(readFile("data.csv"), repeated);
        // The viewer's files went once theirs were in place.
        const std::string run = onlyRunDirectory(inDirectory("state") + "/vindrasolek");
        EXPECT_FALSE(fs::exists(run + "/selection.csv"));
        EXPECT_FALSE(fs::exists(run + "/picture.png"));
    }
}

TEST_F(LauncherRun, AnOldFindingStaysWhenTheRunDidNotEndNormally)
{
    struct Case {
        const char* label;
        const char* videoDriver;
        // Passed on as endsWithSignal; false only where the video driver keeps the viewer from
        // starting.
        bool viewerStarts;
        int signal;
        bool toViewer;
        // A signal to the launcher shows as 128 plus its number, such as 128 + 15 = 143 for
        // SIGTERM, while a viewer that fails or is killed gives 1.
        int exitCode;
    };
    const Case cases[] = {
        {"the viewer could not start", "nosuchdriver", false, 0, true, 1},
        {"the viewer was killed", "dummy", true, SIGKILL, true, 1},
        // The viewer quits and writes its findings on these, as SDL makes a quit of them.
        {"SIGTERM to the launcher", "dummy", true, SIGTERM, false, 128 + SIGTERM},
        {"SIGINT to the launcher", "dummy", true, SIGINT, false, 128 + SIGINT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        WorkingDirectory directory;
        writeFile("data.csv", smallTable);
        writeFile("found.csv", "old selection");
        writeFile("plot.png", "old picture");
        Launch how;
        how.arguments = {"--quiet", "--selection", "found.csv", "--picture", "plot.png", "data.csv"};
        how.videoDriver = c.videoDriver;
        how.endsWithSignal = c.viewerStarts;
        const LaunchEnd end = launch(how, c.signal, c.toViewer);
        EXPECT_EQ(end.exitCode, c.exitCode) << end.err;
        EXPECT_EQ(readFile("found.csv"), "old selection");
        // Compared inside EXPECT_TRUE so that a failure prints the short message and not the bytes
        // of a PNG.
        EXPECT_TRUE(readFile("plot.png") == "old picture") << "the picture was replaced";
        EXPECT_EQ(end.err.find("written to"), std::string::npos) << end.err;
        const std::string run = onlyRunDirectory(inDirectory("state") + "/vindrasolek");
        EXPECT_FALSE(fs::exists(run + "/selection.csv"));
        EXPECT_FALSE(fs::exists(run + "/picture.png"));
        std::vector<std::string> left;
        for (const fs::directory_entry& entry : fs::directory_iterator(".")) left.push_back(entry.path().filename());
        std::sort(left.begin(), left.end());
        // The whole listing is compared, so a half-made copy under whatever name would show. It is
        // sorted first because directory_iterator gives no fixed order.
        EXPECT_EQ(left, (std::vector<std::string> {"data.csv", "found.csv", "launcher-err.txt", "launcher-out.txt",
                                                   "plot.png", "state"}));
    }
}

TEST_F(LauncherRun, AFindingThatCannotBeWrittenIsOneLineAndExitCodeOne)
{
    struct Case {
        const char* label;
        // Handed to the launch as it is; empty where the failure comes from what meanwhile does to
        // the folder.
        std::string fault;
        // Done once the viewer has started, before its normal end.
        std::function<void()> meanwhile;
        std::string reason;
        // Whether selection.csv is still in the run directory afterwards, and so whether the
        // message names it. False only where the viewer wrote nothing that could be kept.
        bool copyStays;
    };
    const Case cases[] = {
        {"the viewer wrote none", "viewer-writes", [] {}, "the viewer wrote none", false},
        {"the copy cannot be synced", "fsync", [] {}, "cannot sync the copy to the disk: Input/output error", true},
        {"the folder went", "", [] { fs::remove_all("out"); },
         "cannot make a new file in its folder: No such file or directory", true},
        {"a directory took the path", "",
         [] {
             // The file has to go first, as create_directories cannot make a directory where a
             // regular file stands. The new file can then still be made in out, and only the
             // rename onto found.csv fails.
             fs::remove("out/found.csv");
             fs::create_directories("out/found.csv/inner");
         },
         "cannot rename the copy into place: Is a directory", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        WorkingDirectory directory;
        writeFile("data.csv", smallTable);
        fs::create_directory("out");
        writeFile("out/found.csv", "old selection");
        Launch how;
        how.arguments = {"--selection", "out/found.csv", "data.csv"};
        how.fault = c.fault;
        // The paths are changed before the signal, so the launcher meets them already changed when
        // it copies. SIGTERM goes to the viewer alone, which quits on it and writes its selection,
        // so the launcher sees a normal end.
        how.whenStarted = [&](pid_t, pid_t viewer) {
            c.meanwhile();
            kill(viewer, SIGTERM);
        };
        const LaunchEnd end = launch(how);
        EXPECT_EQ(end.exitCode, 1);
        const std::string run = onlyRunDirectory(inDirectory("state") + "/vindrasolek");
        std::string line = "vindrasolek: the selection was not written to 'out/found.csv': " + c.reason;
        if (c.copyStays) line += "; the viewer's copy stays in " + run + "/selection.csv";
        // The viewer tells its own failure first.
        const std::string viewerLine =
            c.fault == "viewer-writes"
                ? "vindrasolek: the file VINDRASOLEK_SELECTION_FILE names was not written: Read-only file system\n"
                : "";
        // Compared whole, not by its end: the launcher may add one line only, after the viewer's
        // own if there is one.
        EXPECT_EQ(end.err, viewerLine + line + "\n");
        EXPECT_EQ(fs::exists(run + "/selection.csv"), c.copyStays);
        if (c.copyStays) {
            EXPECT_EQ(readFile(run + "/selection.csv"), "a,b\n1,2\n3,4\n");
        }
        // Holds for the two cases with a fault, where the old selection must survive. In the other
        // two meanwhile has removed the file, leaving nothing to compare.
        if (fs::is_regular_file("out/found.csv")) {
            EXPECT_EQ(readFile("out/found.csv"), "old selection");
        }
    }
}

TEST_F(LauncherRun, OneFindingThatFailsLeavesTheOtherInPlace)
{
    writeFile("data.csv", smallTable);
    fs::create_directory("out");
    Launch how;
    how.arguments = {"--selection", "out/found.csv", "--picture", "plot.png", "data.csv"};
    // Removing out hits the selection alone, since plot.png goes to the working directory itself.
    how.whenStarted = [](pid_t, pid_t viewer) {
        fs::remove_all("out");
        kill(viewer, SIGTERM);
    };
    const LaunchEnd end = launch(how);
    EXPECT_EQ(end.exitCode, 1);
    const std::string run = onlyRunDirectory(inDirectory("state") + "/vindrasolek");
    // The selection's failure is told first and the picture is still written after it, yet the
    // exit code stays 1.
    EXPECT_EQ(end.err, "vindrasolek: the selection was not written to 'out/found.csv': cannot make a new file in its "
                       "folder: No such file or directory; the viewer's copy stays in " + run + "/selection.csv\n"
                       "vindrasolek: picture written to plot.png\n");
    // No --size is given here, so 1000 by 400 is the size the picture gets without one.
    EXPECT_EQ(pngHeader(readFile("plot.png")), (PngHeader {1000, 400, 8, 2}));
}

TEST_F(LauncherRun, ASignalWhileAFindingIsCopiedLeavesNoNewFile)
{
    writeFile("data.csv", smallTable);
    fs::create_directory("out");
    writeFile("out/found.csv", "old selection");
    Launch how;
    how.arguments = {"--quiet", "--selection", "out/found.csv", "data.csv"};
    how.fault = "signal-copy";
    const LaunchEnd end = launch(how);
    EXPECT_EQ(end.signal, SIGTERM) << end.err;
    EXPECT_EQ(readFile("out/found.csv"), "old selection");
    std::vector<std::string> left;
    for (const fs::directory_entry& entry : fs::directory_iterator("out")) left.push_back(entry.path().filename());
    // The launcher makes its new file in the folder of FILE before renaming it, so a copy left
    // behind by the signal would be listed here beside found.csv.
    EXPECT_EQ(left, std::vector<std::string> {"found.csv"});
}
