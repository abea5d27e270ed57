// launcher - opens a table in the viewer: options, a run directory of its own, the table check, the viewer's run
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// What the command line asks for; action tells whether to run, print help or version, or refuse.
struct LaunchOptions {
    enum class Action { run, help, version, refuse };
    Action action = Action::run;
    std::uint32_t width = 1000;
    std::uint32_t height = 400;
    bool quiet = false;
    bool hasFile = false;
    std::string file;
    std::string refusal;
};

// Reads the arguments after the program name; a refusal carries its one-line reason.
LaunchOptions parseArguments(const std::vector<std::string>& arguments);

// The reason the path cannot be handed to the viewer, or empty when it can.
std::string pathRefusal(const std::string& path);

// The path made absolute against the working directory given.
std::string absolutePath(const std::string& path, const std::string& workingDirectory);

// Where the run directories live: $XDG_STATE_HOME/vindrasolek when that is an absolute path, else
// HOME/.local/state/vindrasolek; empty when neither gives an absolute path.
std::string stateDirectory(const char* xdgStateHome, const char* home);

// The run directories kept: the newest ones, the one being started always among them.
constexpr std::size_t keptRunDirectories = 20;

// A new run directory under the state directory, made with its parents; empty on failure, with the
// reason in error. Its name begins with the time, so names sort by age.
std::string makeRunDirectory(const std::string& stateDir, std::string& error);

// Holds a lock on a run directory while its viewer runs, so pruning passes it over; -1 on failure.
int lockRunDirectory(const std::string& runDir);

// Removes the oldest run directories but the newest kept ones, never the one named keep and never one
// whose viewer still runs.
void pruneRunDirectories(const std::string& stateDir, const std::string& keep, std::size_t kept);

// The bytes of config.txt for the window size and the data path.
std::string configText(std::uint32_t width, std::uint32_t height, const std::string& dataPath);

// The DejaVu Sans file: fontconfig's answer when it names a readable file, else Debian's path;
// empty when neither exists.
std::string findFont();

// Writes config.txt and links tahoma.ttf to the font (when one is given); false with the reason on failure.
bool prepareRunDirectory(const std::string& runDir, const std::string& config, const std::string& font,
                         std::string& error);

// How the viewer's process ended.
struct ViewerEnd {
    enum class Kind { exited, signalled, notStarted };
    Kind kind = Kind::notStarted;
    int code = 0;
    std::string error;
};

// Runs the viewer with the working directory given and waits for it; SIGINT, SIGTERM and SIGHUP
// sent to the launcher meanwhile are passed on to it.
ViewerEnd runViewer(const std::string& viewer, const std::string& workingDirectory);

// The launcher's exit code for how the viewer ended: 0 after its normal end (its 1), else 1.
int launcherExitCode(const ViewerEnd& end);

// Windows-1250 text as UTF-8; byte runs that already form UTF-8 sequences (a path, a file name written
// into the text) pass unchanged.
std::string windows1250ToUtf8(std::string_view text);

// A first example of something in the table: the line it stands on (the header is line 1) and its first
// bytes, at most keptBytes of them.
struct TableExample {
    std::size_t line = 0;
    std::string text;
};

// Bytes the check keeps of a name or a value: one more than a message shows, so it knows a longer one.
constexpr std::size_t keptBytes = 41;

// A kind of line that the viewer reads differently from what its looks suggest: how many, and the first.
struct LineFinding {
    std::size_t count = 0;
    std::size_t firstLine = 0;
};

// One column as the viewer will make it: its name's first bytes, how many places of the header name it,
// how many values it gets and how many of them begin with a digit, and the first value that does not.
struct CheckedColumn {
    std::string name;
    std::size_t places = 0;
    std::size_t values = 0;
    std::size_t digitValues = 0;
    TableExample firstOther;
};

// What one pass over a table finds that the viewer will do and a user may not expect. The columns stand in
// the order of their names' first places in the header.
struct TableFacts {
    bool empty = false;
    bool headerOnly = false;
    bool byteOrderMark = false;
    char otherSeparator = 0;
    std::size_t headerFields = 0;
    std::size_t records = 0;
    LineFinding emptyFields;
    LineFinding shortLines;
    LineFinding longLines;
    LineFinding quotedCommas;
    std::vector<CheckedColumn> columns;
};

// What the check keeps from one piece of the table to the next.
struct TableCheckState;

// Reads a table's bytes the way the viewer's loader does, in pieces cut anywhere, and gathers the facts.
// It keeps a fixed amount and a few bytes per column, whatever the lines' lengths.
class TableCheck {
public:
    TableCheck();
    ~TableCheck();
    TableCheck(const TableCheck&) = delete;
    TableCheck& operator=(const TableCheck&) = delete;

    // The next bytes of the table.
    void feed(std::string_view bytes);

    // The end of the table: the facts of all the bytes fed.
    TableFacts finish();

private:
    std::unique_ptr<TableCheckState> state_;
};

// The facts of a whole table held in memory.
TableFacts checkTable(std::string_view bytes);

// Columns and repeated names named one by one in the description; more are counted.
constexpr std::size_t describedColumns = 5;

// The facts as lines of plain words for the user, without line ends; none when nothing stands out. Bytes
// of the file pass through terminalSafe.
std::vector<std::string> describeTable(const TableFacts& facts);

// Checks a regular file's bytes, read in pieces until its end, without changing it; false with the reason
// when it is no regular file or a read fails.
bool checkTableFile(const std::string& path, TableFacts& facts, std::string& error);

// Runs the whole launcher: arguments, refusals, the table check, the run; the program's exit code.
int runLauncher(const std::vector<std::string>& arguments, const std::string& installedViewer,
                const std::string& installedSample);
