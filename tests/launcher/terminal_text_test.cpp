// terminal_text_test - what reaches the terminal of a file's bytes or a file name

#include <gtest/gtest.h>

#include "terminal_text.h"

// Compares terminalSafe with the exact text expected for plain, control and malformed bytes, then
// passes it all 256 byte values in one string. Valid UTF-8 letters stay as they are, control bytes
// and broken sequences become \xNN, and a backslash is doubled so that it cannot pass for such an
// escape.
TEST(TerminalText, ControlBytesAndBrokenUtf8ShowAsEscapesAndTheRestPasses)
{
    struct Case {
        const char* label;
        std::string bytes;
        std::string shown;
    };
    const Case cases[] = {
        {"plain text", "sepalLength,2.5kg", "sepalLength,2.5kg"},
        {"empty", "", ""},
        {"UTF-8 letters", "\xC5\xBElt\xC3\xA1 \xE2\x82\xAC \xF0\x9F\x98\x80", "\xC5\xBEl" "t\xC3\xA1 \xE2\x82\xAC \xF0\x9F\x98\x80"},
        {"a title sequence", "\x1B]0;owned\x07", "\\x1B]0;owned\\x07"},
        {"clearing the screen", "a\x1B[2Jb", "a\\x1B[2Jb"},
        {"a NUL does not cut the text short", std::string("a\0b", 3), "a\\x00b"},
        {"line ends and tabs", "a\r\nb\tc", "a\\x0D\\x0Ab\\x09c"},
        {"DEL", "\x7F", "\\x7F"},
        {"a C1 control encoded as UTF-8 (CSI)", "\xC2\x9B" "2J", "\\xC2\\x9B" "2J"},
        {"a lone C1 byte", "\x9B" "2J", "\\x9B" "2J"},
        {"Windows-1250 bytes, not UTF-8", "\xBE\xF2", "\\xBE\\xF2"},
        {"an overlong slash", "\xC0\xAF", "\\xC0\\xAF"},
        {"a surrogate", "\xED\xA0\x80", "\\xED\\xA0\\x80"},
        {"above U+10FFFF", "\xF4\x90\x80\x80", "\\xF4\\x90\\x80\\x80"},
        {"a sequence cut at the end", "ab\xE2\x82", "ab\\xE2\\x82"},
        {"a backslash stays readable", "C:\\x41", "C:\\\\x41"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(terminalSafe(c.bytes), c.shown);
    }
}

TEST(TerminalText, NoShownByteIsAControlByte)
{
    std::string every;
    // In rising order no lead byte is followed by a continuation byte, so no byte from 0x80 up is
    // part of valid UTF-8 here.
    for (int byte = 0; byte < 256; ++byte) every += static_cast<char>(byte);
    // Unsigned, so that high bytes do not turn negative and count as below 0x20.
    for (const unsigned char shown : terminalSafe(every)) {
        SCOPED_TRACE(static_cast<int>(shown));
        EXPECT_FALSE(shown < 0x20 || shown == 0x7F);
    }
}
