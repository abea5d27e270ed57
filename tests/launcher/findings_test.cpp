// findings_test - the paths the findings may go to, the viewer's variables for them, their copies into place
// and the table's record count, without starting anything

#include <gtest/gtest.h>

#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "fixture.h"
#include "launcher.h"

namespace fs = std::filesystem;

namespace {

// The names in a folder that begin with a dot: a copy that was not renamed into place.
std::vector<std::string> hiddenNames(const std::string& folder)
{
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        // The iterator leaves out . and .. itself, so a name found here is a real entry. The
        // entries come in no fixed order, which does not matter to callers that expect an empty
        // list.
        if (name[0] == '.') names.push_back(name);
    }
    return names;
}

// The refusal of a finding at path alone, or of both at once.
std::string placesRefusal(const std::string& selection, const std::string& table, const std::string& picture = "")
{
    // The order of arguments differs: here the table comes second, so that the picture can be left
    // out, while openFindingPlaces takes it third. An empty selection or picture means that none
    // is asked for.
    FindingPlaces places;
    return openFindingPlaces(selection, picture, table, places);
}

mode_t modeOf(const std::string& path)
{
    struct stat status {};
    // lstat looks at the name itself, so a link left at the path would show its own mode and not
    // its target's. The mask below drops the file type and keeps the permission bits with setuid,
    // setgid and sticky.
    lstat(path.c_str(), &status);
    return status.st_mode & 07777;
}

}  // namespace

using LauncherFindingPaths = InWorkingDirectory;

TEST_F(LauncherFindingPaths, RefusesWhatCannotTakeAFinding)
{
    writeFile("table.csv", "a\n1\n");
    // The content is read back at the end: asking whether a path can take a finding must not empty
    // or change the file already there.
    writeFile("old.csv", "kept");
    fs::create_directory("dir");
    fs::create_directory_symlink("dir", "dirlink");
    fs::create_symlink("old.csv", "link.csv");
    fs::create_symlink("nowhere.csv", "dangling.csv");
    fs::create_symlink("table.csv", "tablelink.csv");
    // A hard link shares no part of its path with the table's name, so it can be recognised just
    // by the identity of the file behind it.
    fs::create_hard_link("table.csv", "hardlink.csv");
    ASSERT_EQ(mkfifo("pipe.csv", 0600), 0);
    struct Case {
        std::string path;
        std::string refusal;
    };
    // An empty refusal means the path is accepted. The texts are compared whole, and the last case
    // shows that an escape byte in a name is printed as the four characters \x1B, so that a
    // terminal does not act on it.
    const Case cases[] = {
        {"new.csv", ""},
        {"old.csv", ""},
        {"dir/new.csv", ""},
        // A link at the path is replaced, wherever it leads, unless to the table or a directory.
        {"link.csv", ""},
        {"dangling.csv", ""},
        {"", "the file name is empty"},
        {"nowhere/new.csv", "cannot write 'nowhere/new.csv': its folder 'nowhere': No such file or directory"},
        {"old.csv/new.csv", "cannot write 'old.csv/new.csv': its folder 'old.csv' is not a directory"},
        {"dir", "'dir' is a directory"},
        {"dirlink", "'dirlink' is a directory"},
        {"dir/", "'dir/' names a folder, not a file"},
        {"new/", "'new/' names a folder, not a file"},
        {".", "'.' names a folder, not a file"},
        {"dir/..", "'dir/..' names a folder, not a file"},
        {"pipe.csv", "'pipe.csv' is a device or other special file, not a regular file"},
        {"/dev/null", "'/dev/null' is a device or other special file, not a regular file"},
        {"table.csv", "'table.csv' is the table itself"},
        {"./table.csv", "'./table.csv' is the table itself"},
        {"dir/../table.csv", "'dir/../table.csv' is the table itself"},
        {"tablelink.csv", "'tablelink.csv' is the table itself"},
        {"hardlink.csv", "'hardlink.csv' is the table itself"},
        {"nowhere\x1B[2J/x.csv", "cannot write 'nowhere\\x1B[2J/x.csv': its folder 'nowhere\\x1B[2J': No such file or "
                                 "directory"},
    };
    // The table is given by its full path while the cases are mostly relative, so comparing the
    // strings alone could not find the table again.
    const std::string table = (fs::current_path() / "table.csv").string();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // An empty path is no finding asked for; the folder's opening refuses it all the same.
        std::string emptyRefusal;
        // placesRefusal would take the empty path as no selection wanted, so its refusal has to be
        // fetched from openOutputFolder directly. No folder is opened then, and there is none to
        // close.
        if (c.path.empty()) {
            EXPECT_EQ(openOutputFolder(c.path, emptyRefusal), noFolder);
        }
        EXPECT_EQ(c.path.empty() ? emptyRefusal : placesRefusal(c.path, table), c.refusal);
    }
    EXPECT_EQ(readFile("old.csv"), "kept");
}

