// run_places_test - where the built launcher puts the findings: the folders checked at the start whatever
// happens to the paths meanwhile, never the system's files, and never the table or the other finding on a
// file system that takes names alike whatever their case (an exFAT image through FUSE)

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "fixture.h"
#include "launcher_run.h"

namespace fs = std::filesystem;

namespace {

// Runs a command line through the shell, its output dropped; true when it exited with 0.
bool runQuietly(const std::string& command)
{
    return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

// An exFAT file system in an image file, mounted through exfat-fuse on a loop device while it lives;
// why not in reason when it cannot be (no root, no FUSE, no tools).
class ExfatMount {
public:
    explicit ExfatMount(const std::string& folder) : image_(folder + ".img"), folder_(folder)
    {
        if (geteuid() != 0) {
            reason_ = "a loop device and FUSE need root";
            return;
        }
        fs::create_directory(folder_);
        if (!runQuietly("truncate -s 16M '" + image_ + "'") || !runQuietly("mkfs.exfat '" + image_ + "'")) {
            reason_ = "mkfs.exfat (Debian's exfatprogs) cannot make the image";
            return;
        }
        // exfat-fuse run by root mounts a block device only.
        FILE* attached = popen(("losetup -f --show '" + image_ + "' 2>/dev/null").c_str(), "r");
        char device[256] = {};
        if (attached == nullptr || std::fgets(device, sizeof device, attached) == nullptr) {
            if (attached != nullptr) pclose(attached);
            reason_ = "no loop device to attach the image to";
            return;
        }
        pclose(attached);
        loop_ = device;
        if (!loop_.empty() && loop_.back() == '\n') loop_.pop_back();
        if (!runQuietly("mount.exfat-fuse '" + loop_ + "' '" + folder_ + "'")) {
            reason_ = "mount.exfat-fuse (Debian's exfat-fuse) cannot mount it: no /dev/fuse or no FUSE in the kernel";
            return;
        }
        mounted_ = true;
    }

    ~ExfatMount()
    {
        if (mounted_) runQuietly("umount '" + folder_ + "' || fusermount -u '" + folder_ + "'");
        if (!loop_.empty()) runQuietly("losetup -d '" + loop_ + "'");
        std::error_code ignored;
        fs::remove(image_, ignored);
    }

    ExfatMount(const ExfatMount&) = delete;
    ExfatMount& operator=(const ExfatMount&) = delete;

    bool mounted() const { return mounted_; }
    const std::string& reason() const { return reason_; }

private:
    std::string image_;
    std::string folder_;
    std::string loop_;
    std::string reason_;
    bool mounted_ = false;
};

// The names in a folder, sorted.
std::vector<std::string> namesIn(const std::string& folder)
{
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace

TEST_F(LauncherRun, RefusesLinksToSpecialFilesAndTheSystemsFolders)
{
    writeFile("data.csv", smallTable);
    ASSERT_EQ(mkfifo("pipe", 0600), 0);
    fs::create_symlink("pipe", "to pipe.csv");
    fs::create_symlink("/dev/null", "to null.png");
    struct Case {
        std::vector<std::string> arguments;
        std::string message;
    };
    std::vector<Case> cases = {
        {{"--selection", "to pipe.csv"},
         "'to pipe.csv' is a link to a device or other special file, not to a regular file"},
        {{"--picture", "to null.png"}, "'to null.png' is a link to a device or other special file, not to a regular file"},
    };
    if (access("/dev/shm", W_OK | X_OK) == 0) {
        cases.push_back({{"--selection", "/dev/shm/found.csv"},
                         "cannot write '/dev/shm/found.csv': its folder '/dev/shm' holds the system's files of "
                         "processes, devices or the kernel"});
    }
    if (geteuid() == 0) {
        // stdout is a file, so /dev/stdout leads to a regular file through /proc.
        cases.push_back({{"--selection", "/dev/stdout"},
                         "cannot write '/dev/stdout': its folder '/dev' holds the system's files of processes, "
                         "devices or the kernel"});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        Launch how;
        how.arguments = c.arguments;
        how.arguments.push_back("data.csv");
        const LaunchEnd end = launchWithoutViewer(how);
        EXPECT_EQ(end.exitCode, 2);
        EXPECT_EQ(end.err, "vindrasolek: " + c.message + "\n");
    }
    EXPECT_TRUE(fs::is_fifo("pipe"));
    EXPECT_TRUE(fs::is_symlink("/dev/stdout")) << "/dev/stdout was replaced";
    EXPECT_TRUE(fs::is_character_file("/dev/null"));
    if (geteuid() != 0) GTEST_SKIP() << "/dev/stdout needs root to be in a writable folder; checked without it";
}

TEST_F(LauncherRun, FindingsGoToTheFoldersCheckedAtTheStart)
{
    // A link on the way to FILE, pointed elsewhere while the viewer runs: the folder the launcher opened at
    // the start takes the finding all the same.
    struct Case {
        const char* label;
        // Where the link is pointed meanwhile, relative to the working directory; "run": the run directory.
        std::string repointedTo;
        bool tableThere;
    };
    const Case cases[] = {
        {"another folder", "elsewhere", false},
        {"the table's folder, at the table's name", "tables", true},
        {"the viewer's run directory", "run", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        WorkingDirectory directory;
        fs::create_directories("checked");
        fs::create_directories("elsewhere");
        fs::create_directories("tables");
        writeFile("tables/data.csv", smallTable);
        fs::create_directory_symlink("checked", "way");
        const std::string name = c.tableThere ? "data.csv" : "found.csv";
        Launch how;
        how.arguments = {"--selection", "way/" + name, "tables/data.csv"};
        how.whenStarted = [&](pid_t, pid_t viewer) {
            const std::string target = c.repointedTo == "run"
                                           ? onlyRunDirectory(inDirectory("state") + "/vindrasolek")
                                           : inDirectory(c.repointedTo.c_str());
            fs::remove("way");
            fs::create_directory_symlink(target, "way");
            kill(viewer, SIGTERM);
        };
        const LaunchEnd end = launch(how);
        EXPECT_EQ(end.exitCode, 0) << end.err;
        EXPECT_EQ(readFile("checked/" + name), "a,b\n1,2\n3,4\n");
        EXPECT_EQ(readFile("tables/data.csv"), smallTable);
        EXPECT_EQ(namesIn("elsewhere"), std::vector<std::string> {});
        EXPECT_EQ(namesIn("tables"), std::vector<std::string> {"data.csv"});
        const std::string run = onlyRunDirectory(inDirectory("state") + "/vindrasolek");
        EXPECT_EQ(namesIn(run), (std::vector<std::string> {"config.txt", "log.txt", "tahoma.ttf"}));
    }
}

TEST_F(LauncherRun, OnAFileSystemThatTakesNamesAlikeNoFindingReplacesTheTableOrTheOther)
{
    const ExfatMount mount(inDirectory("m"));
    if (!mount.mounted()) GTEST_SKIP() << "no exFAT image mounted: " << mount.reason();
    writeFile("m/t.CSV", smallTable);
    struct Case {
        const char* label;
        std::vector<std::string> arguments;
        int exitCode;
        // The last line on stderr, with RUN for the run directory.
        std::string told;
        std::vector<std::string> left;  // in m/
    };
    const Case cases[] = {
        {"the table under another case",
         {"--selection", "m/T.csv", "m/t.CSV"},
         2,
         "'m/T.csv' differs from the table's name only in case, which some file systems take for the table itself",
         {"t.CSV"}},
        {"both findings under names alike but for their case",
         {"--selection", "m/Found.csv", "--picture", "m/found.CSV", "m/t.CSV"},
         2,
         "--selection and --picture name files whose names differ only in case, which some file systems take for "
         "one: 'm/Found.csv' and 'm/found.CSV'",
         {"t.CSV"}},
        // exFAT takes these letters alike too: the start cannot tell, the end does.
        {"the table under another case of a letter beyond ASCII",
         {"--selection", "m/T\xC3\x89.csv", "m/t\xC3\xA9.csv"},
         2,
         "'m/T\xC3\x89.csv' is an existing file under another spelling of its name, which its file system takes for "
         "the same; give the name as its folder lists it",
         {"t.CSV", "t\xC3\xA9.csv"}},
        {"the other finding under another case of a letter beyond ASCII",
         {"--selection", "m/\xC3\xA4.csv", "--picture", "m/\xC3\x84.csv", "m/t.CSV"},
         1,
         "the picture was not written to 'm/\xC3\x84.csv': its name was taken by the other finding, as the file "
         "system takes both names for one; the viewer's copy stays in RUN/picture.png",
         {"t.CSV", "t\xC3\xA9.csv", "\xC3\xA4.csv"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        if (c.arguments.back() == "m/t\xC3\xA9.csv") writeFile(c.arguments.back(), smallTable);
        fs::remove_all("state");
        Launch how;
        how.arguments = c.arguments;
        how.endsWithSignal = c.exitCode != 2;
        const LaunchEnd end = launch(how);
        EXPECT_EQ(end.exitCode, c.exitCode) << end.err;
        std::string told = c.told;
        if (told.find("RUN") != std::string::npos) {
            told.replace(told.find("RUN"), 3, onlyRunDirectory(inDirectory("state") + "/vindrasolek"));
        }
        ASSERT_GE(end.err.size(), told.size() + 1) << end.err;
        EXPECT_EQ(end.err.substr(end.err.size() - told.size() - 1), told + "\n");
        EXPECT_EQ(namesIn("m"), c.left);
        EXPECT_EQ(readFile("m/t.CSV"), smallTable);
        if (c.exitCode == 1) {
            EXPECT_EQ(readFile("m/\xC3\xA4.csv"), "a,b\n1,2\n3,4\n");
        }
    }
}
