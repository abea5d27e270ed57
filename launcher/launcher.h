// launcher - opens a table in the viewer: options, a run directory of its own, the table check, the viewer's run
// What differs by system is behind platform/platform.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "contract/contract.h"
#include "platform/platform.h"
#include "terminal_text.h"

// The widest and the highest window --size accepts: the viewer's own limits. A wider one the viewer
// refuses at its video-mode step.
constexpr std::uint32_t largestWidth = static_cast<std::uint32_t>(widestWindow);
constexpr std::uint32_t largestHeight = static_cast<std::uint32_t>(highestWindow);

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

// The reason the path cannot be handed to the viewer, or empty when it can.
std::string pathRefusal(const std::string& path);

// Why the viewer would find no window system, or empty: neither DISPLAY nor WAYLAND_DISPLAY is set
// and SDL_VIDEODRIVER names no driver (SDL would fall back to drawing in the terminal).
std::string displayRefusal(const char* display, const char* waylandDisplay, const char* videoDriver);

// The viewer's environment: the launcher's own, plus SDL_VIDEODRIVER naming the window system that
// DISPLAY or WAYLAND_DISPLAY gives when unset, VINDRASOLEK_DRAW_THREADS as the processors given and
// VINDRASOLEK_WAIT_FOR_EVENTS=1, each unless the environment already sets it.
std::vector<std::string> viewerEnvironment(const std::vector<std::string>& environment, unsigned processors);

// The most drawing threads the launcher asks of the viewer, which draws with up to mostDrawThreads.
constexpr unsigned drawThreadsAtMost = 16;
static_assert(drawThreadsAtMost <= mostDrawThreads);

// The run directories kept: the newest ones, the one being started always among them.
constexpr std::size_t keptRunDirectories = 20;

// A run directory: its open folder, which holds its lock, and its name in the state directory.
struct RunDirectory {
    FolderHandle folder = noFolder;
    std::string name;
};

// The start of a run directory's name for a time: the UTC time to the microsecond, as
// 20261220-143005-123456; names sort by age.
std::string runNameStamp(long seconds, long microseconds);

// runNameStamp of the time now.
std::string runNameStampNow();

// A new name for a run directory: runNameStampNow's, then six random letters and digits, as
// 20261220-143005-123456-Ab3xYz.
std::string runDirectoryName();

// A new name for a run directory while it is made, which pruning never takes.
std::string unfinishedRunDirectoryName();

// A new run directory in the state directory, locked before its name appears there, so pruning never
// sees it unlocked; false with the reason in error.
bool makeRunDirectory(FolderHandle state, RunDirectory& run, std::string& error);

// Removes the oldest run directories but the newest kept ones, never the one named keep, never one
// whose viewer still runs and never one dated after now (a run name stamp): a clock set back must not
// make every new run the oldest. Unlocked unfinished ones (a launcher killed while it made one) go once
// they were last changed more than a minute ago.
void pruneRunDirectories(FolderHandle state, const std::string& keep, std::size_t kept, const std::string& now);

// The names of the viewer's findings in the run directory, which the launcher gives it through
// VINDRASOLEK_SELECTION_FILE and VINDRASOLEK_PICTURE_FILE.
extern const char* const selectionInRun;
extern const char* const pictureInRun;

// The environment without any VINDRASOLEK_SELECTION_FILE or VINDRASOLEK_PICTURE_FILE of the user's,
// and with each set to its name in the run directory when asked for.
std::vector<std::string> findingsEnvironment(const std::vector<std::string>& environment, bool selection, bool picture);

// Where a finding goes, checked at the start: its path as given (empty: not asked for), its folder, opened
// then and used to the end, its name there and whether that name was taken then.
struct FindingPlace {
    std::string path;
    FolderHandle folder = noFolder;
    std::string name;
    bool takenAtStart = false;
};

// The places of both findings and the table's identity, which no finding ever replaces; the folders are
// closed with it.
struct FindingPlaces {
    FindingPlace selection;
    FindingPlace picture;
    FileIdentity table;
    FindingPlaces() = default;
    FindingPlaces(const FindingPlaces&) = delete;
    FindingPlaces& operator=(const FindingPlaces&) = delete;
    ~FindingPlaces();
};

// True when the names are the same but for the case of ASCII letters.
bool sameIgnoringCase(const std::string& one, const std::string& other);

// Opens and checks the places of the findings asked for (an empty path: not asked for); the refusal, or
// empty. Besides each place's own rules, a finding never names the table (through any name or link) nor
// the other finding, nor a name in the same folder as theirs that differs only in case: a file system that
// takes names alike whatever their case would make it the same file.
std::string openFindingPlaces(const std::string& selection, const std::string& picture, const std::string& tablePath,
                              FindingPlaces& places);

// The records the viewer holds for the table at path, its longest column's length (a name the header
// repeats is one column); false when path is not a regular file that can be read again.
bool countTableRecords(const std::string& path, std::size_t& records);

// How long the records of a table whose check stopped at its budget may take to count after the viewer.
constexpr double countBudgetSeconds = 10.0;

