// own_text_test - our own text against SDL_ttf 2.0.11 on the viewer's fonts: sizes and whole images alike
// Every text is measured and drawn by both at outline 0, 1 and 2 and the images compared pixel by pixel;
// the outlined composition the viewer draws is compared too. A mismatch saves both images as BMPs.

#include <SDL.h>
#include <SDL_ttf.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "fixture.h"
#include "pixels.h"
#include "engine/own_text.h"
#include "render/plot.h"
#include "render/plot_internal.h"
#include "text_reference.h"

namespace {

// A colour whose three channels differ, so a channel put in the wrong place shows.
constexpr SDL_Color ink = {0x12, 0x9a, 0xe5, 0};

// One of the viewer's fonts and the point size it opens it at.
struct ViewerFont {
    const char* name;
    TTF_Font* Application::*font;
    int pointSize;
};

// The fonts in the order the viewer opens them.
constexpr ViewerFont viewerFonts[] = {
    {"ui", &Application::uiFont, 13},
    {"label", &Application::labelFont, 11},
    {"readout", &Application::readoutFont, 13},
};

std::string readSampleTable()
{
    std::ifstream file(VINDRASOLEK_SAMPLE_TABLE, std::ios::binary);
    std::ostringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

// Printable text for a message: bytes outside printable ASCII as \xNN, long texts cut.
std::string shown(const std::string& text)
{
    std::string out;
    for (unsigned char c : text.substr(0, 60)) {
        if (c >= 0x20 && c < 0x7f && c != '\\') {
            out += static_cast<char>(c);
        } else {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
            out += escaped;
        }
    }
    if (text.size() > 60) out += "... (" + std::to_string(text.size()) + " bytes)";
    return out;
}

// The viewer started on the sample table, with our own fonts opened beside its SDL_ttf ones.
class OwnText : public InWorkingDirectory {
protected:
    void SetUp() override
    {
        app = startViewer({readSampleTable()});
        ASSERT_NE(app, nullptr);
        for (const ViewerFont& font : viewerFonts) {
            OwnFont* own = ownOpenFont("tahoma.ttf", font.pointSize);
            ASSERT_NE(own, nullptr) << SDL_GetError();
            ownFonts.push_back(own);
            ASSERT_NE((*app).*font.font, nullptr) << font.name;
            pairs.push_back({(*app).*font.font, own});
        }
    }
    void TearDown() override
    {
        for (OwnFont* font : ownFonts) ownCloseFont(font);
    }

    // The sample's column names and every value as the file writes it.
    std::vector<std::string> sampleTexts() const
    {
        std::set<std::string> texts;
        for (const auto& column : app->columns) {
            texts.insert(column.first);
            for (const Cell& cell : column.second) texts.insert(cell.text);
        }
        return {texts.begin(), texts.end()};
    }

    // The read-outs of every column at every whole percent, the hover bands, and numbers of every form.
    std::vector<std::string> readoutTexts() const
    {
        std::set<std::string> texts;
        for (const auto& column : app->columns) {
            for (int t = 0; t <= 100; ++t) texts.insert(valueReadoutText(*app, column.first, t));
            for (int lo = 0; lo <= 100; lo += 7) texts.insert(bandReadoutText(*app, column.first, lo, 100 - lo / 2));
        }
        for (double value : {0.0, -0.0, 1e-7, -2.5e-12, 123456789.0, 1e21, -7.125, 3.0e100, 0.30000000000000004}) {
            texts.insert(valueText(*app, "sepalLength", value));
        }
        return {texts.begin(), texts.end()};
    }

    // Compares every text on every font at every outline; the failing rows name font, outline and text.
    void expectAlike(const std::vector<std::string>& texts)
    {
        for (std::size_t f = 0; f < pairs.size(); ++f) {
            for (int outline : {0, 1, 2}) {
                int failures = 0;
                for (const std::string& text : texts) {
                    const std::string difference = textDifference(pairs[f], text, outline, ink);
                    if (difference.empty()) continue;
                    ADD_FAILURE() << viewerFonts[f].name << " font, outline " << outline << ", text \"" << shown(text)
                                  << "\": " << difference << saveBoth(pairs[f], text, outline, failures);
                    // A broken rule breaks thousands of texts alike; the first few tell it.
                    if (++failures == 5) break;
                }
            }
        }
    }

    // Saves both images of the first failing text of a batch as BMPs; says where.
    std::string saveBoth(const FontPair& fonts, const std::string& text, int outline, int failures)
    {
        if (failures > 0) return "";
        const std::vector<char> padded = zeroPadded(text);
        TTF_SetFontOutline(fonts.reference, outline);
        ownSetFontOutline(fonts.own, outline);
        const ImagePtr expected = ownedImage(TTF_RenderUTF8_Blended(fonts.reference, padded.data(), ink));
        const ImagePtr actual = ownedImage(ownRenderUTF8Blended(fonts.own, padded.data(), ink));
        TTF_SetFontOutline(fonts.reference, 0);
        ownSetFontOutline(fonts.own, 0);
        if (expected == nullptr || actual == nullptr) return "";
        return "; saved as " + saveSurface(actual.get(), "own-text") + " and " +
               saveSurface(expected.get(), "own-text-expected");
    }

    std::unique_ptr<Application> app;
    std::vector<OwnFont*> ownFonts;
    std::vector<FontPair> pairs;
};

std::vector<std::string> printableAscii()
{
    std::vector<std::string> texts;
    for (char c = 0x20; c < 0x7f; ++c) texts.emplace_back(1, c);
    return texts;
}

TEST_F(OwnText, TheSampleTablesNamesAndValuesAreAlike)
{
    const std::vector<std::string> texts = sampleTexts();
    ASSERT_GT(texts.size(), 5u);
    expectAlike(texts);
}

TEST_F(OwnText, ReadoutsAreAlike)
{
    expectAlike(readoutTexts());
}

TEST_F(OwnText, EveryPrintableCharacterAloneAndInPairsIsAlike)
{
    const std::vector<std::string> single = printableAscii();
    std::vector<std::string> texts = single;
    for (const std::string& first : single) {
        for (const std::string& second : single) texts.push_back(first + second);
    }
    expectAlike(texts);
}

TEST_F(OwnText, LatinTwoLettersAreAlike)
{
    const std::string letters[] = {
        "Á", "Ä", "Č", "Ď", "É", "Ě", "Í", "Ĺ", "Ľ", "Ň", "Ó", "Ô", "Ő", "Ŕ", "Ř", "Š", "Ť", "Ú", "Ů", "Ű", "Ý", "Ž",
        "á", "ä", "č", "ď", "é", "ě", "í", "ĺ", "ľ", "ň", "ó", "ô", "ő", "ŕ", "ř", "š", "ť", "ú", "ů", "ű", "ý", "ž",
        "Ą", "ą", "Ć", "ć", "Ę", "ę", "Ł", "ł", "Ń", "ń", "Ś", "ś", "Ź", "ź", "Ż", "ż", "Ă", "ă", "Ş", "ş", "Ţ", "ţ",
        "ß", "×", "÷", "§", "°", "´", "˝", "˙", "ˇ", "˘", "¸", "¤"};
    std::vector<std::string> texts(std::begin(letters), std::end(letters));
    std::string all;
    for (const std::string& letter : letters) all += letter;
    texts.push_back(all);
    texts.push_back("Žltý kôň úpäl ďábelské ódy");
    texts.push_back("Zażółć gęślą jaźń, Árvíztűrő tükörfúrógép");
    texts.push_back("Ťj ľj ďj Ťe ľ' T,");
    expectAlike(texts);
}

TEST_F(OwnText, EdgeCasesOfTheTextAreAlike)
{
    const std::vector<std::string> texts = {
        "",
        " ",
        "   ",
        // Sequences cut short by the end of the text, the lead byte taking the terminating zero with it.
        "\xC3",
        "a\xC3",
        "ab\xE2\x82",
        "x\xE2",
        "\xF0\x9F\x98",
        "y\xF0",
        // Stray continuation bytes, bytes no sequence begins with, overlong and surrogate forms.
        "\x80\xBF\x9A",
        "a\xFF\xFE" "b",
        "\xC0\xAF\xC1\xBF",
        "\xED\xA0\x80\xED\xBF\xBF",
        "\xE0\x41\x42" "CD",
        // An overlong zero, and a character whose low 16 bits are zero, end the text.
        "ab\xC0\x80" "cd",
        "ab\xF0\x90\x80\x80" "cd",
        // Characters beyond 16 bits keep only their low 16 bits.
        "\xF0\x9F\x98\x80 ok",
        "\xF4\x8F\xBF\xBF",
        // Byte order marks draw nothing; a swapped one byte-swaps the characters after it.
        "\xEF\xBB\xBF" "AV",
        "A\xEF\xBB\xBFV",
        "\xEF\xBF\xBE" "AV",
        "A\xEF\xBF\xBE" "V\xEF\xBB\xBF" "W",
        "\xEF\xBF\xBE\xEF\xBF\xBE",
        // U+4101 and U+4142 swapped are the letters Ł and B.
        "\xEF\xBF\xBE\xE4\x84\x81\xE4\x85\x82",
        // Characters the font lacks draw its missing-glyph box and break the kerning on both sides.
        "中文",
        "A中V",
        "\xEE\x80\x80",
        "ﻼ",
        // Zero-width characters and combining marks, which reach left of their pen.
        "\xE2\x80\x8B",
        "a\xE2\x80\x8B" "b",
        "e\xCC\x81",
        // A mark reaching left of the image's first column enters the row above at its far end.
        " \xCC\x81",
        " \xCC\x88" "a",
        "Mi\xCC\x81" "a",
        "WAVE\xCC\x8A",
        // Tabs and other control characters are glyphs like any other.
        "a\tb",
        "\x01\x1F\x7F",
        "VA AV To Ty LT P. F, Yo \"A\" 'A'",
        "fi fl ffi ffl",
        "|j| (j) [j] {j} /j/",
    };
    expectAlike(texts);
}

// Texts that end at a zero byte inside a sequence: its lead byte stands before the zero and takes its
// following bytes as they are, the zero and whatever comes after it included.
std::vector<std::string> cutByAZero()
{
    return {
        // The lead byte E0, the zero, then A1: the code 0x21, "!".
        std::string("x\xE0\0\xA1", 4),
        // A four-byte lead, the zero, then two bytes that make 0x41, "A".
        std::string("y\xF0\0\x81\x81", 5),
        // The zero third: the code 0x01, a glyph the font lacks.
        std::string("y\xF0\x80\0\x81", 5),
        // The bytes after the sequence are never read.
        std::string("\xE0\0\xA1" "bc", 5),
        // Zero bits after the zero too: the code is 0 and ends the text there.
        std::string("z\xE0\0\x80" "q", 5),
    };
}

TEST_F(OwnText, ASequenceCutByAZeroTakesTheBytesAfterTheZero)
{
    expectAlike(cutByAZero());
}

TEST_F(OwnText, AVeryLongTextIsAlike)
{
    std::string text;
    for (int i = 0; i < 14; ++i) {
        for (char c = 0x21; c < 0x7f; ++c) text += c;
    }
    // Still an image SDL 1.2 can address, with its rim.
    int w = 0;
    ASSERT_EQ(TTF_SizeUTF8(pairs[0].reference, text.c_str(), &w, nullptr), 0);
    ASSERT_GT(w, 8000);
    ASSERT_LT(w, 16000);
    expectAlike({text, text + "\xC3\xA1" + text.substr(0, 100)});
}

TEST_F(OwnText, TheViewersOutlinedTextIsAlike)
{
    std::vector<std::string> texts = sampleTexts();
    const std::vector<std::string> readouts = readoutTexts();
    texts.insert(texts.end(), readouts.begin(), readouts.end());
    texts.insert(texts.end(), {"Reverse", "Restore", "Žltý kôň", "VA,Ty"});
    const std::vector<std::string> cut = cutByAZero();
    texts.insert(texts.end(), cut.begin(), cut.end());
    const TextStyle styles[] = {nameStyle(*app), labelStyle(*app), readoutStyle(*app)};
    for (const TextStyle& style : styles) {
        OwnFont* own = nullptr;
        for (const FontPair& pair : pairs) {
            if (pair.reference == style.font) own = pair.own;
        }
        ASSERT_NE(own, nullptr);
        // The styles' own width and the other two.
        for (int width : {style.outlineWidth, 0, 1, 2}) {
            for (const std::string& text : texts) {
                const ImagePtr expected =
                    ownedImage(renderOutlinedText(style.font, text, style.fill, style.outline, width));
                const ImagePtr actual = ownedImage(ownOutlinedText(own, text, style.fill, style.outline, width));
                const std::string difference = imageDifference(expected.get(), actual.get());
                ASSERT_EQ(difference, "") << "outline " << width << ", text \"" << shown(text) << "\"";
            }
        }
    }
}

TEST_F(OwnText, AMarkReachingBeforeTheImageIsCutWhereSdlTtfWritesOutsideIt)
{
    // A space, then a combining double breve reaching above the ascent and further left than the space:
    // SDL_ttf writes its top rows before its image's memory, ours drops them (the sanitizers watch).
    const char* text = " \xCD\x9D";
    for (int outline : {0, 1, 2}) {
        SCOPED_TRACE("outline " + std::to_string(outline));
        TTF_SetFontOutline(pairs[0].reference, outline);
        ownSetFontOutline(pairs[0].own, outline);
        EXPECT_FALSE(referenceStaysInImage(pairs[0].own, text));
        // Measuring writes nothing, so SDL_ttf still gives the size.
        int expectedW = 0;
        int expectedH = 0;
        ASSERT_EQ(TTF_SizeUTF8(pairs[0].reference, text, &expectedW, &expectedH), 0);
        const ImagePtr image = ownedImage(ownRenderUTF8Blended(pairs[0].own, text, ink));
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->w, expectedW);
        EXPECT_EQ(image->h, expectedH);
    }
    TTF_SetFontOutline(pairs[0].reference, 0);
    ownSetFontOutline(pairs[0].own, 0);
}

TEST_F(OwnText, TheOutlineIsKeptUntilChanged)
{
    OwnFont* font = ownFonts[0];
    EXPECT_EQ(ownGetFontOutline(font), 0);
    int bareW = 0;
    int bareH = 0;
    ASSERT_EQ(ownSizeUTF8(font, "Reverse", &bareW, &bareH), 0);
    ownSetFontOutline(font, 2);
    EXPECT_EQ(ownGetFontOutline(font), 2);
    int w = 0;
    int h = 0;
    ASSERT_EQ(ownSizeUTF8(font, "Reverse", &w, &h), 0);
    // The rim widens the image by the outline on both sides.
    EXPECT_EQ(w, bareW + 4);
    ownSetFontOutline(font, 0);
    ASSERT_EQ(ownSizeUTF8(font, "Reverse", &w, &h), 0);
    EXPECT_EQ(w, bareW);
    EXPECT_EQ(h, bareH);
}

TEST_F(OwnText, AnEmptyTextGivesNoImageWithSdlTtfsError)
{
    SDL_ClearError();
    EXPECT_EQ(TTF_RenderUTF8_Blended(pairs[0].reference, "", ink), nullptr);
    const std::string expected = SDL_GetError();
    ASSERT_NE(expected, "");
    SDL_ClearError();
    EXPECT_EQ(ownRenderUTF8Blended(pairs[0].own, "", ink), nullptr);
    EXPECT_EQ(SDL_GetError(), expected);
}

TEST_F(OwnText, FilesThatAreNoFontAreRefusedWithSdlTtfsError)
{
    struct Case {
        const char* label;
        const char* file;
        const char* bytes;
    };
    const Case cases[] = {
        {"missing file", "absent.ttf", nullptr},
        {"empty file", "empty.ttf", ""},
        {"text file", "text.ttf", "sepalLength,sepalWidth\n5.1,3.5\n"},
        {"cut font", "cut.ttf", nullptr},
    };
    writeFile("cut.ttf", readFile("tahoma.ttf").substr(0, 4096));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        if (c.bytes != nullptr) writeFile(c.file, c.bytes);
        SDL_ClearError();
        EXPECT_EQ(TTF_OpenFont(c.file, 13), nullptr);
        const std::string expected = SDL_GetError();
        ASSERT_NE(expected, "");
        SDL_ClearError();
        EXPECT_EQ(ownOpenFont(c.file, 13), nullptr);
        EXPECT_EQ(SDL_GetError(), expected);
    }
}

}  // namespace
