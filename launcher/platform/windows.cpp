// windows - the launcher on Windows: UTF-8 inside and the wide calls at every edge, long paths as \\?\,
// run directories locked by handles held without delete sharing, the viewer in a job object, the console's
// Ctrl-C, Ctrl-Break and close passed on as a closed window, message boxes where there is no console
// Paths are UTF-8 strings with Windows' separators; each file call takes them as UTF-16.

#include "platform/platform.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <fcntl.h>
#include <io.h>
#include <malloc.h>

// clang-format off: windows.h first, the rest need its types.
#include <windows.h>
#include <bcrypt.h>
#include <shlobj.h>
#include <winternl.h>
// clang-format on

#include "launcher.h"
#include "terminal_text.h"
#include "window_fit.h"

namespace {

// [SECTION] Text

std::wstring wide(const std::string& text)
{
    if (text.empty()) return L"";
    const int size = static_cast<int>(text.size());
    const int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), size, nullptr, 0);
    std::wstring out(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), size, out.data(), length);
    return out;
}

std::string utf8(const wchar_t* text, std::size_t count)
{
    if (count == 0) return "";
    const int size = static_cast<int>(count);
    const int length = WideCharToMultiByte(CP_UTF8, 0, text, size, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, size, out.data(), length, nullptr, nullptr);
    return out;
}

std::string utf8(const std::wstring& text)
{
    return utf8(text.data(), text.size());
}

// The system's words for an error code, without the final full stop and line end.
std::string systemMessage(DWORD code)
{
    wchar_t* text = nullptr;
    const DWORD length =
        FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::string message = length > 0 ? utf8(text, length) : "error " + std::to_string(code);
    if (text != nullptr) LocalFree(text);
    while (!message.empty() &&
           (message.back() == '\n' || message.back() == '\r' || message.back() == ' ' || message.back() == '.')) {
        message.pop_back();
    }
    return message;
}

std::string lastError()
{
    return systemMessage(GetLastError());
}

// [SECTION] Paths

bool isSeparator(char c)
{
    return c == '\\' || c == '/';
}

// Where a path's last name begins: after its last separator or its drive's colon.
std::size_t lastNameStart(const std::string& path)
{
    std::size_t at = path.size();
    while (at > 0 && !isSeparator(path[at - 1]) && !(at == 2 && path[1] == ':')) --at;
    return at;
}

std::string lastNameOf(const std::string& path)
{
    return path.substr(lastNameStart(path));
}

// The folder a path names its file in: "." for a bare name, the root itself for a name at a root.
std::string folderOf(const std::string& path)
{
    const std::size_t start = lastNameStart(path);
    if (start == 0) return ".";
    std::size_t end = start;
    // "C:\name" and "\name" keep their root's separator, "C:name" its drive.
    while (end > 1 && isSeparator(path[end - 1]) && !(end == 3 && path[1] == ':')) --end;
    if (end == 1 && isSeparator(path[0])) return path.substr(0, 1);
    return path.substr(0, end);
}

std::string joined(const std::string& folder, const std::string& name)
{
    if (!folder.empty() && isSeparator(folder.back())) return folder + name;
    return folder + "\\" + name;
}

// The path for a wide file call: made absolute and given the \\?\ prefix when it is as long as MAX_PATH
// or longer, which Windows opens only so unless the program declares itself long-path aware (and the
// system allows it). Devices (\\.\) and prefixed paths pass as they are.
std::wstring systemPath(const std::string& path)
{
    std::wstring given = wide(path);
    if (given.size() < MAX_PATH - 12 || given.rfind(L"\\\\?\\", 0) == 0 || given.rfind(L"\\\\.\\", 0) == 0) {
        return given;
    }
    const DWORD length = GetFullPathNameW(given.c_str(), 0, nullptr, nullptr);
    if (length == 0) return given;
    std::wstring full(length, L'\0');
    const DWORD written = GetFullPathNameW(given.c_str(), length, full.data(), nullptr);
    if (written == 0 || written >= length) return given;
    full.resize(written);
    if (full.rfind(L"\\\\", 0) == 0) return L"\\\\?\\UNC\\" + full.substr(2);
    return L"\\\\?\\" + full;
}

// [SECTION] Files and handles

