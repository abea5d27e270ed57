// launcher - opens a table in the viewer: options, a run directory of its own, the table check, the viewer's run
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

// The widest window the viewer opens: SDL 1.2 keeps a surface's pitch in 16 bits, and a row of four-byte
// pixels wider than this passes it, so the viewer refuses the window at its video-mode step. It must
// match the viewer's pitch limit (its widest pixel, four bytes, into 0xFFFF).
constexpr std::uint32_t largestWidth = 0xFFFF / 4;
// The highest window: SDL 1.2's rectangles and SDL_gfx's coordinates are 16-bit.
constexpr std::uint32_t largestHeight = 0xFFFF;

// What the command line asks for; action tells whether to run, print help or version, or refuse.
struct LaunchOptions {
    enum class Action { run, help, version, refuse };
    Action action = Action::run;
    std::uint32_t width = 1000;
    std::uint32_t height = 400;
    // --size was given: the window takes its width, not one fitted to the table.
    bool sizeGiven = false;
    bool quiet = false;
    bool fromDesktop = false;
    bool hasFile = false;
    std::string file;
    // Where the findings go after a normal end, as the user gave them; empty when not asked for.
    std::string selectionFile;
    std::string pictureFile;
    std::string refusal;
};

// The text --help prints: the usage line, the options and what a run leaves behind.
extern const char* const usageText;

// Reads the arguments after the program name; a refusal carries its one-line reason.
LaunchOptions parseArguments(const std::vector<std::string>& arguments);

// A file name as it may be shown on a terminal, in single quotes.
std::string quotedName(const std::string& name);

// The reason the path cannot be handed to the viewer, or empty when it can.
std::string pathRefusal(const std::string& path);

// The path made absolute against the working directory given.
std::string absolutePath(const std::string& path, const std::string& workingDirectory);

// Opens descriptors 0 to 2 on /dev/null where they are closed, so no file the launcher opens later
// takes their place and receives its messages; bit n of the result is set when descriptor n was closed.
unsigned openStandardDescriptors();

// Why the viewer would find no window system, or empty: neither DISPLAY nor WAYLAND_DISPLAY is set
// and SDL_VIDEODRIVER names no driver (SDL would fall back to drawing in the terminal).
std::string displayRefusal(const char* display, const char* waylandDisplay, const char* videoDriver);

// The viewer's environment: the launcher's own, plus SDL_VIDEODRIVER naming the window system that
// DISPLAY or WAYLAND_DISPLAY gives when unset, VINDRASOLEK_DRAW_THREADS as the processors given and
// VINDRASOLEK_WAIT_FOR_EVENTS=1, each unless the environment already sets it.
std::vector<std::string> viewerEnvironment(const std::vector<std::string>& environment, unsigned processors);

// The processors this process may run on (its affinity mask), from 1 to drawThreadsAtMost.
unsigned usableProcessors();

// The most drawing threads the launcher asks of the viewer.
constexpr unsigned drawThreadsAtMost = 16;

// Where the run directories live: $XDG_STATE_HOME/vindrasolek when that is an absolute path, else
// HOME/.local/state/vindrasolek; empty when neither gives an absolute path.
std::string stateDirectory(const char* xdgStateHome, const char* home);

// Opens the state directory, making it and its missing parents with mode 0700. The state directory and
// the folder holding it must be real directories owned by the user and writable by nobody else;
// -1 on failure, with the reason in error.
int openStateDirectory(const std::string& stateDir, std::string& error);

// The run directories kept: the newest ones, the one being started always among them.
constexpr std::size_t keptRunDirectories = 20;

// A run directory: its descriptor, which holds its lock, and its name in the state directory.
struct RunDirectory {
    int fd = -1;
    std::string name;
};

// The start of a run directory's name for a time: the UTC time to the microsecond, as
// 20261220-143005-123456; names sort by age.
std::string runNameStamp(long seconds, long microseconds);

// A new run directory in the state directory, locked before its name appears there, so pruning never
// sees it unlocked; false with the reason in error.
bool makeRunDirectory(int stateFd, RunDirectory& run, std::string& error);

// Removes the oldest run directories but the newest kept ones, never the one named keep, never one
// whose viewer still runs and never one dated after now (a run name stamp): a clock set back must not
// make every new run the oldest.
void pruneRunDirectories(int stateFd, const std::string& keep, std::size_t kept, const std::string& now);

// The bytes of config.txt for the window size and the data path.
std::string configText(std::uint32_t width, std::uint32_t height, const std::string& dataPath);

