// windows_platform_test - the launcher's Windows system layer: names in any language, devices and folders
// refused as findings, identity through handles, a finding put in place or kept when another program holds the
// file, run directories held without delete sharing and pruned only when free, long paths

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "fixture.h"
#include "launcher.h"

namespace {

std::wstring wide(const std::string& text)
{
    const int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring out(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), length);
    return out;
}

// Writes bytes to a file named in UTF-8, through the wide call.
void writeWide(const std::string& path, const std::string& bytes)
{
    HANDLE file = CreateFileW(wide(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE) << "cannot write " << path;
    DWORD written = 0;
    WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(file);
    ASSERT_EQ(written, bytes.size());
}

std::string readWide(const std::string& path)
{
    std::string bytes;
    HANDLE file = CreateFileW(wide(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return bytes;
    char chunk[4096];
    DWORD got = 0;
    while (ReadFile(file, chunk, sizeof chunk, &got, nullptr) != 0 && got > 0) bytes.append(chunk, got);
    CloseHandle(file);
    return bytes;
}

// The refusal of a selection (and a picture, when given) beside the table, as the launcher checks them at the start.
std::string findingsRefusal(const std::string& selection, const std::string& table, const std::string& picture = "")
{
    FindingPlaces places;
    return openFindingPlaces(selection, picture, table, places);
}

class WindowsPlatform : public ::testing::Test {
protected:
    WorkingDirectory directory;
    std::string here()
    {
        std::string error;
        return workingDirectory(error);
    }
};

}  // namespace

TEST_F(WindowsPlatform, SlovakNamesInAFolderWithBlanksAreReadAndChecked)
{
    const std::string folder = pathInFolder(here(), "Meranie žiakov");
    ASSERT_NE(CreateDirectoryW(wide(folder).c_str(), nullptr), 0);
    const std::string table = pathInFolder(folder, "tabulka č. 1.csv");
    writeWide(table, "a,b\n1,2\n3,4\n");
    EXPECT_EQ(pathRefusal(table), "");
    EXPECT_EQ(fileKind(table), FileKind::regular);
    std::size_t records = 0;
    ASSERT_TRUE(countTableRecords(table, records));
    EXPECT_EQ(records, 2u);
    // Relative to the working folder, as a console gives it.
    EXPECT_EQ(absolutePath("Meranie žiakov\\tabulka č. 1.csv", here()), table);
    EXPECT_TRUE(isAbsolutePath(table));
    EXPECT_TRUE(isAbsolutePath("\\\\server\\share\\t.csv"));
    EXPECT_FALSE(isAbsolutePath("C:t.csv"));
    EXPECT_FALSE(isAbsolutePath("t.csv"));
}

TEST_F(WindowsPlatform, TablesThatCannotBeHandedToTheViewerAreRefused)
{
    writeFile("t.csv", "a\n1\n");
    ASSERT_TRUE(CreateDirectoryW(L"folder", nullptr));
    for (const auto& [path, refusal] : std::vector<std::pair<std::string, std::string>>{
             {"folder", "'folder' is a directory, not a table"},
             {"NUL", "'NUL' is a device, not a table"},
             {"missing.csv", "cannot open 'missing.csv': "},
         }) {
        SCOPED_TRACE(path);
        EXPECT_EQ(pathRefusal(path).substr(0, refusal.size()), refusal);
    }
    EXPECT_EQ(pathRefusal("t.csv"), "");
}

TEST_F(WindowsPlatform, FindingsRefuseDevicesFoldersAndTheTable)
{
    writeFile("t.csv", "a\n1\n");
    ASSERT_TRUE(CreateDirectoryW(L"out", nullptr));
    const std::string table = pathInFolder(here(), "t.csv");
    const std::string device = " is a device or other special file, not a regular file";
    for (const auto& [path, refusal] : std::vector<std::pair<std::string, std::string>>{
             {"NUL", "'NUL'" + device},
             {"con", "'con'" + device},
             {"COM1", "'COM1'" + device},
             {"out\\lpt9.png", "'out\\\\lpt9.png'" + device},
             {"nul .csv", "'nul .csv'" + device},
             {"\\\\.\\PhysicalDrive0", "'\\\\\\\\.\\\\PhysicalDrive0'" + device},
             {"out", "'out' is a directory"},
             {"out\\", "'out\\\\' names a folder, not a file"},
             {"missing\\f.csv", "cannot write 'missing\\\\f.csv': its folder 'missing': "},
             {"T.CSV", "'T.CSV' is the table itself"},
             {table, "'" + terminalSafe(table) + "' is the table itself"},
         }) {
        SCOPED_TRACE(path);
        EXPECT_EQ(findingsRefusal(path, table).substr(0, refusal.size()), refusal);
    }
    EXPECT_EQ(findingsRefusal("out\\found.csv", table), "");
    EXPECT_EQ(findingsRefusal("com10.csv", table), "");
    // A name the folder lists under another spelling would replace that file.
    writeFile("out\\Found.csv", "old");
    EXPECT_EQ(findingsRefusal("out\\found.csv", table),
              "'out\\\\found.csv' is an existing file under another spelling of its name, which its file system takes "
              "for the same; give the name as its folder lists it");
    EXPECT_EQ(findingsRefusal("out\\Found.csv", table), "");
    // As Windows names files: trailing dots and blanks go, so this is the table's own name.
    EXPECT_EQ(findingsRefusal("t.csv. .", table), "'t.csv. .' is the table itself");
    EXPECT_EQ(findingsRefusal("out\\...", table), "'out\\\\...' names a folder, not a file");
}

TEST_F(WindowsPlatform, TheSameFindingIsKnownThroughAnyNameOrCase)
{
    writeFile("t.csv", "a\n1\n");
    const std::string table = pathInFolder(here(), "t.csv");
    ASSERT_TRUE(CreateDirectoryW(L"out", nullptr));
    const std::string same = "--selection and --picture name the same file, ";
    writeFile("out\\a.csv", "a");
    ASSERT_TRUE(CreateHardLinkW(L"out\\b.csv", L"out\\a.csv", nullptr));
    for (const auto& [selection, picture, refusal] : std::vector<std::tuple<std::string, std::string, std::string>>{
             {"out\\found.csv", "OUT\\FOUND.CSV", same},
             // Windows takes letters beyond ASCII alike whatever their case too.
             {"out\\výber.csv", "out\\VÝBER.csv", same},
             {"out\\found.csv", pathInFolder(pathInFolder(here(), "out"), "found.csv"), same},
             {"out\\found.csv", "out/./found.csv", same},
             {"out\\a.csv", "out\\b.csv", same},
             {"out\\found.csv", "found.csv", ""},
         }) {
        SCOPED_TRACE(selection + " and " + picture);
        EXPECT_EQ(findingsRefusal(selection, table, picture).substr(0, refusal.size()), refusal);
        if (refusal.empty()) {
            EXPECT_EQ(findingsRefusal(selection, table, picture), "");
        }
    }
}

TEST_F(WindowsPlatform, AFindingReplacesTheFileOrStaysInTheRunDirectory)
{
    std::string error;
    const FolderHandle state = openStateDirectory(pathInFolder(here(), "state"), error);
    ASSERT_NE(state, noFolder) << error;
    RunDirectory run;
    ASSERT_TRUE(makeRunDirectory(state, run, error)) << error;
    writeFile("t.csv", "a\n1\n");
    const std::string table = pathInFolder(here(), "t.csv");
    const std::string target = pathInFolder(here(), "výber č. 1.csv");
    writeWide(target, "old");
    FindingPlaces places;
    ASSERT_EQ(openFindingPlaces(target, "", table, places), "");
    const std::vector<FileIdentity> spared = {identityOf(table)};
    const auto install = [&](const char* name, std::string& error) {
        std::size_t lineFeeds = 0;
        FileIdentity installed;
        const InstallResult result = installFileIn(run.folder, name, places.selection.folder, places.selection.name,
                                                   spared, newFileMode(), lineFeeds, installed, error);
        if (result == InstallResult::done) {
            EXPECT_TRUE(sameIdentity(installed, identityOf(target)));
            EXPECT_EQ(lineFeeds, 3u);
        }
        return result;
    };
    ASSERT_TRUE(writeNewFileIn(run.folder, selectionInRun, "h\n1\n2\n", error)) << error;
    ASSERT_EQ(install(selectionInRun, error), InstallResult::done) << error;
    EXPECT_EQ(readWide(target), "h\n1\n2\n");
    EXPECT_TRUE(existsIn(run.folder, selectionInRun));

    // As a spreadsheet holds the file it shows: open, without delete sharing.
    HANDLE held = CreateFileW(wide(target).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    ASSERT_TRUE(writeNewFileIn(run.folder, pictureInRun, "new", error)) << error;
    EXPECT_EQ(install(pictureInRun, error), InstallResult::failed);
    EXPECT_EQ(error.rfind("another program holds it open, or it is read-only: ", 0), 0u) << error;
    CloseHandle(held);
    EXPECT_EQ(readWide(target), "h\n1\n2\n");
    EXPECT_TRUE(existsIn(run.folder, pictureInRun));
    // No copy of the failed move is left beside the file.
    WIN32_FIND_DATAW found{};
    HANDLE search = FindFirstFileW(L".vindrasolek-*", &found);
    EXPECT_EQ(search, INVALID_HANDLE_VALUE);
    if (search != INVALID_HANDLE_VALUE) FindClose(search);

    // The name turned into a hard link of the table meanwhile: the table stays as it was.
    ASSERT_TRUE(DeleteFileW(wide(target).c_str()));
    ASSERT_TRUE(CreateHardLinkW(wide(target).c_str(), wide(table).c_str(), nullptr));
    EXPECT_EQ(install(pictureInRun, error), InstallResult::spared);
    EXPECT_EQ(readWide(table), "a\n1\n");
    // The name came under another spelling meanwhile: that file stays as it was.
    ASSERT_TRUE(DeleteFileW(wide(target).c_str()));
    writeWide(pathInFolder(here(), "VÝBER č. 1.csv"), "other");
    EXPECT_EQ(install(pictureInRun, error), InstallResult::spared);
    EXPECT_EQ(readWide(pathInFolder(here(), "VÝBER č. 1.csv")), "other");
    search = FindFirstFileW(L".vindrasolek-*", &found);
    EXPECT_EQ(search, INVALID_HANDLE_VALUE);
    if (search != INVALID_HANDLE_VALUE) FindClose(search);

    EXPECT_EQ(install("none.csv", error), InstallResult::failed);
    EXPECT_EQ(error, "the viewer wrote none");
    closeFolder(run.folder);
    closeFolder(state);
}

TEST_F(WindowsPlatform, ATableFromANamedPipeIsCopiedWholeIntoTheRunDirectory)
{
    std::string error;
    const FolderHandle state = openStateDirectory(pathInFolder(here(), "state"), error);
    ASSERT_NE(state, noFolder) << error;
    RunDirectory run;
    ASSERT_TRUE(makeRunDirectory(state, run, error)) << error;
    const std::string path = "\\\\.\\pipe\\vindrasolek-test-" + std::to_string(GetCurrentProcessId());
    HANDLE pipe = CreateNamedPipeW(wide(path).c_str(), PIPE_ACCESS_OUTBOUND, PIPE_TYPE_BYTE | PIPE_WAIT, 1, 4096, 4096,
                                   0, nullptr);
    ASSERT_NE(pipe, INVALID_HANDLE_VALUE);
    const std::string table = "a,b\n1,2\n3,4\n";
    // The writer waits for its reader, then sends the table in two pieces and closes.
    std::thread writer([&] {
        if (ConnectNamedPipe(pipe, nullptr) == 0 && GetLastError() != ERROR_PIPE_CONNECTED) return;
        DWORD done = 0;
        WriteFile(pipe, table.data(), 4, &done, nullptr);
        Sleep(50);
        WriteFile(pipe, table.data() + 4, static_cast<DWORD>(table.size() - 4), &done, nullptr);
        FlushFileBuffers(pipe);
        CloseHandle(pipe);
    });
    // Neither the refusal's check nor the kind connects to the pipe, which has one end only.
    EXPECT_EQ(pathRefusal(path), "");
    EXPECT_EQ(fileKind(path), FileKind::other);
    std::string taken;
    std::uint64_t lastProgress = 0;
    const StreamCopy copy = copyStreamIn(
        path, run.folder, "table.csv", [&](std::string_view bytes) { taken += bytes; },
        [&](std::uint64_t bytes) { lastProgress = bytes; });
    writer.join();
    EXPECT_EQ(copy.result, StreamCopy::Result::done) << copy.error;
    EXPECT_FALSE(copy.terminal);
    EXPECT_EQ(copy.bytes, table.size());
    EXPECT_EQ(lastProgress, table.size());
    EXPECT_EQ(taken, table);
    EXPECT_EQ(readFileIn(run.folder, "table.csv"), table);
    // A pipe nobody made is refused as missing.
    EXPECT_EQ(pathRefusal(path + "-none").rfind("cannot open ", 0), 0u);
    closeFolder(run.folder);
    closeFolder(state);
}

TEST_F(WindowsPlatform, ARunDirectoryInUseIsNeverPruned)
{
    std::string error;
    const std::string stateDir = pathInFolder(here(), "state");
    const FolderHandle state = openStateDirectory(stateDir, error);
    ASSERT_NE(state, noFolder) << error;
    RunDirectory busy;
    ASSERT_TRUE(makeRunDirectory(state, busy, error)) << error;
    ASSERT_TRUE(writeNewFileIn(busy.folder, configFileName, "1000 400\nt.csv\n", error)) << error;
    RunDirectory done;
    ASSERT_TRUE(makeRunDirectory(state, done, error)) << error;
    ASSERT_TRUE(writeNewFileIn(done.folder, logFileName, "log", error)) << error;
    // A held directory can be neither removed nor renamed by anyone else.
    const std::wstring busyPath = wide(pathInFolder(stateDir, busy.name));
    EXPECT_FALSE(RemoveDirectoryW(busyPath.c_str()));
    EXPECT_FALSE(MoveFileExW(busyPath.c_str(), (busyPath + L"-moved").c_str(), 0));
    closeFolder(done.folder);
    // Pruning to none kept: the free directory goes, the held one stays with its files.
    pruneRunDirectories(state, "", 1, runNameStampNow());
    std::vector<std::string> left = directoriesIn(state);
    EXPECT_EQ(left, std::vector<std::string>{busy.name});
    EXPECT_TRUE(existsIn(busy.folder, configFileName));
    closeFolder(busy.folder);
    pruneRunDirectories(state, "", 1, runNameStampNow());
    EXPECT_EQ(directoriesIn(state), std::vector<std::string>{});
    closeFolder(state);
}

TEST_F(WindowsPlatform, AnUnfinishedRunDirectoryGoesOnlyOnceItIsAMinuteOld)
{
    std::string error;
    const std::string stateDir = pathInFolder(here(), "state");
    const FolderHandle state = openStateDirectory(stateDir, error);
    ASSERT_NE(state, noFolder) << error;
    // As a launcher killed while it made them leaves them: one from two minutes ago, one from now.
    const std::string old = unfinishedRunDirectoryName();
    const std::string fresh = unfinishedRunDirectoryName();
    for (const std::string& name : {old, fresh}) ASSERT_EQ(makeDirectoryIn(state, name, error), NameResult::done);
    HANDLE folder = CreateFileW(wide(pathInFolder(stateDir, old)).c_str(), FILE_WRITE_ATTRIBUTES,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    ASSERT_NE(folder, INVALID_HANDLE_VALUE);
    FILETIME now{};
    GetSystemTimeAsFileTime(&now);
    ULARGE_INTEGER ticks{};
    ticks.LowPart = now.dwLowDateTime;
    ticks.HighPart = now.dwHighDateTime;
    ticks.QuadPart -= 120ull * 10000000ull;
    const FILETIME before{ticks.LowPart, ticks.HighPart};
    ASSERT_TRUE(SetFileTime(folder, nullptr, nullptr, &before));
    CloseHandle(folder);
    EXPECT_TRUE(changedLongerAgoIn(state, old, 60));
    EXPECT_FALSE(changedLongerAgoIn(state, fresh, 60));
    EXPECT_FALSE(changedLongerAgoIn(state, "missing", 60));
    pruneRunDirectories(state, "", keptRunDirectories, runNameStampNow());
    EXPECT_EQ(directoriesIn(state), std::vector<std::string>{fresh});
    closeFolder(state);
}

TEST_F(WindowsPlatform, PathsLongerThanMaxPathWork)
{
    // Each folder of 100 letters: three of them and the file make a path far longer than MAX_PATH.
    std::string path = here();
    for (int i = 0; i < 3; ++i) {
        path = pathInFolder(path, std::string(100, static_cast<char>('a' + i)));
        ASSERT_NE(CreateDirectoryW((L"\\\\?\\" + wide(path)).c_str(), nullptr), 0);
    }
    const std::string table = pathInFolder(path, "tabuľka.csv");
    ASSERT_GT(table.size(), static_cast<std::size_t>(MAX_PATH));
    writeWide("\\\\?\\" + table, "a,b\n1,2\n");
    EXPECT_EQ(pathRefusal(table), "");
    std::size_t records = 0;
    ASSERT_TRUE(countTableRecords(table, records));
    EXPECT_EQ(records, 1u);
    EXPECT_EQ(findingsRefusal(pathInFolder(path, "found.csv"), table), "");
    EXPECT_GE(longestOpenablePath(), table.size());
    // The viewer is given such a path with the prefix that opens it without a long-path-aware manifest.
    EXPECT_EQ(absolutePath(table.substr(here().size() + 1), here()), "\\\\?\\" + table);
    EXPECT_EQ(absolutePath("short.csv", here()), pathInFolder(here(), "short.csv"));
}

TEST(WindowsProcessors, ThreadsFollowTheProcessorsThisProcessMayUse)
{
    DWORD_PTR process = 0;
    DWORD_PTR system = 0;
    ASSERT_TRUE(GetProcessAffinityMask(GetCurrentProcess(), &process, &system));
    unsigned all = 0;
    for (DWORD_PTR mask = process; mask != 0; mask &= mask - 1) ++all;
    EXPECT_EQ(usableProcessors(), std::min(all, drawThreadsAtMost));
    // Bound to one processor, the viewer gets one thread.
    ASSERT_TRUE(SetProcessAffinityMask(GetCurrentProcess(), process & (~process + 1)));
    EXPECT_EQ(usableProcessors(), 1u);
    ASSERT_TRUE(SetProcessAffinityMask(GetCurrentProcess(), process));
}