// A handle closed at the end of its scope.
class Handle {
public:
    explicit Handle(HANDLE handle = INVALID_HANDLE_VALUE) : handle_(handle) {}
    ~Handle()
    {
        if (valid()) CloseHandle(handle_);
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    bool valid() const { return handle_ != INVALID_HANDLE_VALUE && handle_ != nullptr; }
    HANDLE get() const { return handle_; }

private:
    HANDLE handle_;
};

constexpr DWORD shareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// True for a path in the named pipes' namespace. Opening one, even for its attributes, connects to the
// pipe as its reader, which its writer then takes for the only one: such a path is opened once, by the copy.
bool isPipePath(const std::string& path)
{
    static const char prefix[] = "\\\\.\\pipe\\";
    const std::size_t size = sizeof prefix - 1;
    if (path.size() <= size) return false;
    for (std::size_t i = 0; i < size; ++i) {
        const char c = path[i] == '/' ? '\\' : path[i];
        if ((c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c) != prefix[i]) return false;
    }
    return true;
}

// Opens what the path names for reading its attributes, a directory too; links are followed.
HANDLE openForAttributes(const std::string& path)
{
    if (isPipePath(path)) {
        SetLastError(ERROR_PIPE_BUSY);
        return INVALID_HANDLE_VALUE;
    }
    return CreateFileW(systemPath(path).c_str(), FILE_READ_ATTRIBUTES, shareAll, nullptr, OPEN_EXISTING,
                       FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

bool isDirectory(HANDLE handle)
{
    BY_HANDLE_FILE_INFORMATION info{};
    return GetFileInformationByHandle(handle, &info) != 0 && (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// A file's identity: its volume's serial number and its index there.
FileIdentity identityOfHandle(HANDLE handle)
{
    BY_HANDLE_FILE_INFORMATION info{};
    if (GetFileInformationByHandle(handle, &info) == 0) return {};
    return {true, info.dwVolumeSerialNumber,
            (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | static_cast<std::uint64_t>(info.nFileIndexLow)};
}

// [SECTION] Files relative to an open folder

// The Win32 calls name files by path only; the system's own NtCreateFile opens a name relative to an open
// folder's handle, as openat does, so that what was checked in that folder is what is used.
HANDLE openIn(HANDLE folder, const std::string& name, ACCESS_MASK access, ULONG share, ULONG disposition, ULONG options,
              DWORD& error)
{
    std::wstring relative = wide(name);
    UNICODE_STRING text{};
    text.Buffer = relative.data();
    text.Length = static_cast<USHORT>(relative.size() * sizeof(wchar_t));
    text.MaximumLength = text.Length;
    OBJECT_ATTRIBUTES attributes{};
    // Names are alike whatever their case, as CreateFileW takes them.
    InitializeObjectAttributes(&attributes, &text, OBJ_CASE_INSENSITIVE, folder, nullptr);
    IO_STATUS_BLOCK status{};
    HANDLE file = nullptr;
    const NTSTATUS result =
        NtCreateFile(&file, access | SYNCHRONIZE, &attributes, &status, nullptr, FILE_ATTRIBUTE_NORMAL, share,
                     disposition, options | FILE_SYNCHRONOUS_IO_NONALERT, nullptr, 0);
    if (result < 0) {
        error = RtlNtStatusToDosError(result);
        return INVALID_HANDLE_VALUE;
    }
    error = 0;
    return file;
}

// Opens the name in the folder for its attributes: the link itself when noFollow, else what it leads to.
HANDLE openAttributesIn(HANDLE folder, const std::string& name, bool noFollow)
{
    DWORD ignored = 0;
    return openIn(folder, name, FILE_READ_ATTRIBUTES, shareAll, FILE_OPEN, noFollow ? FILE_OPEN_REPARSE_POINT : 0,
                  ignored);
}

// True when the name in the folder leads to a file that the folder lists under another spelling, as NTFS and
// FAT take names alike whatever their case: replacing it would replace that other name. The listing is read
// through the folder's own handle.
bool takenUnderAnotherSpelling(HANDLE folder, const std::string& name)
{
    {
        const Handle there(openAttributesIn(folder, name, true));
        if (!there.valid()) return false;
    }
    const std::wstring wanted = wide(name);
    std::vector<unsigned char> buffer(64 * 1024);
    FILE_INFO_BY_HANDLE_CLASS kind = FileIdBothDirectoryRestartInfo;
    bool listed = false;
    while (GetFileInformationByHandleEx(folder, kind, buffer.data(), static_cast<DWORD>(buffer.size())) != 0) {
        kind = FileIdBothDirectoryInfo;
        for (std::size_t at = 0;;) {
            const auto* entry = reinterpret_cast<const FILE_ID_BOTH_DIR_INFO*>(buffer.data() + at);
            const std::size_t length = entry->FileNameLength / sizeof(wchar_t);
            if (length == wanted.size() && std::wmemcmp(entry->FileName, wanted.data(), length) == 0) return false;
            listed = true;
            if (entry->NextEntryOffset == 0) break;
            at += entry->NextEntryOffset;
        }
    }
    // A folder that cannot be listed tells nothing against the name.
    return listed;
}

// True for the names Windows keeps for devices in every folder: CON, PRN, AUX, NUL, COM1 to COM9 and
// LPT1 to LPT9, also with an extension or trailing blanks and dots.
bool isDeviceName(const std::string& name)
{
    std::string base = name.substr(0, name.find('.'));
    while (!base.empty() && (base.back() == ' ' || base.back() == '.')) base.pop_back();
    for (char& c : base) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    if (base == "CON" || base == "PRN" || base == "AUX" || base == "NUL" || base == "CONIN$" || base == "CONOUT$") {
        return true;
    }
    return base.size() == 4 && (base.compare(0, 3, "COM") == 0 || base.compare(0, 3, "LPT") == 0) && base[3] >= '1' &&
           base[3] <= '9';
}

// True for a path in the device namespace (\\.\COM1, \\?\GLOBALROOT\...) or ending in a device's name.
bool isDevicePath(const std::string& path)
{
    if (path.rfind("\\\\.\\", 0) == 0 || path.rfind("//./", 0) == 0) return true;
    if (path.rfind("\\\\?\\GLOBALROOT", 0) == 0) return true;
    return isDeviceName(lastNameOf(path));
}

// Copies from one handle to the other, counting line feeds; the failed step's words, or null.
const char* copyBytes(HANDLE from, HANDLE to, std::size_t& lineFeeds)
{
    static char chunk[65536];
    for (;;) {
        DWORD got = 0;
        if (ReadFile(from, chunk, sizeof chunk, &got, nullptr) == 0) return "cannot read the viewer's file";
        if (got == 0) return nullptr;
        for (DWORD i = 0; i < got; ++i) lineFeeds += chunk[i] == '\n';
        DWORD done = 0;
        for (DWORD at = 0; at < got; at += done) {
            if (WriteFile(to, chunk + at, got - at, &done, nullptr) == 0 || done == 0) return "cannot write the copy";
        }
    }
}

bool writeWhole(HANDLE file, const std::string& bytes)
{
    std::size_t at = 0;
    while (at < bytes.size()) {
        DWORD done = 0;
        const DWORD part = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - at, 1u << 30));
        if (WriteFile(file, bytes.data() + at, part, &done, nullptr) == 0 || done == 0) return false;
        at += done;
    }
    return true;
}

// [SECTION] Folders

// An open folder: its handle and its path, which the wide calls of the files in it take.
struct OpenFolder {
    HANDLE handle = INVALID_HANDLE_VALUE;
    std::string path;
};

OpenFolder* openFolderOf(FolderHandle folder)
{
    return reinterpret_cast<OpenFolder*>(folder);
}

FolderHandle handleOf(OpenFolder* folder)
{
    return reinterpret_cast<FolderHandle>(folder);
}

std::string pathIn(FolderHandle folder, const std::string& name)
{
    return joined(openFolderOf(folder)->path, name);
}

// The locked directories open now: a new run directory is renamed through its own handle, the only one
// that may, as it is held without delete sharing.
std::vector<OpenFolder*> lockedFolders;

// How a directory is opened: shared with everyone, or held without delete sharing, so that nobody else can
// remove or rename it (Windows enforces this) while this handle or one the viewer inherited is open. A new
// run directory is held with the right to rename it too, which bars every other open but one that shares
// deletion, the viewer's working folder among them; once renamed it is held without that right.
enum class DirectoryOpen { shared, heldForRename, held };

// Opens a directory without following a link; INVALID_HANDLE_VALUE with the error code in error.
HANDLE openDirectory(const std::string& path, DirectoryOpen how, DWORD& error)
{
    const DWORD access =
        FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES | SYNCHRONIZE | (how == DirectoryOpen::heldForRename ? DELETE : 0);
    const DWORD share = how == DirectoryOpen::shared ? shareAll : FILE_SHARE_READ | FILE_SHARE_WRITE;
    HANDLE handle = CreateFileW(systemPath(path).c_str(), access, share, nullptr, OPEN_EXISTING,
                                FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    error = GetLastError();
    if (handle == INVALID_HANDLE_VALUE) return handle;
    BY_HANDLE_FILE_INFORMATION info{};
    if (GetFileInformationByHandle(handle, &info) == 0 || (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0 ||
        (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
        error = (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 ? ERROR_CANT_ACCESS_FILE : ERROR_DIRECTORY;
        CloseHandle(handle);
        return INVALID_HANDLE_VALUE;
    }
    return handle;
}

// The entries of a folder but . and .., with their attributes.
std::vector<std::pair<std::string, DWORD>> entriesIn(const std::string& path)
{
    std::vector<std::pair<std::string, DWORD>> entries;
    WIN32_FIND_DATAW found{};
    HANDLE search = FindFirstFileExW(systemPath(joined(path, "*")).c_str(), FindExInfoBasic, &found,
                                     FindExSearchNameMatch, nullptr, 0);
    if (search == INVALID_HANDLE_VALUE) return entries;
    do {
        const std::string name = utf8(found.cFileName, std::wcslen(found.cFileName));
        if (name != "." && name != "..") entries.emplace_back(name, found.dwFileAttributes);
    } while (FindNextFileW(search, &found) != 0);
    FindClose(search);
    return entries;
}

// Removes everything inside the directory, never following a link (a link itself is removed); false
// when something stays.
bool removeContents(const std::string& path)
{
    bool all = true;
    for (const auto& [name, attributes] : entriesIn(path)) {
        const std::wstring inner = systemPath(joined(path, name));
        if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
            all = removeContents(joined(path, name)) && all;
            all = RemoveDirectoryW(inner.c_str()) != 0 && all;
        } else if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
            all = RemoveDirectoryW(inner.c_str()) != 0 && all;
        } else {
            if ((attributes & FILE_ATTRIBUTE_READONLY) != 0) SetFileAttributesW(inner.c_str(), FILE_ATTRIBUTE_NORMAL);
            all = DeleteFileW(inner.c_str()) != 0 && all;
        }
    }
    return all;
}

// [SECTION] Messages without a console

// Reads back what stderr wrote when the launcher has no console: a temporary file, for a message box.
HANDLE capturedErrors = INVALID_HANDLE_VALUE;
// The bytes of capturedErrors that the next message box leaves out: the table check's notes, shown only
// on a console, and what boxes showed before.
LONGLONG capturedShown = 0;
// The temporary file's name, removed at the end.
std::wstring capturedPath;

void removeCapturedErrors()
{
    std::fclose(stderr);
    CloseHandle(capturedErrors);
    DeleteFileW(capturedPath.c_str());
}

LONGLONG capturedSize()
{
    std::fflush(stderr);
    LARGE_INTEGER size{};
    return GetFileSizeEx(capturedErrors, &size) != 0 ? size.QuadPart : 0;
}

// The lines written to stderr since the last box, or since the viewer was started.
std::string capturedSinceShown()
{
    const LONGLONG end = capturedSize();
    std::string bytes;
    if (end <= capturedShown) return bytes;
    bytes.resize(static_cast<std::size_t>(end - capturedShown));
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(capturedShown);
    at.OffsetHigh = static_cast<DWORD>(capturedShown >> 32);
    DWORD got = 0;
    if (ReadFile(capturedErrors, bytes.data(), static_cast<DWORD>(bytes.size()), &got, &at) == 0) got = 0;
    bytes.resize(got);
    capturedShown = end;
    return bytes;
}

// Points a standard stream (descriptor fd) at the file name, for writing at its end. A stream that the C
// runtime tied to no descriptor (no standard handle at the start) is one that Wine's msvcrt will not reopen:
// then the descriptor is made the file's and the stream is tied to it in its own fields, which msvcrt's
// FILE lays open.
bool reopenStream(FILE* stream, int fd, const wchar_t* name)
{
    FILE* reopened = nullptr;
    if (_wfreopen_s(&reopened, name, L"a", stream) != 0 || reopened == nullptr) {
        const int opened = _wopen(name, _O_WRONLY | _O_APPEND | _O_TEXT);
        if (opened < 0) return false;
        const bool tied = _dup2(opened, fd) == 0;
        _close(opened);
        if (!tied) return false;
        stream->_file = fd;
        stream->_flag = _IOWRT;
    }
    std::setvbuf(stream, nullptr, _IONBF, 0);
    return true;
}

// The bytes of messages stderr did not take.
std::uint64_t droppedBytes = 0;

UINT consoleOutputPage = 0;

void restoreConsoleOutputPage()
{
    if (consoleOutputPage != 0) SetConsoleOutputCP(consoleOutputPage);
}

// A console takes the UTF-8 of the launcher's lines as they are; its code page is given back at the end.
void useUtf8Console()
{
    DWORD mode = 0;
    if (GetConsoleMode(GetStdHandle(STD_ERROR_HANDLE), &mode) == 0) return;
    const UINT page = GetConsoleOutputCP();
    if (page == CP_UTF8 || SetConsoleOutputCP(CP_UTF8) == 0) return;
    consoleOutputPage = page;
    std::atexit(restoreConsoleOutputPage);
}

bool usableHandle(HANDLE handle)
{
    return handle != nullptr && handle != INVALID_HANDLE_VALUE && GetFileType(handle) != FILE_TYPE_UNKNOWN;
}

// [SECTION] The viewer's process and the console's events

// The viewer's process while it runs, and the console event that asked the launcher to stop (as a signal
// number: SIGINT for Ctrl-C, SIGBREAK for Ctrl-Break, SIGTERM for a closed console, a log-off or a
// shutdown); the handler runs on a thread of its own.
constexpr int ctrlCSignal = 2;
constexpr int ctrlBreakSignal = 21;
constexpr int closedSignal = 15;
std::atomic<HANDLE> viewerProcess{nullptr};
std::atomic<DWORD> viewerProcessId{0};
std::atomic<int> askedToStop{0};

// What a console program ends with when Ctrl-C, Ctrl-Break or a closed console ends it.
constexpr DWORD controlCExit = 0xC000013Aul;

BOOL CALLBACK closeWindowOf(HWND window, LPARAM processId)
{
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if (owner == static_cast<DWORD>(processId)) PostMessageW(window, WM_CLOSE, 0, 0);
    return TRUE;
}

// Closes the viewer's windows, which it takes as a quit, until it has ended; a window that is not open
// yet is closed as soon as it is.
void closeViewer()
{
    HANDLE process = viewerProcess;
    if (process == nullptr) return;
    do {
        EnumWindows(closeWindowOf, static_cast<LPARAM>(viewerProcessId.load()));
    } while (WaitForSingleObject(process, 100) == WAIT_TIMEOUT);
}

// Set when a console event asks the launcher to stop, so that its waits end; made at its first use, by
// whichever thread comes first.
HANDLE stopEvent()
{
    static const HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    return event;
}

BOOL WINAPI onConsoleEvent(DWORD event)
{
    const int asked = event == CTRL_C_EVENT ? ctrlCSignal : event == CTRL_BREAK_EVENT ? ctrlBreakSignal : closedSignal;
    askedToStop = asked;
    SetEvent(stopEvent());
    closeViewer();
    // A closed console ends the process once the handler returns: the launcher's own end comes first.
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) Sleep(INFINITE);
    return TRUE;
}

// The environment block CreateProcessW takes: each NAME=value with its NUL, then one more.
std::wstring environmentBlock(const std::vector<std::string>& environment)
{
    std::wstring block;
    for (const std::string& entry : environment) {
        block += wide(entry);
        block += L'\0';
    }
    block += L'\0';
    return block;
}

// The viewer's environment without an SDL_VIDEODRIVER the user did not set: the shared rules name X's driver
// when DISPLAY is set, which Wine sets and an X server for Linux programs on Windows may, but Windows' SDL
// draws on the desktop whatever DISPLAY says.
std::vector<std::string> withoutGuessedDriver(const std::vector<std::string>& environment)
{
    const wchar_t* own = _wgetenv(L"SDL_VIDEODRIVER");
    if (own != nullptr && own[0] != L'\0') return environment;
    std::vector<std::string> kept;
    for (const std::string& entry : environment) {
        if (entry.rfind("SDL_VIDEODRIVER=", 0) != 0) kept.push_back(entry);
    }
    return kept;
}

// A program's path as the first word of a command line.
std::wstring quotedProgram(const std::wstring& program)
{
    return L"\"" + program + L"\"";
}

}  // namespace

unsigned openStandardDescriptors()
{
    unsigned closed = 0;
    if (usableHandle(GetStdHandle(STD_ERROR_HANDLE))) {
        useUtf8Console();
        return closed;
    }
    // Opened from a console (cmd, PowerShell) the window program writes to it as a console program does.
    if (AttachConsole(ATTACH_PARENT_PROCESS) != 0) {
        reopenStream(stdout, 1, L"CONOUT$");
        reopenStream(stderr, 2, L"CONOUT$");
        useUtf8Console();
        return closed;
    }
    // Opened from Explorer: stdout shows nothing, and stderr's lines are kept for a message box. The C
    // runtime of a window program started without standard handles ties stderr to no descriptor at all,
    // so stderr is opened anew, on a temporary file, which a second handle reads back.
    closed = standardOutputClosed | standardErrorsClosed;
    FILE* ignored = nullptr;
    freopen_s(&ignored, "NUL", "w", stdout);
    wchar_t folder[MAX_PATH + 1] = {};
    wchar_t name[MAX_PATH + 1] = {};
    if (GetTempPathW(MAX_PATH + 1, folder) != 0 && GetTempFileNameW(folder, L"vin", 0, name) != 0) {
        if (reopenStream(stderr, 2, name)) {
            capturedErrors = CreateFileW(name, GENERIC_READ, shareAll, nullptr, OPEN_EXISTING, 0, nullptr);
            capturedPath = name;
            std::atexit(removeCapturedErrors);
        } else {
            DeleteFileW(name);
        }
    }
    if (capturedErrors == INVALID_HANDLE_VALUE) freopen_s(&ignored, "NUL", "w", stderr);
    return closed;
}

void ignoreBrokenPipes()
{
    // Windows has no SIGPIPE: a write to a pipe whose reader went away fails, and the launcher goes on.
}

void writeToErrors(std::string_view text)
{
    // Windows cannot wait for a pipe to have room for a write, as poll does: a write to a full pipe waits for
    // its reader. The bytes go through the C runtime's stream, which gives each line feed its CR and may be a
    // message box's file; what it does not take is dropped and counted.
    const std::size_t written = std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
    droppedBytes += text.size() - written;
}

std::uint64_t droppedErrorBytes()
{
    return droppedBytes;
}

bool errorsAreTerminal()
{
    DWORD mode = 0;
    const intptr_t handle = _get_osfhandle(_fileno(stderr));
    return handle != -1 && GetConsoleMode(reinterpret_cast<HANDLE>(handle), &mode) != 0;
}

void releaseFreedMemory()
{
    // The C runtime gives the free blocks of its heap back to the system.
    _heapmin();
}

std::string programDirectory()
{
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0) return "";
        if (length < path.size()) {
            path.resize(length);
            break;
        }
        path.resize(path.size() * 2);
    }
    const std::string program = utf8(path);
    return folderOf(program);
}

std::vector<std::string> processEnvironment()
{
    std::vector<std::string> entries;
    wchar_t* block = GetEnvironmentStringsW();
    if (block == nullptr) return entries;
    for (const wchar_t* entry = block; *entry != L'\0'; entry += std::wcslen(entry) + 1) {
        entries.push_back(utf8(entry, std::wcslen(entry)));
    }
    FreeEnvironmentStringsW(block);
    return entries;
}

unsigned processorsToRunOn()
{
    DWORD_PTR process = 0;
    DWORD_PTR system = 0;
    if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system) == 0) return 1;
    unsigned count = 0;
    for (; process != 0; process &= process - 1) ++count;
    return count < 1 ? 1 : count;
}