// The records of the open table, read again from its start to its end; false when a read fails or the
// end does not come within countBudgetSeconds.
bool countTableRecords(TableHandle table, std::size_t& records);

// Writes config.txt and links tahoma.ttf to the font (when one is given) in the run directory;
// false with the reason on failure.
bool prepareRunDirectory(FolderHandle run, const std::string& config, const std::string& font, std::string& error);

// The processors this process may run on (processorsToRunOn), from 1 to drawThreadsAtMost: the
// viewer's drawing threads.
unsigned usableProcessors();

// The launcher's exit code for how the viewer ended: 0 after its normal end, else 1.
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

// A value the check names, and how many values of its column are the same text.
struct CountedExample {
    TableExample example;
    std::size_t count = 0;
};

// Distinct values not beginning with a digit that the check names in a column; more are counted.
constexpr std::size_t namedValues = 3;

// One column as the viewer will make it, among those whose texts the check read: its number among the
// columns, its name's first bytes, how many places of the header name it, how many values it gets and how
// many of them begin with a digit. It is categorical when some value does not begin with a digit.
struct CheckedColumn {
    std::size_t number = 0;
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

// What one pass over a table finds that the viewer will do and a user may not expect.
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
    // How many columns the header holds, how many values the longest gets, and how many columns are of
    // each kind the description names: repeated names, categorical columns that look numeric, columns
    // read by their values' leading numbers.
    std::size_t columnCount = 0;
    std::size_t longestColumn = 0;
    std::size_t repeatedColumns = 0;
    std::size_t categoricalColumns = 0;
    std::size_t readByNumberColumns = 0;
    // The columns whose texts the check read, in the order of their names' first places in the header:
    // the first describedColumns of each kind, or every column when the check was asked for all.
    std::vector<CheckedColumn> columns;
    // The check stopped at its time budget after checkedBytes: the facts are those of the bytes before.
    bool cutShort = false;
    std::uint64_t checkedBytes = 0;
};

// What the check keeps from one piece of the table to the next.
struct TableCheckState;

// Reads a table's bytes the way the viewer's loader does, in pieces cut anywhere, and gathers the facts.
// The first pass keeps a fixed amount and at most 16 bytes per column, whatever the lines' lengths; the
// texts the description names (names, examples, values) are read in a second pass over the same bytes, for
// the columns it names only.
class TableCheck {
public:
    // everyColumn: the second pass reads the texts of every column, as a comparison with the loader needs.
    explicit TableCheck(bool everyColumn = false);
    ~TableCheck();
    TableCheck(const TableCheck&) = delete;
    TableCheck& operator=(const TableCheck&) = delete;

    // The next bytes of the table, in the first pass or in the second.
    void feed(std::string_view bytes);

    // Ends the first pass: true when the texts of some columns are wanted, which the same bytes fed again
    // from their start give.
    bool readAgain();

    // In the second pass: false once the bytes fed hold every text wanted.
    bool wantsMore() const;

    // The end of the table: the facts of all the bytes fed.
    TableFacts finish();

private:
    std::unique_ptr<TableCheckState> state_;
};

// The facts of a whole table held in memory; with everyColumn, the texts of all its columns.
TableFacts checkTable(std::string_view bytes, bool everyColumn = false);

// Columns and repeated names named one by one in the description; more are counted.
constexpr std::size_t describedColumns = 5;

// The facts as lines of plain words for the user, without line ends; none when nothing stands out. Bytes
// of the file pass through terminalSafe.
std::vector<std::string> describeTable(const TableFacts& facts);

// Checks a regular file's bytes, read in pieces until its end, without changing it; false with the reason
// when it is no regular file or a read fails.
bool checkTableFile(const std::string& path, TableFacts& facts, std::string& error);

// How long the check of a regular file may delay the window: past it, the facts are those of the bytes
// read so far.
constexpr double checkBudgetSeconds = 0.8;

// Checks the open table from its start, for at most budgetSeconds (0: to its end); false with the reason
// when a read fails.
bool checkOpenTable(TableHandle table, double budgetSeconds, TableFacts& facts, std::string& error);

// The second pass of a check whose first pass took the first bytes of the open table: the same bytes read
// again from its start, as far as the check wants them; false with the reason when a read fails.
bool feedAgain(TableCheck& check, TableHandle table, std::uint64_t bytes, std::string& error);

// checkOpenTable of the regular file at path, within the budget given.
bool checkTableFile(const std::string& path, double budgetSeconds, TableFacts& facts, std::string& error);

// The records the viewer holds of a table whose facts are known: its longest column's length.
std::size_t recordsOf(const TableFacts& facts);

// An amount of bytes for the user, as 512 bytes, 12.3 kB, 12.3 MB or 2.1 GB.
std::string byteAmount(std::uint64_t bytes);

// Runs the whole launcher: arguments, refusals, the table check, the run; the program's exit code.
// A launcher whose wait was ended by a signal ends by it once the viewer has ended.
// closedAtStart: openStandardDescriptors's result, as a closed stdout cannot show help or version.
int runLauncher(const std::vector<std::string>& arguments, const std::string& installedViewer,
                const std::string& installedSample, unsigned closedAtStart);
