// launcher - opens a table in the viewer: options, a run directory of its own, the table check, the viewer's run
#pragma once

#include <cstddef>
#include <cstdint>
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

// A first example of something in the table: the line it stands on (the header is line 1) and its text.
struct TableExample {
    std::size_t line = 0;
    std::string text;
};

// A kind of line that the viewer reads differently from what its looks suggest: how many, and the first.
struct LineFinding {
    std::size_t count = 0;
    TableExample first;
};

// A column that turns categorical, with the first value that does not begin with a digit.
struct CategoricalColumn {
    std::string name;
    std::size_t values = 0;
    std::size_t digitValues = 0;
    TableExample first;
};

// A column name given more than once, and how often.
struct DuplicateName {
    std::string name;
    std::size_t count = 0;
};

// What one pass over a table finds that the viewer will do and a user may not expect.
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
    std::vector<CategoricalColumn> categorical;
    std::vector<DuplicateName> duplicates;
};

// Reads the table's bytes the way the viewer's loader does and gathers the facts.
TableFacts checkTable(std::string_view bytes);

// The facts as lines of plain words for the user, without line ends; none when nothing stands out.
std::vector<std::string> describeTable(const TableFacts& facts);

// Checks the file's bytes without changing it; false with the reason when it cannot be read.
bool checkTableFile(const std::string& path, TableFacts& facts, std::string& error);

// Runs the whole launcher: arguments, refusals, the table check, the run; the program's exit code.
int runLauncher(const std::vector<std::string>& arguments, const std::string& installedViewer,
                const std::string& installedSample);
