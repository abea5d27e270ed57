// log_text_test - the viewer's Windows-1250 log turned into UTF-8, checked against glibc's iconv

#include <gtest/gtest.h>

#include <iconv.h>

#include "fixture.h"
#include "launcher.h"

namespace {

// iconv's UTF-8 for one Windows-1250 byte; empty when the byte has no character there.
std::string iconvOf(unsigned char byte)
{
    const iconv_t cd = iconv_open("UTF-8", "WINDOWS-1250");
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        ADD_FAILURE() << "iconv knows no WINDOWS-1250";
        return "";
    }
    char in[1] = {static_cast<char>(byte)};
    char out[8] = {};
    char* inAt = in;
    char* outAt = out;
    std::size_t inLeft = 1;
    std::size_t outLeft = sizeof out;
    const std::size_t done = iconv(cd, &inAt, &inLeft, &outAt, &outLeft);
    iconv_close(cd);
    if (done == static_cast<std::size_t>(-1)) return "";
    return std::string(out, sizeof out - outLeft);
}

}  // namespace

TEST(LogText, EveryByteBecomesTheCharacterWindows1250GivesIt)
{
    const std::string replacement = "\xEF\xBF\xBD";
    for (int byte = 0x01; byte <= 0xFF; ++byte) {
        SCOPED_TRACE(byte);
        const std::string expected = iconvOf(static_cast<unsigned char>(byte));
        const std::string single(1, static_cast<char>(byte));
        // A byte without a character (0x81, 0x83, 0x88, 0x90, 0x98) shows as the replacement character.
        EXPECT_EQ(windows1250ToUtf8(single), expected.empty() ? replacement : expected);
    }
}

TEST(LogText, TheViewersOwnLinesComeOutAsWrittenAndInsertedUtf8PassesUnchanged)
{
    struct Case {
        const char* label;
        std::string log;
        std::string utf8;
    };
    for (const std::string& line : slovakLogTexts()) {
        SCOPED_TRACE(line);
        EXPECT_EQ(windows1250ToUtf8(windows1250(line) + "\n"), line + "\n");
    }
    const std::string utf8Path = "/t/tabu\xC4\xBEka \xE2\x82\xAC \xF0\x9F\x93\x88.csv";
    const Case cases[] = {
        {"a path in UTF-8 inside the loader's lines", dataFileLines(utf8Path, true),
         dataFileLines("/t/tabuľka € 📈.csv", true)},
        {"Windows-1250 around a UTF-8 name", windows1250("!TTF_OpenFont: Nastala chyba pri načítavaní fontu ") + "\xC3\xA9.ttf",
         "!TTF_OpenFont: Nastala chyba pri načítavaní fontu é.ttf"},
        // Not UTF-8, so each byte is read as Windows-1250: a lead byte cut short, an overlong form, a surrogate.
        {"lead byte at the end", "x\xC4", "xÄ"},
        {"lead byte before ASCII", "\xE8o", "čo"},
        {"overlong slash", "\xC0\xAF", "ŔŻ"},
        {"surrogate", "\xED\xA0\x80", "í\xC2\xA0€"},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80", "ô\xEF\xBF\xBD€€"},
        {"empty", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(windows1250ToUtf8(c.log), c.utf8);
    }
}