TEST_F(LauncherFindingPaths, RefusesLinksToSpecialFilesAndTheSystemsFiles)
{
    writeFile("table.csv", "a\n1\n");
    ASSERT_EQ(mkfifo("pipe", 0600), 0);
    fs::create_symlink("pipe", "to pipe.csv");
    fs::create_symlink("/dev/null", "to null.csv");
    const std::string table = (fs::current_path() / "table.csv").string();
    struct Case {
        std::string path;
        std::string refusal;
    };
    std::vector<Case> cases = {
        {"to pipe.csv", "'to pipe.csv' is a link to a device or other special file, not to a regular file"},
        {"to null.csv", "'to null.csv' is a link to a device or other special file, not to a regular file"},
    };
    // A folder anyone may write in, as /dev/shm is, is still the system's.
    if (access("/dev/shm", W_OK | X_OK) == 0) {
        // Added just where the folder exists and can be written, as elsewhere another refusal,
        // such as a missing folder or denied permission, could come instead.
        cases.push_back({"/dev/shm/new.csv", "cannot write '/dev/shm/new.csv': its folder '/dev/shm' holds the "
                                             "system's files of processes, devices or the kernel"});
    }
    // Root may write in /dev, where /dev/stdout is a link into /proc.
    if (geteuid() == 0) {
        fs::create_symlink("/proc/self/fd/1", "stdout link.csv");
        // The answer follows the link to wherever the test's own output goes. With output sent to
        // a regular file the link itself is acceptable and the folder rule refuses; with a
        // terminal or pipe the rule on special files speaks first.
        const bool regularOut = fs::is_regular_file("stdout link.csv");
        cases.push_back({"/dev/stdout", regularOut ? "cannot write '/dev/stdout': its folder '/dev' holds the "
                                                     "system's files of processes, devices or the kernel"
                                                   : "'/dev/stdout' is a link to a device or other special file, "
                                                     "not to a regular file"});
        cases.push_back({"/dev/new.csv", "cannot write '/dev/new.csv': its folder '/dev' holds the system's files "
                                         "of processes, devices or the kernel"});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(placesRefusal(c.path, table), c.refusal);
    }
    // The pipe must still be a pipe: a refused path is neither replaced nor written through its
    // link.
    EXPECT_TRUE(fs::is_fifo("pipe"));
    // Stands after the loop, so the cases that need no root have been checked by the time the test
    // is marked as skipped.
    if (geteuid() != 0) GTEST_SKIP() << "/dev needs root to be a writable folder; checked without it";
}

TEST_F(LauncherFindingPaths, RefusesNamesThatDifferFromTheTablesOrEachOthersOnlyInCase)
{
    fs::create_directory("sub");
    writeFile("sub/Table.csv", "a\n1\n");
    const std::string table = (fs::current_path() / "sub/Table.csv").string();
    struct Case {
        std::string selection, picture;
        std::string refusal;
    };
    // The first three cases cover the pairs that can clash: selection with table, picture with
    // table, and selection with picture. Table.csv and table.CSV are alike once case is ignored,
    // while Table2.csv and table3.csv still differ in the digit.
    const Case cases[] = {
        {"sub/table.CSV", "", "'sub/table.CSV' differs from the table's name only in case, which some file systems "
                              "take for the table itself"},
        {"", "sub/TABLE.csv", "'sub/TABLE.csv' differs from the table's name only in case, which some file systems "
                              "take for the table itself"},
        {"sub/Found.csv", "sub/found.CSV", "--selection and --picture name files whose names differ only in case, "
                                           "which some file systems take for one: 'sub/Found.csv' and "
                                           "'sub/found.CSV'"},
        // In another folder the same names are other files.
        {"table.csv", "", ""},
        {"Found.csv", "sub/found.CSV", ""},
        {"sub/Table2.csv", "sub/table3.csv", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.selection + " and " + c.picture);
        FindingPlaces places;
        EXPECT_EQ(openFindingPlaces(c.selection, c.picture, table, places), c.refusal);
    }
    EXPECT_EQ(readFile("sub/Table.csv"), "a\n1\n");
}

