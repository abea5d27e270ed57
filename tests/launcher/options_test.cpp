// options_test - the launcher's command line and the paths it accepts, without starting anything

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

#include "fixture.h"
#include "launcher.h"

using Action = LaunchOptions::Action;

// Each row is parsed afresh and compared with the action it must lead to. Size, quiet and file are
// compared only when that action is run, so the values in the help, version and refuse rows are
// never looked at. A run row without "--size" expects 1000 by 400.
TEST(LauncherOptions, ReadsSizeQuietAndTheFile)
{
    struct Case {
        std::vector<std::string> arguments;
        Action action;
        std::uint32_t width, height;
        bool quiet, hasFile;
        std::string file;
    };
    // The size rows sit on both sides of the limits: 16383x65535 passes, while 16384x1 and 1x65536
    // are each one too large. 4294967297 is 2^32 + 1, which would wrap to a valid width of 1 if it
    // were cut to 32 bits before the range check. 0800x0600 must be read as decimal, giving 800
    // and 600. The order of arguments counts too: "--help" before "--bogus" gives help, the
    // reverse gives a refusal, and of two sizes the later one holds.
    const Case cases[] = {
        {{}, Action::run, 1000, 400, false, false, ""},
        {{"t.csv"}, Action::run, 1000, 400, false, true, "t.csv"},
        {{"--quiet", "t.csv"}, Action::run, 1000, 400, true, true, "t.csv"},
        {{"--size", "1x1"}, Action::run, 1, 1, false, false, ""},
        {{"--size", "16383x65535", "t.csv"}, Action::run, 16383, 65535, false, true, "t.csv"},
        {{"--from-desktop", "t.csv"}, Action::run, 1000, 400, false, true, "t.csv"},
        {{"--size=0800x0600"}, Action::run, 800, 600, false, false, ""},
        {{"--size", "800x600", "--size", "640x480"}, Action::run, 640, 480, false, false, ""},
        // After "--" everything is a file name, options too.
        {{"--", "--quiet"}, Action::run, 1000, 400, false, true, "--quiet"},
        {{"--", "--"}, Action::run, 1000, 400, false, true, "--"},
        {{"-"}, Action::run, 1000, 400, false, true, "-"},
        {{"--help", "--bogus"}, Action::help, 1000, 400, false, false, ""},
        {{"--version"}, Action::version, 1000, 400, false, false, ""},
        {{"--bogus", "--help"}, Action::refuse, 1000, 400, false, false, ""},
        {{"-q"}, Action::refuse, 1000, 400, false, false, ""},
        {{"--size", "--quiet"}, Action::refuse, 1000, 400, false, false, ""},
        {{"--size", "99999x1"}, Action::refuse, 1000, 400, false, false, ""},
        {{"--size", "16384x1"}, Action::refuse, 1000, 400, false, false, ""},
        {{"--size", "1x65536"}, Action::refuse, 1000, 400, false, false, ""},
        {{"--size", "4294967297x1"}, Action::refuse, 1000, 400, false, false, ""},
        {{"--size", "+800x600"}, Action::refuse, 1000, 400, false, false, ""},
        {{"a.csv", "b.csv"}, Action::refuse, 1000, 400, false, false, ""},
    };
    for (const Case& c : cases) {
        std::string label;
        for (const std::string& a : c.arguments) label += "[" + a + "] ";
        SCOPED_TRACE(label);
        const LaunchOptions options = parseArguments(c.arguments);
        EXPECT_EQ(options.action, c.action);
        // A refusal text must be there exactly when the action is refuse, so help and version have
        // to leave it empty as well.
        EXPECT_EQ(options.refusal.empty(), c.action != Action::refuse);
        if (c.action != Action::run) continue;
        EXPECT_EQ(options.width, c.width);
        EXPECT_EQ(options.height, c.height);
        EXPECT_EQ(options.quiet, c.quiet);
        EXPECT_EQ(options.hasFile, c.hasFile);
        EXPECT_EQ(options.file, c.file);
    }
}

// The flag must survive a refusal wherever it stands before "--": the second row meets "--bogus"
// first and still expects true. In the last row "--from-desktop" follows "--", so it is a file
// name like the two after it, and the refusal leaves the flag false.
TEST(LauncherOptions, ARefusalOfTheOptionsKeepsFromDesktop)
{
    struct Case {
        std::vector<std::string> arguments;
        bool fromDesktop;
    };
    const Case cases[] = {
        {{"--from-desktop", "--size", "10x"}, true},
        {{"--bogus", "--from-desktop"}, true},
        {{"--size", "10x"}, false},
        {{"--", "--from-desktop", "a.csv", "b.csv"}, false},
    };
    for (const Case& c : cases) {
        const LaunchOptions options = parseArguments(c.arguments);
        // The first argument labels a failure here, so every row needs at least one.
        EXPECT_EQ(options.action, Action::refuse) << c.arguments.front();
        EXPECT_EQ(options.fromDesktop, c.fromDesktop) << c.arguments.front();
    }
}