std::string windowSystemRefusal()
{
    // Every interactive Windows session has a desktop to open the window on.
    return "";
}

bool isAbsolutePath(const std::string& path)
{
    if (path.size() >= 2 && isSeparator(path[0]) && isSeparator(path[1])) return true;
    return path.size() >= 3 && path[1] == ':' && isSeparator(path[2]);
}

std::string absolutePath(const std::string& path, const std::string& workingDirectory)
{
    std::string absolute = path;
    if (!isAbsolutePath(path)) {
        // "\name" (the working drive's root) and "D:name" (drive D:'s own working folder) need the system.
        absolute = joined(workingDirectory, path);
        if ((!path.empty() && isSeparator(path[0])) || (path.size() >= 2 && path[1] == ':')) {
            const std::wstring given = wide(path);
            const DWORD length = GetFullPathNameW(given.c_str(), 0, nullptr, nullptr);
            std::wstring full(length, L'\0');
            const DWORD written = length > 0 ? GetFullPathNameW(given.c_str(), length, full.data(), nullptr) : 0;
            if (written > 0 && written < length) absolute = utf8(full.data(), written);
        }
    }
    // A path as long as MAX_PATH opens only with the \\?\ prefix unless the program that opens it declares
    // itself long-path aware and the system allows it: the viewer is given it so, normalized as the prefix needs.
    const std::wstring prefixed = systemPath(absolute);
    return prefixed.rfind(L"\\\\?\\", 0) == 0 ? utf8(prefixed) : absolute;
}