TEST(LauncherFindingFolders, RefusesAFolderTheUserCannotWrite)
{
    // Root may write any folder, so the check runs as another user when the test runs as root.
    char folder[] = "/tmp/vindrasolek-locked-XXXXXX";
    // mkdtemp writes the chosen name over the X's in the array, so the array must be writable and
    // the path built from it afterwards.
    ASSERT_NE(mkdtemp(folder), nullptr);
    ASSERT_EQ(chmod(folder, 0555), 0);
    const std::string path = std::string(folder) + "/found.csv";
    const std::string expected =
        "cannot write in the folder '" + std::string(folder) + "' of '" + path + "': Permission denied";
    // Giving up root cannot be undone, so it is done in a child and the tests that follow keep
    // their user.
    const pid_t child = fork();
    if (child == 0) {
        // The group goes first, since a process that is no longer root may not change to another
        // group. Real, effective and saved ids are all set, which leaves no way back. Exit code 2
        // tells this failure from a wrong refusal, which gives 1.
        if (geteuid() == 0 && (setresgid(54321, 54321, 54321) != 0 || setresuid(54321, 54321, 54321) != 0)) _exit(2);
        // _exit leaves without running the parent's exit handlers or writing out its buffered
        // output a second time.
        _exit(placesRefusal(path, "/nonexistent/table.csv") == expected ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    // Removed before the assertions, so a failure leaves no folder behind. Its own mode 0555 does
    // not hinder that, as removing it needs write permission on /tmp.
    rmdir(folder);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "expected: " << expected;
}

TEST_F(LauncherFindingPaths, TheSameFileIsTheSameNameInTheSameFolder)
{
    fs::create_directory("sub");
    fs::create_directory_symlink("sub", "sublink");
    struct Case {
        std::string path, other;
        bool same;
    };
    const Case cases[] = {
        {"a.csv", "a.csv", true},
        {"a.csv", "./a.csv", true},
        {"sub/../a.csv", "a.csv", true},
        {"sublink/a.csv", "sub/a.csv", true},
        {(fs::current_path() / "a.csv").string(), "a.csv", true},
        {"a.csv", "b.csv", false},
        {"sub/a.csv", "a.csv", false},
        // Names alike but for their case are refused on their own rule (see below).
        {"a.csv", "A.csv", false},
    };
    const std::string table = (fs::current_path() / "table.csv").string();
    const auto same = [&](const std::string& path, const std::string& other) {
        // rfind with position 0 tests whether the text begins with the phrase. No refusal and a
        // refusal for another reason both give false, which is why a.csv with A.csv counts as not
        // the same here.
        return placesRefusal(path, table, other).rfind("--selection and --picture name the same file, ", 0) == 0;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path + " and " + c.other);
        EXPECT_EQ(same(c.path, c.other), c.same);
        // Asked again with the two paths swapped, since the answer must not depend on which of
        // them is the selection.
        EXPECT_EQ(same(c.other, c.path), c.same);
    }
}

TEST(LauncherFindingVariables, OnlyTheLauncherNamesTheViewersFiles)
{
    struct Case {
        const char* label;
        std::vector<std::string> given;
        bool selection, picture;
        std::vector<std::string> expected;
    };
    // Unlike the variables in viewerEnvironment, these are taken away from the user even when no
    // finding is asked for. In the third case both given entries go, A=1 stays, and the picture's
    // entry is added at the end with the launcher's own value.
    const Case cases[] = {
        {"neither asked", {"HOME=/h"}, false, false, {"HOME=/h"}},
        {"both asked", {"HOME=/h"}, true, true,
         {"HOME=/h", "VINDRASOLEK_SELECTION_FILE=selection.csv", "VINDRASOLEK_PICTURE_FILE=picture.png"}},
        {"the user's own values go", {"VINDRASOLEK_SELECTION_FILE=/etc/x", "VINDRASOLEK_PICTURE_FILE=", "A=1"}, false,
         true, {"A=1", "VINDRASOLEK_PICTURE_FILE=picture.png"}},
        {"a name that only begins alike stays", {"VINDRASOLEK_SELECTION_FILEX=1"}, true, false,
         {"VINDRASOLEK_SELECTION_FILEX=1", "VINDRASOLEK_SELECTION_FILE=selection.csv"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(findingsEnvironment(c.given, c.selection, c.picture), c.expected);
    }
}

// Stands in for a finished viewer run: a directory named run holds a selection.csv of three lines,
// and runFd is the open descriptor the copies are read through.
class LauncherFindingCopies : public InWorkingDirectory {
protected:
    void SetUp() override
    {
        fs::create_directories("run");
        writeFile("run/selection.csv", "a,b\n1,2\n3,4\n");
        runFd = open("run", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ASSERT_GE(runFd, 0);
    }
    // Also runs when SetUp fails; runFd is then -1 and close merely returns an error.
    void TearDown() override { close(runFd); }

    // Installs run/selection.csv at path, its folder opened first and, with folderGoes, removed after; the
    // error, or empty when it was put in place.
    std::string install(const std::string& path, mode_t mode = 0644, const char* name = "selection.csv",
                        bool folderGoes = false)
    {
        std::string error;
        // A value no case expects, so a count that installFileIn did not set would be noticed.
        lineFeeds = 99;
        const FolderHandle folder = openOutputFolder(path, error);
        // The prefix tells a folder that could not be opened from a failure in the copying itself.
        if (folder == noFolder) return "cannot open the folder: " + error;
        // Removed while its handle is still open, so the copy meets a folder that was there when
        // checked and has since lost its name. fs::remove takes just an empty folder.
        if (folderGoes) fs::remove(fs::path(path).parent_path());
        FileIdentity installed;
        const InstallResult result =
            installFileIn(runFd, name, folder, fileNameOf(path), {}, mode, lineFeeds, installed, error);
        closeFolder(folder);
        return result == InstallResult::done ? "" : error;
    }

    int runFd = -1;
    // Set anew by each install and read by the tests afterwards as the number of line feeds in the
    // copy.
    std::size_t lineFeeds = 0;
};

TEST_F(LauncherFindingCopies, ReplacesTheFileByANewOneWithTheModeGiven)
{
    writeFile("found.csv", "old bytes");
    // A second name for the old file: a copy written into the old file would show there.
    fs::create_hard_link("found.csv", "old name.csv");
    // Each round replaces the file made by the round before. Mode 0666 shows that the umask does
    // not cut the result: under a umask of 022, a mode merely asked for at creation would come out
    // as 0644.
    for (const mode_t mode : {0644, 0640, 0666, 0600}) {
        SCOPED_TRACE(mode);
        EXPECT_EQ(install("found.csv", mode), "");
        EXPECT_EQ(readFile("found.csv"), "a,b\n1,2\n3,4\n");
        EXPECT_EQ(modeOf("found.csv"), mode);
        EXPECT_EQ(lineFeeds, 3u);
    }
    EXPECT_EQ(readFile("old name.csv"), "old bytes");
    EXPECT_EQ(readFile("run/selection.csv"), "a,b\n1,2\n3,4\n") << "the viewer's file is the caller's to remove";
    EXPECT_EQ(hiddenNames("."), std::vector<std::string> {});
}

TEST_F(LauncherFindingCopies, ALinkAtThePathIsReplacedNotFollowed)
{
    writeFile("target.csv", "not to be written");
    fs::create_symlink("target.csv", "found.csv");
    fs::create_directory("out");
    // A link's relative target is read from the folder the link is in, so ../target.csv in out
    // leads to the same target.csv as the first link.
    fs::create_symlink("../target.csv", "out/found.csv");
    for (const char* path : {"found.csv", "out/found.csv"}) {
        SCOPED_TRACE(path);
        EXPECT_EQ(install(path), "");
        EXPECT_FALSE(fs::is_symlink(path));
        EXPECT_EQ(readFile(path), "a,b\n1,2\n3,4\n");
    }
    EXPECT_EQ(readFile("target.csv"), "not to be written");
}

TEST_F(LauncherFindingCopies, AFailedCopyLeavesThePathAsItWas)
{
    writeFile("found.csv", "kept");
    // Read from the file and not written as a number, since the mode of a new file depends on the
    // umask.
    const mode_t keptMode = modeOf("found.csv");
    // Makes found.csv a directory that is not empty, so renaming a regular file onto it must fail.
    fs::create_directories("full dir/found.csv/inner");
    // Leads to the found.csv that is to be kept, but must not be opened: the text expected below
    // is that of ELOOP, which open gives for a link under O_NOFOLLOW.
    fs::create_symlink("../found.csv", "run/linked.csv");
    fs::create_directory("run/folder.csv");
    writeFile("run/empty.csv", "");
    fs::create_directory("gone");
    struct Case {
        const char* label;
        const char* name;  // in the run directory
        std::string path;
        bool folderGoes;
        std::string error;
    };
    // The cases fail at successive steps: finding the viewer's file, opening it, checking its
    // type, making the new file and renaming it into place.
    const Case cases[] = {
        {"the viewer wrote none", "missing.csv", "found.csv", false, "the viewer wrote none"},
        {"the viewer's name is a link", "linked.csv", "found.csv", false,
         "cannot open the viewer's file: Too many levels of symbolic links"},
        {"the viewer's name is a folder", "folder.csv", "found.csv", false, "the viewer's file is not a regular file"},
        {"the folder went", "selection.csv", "gone/found.csv", true,
         "cannot make a new file in its folder: No such file or directory"},
        {"a directory took the path", "selection.csv", "full dir/found.csv", false,
         "cannot rename the copy into place: Is a directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(install(c.path, 0600, c.name, c.folderGoes), c.error);
    }
    EXPECT_EQ(readFile("found.csv"), "kept");
    EXPECT_EQ(modeOf("found.csv"), keptMode);
    EXPECT_TRUE(fs::is_directory("full dir/found.csv/inner"));
    EXPECT_EQ(hiddenNames("."), std::vector<std::string> {});
    // In the last case the copy was already made when the rename failed, so an empty list here
    // shows that it was removed again.
    EXPECT_EQ(hiddenNames("full dir"), std::vector<std::string> {});
    // An empty file is a whole copy too.
    EXPECT_EQ(install("found.csv", 0644, "empty.csv"), "");
    EXPECT_EQ(lineFeeds, 0u);
    EXPECT_EQ(readFile("found.csv"), "");
}

using LauncherRecordCount = InWorkingDirectory;

TEST_F(LauncherRecordCount, CountsTheLongestColumnAsTheViewerHoldsIt)
{
    struct Case {
        const char* label;
        std::string table;
        std::size_t records;
    };
    // The count is the length of the longest column, not the number of lines. With a repeated
    // name, a takes 1 and 3 from the first line and 4 from the second, which makes three records
    // from two lines; b has just 2.
    const Case cases[] = {
        {"plain", "a,b\n1,2\n3,4\n", 2},
        {"no line end at the end", "a,b\n1,2\n3,4", 2},
        {"CR LF", "a,b\r\n1,2\r\n3,4\r\n", 2},
        {"header only", "a,b\n", 0},
        {"empty file", "", 0},
        // Column c gets 3 and 8; a and b three values each.
        {"a short line", "a,b,c\n1,2,3\n4,5\n6,7,8\n", 3},
        // Empty fields drop out, so the values after move left: b gets 2 alone, a three values.
        {"empty fields", "a,b\n1,2\n,3\n4,,\n", 3},
        // A name given twice is one column: a takes two values a line.
        {"a repeated name", "a,b,a\n1,2,3\n4\n", 3},
        {"fields beyond the header", "a\n1,2,3\n4,5\n", 2},
        {"empty lines", "a,b\n\n1,2\n\n", 1},
        {"an empty header field drops out", "a,,b\n1,2\n", 1},
        // The last line keeps a carriage return as a byte of its field, which a takes.
        {"a lone CR on the last line is a value", "a,b\n1\n,\r", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        writeFile("t.csv", c.table);
        // Differs from the expected counts, so success without a count set would not pass.
        std::size_t records = 99;
        ASSERT_TRUE(countTableRecords("t.csv", records));
        EXPECT_EQ(records, c.records);
    }
    std::size_t records = 0;
    EXPECT_FALSE(countTableRecords("missing.csv", records));
    // Nothing ever writes to this pipe, so an ordinary blocking open for reading would wait
    // forever; the refusal has to come without waiting.
    ASSERT_EQ(mkfifo("pipe.csv", 0600), 0);
    EXPECT_FALSE(countTableRecords("pipe.csv", records)) << "a pipe's bytes went to the viewer";
}

TEST_F(LauncherRecordCount, ATableIsCountedAgainThroughTheDescriptorItWasCheckedThrough)
{
    writeFile("t.csv", "a\n1\n2\n");
    std::string error;
    const TableHandle table = openRegularTable("t.csv", error);
    ASSERT_NE(table, noTable) << error;
    TableFacts facts;
    // The check reads through the same descriptor that is counted later, so the second count
    // cannot rely on where the first left the position.
    ASSERT_TRUE(checkOpenTable(table, checkBudgetSeconds, facts, error)) << error;
    EXPECT_EQ(recordsOf(facts), 2u);
    // Another file takes the table's name: the count is still the checked table's, from its start.
    writeFile("other.csv", "a\n1\n2\n3\n4\n");
    // The rename gives the name to a file of four records, while the open descriptor stays with
    // the old file of two. A count that went back to the name would give 4.
    std::filesystem::rename("other.csv", "t.csv");
    std::size_t records = 0;
    ASSERT_TRUE(countTableRecords(table, records));
    EXPECT_EQ(records, 2u);
    closeTable(table);
}

TEST_F(LauncherFindingCopies, NeverReplacesAFileToBeSpared)
{
    writeFile("table.csv", "the table");
    fs::create_hard_link("table.csv", "table's other name.csv");
    FileIdentity table = identityOf("table.csv");
    // Sparing rests on comparing identities, so the cases below would mean nothing without a known
    // one for the table.
    ASSERT_TRUE(table.known);
    std::string error;
    const FolderHandle folder = openOutputFolder("found.csv", error);
    ASSERT_NE(folder, noFolder) << error;
    for (const char* name : {"table.csv", "table's other name.csv"}) {
        SCOPED_TRACE(name);
        FileIdentity installed;
        EXPECT_EQ(installFileIn(runFd, "selection.csv", folder, name, {table}, 0644, lineFeeds, installed, error),
                  InstallResult::spared);
    }
    // A file put in place before is spared by its identity too.
    FileIdentity first;
    // Fills first with the identity of the file just put in place, which the next call then adds
    // to those to be spared.
    ASSERT_EQ(installFileIn(runFd, "selection.csv", folder, "first.csv", {table}, 0644, lineFeeds, first, error),
              InstallResult::done)
        << error;
    EXPECT_TRUE(sameIdentity(first, identityOf("first.csv")));
    // A link is normally replaced, but this one leads to a file to be spared. As the link is a
    // file of its own, the match can come just from looking at its target.
    fs::create_symlink("first.csv", "to first.csv");
    FileIdentity second;
    EXPECT_EQ(installFileIn(runFd, "selection.csv", folder, "to first.csv", {table, first}, 0644, lineFeeds, second,
                            error),
              InstallResult::spared);
    closeFolder(folder);
    EXPECT_EQ(readFile("table.csv"), "the table");
    // The link must still stand: when a file is spared, the name that led to it is left alone too.
    EXPECT_TRUE(fs::is_symlink("to first.csv"));
    EXPECT_EQ(hiddenNames("."), std::vector<std::string> {});
}
