// expected_log - the log texts behind expected_log.h

#include "expected_log.h"

#include <gtest/gtest.h>

namespace {

// The Slovak texts as the viewer writes them, before the values a line adds.
const char* const sdlInitDone = "SDL_Init: SDL bolo úspešne inicializované";
// The leading exclamation mark belongs to the logged text. The trailing colon and space are there
// because sdlInitFailedLine puts SDL's error straight after them.
const char* const sdlInitFailed = "!SDL_Init: Nastala chyba pri inicializácii SDL: ";
const char* const ttfInitDone = "TTF_Init: Knižnice pre TTF fonty boli úspešne načítané";
const char* const ttfInitFailed = "!TTF_Init: Nastala chyba pri načítavaní knižníc pre TTF fonty: ";
const char* const videoModeDone = "SDL_SetVideoMode: Rozlíšenie nastavené na ";
const char* const videoModeDepth = " pixelov, farebná hĺbka ";
const char* const videoModeFailed = "SDL_SetVideoMode: Nastala chyba pri nastavovaní rozlíšenia ";
const char* const tooLargeToDraw = "Okno je príliš veľké pre SDL";
const char* const fontDone = "TTF_OpenFont: TTF font tahoma.ttf bol úspešne načítaný";
const char* const fontFailed = "!TTF_OpenFont: Nastala chyba pri načítavaní fontu tahoma.ttf: ";
const char* const ttfQuit = "TTF_Quit: Uvoľňujem knižnice pre TTF fonty";
const char* const sdlQuit = "SDL_Quit: Uvoľňujem SDL";

// Converts the whole text, so it takes only UTF-8. Text already in the log's bytes must be
// appended after the conversion instead, as the failure lines below do.
std::string line(const std::string& utf8)
{
    return windows1250(utf8) + "\n";
}

}  // namespace

// Walks the text once: a byte below 0x80 is copied as it is, and anything else must match a
// two-byte letter of the table. For example "ž", the bytes C5 BE in UTF-8, becomes the single byte
// 9E.
std::string windows1250(const std::string& utf8)
{
    struct Letter {
        const char* utf8;
        char byte;
    };
    // Each letter here takes exactly two bytes in UTF-8, which the comparison and the step of 2
    // below rely on; a longer character would need both changed.
    static const Letter letters[] = {
        {"ľ", '\xBE'}, {"ň", '\xF2'}, {"ž", '\x9E'}, {"č", '\xE8'}, {"í", '\xED'}, {"á", '\xE1'},
        {"é", '\xE9'}, {"ú", '\xFA'}, {"ý", '\xFD'}, {"š", '\x9A'}, {"ĺ", '\xE5'},
    };
    std::string bytes;
    std::size_t i = 0;
    while (i < utf8.size()) {
        // Where char is signed, a byte above 0x7F is negative and would pass for ASCII without the
        // cast.
        if (static_cast<unsigned char>(utf8[i]) < 0x80) {
            bytes += utf8[i++];
            continue;
        }
        bool known = false;
        for (const Letter& letter : letters) {
            // compare stops at the end of the text, so a letter cut off after its first byte
            // matches nothing and nothing is read past the end.
            if (utf8.compare(i, 2, letter.utf8) == 0) {
                bytes += letter.byte;
                i += 2;
                known = true;
                break;
            }
        }
        // ADD_FAILURE does not leave the function, and i has not moved, so without the return the
        // loop would never end. The caller gets what was converted so far.
        if (!known) {
            ADD_FAILURE() << "no Windows-1250 byte known for the letter at " << i << " of: " << utf8;
            return bytes;
        }
    }
    return bytes;
}

// The list is kept by hand: a text added above is not returned until it is named here too.
std::vector<std::string> slovakLogTexts()
{
    return {sdlInitDone, sdlInitFailed, ttfInitDone,  ttfInitFailed, videoModeDone, videoModeDepth,
            videoModeFailed, tooLargeToDraw, fontDone, fontFailed, ttfQuit, sdlQuit};
}

std::string bannerLines()
{
    return "=================\n   Vindrasolek\n=================\n";
}

std::string libraryLines()
{
    return line(sdlInitDone) + line(ttfInitDone);
}

// Only the fixed text is converted; SDL's error goes in byte for byte.
std::string sdlInitFailedLine(const std::string& sdlError)
{
    return windows1250(sdlInitFailed) + sdlError + "\n";
}

// For "640" and "480" the line ends in "640 x 480 pixelov, farebná hĺbka 32 bitov"; the failure
// line writes the same size as "640x480".
std::string videoModeLine(const std::string& width, const std::string& height)
{
    return line(videoModeDone + width + " x " + height + videoModeDepth + "32 bitov");
}

std::string videoModeLine(std::uint64_t width, std::uint64_t height)
{
    return videoModeLine(std::to_string(width), std::to_string(height));
}

std::string videoModeFailedLine(const std::string& width, const std::string& height, const std::string& reason)
{
    // The reason is SDL's text or the viewer's own, already in the log's bytes.
    return windows1250(videoModeFailed) + width + "x" + height + ": " + reason + "\n";
}

// Carries no line feed, as videoModeFailedLine adds one after the reason it is given.
std::string windowTooLargeReason()
{
    return windows1250(tooLargeToDraw);
}

// The path is written unconverted, and a file that did not open gives one line instead of two.
std::string dataFileLines(const std::string& path, bool opened)
{
    const std::string openLine = "Data file \"" + path + "\" opened = " + (opened ? "true" : "false") + "\n";
    return opened ? openLine + "Data succesfully loaded\n" : openLine;
}

std::string fontOpenedLine()
{
    return line(fontDone);
}

std::string fontFailedLine(const std::string& sdlError)
{
    return windows1250(fontFailed) + sdlError + "\n";
}

std::string shutdownLines()
{
    return line(ttfQuit) + line(sdlQuit);
}

// The one fontLine stands for all three fonts, so a run with mixed outcomes cannot be described
// here. dataLines and fontLine must bring their own line feeds.
std::string startedRunLog(const std::string& width, const std::string& height, const std::string& dataLines,
                          const std::string& fontLine)
{
    return bannerLines() + libraryLines() + videoModeLine(width, height) + dataLines + fontLine + fontLine +
           fontLine + shutdownLines();
}

std::string failedInitLog(const std::string& sdlError)
{
    return bannerLines() + sdlInitFailedLine(sdlError) + shutdownLines();
}

// Both libraries have started by the time the window fails, so their lines come first: eight lines
// when the reason has no line feed.
std::string failedVideoModeLog(const std::string& width, const std::string& height, const std::string& reason)
{
    return bannerLines() + libraryLines() + videoModeFailedLine(width, height, reason) + shutdownLines();
}
