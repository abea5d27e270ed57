// text_guard_test - texts SDL_ttf would write before its image's memory get no image, every other text its own
// The guard is held against our own text's glyph placement, which tells where SDL_ttf 2.0.11 writes each
// glyph; the hostile texts go through both renders of every font and rim width (the sanitizers watch).

#include <SDL.h>
#include <SDL_ttf.h>
#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "fixture.h"
#include "pixels.h"
#include "engine/own_text.h"
#include "render/plot.h"
#include "render/plot_internal.h"
#include "text_reference.h"
#include "ui/interaction.h"

namespace {

constexpr SDL_Color fill = {250, 10, 10, 0};
constexpr SDL_Color rim = {10, 10, 250, 0};

// Texts of which SDL_ttf's blended render writes a glyph's first rows before its image in some of the
// viewer's fonts: a glyph reaching above the ascent and further left than the narrow glyphs before it.
const char* const hostileTexts[] = {
    // A space, then a combining double breve (at 13 points).
    " \xCD\x9D",
    // A space, then a combining cyrillic millions sign, and the same after a narrow letter.
    " \xD2\x89",
    "i\xD2\x89",
    // A zero-width space, then the double breve or a left angle above.
    "\xE2\x80\x8B\xCD\x9D",
    "\xE2\x80\x8B\xCC\x9A",
    // A narrow letter or a space, then a double macron or a ligature left half, with more text after it.
    "i\xCD\x9E" "abc",
    " \xEF\xB8\xA0",
    // A dot or a quote, then a hundred thousands sign or a dialytika tonos (at 11 points).
    ".\xD2\x88",
    "'\xCD\x84 x",
    // A zero-width space, then box drawing and block elements, which reach left of their pen.
    "\xE2\x80\x8B\xE2\x96\x88",
    "\xE2\x80\x8B\xE2\x95\xAC\xE2\x95\xAC",
    // A zero-width space, then an Arabic ligature.
    "\xE2\x80\x8B\xEF\xBB\xB7",
    // A kerned pair, then the millions sign: the kerning moves the sign left of the image.
    "T.\xD2\x89",
    // A mark twice.
    " \xCD\x9D\xCD\x9D",
    // After a swapped byte order mark, U+2000 and U+5D03 read as a space and the double breve.
    "\xEF\xBF\xBE\xE2\x80\x80\xE5\xB4\x83",
};

// The text as gtest prints it, bytes outside printable ASCII escaped.
std::string shown(const std::string& text)
{
    return ::testing::PrintToString(text);
}

// The character as UTF-8.
std::string utf8(unsigned code)
{
    std::string out;
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
    return out;
}

// The combining marks of the font's blocks: diacritical marks, cyrillic ones, their supplement, those for
// symbols and the half marks.
std::vector<std::string> combiningMarks()
{
    std::vector<std::string> marks;
    const unsigned blocks[][2] = {{0x300, 0x36F}, {0x483, 0x489}, {0x1DC0, 0x1DFF}, {0x20D0, 0x20F0}, {0xFE20, 0xFE2F}};
    for (const auto& block : blocks) {
        for (unsigned code = block[0]; code <= block[1]; ++code) marks.push_back(utf8(code));
    }
    return marks;
}

// The viewer started on the sample table, with our own fonts opened beside its SDL_ttf ones, and for
// every font an outlined twin per rim width the tests draw.
class TextGuard : public InWorkingDirectory {
protected:
    void SetUp() override
    {
        app = startViewer({readFile(VINDRASOLEK_SAMPLE_TABLE)});
        ASSERT_NE(app, nullptr);
        // The viewer's fonts with the point sizes it opens them at.
        const struct {
            const char* name;
            TTF_Font* font;
            int pointSize;
        } fonts[] = {{"ui", app->uiFont, 13}, {"label", app->labelFont, 11}, {"readout", app->readoutFont, 13}};
        for (const auto& font : fonts) {
            ASSERT_NE(font.font, nullptr) << font.name;
            OwnFont* own = ownOpenFont("tahoma.ttf", font.pointSize);
            ASSERT_NE(own, nullptr) << SDL_GetError();
            names.emplace_back(font.name);
            pairs.push_back({font.font, own});
            for (int width : rimWidths) {
                TTF_Font* twin = TTF_OpenFont("tahoma.ttf", font.pointSize);
                ASSERT_NE(twin, nullptr) << TTF_GetError();
                TTF_SetFontOutline(twin, width);
                twins.push_back(twin);
            }
        }
    }
    void TearDown() override
    {
        for (const FontPair& pair : pairs) ownCloseFont(pair.own);
        for (TTF_Font* twin : twins) TTF_CloseFont(twin);
    }