std::string workingDirectory(std::string& error)
{
    const DWORD length = GetCurrentDirectoryW(0, nullptr);
    std::wstring path(length, L'\0');
    const DWORD written = length > 0 ? GetCurrentDirectoryW(length, path.data()) : 0;
    if (written == 0 || written >= length) {
        error = lastError();
        return "";
    }
    path.resize(written);
    // A long working folder is named with the prefix the wide calls were given.
    if (path.rfind(L"\\\\?\\", 0) == 0 && path.rfind(L"\\\\?\\UNC\\", 0) != 0) path.erase(0, 4);
    return utf8(path);
}

std::string pathInFolder(const std::string& folder, const std::string& name)
{
    return joined(folder, name);
}

std::size_t longestOpenablePath()
{
    // A UTF-8 path of n bytes has at most n UTF-16 units; the wide calls take 32767 with \\?\ and the end.
    return 32767 - 4 - 1;
}

std::string userStateDirectory(std::string& refusal)
{
    std::string base;
    wchar_t* known = nullptr;
    if (SHGetKnownFolderPath(FOLDERID_LocalAppData, 0, nullptr, &known) == S_OK && known != nullptr) {
        base = utf8(known, std::wcslen(known));
    }
    CoTaskMemFree(known);
    if (base.empty()) {
        const wchar_t* variable = _wgetenv(L"LOCALAPPDATA");
        if (variable != nullptr) base = utf8(variable, std::wcslen(variable));
    }
    if (!isAbsolutePath(base)) {
        refusal = "no place for the run directory: the user has no local application data folder (LOCALAPPDATA)";
        return "";
    }
    return joined(joined(base, "Vindrasolek"), "runs");
}

