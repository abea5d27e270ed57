// run_tables_test - the built launcher on the tables it is given: the file it opens from any name and folder,
// the sample without one, its refusals before anything starts, --help and --version, the widest window

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "fixture.h"
#include "launcher.h"
#include "launcher_run.h"

namespace fs = std::filesystem;

namespace {

std::string malformedSize(const std::string& size)
{
    return "malformed size '" + size + "': give WIDTHxHEIGHT, the width from 1 to 16383 and the height from 1 to "
           "65535, as 1000x400";
}

}  // namespace

TEST_F(LauncherRun, OpensTheFileItIsGivenFromAnyNameAndFolder)
{
    struct Case {
        const char* label;
        std::string file;                    // made in the working directory
        std::vector<std::string> arguments;  // the name is put in place of "@"
        std::string configLine1;
    };
    const Case cases[] = {
        {"plain name", "data.csv", {"@"}, "1000 400"},
        {"blanks and quotes", "my 'odd' \"table\" .csv", {"@"}, "1000 400"},
        {"non-ASCII bytes", "tabuľka \xC3\xA9\xFF.csv", {"@"}, "1000 400"},
        {"leading dash after --", "-x.csv", {"--", "@"}, "1000 400"},
        {"a lone dash is a name", "-", {"@"}, "1000 400"},
        {"size before the file", "data.csv", {"--size", "640x480", "@"}, "640 480"},
        {"size with =, after the file", "data.csv", {"@", "--size=320x200"}, "320 200"},
        {"in a folder, relative", "sub dir/inner.csv", {"@"}, "1000 400"},
        {"absolute name", "abs.csv", {"/"}, "1000 400"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        WorkingDirectory directory;
        fs::create_directories(fs::path(c.file).parent_path().empty() ? "." : fs::path(c.file).parent_path());
        writeFile(c.file, smallTable);
        const std::string absolute = (fs::current_path() / c.file).string();
        Launch how;
        for (const std::string& a : c.arguments) {
            how.arguments.push_back(a == "@" ? c.file : a == "/" ? absolute : a);
        }
        const LaunchEnd end = launch(how);
        EXPECT_EQ(end.exitCode, 0) << end.err;
        const std::string run = onlyRunDirectory(inDirectory("state") + "/vindrasolek");
        EXPECT_EQ(readFile(run + "/config.txt"), c.configLine1 + "\n" + absolute + "\n");
        const std::string log = readFile(run + "/log.txt");
        EXPECT_NE(log.find(dataFileLines(absolute, true)), std::string::npos) << log;
        EXPECT_TRUE(fs::is_symlink(run + "/tahoma.ttf"));
        EXPECT_TRUE(startedUp(log)) << "the font was not found through the link";
        EXPECT_EQ(readFile(c.file), smallTable) << "the table was changed";
    }
}

TEST_F(LauncherRun, WithoutAFileOpensTheSampleNextToIt)
{
    const LaunchEnd end = launch(Launch{});
    EXPECT_EQ(end.exitCode, 0) << end.err;
    const std::string run = onlyRunDirectory(inDirectory("state") + "/vindrasolek");
    EXPECT_EQ(readFile(run + "/config.txt"), "1000 400\n" + fs::path(stagedSample).lexically_normal().string() + "\n");
    // The sample's column of words is plainly meant to be categorical: nothing to note.
    EXPECT_EQ(end.err, "");
}

TEST_F(LauncherRun, RefusesBeforeAnythingStarts)
{
    writeFile("data.csv", smallTable);
    writeFile("line\nbreak.csv", smallTable);
    writeFile("carriage\rreturn.csv", smallTable);
    writeFile("-x.csv", smallTable);
    fs::create_directory("folder");
    fs::create_symlink("data.csv", "link.csv");
    const std::string sample = std::string(VINDRASOLEK_SOURCE_DIR) + "/examples/iris.csv";
    // A socket cannot be opened for reading, by root neither.
    const int sock = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, "socket.csv");
    ASSERT_EQ(bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    struct Case {
        std::vector<std::string> arguments;
        std::string message;
    };
    const Case cases[] = {
        {{"missing.csv"}, "cannot open 'missing.csv': No such file or directory"},
        {{"folder"}, "'folder' is a directory, not a table"},
        {{"socket.csv"}, "cannot read 'socket.csv': No such device or address"},
        {{"line\nbreak.csv"}, "the file name holds a line break, which config.txt cannot carry"},
        {{"carriage\rreturn.csv"}, "the file name holds a line break, which config.txt cannot carry"},
        {{""}, "the file name is empty"},
        {{"-x.csv"}, "unknown option '-x.csv' (see --help)"},
        {{"--frobnicate", "data.csv"}, "unknown option '--frobnicate' (see --help)"},
        {{"data.csv", "--quiet=yes"}, "unknown option '--quiet=yes' (see --help)"},
        {{"data.csv", "data.csv"}, "only one TABLE may be given, not also 'data.csv'"},
        {{"data.csv", "--size"}, "--size needs WIDTHxHEIGHT, as 1000x400"},
        {{"--size", "800X600", "data.csv"}, malformedSize("800X600")},
        {{"--size", "800x", "data.csv"}, malformedSize("800x")},
        {{"--size", "x600", "data.csv"}, malformedSize("x600")},
        {{"--size", "800x600x2", "data.csv"}, malformedSize("800x600x2")},
        {{"--size", "0x400", "data.csv"}, malformedSize("0x400")},
        {{"--size", "16384x400", "data.csv"}, malformedSize("16384x400")},
        {{"--size", "400x65536", "data.csv"}, malformedSize("400x65536")},
        {{"--size", "-800x600", "data.csv"}, malformedSize("-800x600")},
        {{"--size", "800 x600", "data.csv"}, malformedSize("800 x600")},
        {{"--size=", "data.csv"}, malformedSize("")},
        // The findings' files, refused with the table, before anything is made.
        {{"data.csv", "--selection"}, "--selection needs FILE, as found.csv"},
        {{"--picture", "--quiet", "data.csv"}, "--picture needs FILE, as plot.png"},
        {{"--selection=", "data.csv"}, "--selection needs FILE, as found.csv"},
        {{"--picture", "", "data.csv"}, "--picture needs FILE, as plot.png"},
        {{"--selectionx", "s.csv", "data.csv"}, "unknown option '--selectionx' (see --help)"},
        {{"--selection", "nowhere/s.csv", "data.csv"},
         "cannot write 'nowhere/s.csv': its folder 'nowhere': No such file or directory"},
        {{"--picture", "folder", "data.csv"}, "'folder' is a directory"},
        {{"--picture", "/dev/null", "data.csv"}, "'/dev/null' is a device or other special file, not a regular file"},
        {{"--selection", "data.csv", "data.csv"}, "'data.csv' is the table itself"},
        {{"--picture=link.csv", "data.csv"}, "'link.csv' is the table itself"},
        // The sample as the launcher opens it without TABLE, named from its source.
        {{"--selection", sample}, "'" + sample + "' is the table itself"},
        {{"--selection", "x.csv", "--picture", "./x.csv", "data.csv"},
         "--selection and --picture name the same file, './x.csv'"},
        {{"--selection", "a\x1B]0;t\x07/s.csv", "data.csv"},
         "cannot write 'a\\x1B]0;t\\x07/s.csv': its folder 'a\\x1B]0;t\\x07': No such file or directory"},
        // The table is refused first, as before.
        {{"--selection", "folder", "missing.csv"}, "cannot open 'missing.csv': No such file or directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        Launch how;
        how.arguments = c.arguments;
        const LaunchEnd end = launchWithoutViewer(how);
        EXPECT_EQ(end.exitCode, 2);
        EXPECT_EQ(end.err, "vindrasolek: " + c.message + "\n");
        EXPECT_EQ(end.out, "");
    }
    EXPECT_EQ(readFile("data.csv"), smallTable);
    EXPECT_FALSE(fs::exists("x.csv"));
    close(sock);
}

TEST_F(LauncherRun, HelpAndVersionPrintAndEndWithZero)
{
    const std::string usage =
        "Usage: vindrasolek [--size WIDTHxHEIGHT] [--quiet] [--selection FILE] [--picture FILE] [--from-desktop] [--] "
        "[TABLE]";
    struct Case {
        std::vector<std::string> arguments;
        std::string firstLine;
    };
    const Case cases[] = {
        {{"--help"}, usage},
        {{"missing.csv", "--help"}, usage},
        {{"--version"}, std::string("vindrasolek ") + VINDRASOLEK_VERSION},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.firstLine);
        Launch how;
        how.arguments = c.arguments;
        const LaunchEnd end = launchWithoutViewer(how);
        EXPECT_EQ(end.exitCode, 0);
        EXPECT_EQ(end.out.substr(0, end.out.find('\n')), c.firstLine);
        EXPECT_EQ(end.err, "");
    }
}

TEST_F(LauncherRun, HelpAndVersionFailOnAStdoutThatCannotBeWritten)
{
    for (const char* option : {"--help", "--version"}) {
        for (const char* to : {"closed", "/dev/full"}) {
            SCOPED_TRACE(std::string(option) + " to " + to);
            Launch how;
            how.arguments = {option};
            how.stdoutTo = to;
            const LaunchEnd end = launchWithoutViewer(how);
            EXPECT_EQ(end.exitCode, 1);
        }
    }
}

TEST_F(LauncherRun, RefusesAPathItCannotMakeAbsolute)
{
    writeFile("data.csv", smallTable);
    fs::create_directories("gone/inner");
    // A name one byte short of PATH_MAX in all, made through relative steps as no path may be that long.
    std::string deep = "deep";
    fs::create_directory(deep);
    const std::string segment(200, 'd');
    std::string relative = deep;
    while ((fs::current_path() / relative).string().size() < PATH_MAX) {
        relative += "/" + segment;
    }
    const pid_t maker = fork();
    if (maker == 0) {
        // mkdir of a path over PATH_MAX fails, so each folder is made from inside the one before.
        if (chdir(deep.c_str()) != 0) _exit(1);
        for (std::size_t at = deep.size() + 1; at < relative.size(); at += segment.size() + 1) {
            if (mkdir(segment.c_str(), 0700) != 0 || chdir(segment.c_str()) != 0) _exit(1);
        }
        const int fd = open("t.csv", O_WRONLY | O_CREAT, 0600);
        const ssize_t size = static_cast<ssize_t>(smallTable.size());
        _exit(fd >= 0 && write(fd, smallTable.data(), smallTable.size()) == size ? 0 : 1);
    }
    int status = 0;
    waitpid(maker, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    struct Case {
        const char* label;
        std::string workingDirectory;
        std::string file;
        std::string fault;
        std::string messageStart;
    };
    const Case cases[] = {
        {"the working directory was removed", "gone/inner", "../../data.csv", "",
         "cannot name the working directory for '../../data.csv': No such file or directory"},
        {"getcwd fails", "", "data.csv", "getcwd",
         "cannot name the working directory for 'data.csv': Permission denied"},
        {"the absolute path is too long", relative, "t.csv", "", "the absolute path of 't.csv' is "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Launch how;
        how.arguments = {c.file};
        how.workingDirectory = c.workingDirectory;
        how.removeWorkingDirectory = c.workingDirectory == "gone/inner";
        how.fault = c.fault;
        const LaunchEnd end = launchWithoutViewer(how);
        EXPECT_EQ(end.exitCode, 2);
        EXPECT_EQ(end.err.substr(0, 13 + c.messageStart.size()), "vindrasolek: " + c.messageStart);
        EXPECT_EQ(std::count(end.err.begin(), end.err.end(), '\n'), 1) << end.err;
    }
    EXPECT_EQ(readFile("data.csv"), smallTable);
}

TEST_F(LauncherRun, ShowsNamesAndTheLogWithoutTheirControlBytes)
{
    // A name that would retitle the terminal and one that would clear it.
    const std::string retitle = "a\x1B]0;owned\x07.csv";
    const std::string clear = "b\x1B[2J.csv";
    writeFile(clear, smallTable);
    Launch refused;
    refused.arguments = {retitle};
    const LaunchEnd refusal = launchWithoutViewer(refused);
    EXPECT_EQ(refusal.exitCode, 2);
    EXPECT_EQ(refusal.err, "vindrasolek: cannot open 'a\\x1B]0;owned\\x07.csv': No such file or directory\n");

    // The killed viewer's log shows the data path, which holds the name.
    Launch killed;
    killed.arguments = {"--quiet", clear};
    const LaunchEnd end = launch(killed, SIGKILL, true);
    EXPECT_EQ(end.exitCode, 1);
    EXPECT_NE(end.err.find("Data file \"" + inDirectory("b") + "\\x1B[2J.csv\" opened = true\n"), std::string::npos)
        << end.err;
    EXPECT_EQ(end.err.find('\x1B'), std::string::npos);
    EXPECT_EQ(readFile(clear), smallTable);
}

TEST_F(LauncherRun, TheWidestWindowIsTheViewersOwn)
{
    // The viewer itself, without the launcher: one pixel wider than the launcher allows is refused.
    writeFile("config.txt", std::to_string(largestWidth + 1) + " 1\n");
    const pid_t viewer = fork();
    if (viewer == 0) {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        execl(VINDRASOLEK_VIEWER, VINDRASOLEK_VIEWER, static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    waitpid(viewer, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the viewer opened a window " << largestWidth + 1 << " pixels wide";
    EXPECT_NE(readFile("log.txt").find("SDL_SetVideoMode: "), std::string::npos);

    // The widest the launcher takes, the viewer opens.
    writeFile("data.csv", smallTable);
    Launch widest;
    widest.arguments = {"--quiet", "--size", std::to_string(largestWidth) + "x1", "data.csv"};
    const LaunchEnd end = launch(widest);
    EXPECT_EQ(end.exitCode, 0) << end.err;
    EXPECT_TRUE(startedUp(readFile(onlyRunDirectory(inDirectory("state") + "/vindrasolek") + "/log.txt")));
}