    // The twin of font f with the rim width.
    TTF_Font* twin(std::size_t f, int width) const
    {
        return twins[f * std::size(rimWidths) + static_cast<std::size_t>(width)];
    }

    // What our own placement tells of SDL_ttf's render of the text at the outline: true when it stays
    // inside its image.
    static bool ownPlacementStaysInImage(OwnFont* own, const std::string& text, int outline)
    {
        ownSetFontOutline(own, outline);
        const bool stays = referenceStaysInImage(own, zeroPadded(text).data());
        ownSetFontOutline(own, 0);
        return stays;
    }

    // The guard's answer on the SDL_ttf font at the outline; the font is left at outline 0.
    static bool guardLetsRender(TTF_Font* font, const std::string& text, int outline)
    {
        TTF_SetFontOutline(font, outline);
        const bool stays = ttfRenderStaysInImage(font, text);
        TTF_SetFontOutline(font, 0);
        return stays;
    }

    // Fails for every text, font and outline where the guard and our own placement disagree; returns
    // how many of them would write outside.
    int expectAgreement(const std::vector<std::string>& texts)
    {
        int outside = 0;
        for (std::size_t f = 0; f < pairs.size(); ++f) {
            for (int outline : rimWidths) {
                int failures = 0;
                for (const std::string& text : texts) {
                    const bool expected = ownPlacementStaysInImage(pairs[f].own, text, outline);
                    if (!expected) ++outside;
                    if (guardLetsRender(pairs[f].reference, text, outline) == expected) continue;
                    ADD_FAILURE() << names[f] << " font, outline " << outline << ", text "
                                  << shown(text) << ": the guard says it "
                                  << (expected ? "writes before the image" : "stays inside the image");
                    if (++failures == 5) break;
                }
            }
        }
        return outside;
    }