// Both spellings, "--selection s.csv" and "--selection=s.csv", must fill the same field, and
// either may stand before or after the table.
TEST(LauncherOptions, ReadsTheFindingsFiles)
{
    struct Case {
        std::vector<std::string> arguments;
        std::string selection, picture;  // both empty with a refusal
        bool refused;
        std::string file;
    };
    // Only the first "=" separates name from value, so "--picture=a=b.png" yields "a=b.png". A
    // repeated option keeps its last value, here b.csv. An empty value is refused in both
    // spellings.
    const Case cases[] = {
        {{"--selection", "s.csv", "t.csv"}, "s.csv", "", false, "t.csv"},
        {{"t.csv", "--picture", "p.png"}, "", "p.png", false, "t.csv"},
        {{"--selection=s.csv", "--picture=p.png"}, "s.csv", "p.png", false, ""},
        // After "=" any name is the value, one that begins with a dash too.
        {{"--selection=-s.csv", "t.csv"}, "-s.csv", "", false, "t.csv"},
        {{"--picture=a=b.png"}, "", "a=b.png", false, ""},
        {{"--selection", "a.csv", "--selection", "b.csv"}, "b.csv", "", false, ""},
        {{"--", "--selection", "s.csv"}, "", "", true, ""},
        {{"--selection"}, "", "", true, ""},
        {{"--selection="}, "", "", true, ""},
        {{"--picture", ""}, "", "", true, ""},
        // A forgotten value never takes the next option, nor a lone dash.
        {{"--selection", "--quiet", "t.csv"}, "", "", true, ""},
        {{"--picture", "-"}, "", "", true, ""},
        {{"--selections", "s.csv"}, "", "", true, ""},
    };
    for (const Case& c : cases) {
        // The brackets keep an empty argument visible: the row with an empty picture name is
        // labelled "[--picture] [] ".
        std::string label;
        for (const std::string& a : c.arguments) label += "[" + a + "] ";
        SCOPED_TRACE(label);
        const LaunchOptions options = parseArguments(c.arguments);
        // "--" makes both names files: only one TABLE may be given.
        EXPECT_EQ(options.action, c.refused ? Action::refuse : Action::run);
        // After a refusal the file names are not compared, so nothing is promised about what they
        // hold then.
        if (c.refused) continue;
        EXPECT_EQ(options.selectionFile, c.selection);
        EXPECT_EQ(options.pictureFile, c.picture);
        EXPECT_EQ(options.file, c.file);
    }
}

using LauncherPaths = InWorkingDirectory;

TEST_F(LauncherPaths, RefusesWhatTheViewerCannotOpen)
{
    // This file also serves as the parent in "ok.csv/inner", where a regular file in the place of
    // a folder gives "Not a directory".
    writeFile("ok.csv", "a\n1\n");
    writeFile("empty.csv", "");
    std::filesystem::create_directory("dir");
    // A link can be made without its target; opening it follows the link and reports the missing
    // target as if the link itself were missing.
    std::filesystem::create_symlink("nowhere.csv", "dangling.csv");
    std::filesystem::create_symlink("ok.csv", "link.csv");
    // Nothing in this test opens the writing end, so a blocking open for reading would hang the
    // test instead of failing it.
    ASSERT_EQ(mkfifo("pipe.csv", 0600), 0);
    // O_NOCTTY keeps the new terminal from becoming this process's controlling terminal. The other
    // side can be opened by name only after grantpt and unlockpt, hence their place before the
    // cases.
    const int terminalFd = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(terminalFd, 0);
    ASSERT_EQ(grantpt(terminalFd), 0);
    ASSERT_EQ(unlockpt(terminalFd), 0);
    // ptsname returns a buffer that a later call may overwrite, so the name is copied into a
    // string.
    const std::string terminal = ptsname(terminalFd);
    struct Case {
        std::string path;
        // Empty means the path is accepted.
        std::string refusal;
    };
    // No file with a line break in its name was made, yet those rows expect the line break message
    // and not "No such file or directory": the name is judged before the result of opening it. In
    // the last row the byte 0x1B must appear as the four characters \x1B.
    const Case cases[] = {
        {"ok.csv", ""},
        {"empty.csv", ""},
        {"link.csv", ""},
        // Opening a named pipe must not wait for a writer; the viewer reads it as it comes.
        {"pipe.csv", ""},
        {"missing.csv", "cannot open 'missing.csv': No such file or directory"},
        {"dangling.csv", "cannot open 'dangling.csv': No such file or directory"},
        {"ok.csv/inner", "cannot open 'ok.csv/inner': Not a directory"},
        {"dir", "'dir' is a directory, not a table"},
        {"dir/", "'dir/' is a directory, not a table"},
        {"ok\n.csv", "the file name holds a line break, which config.txt cannot carry"},
        {"ok.csv\r", "the file name holds a line break, which config.txt cannot carry"},
        {"", "the file name is empty"},
        // Devices that never end; a terminal is read as typed and passes.
        {"/dev/zero", "'/dev/zero' is a device, not a table"},
        {"/dev/null", "'/dev/null' is a device, not a table"},
        {"/dev/urandom", "'/dev/urandom' is a device, not a table"},
        {terminal, ""},
        // Bytes of a name that would move or retitle the terminal are shown escaped.
        {"\x1B]0;t\x07.csv", "cannot open '\\x1B]0;t\\x07.csv': No such file or directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(pathRefusal(c.path), c.refusal);
    }
    // The descriptor stays open until all cases have run, because the terminal's name stops
    // working once this side is closed.
    close(terminalFd);
}

// The working directory is passed in as text, so folders such as /home/u need not exist. One slash
// joins the parts, and none is added after "/home/u/" or "/". The ".." stays because dropping it
// together with "u" would name a different folder if /home/u were a symbolic link. Spaces at
// either end belong to the name.
TEST(LauncherAbsolutePaths, MakesPathsAbsoluteWithoutResolvingThem)
{
    struct Case {
        std::string path, workingDirectory, absolute;
    };
    const Case cases[] = {
        {"t.csv", "/home/u", "/home/u/t.csv"},
        {"sub/t.csv", "/home/u/", "/home/u/sub/t.csv"},
        {"../t.csv", "/home/u", "/home/u/../t.csv"},
        {"-x.csv", "/", "/-x.csv"},
        {" t.csv ", "/a b", "/a b/ t.csv "},
        {"/data/t.csv", "/home/u", "/data/t.csv"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(absolutePath(c.path, c.workingDirectory), c.absolute);
    }
}