// The names of the viewer's findings in the run directory, which the launcher gives it through
// VINDRASOLEK_SELECTION_FILE and VINDRASOLEK_PICTURE_FILE.
extern const char* const selectionInRun;
extern const char* const pictureInRun;

// The reason the path cannot take a finding, or empty: its folder must exist and be writable, and it
// must not be a directory, a device or other special file, or the table at tablePath (through any name).
std::string outputRefusal(const std::string& path, const std::string& tablePath);

// Whether two paths name the same file: the same last name in the same folder, however each is written.
bool sameOutput(const std::string& path, const std::string& other);

// The environment without any VINDRASOLEK_SELECTION_FILE or VINDRASOLEK_PICTURE_FILE of the user's,
// and with each set to its name in the run directory when asked for.
std::vector<std::string> findingsEnvironment(const std::vector<std::string>& environment, bool selection, bool picture);

// Copies the file name in the directory dirFd (a link there is not followed) to path: into a new
// file made with mkstemp in path's folder, synced, given mode and renamed over path, so a link at path
// is replaced and path is either as it was or the whole copy. lineFeeds counts the copy's line feeds;
// false with the reason (the step and the system's word) in error.
bool installFile(int dirFd, const char* name, const std::string& path, mode_t mode, std::size_t& lineFeeds,
                 std::string& error);

// The records the viewer holds for the table at path, its longest column's length (a name the header
// repeats is one column); false when path is not a regular file that can be read again.
bool countTableRecords(const std::string& path, std::size_t& records);

// How long fontconfig may take to answer before the launcher stops waiting and ends it.
constexpr int fontLookupMilliseconds = 5000;

// The DejaVu Sans file: fontconfig's answer when it names DejaVu Sans in a readable file, else Debian's
// path; empty when neither exists.
std::string findFont();

// Writes config.txt and links tahoma.ttf to the font (when one is given) in the run directory;
// false with the reason on failure.
bool prepareRunDirectory(int runFd, const std::string& config, const std::string& font, std::string& error);

// How the viewer's process ended, and the signal that ended the launcher's wait (0: none).
struct ViewerEnd {
    enum class Kind { exited, signalled, notStarted };
    Kind kind = Kind::notStarted;
    int code = 0;
    int launcherSignal = 0;
    std::string error;
};

// The signals sent to the launcher that are passed on to its viewer.
extern const int passedSignals[7];

// Runs the viewer in the run directory given by its descriptor, which the viewer inherits with its
// lock, and waits for it. The viewer ends with the launcher (a parent-death signal); the signals of
// passedSignals sent to the launcher meanwhile are passed on to it.
ViewerEnd runViewerProcess(const std::string& viewer, int runFd, const std::vector<std::string>& environment);

// The launcher's exit code for how the viewer ended: 0 after its normal end (its 1), else 1.
int launcherExitCode(const ViewerEnd& end);

// Ends the launcher by the signal given, as the default action would, or with 128 + its number.
[[noreturn]] void endBySignal(int signalNumber);

// Shows a message on the desktop through notify-send, detached, with a time limit, never waited for.
void notifyDesktop(const std::string& message);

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

// A value the check names, and how many values of its column are the same text.
struct CountedExample {
    TableExample example;
    std::size_t count = 0;
};

// Distinct values not beginning with a digit that the check names in a column; more are counted.
constexpr std::size_t namedValues = 3;

// One column as the viewer will make it: its name's first bytes, how many places of the header name it,
// how many values it gets and how many of them begin with a digit. It is categorical when some value does
// not begin with a digit.
struct CheckedColumn {
    std::string name;
    std::size_t places = 0;
    std::size_t values = 0;
    std::size_t digitValues = 0;
    // Values that do not begin with a digit but look like numbers: after any blanks, a digit, a sign or a
    // point.
    std::size_t numberLikeValues = 0;
    // Values that begin with a digit which their leading number does not take whole.
    std::size_t restValues = 0;
    // In a categorical column, the distinct values that do not begin with a digit in order of first
    // appearance, with their counts: the first always, up to namedValues while the column still looked
    // numeric where they came. In a numeric column, the first value read by its leading number whose
    // number the check saw whole, if any, and restNumber what it reads as.
    std::vector<CountedExample> examples;
    double restNumber = 0.0;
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
    LineFinding emptyLastFields;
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
// A launcher whose wait was ended by a signal ends by it once the viewer has ended.
// closedAtStart: openStandardDescriptors's result, as a closed stdout cannot show help or version.
int runLauncher(const std::vector<std::string>& arguments, const std::string& installedViewer,
                const std::string& installedSample, unsigned closedAtStart);