    static constexpr int rimWidths[] = {0, 1, 2};
    std::unique_ptr<Application> app;
    std::vector<std::string> names;
    std::vector<FontPair> pairs;
    std::vector<TTF_Font*> twins;
};

TEST_F(TextGuard, HostileTextsGiveNoImageThroughEitherRender)
{
    for (const char* text : hostileTexts) {
        bool hostileSomewhere = false;
        for (std::size_t f = 0; f < pairs.size(); ++f) {
            TTF_Font* font = pairs[f].reference;
            for (int width : rimWidths) {
                SCOPED_TRACE(names[f] + " font, rim " + std::to_string(width) + ", text " +
                             shown(text));
                // Where neither the rim nor the letters would write outside, the text keeps its image.
                const bool hostile = !ownPlacementStaysInImage(pairs[f].own, text, width) ||
                                     !ownPlacementStaysInImage(pairs[f].own, text, 0);
                hostileSomewhere = hostileSomewhere || hostile;
                const ImagePtr today = ownedImage(renderOutlinedText(font, text, fill, rim, width));
                EXPECT_EQ(today == nullptr, hostile);
                EXPECT_EQ(TTF_GetFontOutline(font), 0);
                const ImagePtr warm = ownedImage(renderText({font, fill, rim, width, twin(f, width)}, text));
                EXPECT_EQ(warm == nullptr, hostile);
                EXPECT_EQ(TTF_GetFontOutline(twin(f, width)), width) << "the twin keeps its outline";
                const ImagePtr cold = ownedImage(renderText({font, fill, rim, width, nullptr}, text));
                EXPECT_EQ(cold == nullptr, hostile);
                EXPECT_EQ(TTF_GetFontOutline(font), 0);
                if (!hostile) {
                    const ImagePtr own = ownedImage(ownOutlinedText(pairs[f].own, text, fill, rim, width));
                    EXPECT_EQ(imageDifference(own.get(), today.get()), "");
                    EXPECT_EQ(imageDifference(own.get(), warm.get()), "");
                }
            }
        }
        EXPECT_TRUE(hostileSomewhere) << shown(text) << " stays inside its image in every font";
    }
}

TEST_F(TextGuard, TheRimAndTheLettersAreEachGuarded)
{
    // A double breve after a space writes outside at 13 points and not at 11: with the twin of the other
    // size, either the rim or the letters alone would write outside.
    const char* text = " \xCD\x9D";
    const std::size_t ui = 0;
    const std::size_t label = 1;
    ASSERT_FALSE(ownPlacementStaysInImage(pairs[ui].own, text, 0));
    ASSERT_FALSE(ownPlacementStaysInImage(pairs[ui].own, text, 1));
    ASSERT_TRUE(ownPlacementStaysInImage(pairs[label].own, text, 0));
    ASSERT_TRUE(ownPlacementStaysInImage(pairs[label].own, text, 1));
    const TextStyle lettersOutside = {pairs[ui].reference, fill, rim, 1, twin(label, 1)};
    EXPECT_EQ(renderText(lettersOutside, text), nullptr);
    const TextStyle rimOutside = {pairs[label].reference, fill, rim, 1, twin(ui, 1)};
    EXPECT_EQ(renderText(rimOutside, text), nullptr);
    // The same pairs of fonts on an ordinary text make an image.
    const ImagePtr ordinary = ownedImage(renderText(lettersOutside, "ab"));
    EXPECT_NE(ordinary, nullptr);
    const ImagePtr alsoOrdinary = ownedImage(renderText(rimOutside, "ab"));
    EXPECT_NE(alsoOrdinary, nullptr);
}

TEST_F(TextGuard, TheGuardAgreesWithOurOwnPlacementOnTheSampleAndOnLetters)
{
    std::set<std::string> texts;
    for (const auto& column : app->columns) {
        texts.insert(column.first);
        for (const Cell& cell : column.second) texts.insert(cell.text);
    }
    for (char a = 0x20; a < 0x7f; ++a) {
        for (char b = 0x20; b < 0x7f; ++b) texts.insert({a, b});
    }
    const char* const latinTwo[] = {
        "Á", "Ä", "Č", "Ď", "É", "Ě", "Í", "Ĺ", "Ľ", "Ň", "Ó", "Ô", "Ő", "Ŕ", "Ř", "Š", "Ť", "Ú", "Ů", "Ű", "Ý", "Ž",
        "á", "ä", "č", "ď", "é", "ě", "í", "ĺ", "ľ", "ň", "ó", "ô", "ő", "ŕ", "ř", "š", "ť", "ú", "ů", "ű", "ý", "ž",
        "Ą", "ą", "Ć", "ć", "Ę", "ę", "Ł", "ł", "Ń", "ń", "Ś", "ś", "Ź", "ź", "Ż", "ż", "Ă", "ă", "Ş", "ş", "Ţ", "ţ",
        "ß", "×", "÷", "§", "°", "´", "˝", "˙", "ˇ", "˘", "¸", "¤"};
    for (const char* letter : latinTwo) {
        texts.insert(letter);
        texts.insert(std::string(" ") + letter);
        texts.insert(std::string("i") + letter + "j");
    }
    texts.insert("Žltý kôň úpäl ďábelské ódy");
    texts.insert("Zażółć gęślą jaźń, Árvíztűrő tükörfúrógép");
    // None of them is a text SDL_ttf draws outside its image, so none loses its image.
    EXPECT_EQ(expectAgreement({texts.begin(), texts.end()}), 0);
}

TEST_F(TextGuard, TheGuardAgreesWithOurOwnPlacementOnMarksAfterEveryLetter)
{
    std::vector<std::string> texts;
    const std::vector<std::string> marks = combiningMarks();
    std::vector<std::string> bases = {" ", "\xE2\x80\x8B", ".", "'", "|", "\xEF\xBB\xBF", "\xEF\xBB\xBF "};
    for (char c = 'A'; c <= 'Z'; ++c) bases.emplace_back(1, c);
    for (char c = 'a'; c <= 'z'; ++c) bases.emplace_back(1, c);
    for (const std::string& base : bases) {
        for (const std::string& mark : marks) {
            texts.push_back(base + mark);
            texts.push_back(base + mark + mark);
        }
    }
    // Glyphs reaching above the ascent after pairs of narrow or kerned letters, whose kerning moves them.
    const char* const reachingUp[] = {"\xCC\x9A", "\xCD\x84", "\xCD\x9D", "\xCD\x9E", "\xD2\x88",
                                      "\xD2\x89", "\xEF\xB8\xA0", "\xE2\x96\x88", "\xE2\x95\xAC"};
    const char* const narrow[] = {" ", ".", "'", ",", "i", "l", "j", "f", "r", "t", "T", "V", "A", "Y", "L",
                                  "P", "F", "o", "\xE2\x80\x8B"};
    for (const char* first : narrow) {
        for (const char* second : narrow) {
            for (const char* up : reachingUp) texts.push_back(std::string(first) + second + up);
        }
    }
    // After a swapped byte order mark U+2000 and U+5D03 read as a space and the double breve.
    texts.push_back("\xEF\xBF\xBE\xE2\x80\x80\xE5\xB4\x83");
    texts.push_back("\xEF\xBF\xBE \xCD\x9D");
    // A sequence cut short at the end, and one whose missing bytes are the text's terminating zero.
    texts.push_back(" \xCD");
    texts.push_back("\xE2\x80");
    EXPECT_GT(expectAgreement(texts), 0);
}

TEST_F(TextGuard, TheGuardAgreesWithOurOwnPlacementOnEveryCharacterAfterANarrowOne)
{
    std::vector<std::string> texts;
    for (unsigned code = 0x20; code < 0x10000; ++code) {
        // Surrogates are no characters, and byte order marks draw nothing.
        if ((code >= 0xD800 && code < 0xE000) || code == 0xFEFF || code == 0xFFFE) continue;
        if (TTF_GlyphIsProvided(pairs[0].reference, static_cast<Uint16>(code)) == 0) continue;
        for (const char* before : {" ", "\xE2\x80\x8B", "i"}) texts.push_back(before + utf8(code));
    }
    EXPECT_GT(expectAgreement(texts), 0);
}

TEST_F(TextGuard, OrdinaryTextsKeepTheirImages)
{
    // Texts the guard lets through are rendered exactly as before: the rim and the letters copied onto it.
    const char* const ordinary[] = {"sepalLength", "Reverse", "e\xCC\x81", "WAVE\xCC\x8A", " \xCC\x81", "1.23457e+06"};
    for (const char* text : ordinary) {
        SCOPED_TRACE(shown(text));
        for (const FontPair& pair : pairs) {
            for (int width : rimWidths) {
                ASSERT_TRUE(ownPlacementStaysInImage(pair.own, text, width));
                ASSERT_TRUE(ownPlacementStaysInImage(pair.own, text, 0));
                SDL_Surface* image = renderOutlinedText(pair.reference, text, fill, rim, width);
                ASSERT_NE(image, nullptr);
                SDL_Surface* expected = ownOutlinedText(pair.own, text, fill, rim, width);
                ASSERT_NE(expected, nullptr);
                EXPECT_EQ(imageDifference(expected, image), "") << "rim " << width;
                SDL_FreeSurface(expected);
                SDL_FreeSurface(image);
            }
        }
    }
}

class HostileName : public InWorkingDirectory {
protected:
    // The screen after one frame's plot and control bar for the table.
    std::vector<Uint8> frameOf(const std::string& csv)
    {
        auto app = startViewer({csv});
        clearScreen(*app);
        drawPlot(*app);
        drawControlBar(*app);
        SDL_Surface* screen = app->screen;
        SDL_LockSurface(screen);
        const Uint8* pixels = static_cast<const Uint8*>(screen->pixels);
        std::vector<Uint8> bytes(pixels, pixels + static_cast<std::size_t>(screen->pitch) * screen->h);
        SDL_UnlockSurface(screen);
        return bytes;
    }
};

TEST_F(HostileName, AColumnNamedWithAMarkBeforeTheImageDrawsWithoutItsName)
{
    // A zero-width space has no image, so a table with that name shows the frame without the name.
    const std::vector<Uint8> hostile = frameOf(csvOf({" \xCD\x9D,petals", "1,2", "3,4"}));
    const std::vector<Uint8> nameless = frameOf(csvOf({"\xE2\x80\x8B,petals", "1,2", "3,4"}));
    const std::vector<Uint8> named = frameOf(csvOf({"x,petals", "1,2", "3,4"}));
    EXPECT_TRUE(hostile == nameless) << "the name is drawn, or takes room in the control bar";
    EXPECT_FALSE(named == nameless) << "a name that draws shows in the frame";
}

}  // namespace