std::string tableFileRefusal(const std::string& path)
{
    if (isPipePath(path)) {
        // Asks whether the pipe is there without connecting to it: all its ends busy is there too.
        if (WaitNamedPipeW(systemPath(path).c_str(), NMPWAIT_NOWAIT) != 0 || GetLastError() == ERROR_SEM_TIMEOUT) {
            return "";
        }
        return "cannot open " + quotedName(path) + ": " + lastError();
    }
    Handle file(CreateFileW(systemPath(path).c_str(), GENERIC_READ, shareAll, nullptr, OPEN_EXISTING,
                            FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!file.valid()) {
        const DWORD error = GetLastError();
        const bool missing = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ||
                             error == ERROR_INVALID_NAME || error == ERROR_BAD_NETPATH;
        return std::string(missing ? "cannot open " : "cannot read ") + quotedName(path) + ": " + systemMessage(error);
    }
    if (isDirectory(file.get())) return quotedName(path) + " is a directory, not a table";
    // A pipe is read as it comes; NUL, the console and the ports are devices.
    const DWORD type = GetFileType(file.get());
    if (type != FILE_TYPE_DISK && type != FILE_TYPE_PIPE) return quotedName(path) + " is a device, not a table";
    return "";
}

FileKind fileKind(const std::string& path)
{
    if (isPipePath(path)) return FileKind::other;
    const Handle file(openForAttributes(path));
    if (!file.valid()) return FileKind::missing;
    return GetFileType(file.get()) == FILE_TYPE_DISK && !isDirectory(file.get()) ? FileKind::regular : FileKind::other;
}

TableHandle openRegularTable(const std::string& path, std::string& error)
{
    HANDLE file = CreateFileW(systemPath(path).c_str(), GENERIC_READ, shareAll, nullptr, OPEN_EXISTING,
                              FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        error = lastError();
        return noTable;
    }
    if (GetFileType(file) != FILE_TYPE_DISK || isDirectory(file)) {
        error = "not a regular file";
        CloseHandle(file);
        return noTable;
    }
    return reinterpret_cast<TableHandle>(file);
}

long long readTable(TableHandle table, char* bytes, std::size_t size, std::string& error)
{
    DWORD got = 0;
    const DWORD part = static_cast<DWORD>(std::min<std::size_t>(size, 1u << 30));
    if (ReadFile(reinterpret_cast<HANDLE>(table), bytes, part, &got, nullptr) == 0) {
        error = lastError();
        return -1;
    }
    return got;
}

bool rewindTable(TableHandle table, std::string& error)
{
    LARGE_INTEGER start{};
    if (SetFilePointerEx(reinterpret_cast<HANDLE>(table), start, nullptr, FILE_BEGIN) != 0) return true;
    error = lastError();
    return false;
}

void closeTable(TableHandle table)
{
    if (table != noTable) CloseHandle(reinterpret_cast<HANDLE>(table));
}

StreamCopy copyStreamIn(const std::string& path, FolderHandle folder, const char* name,
                        const std::function<void(std::string_view)>& take,
                        const std::function<void(std::uint64_t)>& progress)
{
    // Only a pipe gets here: the console and the other devices are refused as tables. Its reads are
    // overlapped, so that a console event ends the wait for bytes that never come.
    StreamCopy copy;
    const Handle from(CreateFileW(systemPath(path).c_str(), GENERIC_READ, shareAll, nullptr, OPEN_EXISTING,
                                  FILE_FLAG_OVERLAPPED, nullptr));
    if (!from.valid()) {
        copy.error = "cannot open it: " + lastError();
        return copy;
    }
    DWORD createError = 0;
    const Handle to(openIn(openFolderOf(folder)->handle, name, GENERIC_WRITE, 0, FILE_CREATE, FILE_NON_DIRECTORY_FILE,
                           createError));
    if (!to.valid()) {
        copy.error = "cannot make its copy in the run directory: " + systemMessage(createError);
        return copy;
    }
    SetConsoleCtrlHandler(onConsoleEvent, TRUE);
    const Handle readDone(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    std::vector<char> piece(std::size_t(1) << 16);
    copy.result = StreamCopy::Result::done;
    for (;;) {
        if (askedToStop != 0) {
            copy.result = StreamCopy::Result::signalled;
            copy.signal = askedToStop;
            break;
        }
        OVERLAPPED read{};
        read.hEvent = readDone.get();
        ResetEvent(readDone.get());
        DWORD got = 0;
        BOOL finished = ReadFile(from.get(), piece.data(), static_cast<DWORD>(piece.size()), nullptr, &read);
        DWORD failure = finished != 0 ? 0 : GetLastError();
        if (finished == 0 && failure == ERROR_IO_PENDING) {
            const HANDLE waits[] = {readDone.get(), stopEvent()};
            if (WaitForMultipleObjects(2, waits, FALSE, INFINITE) != WAIT_OBJECT_0) {
                CancelIoEx(from.get(), &read);
                GetOverlappedResult(from.get(), &read, &got, TRUE);
                continue;
            }
            failure = 0;
        }
        finished = failure == 0 && GetOverlappedResult(from.get(), &read, &got, TRUE) != 0;
        if (!finished && failure == 0) failure = GetLastError();
        // The end: the pipe's writer closed it.
        if (failure == ERROR_BROKEN_PIPE || (finished && got == 0)) break;
        if (!finished) {
            copy.result = StreamCopy::Result::failed;
            copy.error = "cannot read it: " + systemMessage(failure);
            break;
        }
        const std::string bytes(piece.data(), got);
        if (!writeWhole(to.get(), bytes)) {
            copy.result = StreamCopy::Result::failed;
            copy.error = "cannot write its copy in the run directory: " + lastError();
            break;
        }
        copy.bytes += got;
        take(bytes);
        progress(copy.bytes);
    }
    return copy;
}

FileMode newFileMode()
{
    // A new file takes its folder's permissions on Windows.
    return 0666;
}

FileIdentity identityOf(const std::string& path)
{
    const Handle handle(openForAttributes(path));
    return handle.valid() ? identityOfHandle(handle.get()) : FileIdentity{};
}

std::string fileNameOf(const std::string& path)
{
    // The Win32 calls drop a last name's trailing blanks and dots, so its folder holds the name without them;
    // the calls relative to a folder take names as they are.
    std::string name = lastNameOf(path);
    while (!name.empty() && (name.back() == ' ' || name.back() == '.')) name.pop_back();
    return name;
}

bool namesOneFile(const std::string& one, const std::string& other)
{
    // Windows compares names without regard to case, as its file systems' tables of capitals do.
    const std::wstring name = wide(one);
    const std::wstring otherName = wide(other);
    return CompareStringOrdinal(name.c_str(), static_cast<int>(name.size()), otherName.c_str(),
                                static_cast<int>(otherName.size()), TRUE) == CSTR_EQUAL;
}

FolderHandle openOutputFolder(const std::string& path, std::string& refusal)
{
    if (path.empty()) {
        refusal = "the file name is empty";
        return noFolder;
    }
    if (fileNameOf(path).empty()) {
        refusal = quotedName(path) + " names a folder, not a file";
        return noFolder;
    }
    // Windows' counterpart of the system's files: names of devices in every folder and the device namespace.
    if (isDevicePath(path)) {
        refusal = quotedName(path) + " is a device or other special file, not a regular file";
        return noFolder;
    }
    const std::string folder = folderOf(path);
    // Links on the way are followed once, here: the handle holds the folder they led to, and every later
    // step names the file relative to it.
    HANDLE handle = CreateFileW(systemPath(folder).c_str(), FILE_LIST_DIRECTORY | FILE_TRAVERSE | FILE_READ_ATTRIBUTES,
                                shareAll, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        refusal = "cannot write " + quotedName(path) + ": its folder " + quotedName(folder) + ": " + lastError();
        return noFolder;
    }
    if (!isDirectory(handle)) {
        CloseHandle(handle);
        refusal = "cannot write " + quotedName(path) + ": its folder " + quotedName(folder) + " is not a directory";
        return noFolder;
    }
    // Whether the folder takes a new file is known only by making one; it goes when its handle closes.
    unsigned char bytes[8];
    randomBytes(bytes, sizeof bytes);
    std::string probe = ".vindrasolek-probe-";
    for (const unsigned char b : bytes) probe += static_cast<char>('a' + b % 26);
    DWORD probeError = 0;
    const Handle probeFile(openIn(handle, probe, GENERIC_WRITE | DELETE, 0, FILE_CREATE,
                                  FILE_NON_DIRECTORY_FILE | FILE_DELETE_ON_CLOSE, probeError));
    if (!probeFile.valid()) {
        CloseHandle(handle);
        refusal = "cannot write in the folder " + quotedName(folder) + " of " + quotedName(path) + ": " +
                  systemMessage(probeError);
        return noFolder;
    }
    return handleOf(new OpenFolder{handle, folder});
}

std::string outputNameRefusal(FolderHandle folder, const std::string& name, const std::string& path)
{
    const HANDLE folderHandle = openFolderOf(folder)->handle;
    const Handle entry(openAttributesIn(folderHandle, name, true));
    if (!entry.valid()) return "";
    BY_HANDLE_FILE_INFORMATION info{};
    GetFileInformationByHandle(entry.get(), &info);
    if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return quotedName(path) + " is a directory";
    if (GetFileType(entry.get()) != FILE_TYPE_DISK) {
        return quotedName(path) + " is a device or other special file, not a regular file";
    }
    // A link is replaced, not followed: only one that leads to a regular file or to nothing.
    if ((info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
        const Handle target(openAttributesIn(folderHandle, name, false));
        if (target.valid() && isDirectory(target.get())) return quotedName(path) + " is a directory";
        if (target.valid() && GetFileType(target.get()) != FILE_TYPE_DISK) {
            return quotedName(path) + " is a link to a device or other special file, not to a regular file";
        }
    }
    if (takenUnderAnotherSpelling(folderHandle, name)) {
        return quotedName(path) + " is an existing file under another spelling of its name, which its file system "
                                  "takes for the same; give the name as its folder lists it";
    }
    return "";
}

FileIdentity identityIn(FolderHandle folder, const std::string& name)
{
    const Handle entry(openAttributesIn(openFolderOf(folder)->handle, name, false));
    return entry.valid() ? identityOfHandle(entry.get()) : FileIdentity{};
}

FileIdentity identityOfFolder(FolderHandle folder)
{
    return identityOfHandle(openFolderOf(folder)->handle);
}

FileIdentity identityOfFolderOf(const std::string& path)
{
    return identityOf(folderOf(path));
}

InstallResult installFileIn(FolderHandle from, const char* name, FolderHandle to, const std::string& toName,
                            const std::vector<FileIdentity>& spared, FileMode, std::size_t& lineFeeds,
                            FileIdentity& installed, std::string& error)
{
    lineFeeds = 0;
    DWORD code = 0;
    const Handle source(openIn(openFolderOf(from)->handle, name, GENERIC_READ, FILE_SHARE_READ, FILE_OPEN,
                               FILE_OPEN_REPARSE_POINT | FILE_SEQUENTIAL_ONLY, code));
    if (!source.valid()) {
        error = code == ERROR_FILE_NOT_FOUND ? std::string("the viewer wrote none")
                                             : "cannot open the viewer's file: " + systemMessage(code);
        return InstallResult::failed;
    }
    if (GetFileType(source.get()) != FILE_TYPE_DISK || isDirectory(source.get())) {
        error = "the viewer's file is not a regular file";
        return InstallResult::failed;
    }
    // Made in the target's folder, so that the rename never crosses volumes; removed through its own handle
    // unless renamed.
    const HANDLE folder = openFolderOf(to)->handle;
    HANDLE copy = INVALID_HANDLE_VALUE;
    for (int attempt = 0; copy == INVALID_HANDLE_VALUE; ++attempt) {
        static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
        unsigned char bytes[6];
        randomBytes(bytes, sizeof bytes);
        std::string temporary = ".vindrasolek-";
        for (const unsigned char b : bytes) temporary += letters[b % (sizeof letters - 1)];
        copy = openIn(folder, temporary, GENERIC_WRITE | DELETE | FILE_READ_ATTRIBUTES, 0, FILE_CREATE,
                      FILE_NON_DIRECTORY_FILE, code);
        if (copy == INVALID_HANDLE_VALUE && (code != ERROR_FILE_EXISTS || attempt == 100)) {
            error = "cannot make a new file in its folder: " + systemMessage(code);
            return InstallResult::failed;
        }
    }
    const Handle copyHandle(copy);
    const auto removeCopy = [&] {
        FILE_DISPOSITION_INFO gone{};
        gone.DeleteFile = TRUE;
        SetFileInformationByHandle(copy, FileDispositionInfo, &gone, sizeof gone);
    };
    const char* failedStep = copyBytes(source.get(), copy, lineFeeds);
    DWORD failure = GetLastError();
    if (failedStep == nullptr && FlushFileBuffers(copy) == 0) {
        failedStep = "cannot flush the copy to the disk";
        failure = GetLastError();
    }
    if (failedStep != nullptr) {
        removeCopy();
        error = std::string(failedStep) + ": " + systemMessage(failure);
        return InstallResult::failed;
    }
    installed = identityOfHandle(copy);
    // The name is looked at last, right before the rename: what it leads to then is what would go.
    const FileIdentity there = identityIn(to, toName);
    const bool spare = std::any_of(spared.begin(), spared.end(),
                                   [&](const FileIdentity& kept) { return sameIdentity(there, kept); }) ||
                       takenUnderAnotherSpelling(folder, toName);
    if (spare) {
        removeCopy();
        return InstallResult::spared;
    }
    // Renamed through its own handle to the name relative to the target's folder's handle, replacing a file
    // or link there. SetFileInformationByHandle takes a folder's handle only with a full path in Wine: the
    // system's own call takes the relative name.
    const std::wstring target = wide(toName);
    std::vector<unsigned char> info(sizeof(FILE_RENAME_INFORMATION) + target.size() * sizeof(wchar_t));
    auto* rename = reinterpret_cast<FILE_RENAME_INFORMATION*>(info.data());
    rename->ReplaceIfExists = TRUE;
    rename->RootDirectory = folder;
    rename->FileNameLength = static_cast<ULONG>(target.size() * sizeof(wchar_t));
    std::memcpy(rename->FileName, target.c_str(), (target.size() + 1) * sizeof(wchar_t));
    IO_STATUS_BLOCK status{};
    const NTSTATUS renamed =
        NtSetInformationFile(copy, &status, rename, static_cast<ULONG>(info.size()), FileRenameInformation);
    if (renamed < 0) {
        failure = RtlNtStatusToDosError(renamed);
        removeCopy();
        // A spreadsheet holds its open file without delete sharing, and then no file can take its name.
        const bool held =
            failure == ERROR_SHARING_VIOLATION || failure == ERROR_ACCESS_DENIED || failure == ERROR_LOCK_VIOLATION;
        error = std::string(held ? "another program holds it open, or it is read-only"
                                 : "cannot move the copy into place") +
                ": " + systemMessage(failure);
        return InstallResult::failed;
    }
    FlushFileBuffers(copy);
    return InstallResult::done;
}

FolderHandle openStateDirectory(const std::string& stateDir, std::string& error)
{
    // Each missing folder on the way is made; %LOCALAPPDATA% is the user's own, so its folders are too.
    for (std::size_t at = 0; (at = stateDir.find_first_of("\\/", at + 1)) != std::string::npos;) {
        const std::string part = stateDir.substr(0, at);
        if (part.size() <= 3 || (part.size() >= 2 && isSeparator(part[0]) && isSeparator(part[1]) &&
                                 std::count_if(part.begin(), part.end(), isSeparator) < 4)) {
            continue;
        }
        if (CreateDirectoryW(systemPath(part).c_str(), nullptr) == 0 && GetLastError() != ERROR_ALREADY_EXISTS) {
            error = "cannot make " + quotedName(part) + ": " + lastError();
            return noFolder;
        }
    }
    if (CreateDirectoryW(systemPath(stateDir).c_str(), nullptr) == 0 && GetLastError() != ERROR_ALREADY_EXISTS) {
        error = "cannot make " + quotedName(stateDir) + ": " + lastError();
        return noFolder;
    }
    DWORD code = 0;
    HANDLE handle = openDirectory(stateDir, DirectoryOpen::shared, code);
    if (handle == INVALID_HANDLE_VALUE) {
        error = code == ERROR_CANT_ACCESS_FILE
                    ? "the state folder " + quotedName(stateDir) + " is a link, not a directory"
                    : "cannot open " + quotedName(stateDir) + ": " + systemMessage(code);
        return noFolder;
    }
    return handleOf(new OpenFolder{handle, stateDir});
}

void closeFolder(FolderHandle folder)
{
    if (folder == noFolder) return;
    OpenFolder* open = openFolderOf(folder);
    lockedFolders.erase(std::remove(lockedFolders.begin(), lockedFolders.end(), open), lockedFolders.end());
    if (open->handle != INVALID_HANDLE_VALUE) CloseHandle(open->handle);
    delete open;
}

NameResult makeDirectoryIn(FolderHandle folder, const std::string& name, std::string& reason)
{
    if (CreateDirectoryW(systemPath(pathIn(folder, name)).c_str(), nullptr) != 0) return NameResult::done;
    const DWORD error = GetLastError();
    reason = systemMessage(error);
    return error == ERROR_ALREADY_EXISTS ? NameResult::taken : NameResult::failed;
}

FolderHandle openLockedDirectoryIn(FolderHandle folder, const std::string& name, std::string& reason)
{
    DWORD code = 0;
    const std::string path = pathIn(folder, name);
    HANDLE handle = openDirectory(path, DirectoryOpen::heldForRename, code);
    if (handle == INVALID_HANDLE_VALUE) {
        reason = systemMessage(code);
        return noFolder;
    }
    auto* locked = new OpenFolder{handle, path};
    lockedFolders.push_back(locked);
    return handleOf(locked);
}

NameResult renameIn(FolderHandle folder, const std::string& from, const std::string& to, std::string& reason)
{
    const std::string fromPath = pathIn(folder, from);
    const std::string toPath = pathIn(folder, to);
    const std::wstring target = systemPath(toPath);
    BOOL renamed = FALSE;
    DWORD error = 0;
    const auto locked = std::find_if(lockedFolders.begin(), lockedFolders.end(),
                                     [&](const OpenFolder* open) { return open->path == fromPath; });
    if (locked != lockedFolders.end()) {
        // Through the lock's own handle, the only one with the right to rename while it is held.
        std::vector<unsigned char> info(sizeof(FILE_RENAME_INFO) + target.size() * sizeof(wchar_t));
        auto* rename = reinterpret_cast<FILE_RENAME_INFO*>(info.data());
        rename->ReplaceIfExists = FALSE;
        rename->RootDirectory = nullptr;
        rename->FileNameLength = static_cast<DWORD>(target.size() * sizeof(wchar_t));
        std::memcpy(rename->FileName, target.c_str(), (target.size() + 1) * sizeof(wchar_t));
        renamed =
            SetFileInformationByHandle((*locked)->handle, FileRenameInfo, rename, static_cast<DWORD>(info.size()));
        error = GetLastError();
        if (renamed != 0) {
            // Held again without the right to rename, so the viewer can work in it. No other launcher
            // prunes the newest run directory in the moment between.
            CloseHandle((*locked)->handle);
            DWORD code = 0;
            (*locked)->handle = openDirectory(toPath, DirectoryOpen::held, code);
            (*locked)->path = toPath;
            if ((*locked)->handle == INVALID_HANDLE_VALUE) {
                reason = "cannot open it again: " + systemMessage(code);
                return NameResult::failed;
            }
        }
    } else {
        renamed = MoveFileExW(systemPath(fromPath).c_str(), target.c_str(), 0);
        error = GetLastError();
    }
    if (renamed != 0) return NameResult::done;
    reason = systemMessage(error);
    return error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS ? NameResult::taken : NameResult::failed;
}

void removeEmptyDirectoryIn(FolderHandle folder, const std::string& name)
{
    RemoveDirectoryW(systemPath(pathIn(folder, name)).c_str());
}

std::vector<std::string> directoriesIn(FolderHandle folder)
{
    std::vector<std::string> names;
    // A link is never taken for a directory, so what is removed stays inside.
    for (const auto& [name, attributes] : entriesIn(openFolderOf(folder)->path)) {
        if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
            names.push_back(name);
        }
    }
    return names;
}

bool changedLongerAgoIn(FolderHandle folder, const std::string& name, long seconds)
{
    const Handle entry(openAttributesIn(openFolderOf(folder)->handle, name, true));
    FILETIME changed{};
    if (!entry.valid() || GetFileTime(entry.get(), nullptr, nullptr, &changed) == 0) return false;
    FILETIME now{};
    GetSystemTimeAsFileTime(&now);
    const auto ticks = [](const FILETIME& time) {
        return static_cast<long long>((static_cast<unsigned long long>(time.dwHighDateTime) << 32) |
                                      time.dwLowDateTime);
    };
    // FILETIME counts tenths of a microsecond.
    return (ticks(now) - ticks(changed)) / 10000000 > seconds;
}

void removeUnlockedDirectory(FolderHandle folder, const std::string& name)
{
    const std::string path = pathIn(folder, name);
    // Opening for deletion fails while a launcher or its viewer holds the directory without delete sharing.
    // The handle is closed before the files go, as listing them opens the directory without delete sharing
    // itself; only a new run directory is ever locked, so none takes the lock of this old one meanwhile.
    HANDLE handle = CreateFileW(systemPath(path).c_str(), DELETE | FILE_READ_ATTRIBUTES, shareAll, nullptr,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return;
    BY_HANDLE_FILE_INFORMATION info{};
    const bool directory = GetFileInformationByHandle(handle, &info) != 0 &&
                           (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
                           (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0;
    CloseHandle(handle);
    if (directory && removeContents(path)) RemoveDirectoryW(systemPath(path).c_str());
}

bool writeNewFileIn(FolderHandle folder, const char* name, const std::string& bytes, std::string& error)
{
    const Handle file(CreateFileW(systemPath(pathIn(folder, name)).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid() || !writeWhole(file.get(), bytes)) {
        error = lastError();
        return false;
    }
    return true;
}

bool linkIn(FolderHandle folder, const char* name, const std::string& target, std::string& error)
{
    const std::wstring link = systemPath(pathIn(folder, name));
    const std::wstring source = systemPath(target);
    // A hard link where both lie on one NTFS volume; a copy elsewhere (FAT, another drive).
    if (CreateHardLinkW(link.c_str(), source.c_str(), nullptr) != 0) return true;
    if (CopyFileW(source.c_str(), link.c_str(), TRUE) != 0) return true;
    error = lastError();
    return false;
}

std::string readFileIn(FolderHandle folder, const char* name)
{
    std::string bytes;
    const Handle file(CreateFileW(systemPath(pathIn(folder, name)).c_str(), GENERIC_READ, shareAll, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!file.valid()) return bytes;
    char chunk[65536];
    DWORD got = 0;
    while (ReadFile(file.get(), chunk, sizeof chunk, &got, nullptr) != 0 && got > 0) bytes.append(chunk, got);
    return bytes;
}

bool existsIn(FolderHandle folder, const char* name)
{
    return GetFileAttributesW(systemPath(pathIn(folder, name)).c_str()) != INVALID_FILE_ATTRIBUTES;
}

void removeFileIn(FolderHandle folder, const char* name)
{
    DeleteFileW(systemPath(pathIn(folder, name)).c_str());
}

void randomBytes(unsigned char* bytes, std::size_t count)
{
    if (BCryptGenRandom(nullptr, bytes, static_cast<ULONG>(count), BCRYPT_USE_SYSTEM_PREFERRED_RNG) == 0) return;
    // Without randomness the bytes still differ by process and time.
    LARGE_INTEGER now{};
    QueryPerformanceCounter(&now);
    const unsigned long long seed = static_cast<unsigned long long>(GetCurrentProcessId()) * 2654435761u ^
                                    static_cast<unsigned long long>(now.QuadPart);
    for (std::size_t i = 0; i < count; ++i) bytes[i] = static_cast<unsigned char>(seed >> ((i % 8) * 8));
}

std::string findFont()
{
    // DejaVu Sans ships beside the launcher as tahoma.ttf.
    const std::string font = joined(programDirectory(), fontFileName(viewerFontFamily));
    return fileKind(font) == FileKind::regular ? font : "";
}

ViewerEnd runViewerProcess(const std::string& viewer, FolderHandle runFolder,
                           const std::vector<std::string>& environment)
{
    ViewerEnd end;
    const OpenFolder* run = openFolderOf(runFolder);
    // The table check's notes stand before the viewer's start: a message box shows only what follows.
    if (capturedErrors != INVALID_HANDLE_VALUE) capturedShown = capturedSize();
    // The viewer ends when the launcher does: the job's last handle closes with the launcher.
    HANDLE job = CreateJobObjectW(nullptr, nullptr);
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    if (job == nullptr ||
        SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits) == 0) {
        end.error = "cannot make a job object for it: " + lastError();
        if (job != nullptr) CloseHandle(job);
        return end;
    }
    SetConsoleCtrlHandler(onConsoleEvent, TRUE);
    // The viewer inherits the run directory's handle, so the directory stays locked while it runs.
    SetHandleInformation(run->handle, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
    const std::wstring program = systemPath(viewer);
    std::wstring commandLine = quotedProgram(wide(viewer));
    std::wstring block = environmentBlock(withoutGuessedDriver(environment));
    const std::wstring folder = systemPath(run->path);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    const BOOL created =
        CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, TRUE,
                       CREATE_SUSPENDED | CREATE_UNICODE_ENVIRONMENT, block.data(), folder.c_str(), &startup, &process);
    const DWORD createError = GetLastError();
    SetHandleInformation(run->handle, HANDLE_FLAG_INHERIT, 0);
    if (created == 0) {
        end.error = systemMessage(createError);
        CloseHandle(job);
        SetConsoleCtrlHandler(onConsoleEvent, FALSE);
        return end;
    }
    if (AssignProcessToJobObject(job, process.hProcess) == 0) {
        end.error = "cannot tie it to the launcher's job: " + lastError();
        TerminateProcess(process.hProcess, 1);
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
        CloseHandle(job);
        SetConsoleCtrlHandler(onConsoleEvent, FALSE);
        return end;
    }
    viewerProcessId = process.dwProcessId;
    viewerProcess = process.hProcess;
    ResumeThread(process.hThread);
    CloseHandle(process.hThread);
    // A console event, also one that came before the viewer was known, closes the viewer's windows, and
    // they are closed again as long as it runs: a viewer still loading its table sees no close. One that
    // has not ended viewerGraceSeconds after the event is ended by force.
    const HANDLE waits[] = {process.hProcess, stopEvent()};
    if (WaitForMultipleObjects(2, waits, FALSE, INFINITE) != WAIT_OBJECT_0) {
        const ULONGLONG asked = GetTickCount64();
        bool ended = false;
        while (!(ended = WaitForSingleObject(process.hProcess, 100) == WAIT_OBJECT_0) &&
               GetTickCount64() - asked < static_cast<ULONGLONG>(viewerGraceSeconds) * 1000) {
            EnumWindows(closeWindowOf, static_cast<LPARAM>(process.dwProcessId));
        }
        if (!ended) {
            TerminateProcess(process.hProcess, controlCExit);
            WaitForSingleObject(process.hProcess, INFINITE);
            end.killedAfterGrace = true;
        }
    }
    DWORD code = 0;
    GetExitCodeProcess(process.hProcess, &code);
    end.kind = ViewerEnd::Kind::exited;
    // As cmd shows %ERRORLEVEL%: an NTSTATUS of a crash is a negative number.
    end.code = static_cast<int>(code);
    end.launcherSignal = askedToStop;
    // Ended by force, as a signal ends it on POSIX systems: by the event passed on.
    if (end.killedAfterGrace) {
        end.kind = ViewerEnd::Kind::signalled;
        end.code = end.launcherSignal;
    }
    // The process's handle stays open: a console event's handler may still wait on it. The launcher ends soon.
    // The job stays open: its end would be the viewer's, which has ended.
    CloseHandle(job);
    return end;
}

void endBySignal(int)
{
    // A console program that Ctrl-C, Ctrl-Break or a closed console ends exits with STATUS_CONTROL_C_EXIT.
    std::fflush(stdout);
    std::fflush(stderr);
    ExitProcess(controlCExit);
}

std::string signalName(int signalNumber)
{
    if (signalNumber == ctrlCSignal) return "Ctrl-C";
    if (signalNumber == ctrlBreakSignal) return "Ctrl-Break";
    return "the console closed";
}

void notifyDesktop(const std::string& message)
{
    // The lines the launcher wrote since the viewer's start or the last box (a failed viewer's log among
    // them), or the message alone when they were not kept.
    std::string text = capturedErrors != INVALID_HANDLE_VALUE ? capturedSinceShown() : "";
    if (text.empty()) text = "vindrasolek: " + message;
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    // The text stream wrote CR LF already; a line feed of the message alone gets its CR.
    std::string withReturns;
    for (const char c : text) {
        if (c == '\n' && (withReturns.empty() || withReturns.back() != '\r')) withReturns += '\r';
        withReturns += c;
    }
    MessageBoxW(nullptr, wide(withReturns).c_str(), L"Vindrasolek", MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
}

std::uint32_t viewerDisplayWidth(const std::vector<std::string>& viewerEnvironment)
{
    // SDL's dummy driver opens no window; any other opens it on the desktop's work area.
    for (const std::string& entry : viewerEnvironment) {
        if (entry == "SDL_VIDEODRIVER=dummy") return 0;
    }
    RECT area{};
    if (SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0) != 0 && area.right > area.left) {
        return static_cast<std::uint32_t>(area.right - area.left);
    }
    const int width = GetSystemMetrics(SM_CXSCREEN);
    return width > 0 ? static_cast<std::uint32_t>(width) : 0;
}
