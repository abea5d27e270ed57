// contract - what the launcher and the viewer agree on: the viewer's files and variables, its exit codes,
// the window's and the drawing threads' limits, config.txt's text
// Free of SDL and of the system's calls: both programs link it, so each shared rule has this one home.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/sdl_limits.h"

// [SECTION] The viewer's working directory

// The configuration the viewer reads at start-up, and the log it writes.
constexpr const char* configFileName = "config.txt";
constexpr const char* logFileName = "log.txt";

// The family of the viewer's font, whose file it opens in its working directory.
constexpr const char* viewerFontFamily = "tahoma";

// The file a font family is opened from: its name and ".ttf".
std::string fontFileName(const std::string& family);

// [SECTION] The viewer's environment

// The number of threads that draw the record lines (see drawThreadCount).
constexpr const char* drawThreadsVariable = "VINDRASOLEK_DRAW_THREADS";
// waitForEventsOn there has the viewer sleep until an event comes instead of drawing frame after frame.
constexpr const char* waitForEventsVariable = "VINDRASOLEK_WAIT_FOR_EVENTS";
constexpr const char* waitForEventsOn = "1";
// The paths the selection and the picture of the final state go to after a normal end.
constexpr const char* selectionFileVariable = "VINDRASOLEK_SELECTION_FILE";
constexpr const char* pictureFileVariable = "VINDRASOLEK_PICTURE_FILE";

// The most threads the viewer draws with.
constexpr int mostDrawThreads = 64;

// The number of threads a value of drawThreadsVariable asks for: a whole number from 2 to mostDrawThreads
// as written (digits only), otherwise 1. A null text (the variable unset) gives 1.
int drawThreadCount(const char* text);

// True when the value of waitForEventsVariable (null when unset) is exactly waitForEventsOn.
bool waitForEventsAsked(const char* value);

// [SECTION] The viewer's exit codes

// After the user ended a run, and after a start-up that failed.
constexpr int viewerEndedNormally = 1;
constexpr int viewerFailedToStart = 0;

// The log's last two lines when the viewer shut itself down (the libraries quit), whatever its exit code:
// a viewer that the system or a library ended on its way (Xlib when the display goes) never writes them.
constexpr const char* ttfQuitLine = "TTF_Quit: Uvo\xBE\xF2ujem kni\x9Enice pre TTF fonty";
constexpr const char* sdlQuitLine = "SDL_Quit: Uvo\xBE\xF2ujem SDL";

// True when the log's bytes end with the shutdown's two lines, each ended by a line feed.
bool logEndsWithShutdown(std::string_view log);

// [SECTION] The window's limits

// The widest and the highest window the viewer opens as asked: SDL 1.2's widest surface whose pitch fits
// 16 bits, and its 16-bit heights.
constexpr std::int64_t widestWindow = widestSurface;
constexpr std::int64_t highestWindow = highestSurface;

// [SECTION] config.txt

// What config.txt says: the window's size when line 1 holds exactly two fields, and line 2, the data path.
struct ViewerConfig {
    bool sized;
    std::uint32_t width;
    std::uint32_t height;
    std::string dataPath;
};

// The bytes of config.txt for the window size and the data path.
std::string configText(std::uint32_t width, std::uint32_t height, const std::string& dataPath);

// True when config.txt carries the path as it is: a line break in it would end its line.
bool configCarriesPath(std::string_view path);

// What config.txt's bytes say: line 1's fields between blanks read by toInt, line 2 as it stands.
ViewerConfig parseConfigText(std::string_view bytes);

// The length of the well-formed UTF-8 sequence of two to four bytes at the start of text, or 0: no
// overlong forms, no surrogates, nothing beyond U+10FFFF.
std::size_t wellFormedUtf8Length(std::string_view text);

// True when a data path names its file in UTF-8: its bytes are well-formed UTF-8 (no overlong forms, no
// surrogates, nothing above U+10FFFF) and one of them is above 127. An ASCII path names the same file in
// any encoding, and a path in a single-byte code page is seldom well-formed UTF-8.
bool pathIsUtf8(std::string_view path);

// The bytes without the UTF-8 byte-order mark they start with, if they do.
std::string_view withoutByteOrderMark(std::string_view bytes);

// The non-empty fields of text between delimiters.
std::vector<std::string> split(std::string text, char delimiter);

// Sum of (byte - '0') * 10^position over the bytes before the first NUL, wrapping at 32 bits.
std::int32_t toInt(std::string text);
