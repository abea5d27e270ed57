// expected_log - the bytes the viewer writes to log.txt, line by line and as whole runs
// The tests' one copy of the log texts: written here in UTF-8, handed out as the log's Windows-1250 bytes,
// every line with its line feed. The e2e tests' twin is tests/e2e/expected_log.py.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A text written in UTF-8 as the log's Windows-1250 bytes; knows the Slovak letters of the log's messages.
std::string windows1250(const std::string& utf8);

// Every Slovak text the viewer logs, in UTF-8, without the values a line adds to it.
std::vector<std::string> slovakLogTexts();

// The three banner lines of every log.
std::string bannerLines();

// The success lines of SDL_Init and TTF_Init.
std::string libraryLines();

// The failure line of SDL_Init with SDL's error text.
std::string sdlInitFailedLine(const std::string& sdlError);

// The success line of SDL_SetVideoMode for a window of that size at 32 bits.
std::string videoModeLine(const std::string& width, const std::string& height);
std::string videoModeLine(std::uint64_t width, std::uint64_t height);

// The failure line of SDL_SetVideoMode for that size, with its reason.
std::string videoModeFailedLine(const std::string& width, const std::string& height, const std::string& reason);

// The reason a window size no blit can address is refused with, in the log's bytes.
std::string windowTooLargeReason();

// The loader's lines: whether the path opened, and after an open that the data was loaded.
std::string dataFileLines(const std::string& path, bool opened);

// The line of a font that opened, and of one that did not, with SDL's error text.
std::string fontOpenedLine();
std::string fontFailedLine(const std::string& sdlError);

// The two lines of the shutdown.
std::string shutdownLines();

// The whole log of a run that opened its window: the data lines as dataFileLines gives them, fontLine for
// each of the three fonts, then the shutdown.
std::string startedRunLog(const std::string& width, const std::string& height, const std::string& dataLines,
                          const std::string& fontLine = fontOpenedLine());

// The whole log of a run whose SDL_Init failed: six lines.
std::string failedInitLog(const std::string& sdlError);

// The whole log of a run whose window could not be opened.
std::string failedVideoModeLog(const std::string& width, const std::string& height, const std::string& reason);
