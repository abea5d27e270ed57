// documents_test - --help, the man page, the README, docs/launcher.md and the desktop entry tell the same

#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <sstream>

#include "fixture.h"
#include "launcher.h"

namespace {

// Holds the usage text compiled into the launcher against the documents in the source tree, by
// searching them for the same option names, limits, variables and phrases. Files are read below
// sourceDir, which is fixed at build time, so the tree must still be there when the tests run. Man
// page text goes through unescaped first, so that the search strings can be written with plain
// dashes. Option names are then pulled out by regular expressions, as a set where order is free
// and as a list where it counts.
const std::string sourceDir = VINDRASOLEK_SOURCE_DIR;

// The option names that begin the lines of text which match the pattern's first group.
std::set<std::string> optionsIn(const std::string& text, const std::regex& line)
{
    std::set<std::string> options;
    for (std::sregex_iterator it(text.begin(), text.end(), line), end; it != end; ++it) {
        options.insert((*it)[1].str());
    }
    return options;
}

// The option names the pattern's first group matches, in their order.
std::vector<std::string> optionsInOrder(const std::string& text, const std::regex& pattern)
{
    std::vector<std::string> options;
    for (std::sregex_iterator it(text.begin(), text.end(), pattern), end; it != end; ++it) {
        options.push_back((*it)[1].str());
    }
    return options;
}

// Roff text with its dash escapes read as dashes.
std::string unescaped(std::string roff)
{
    // Erasing the backslash leaves the dash at the same position, and the search goes on from
    // there: \-\-size becomes -\-size, then --size.
    for (std::size_t at = roff.find("\\-"); at != std::string::npos; at = roff.find("\\-", at)) roff.erase(at, 1);
    return roff;
}

std::string usageLine()
{
    const std::string usage = usageText;
    return usage.substr(0, usage.find('\n'));
}

}  // namespace

TEST(LauncherDocuments, HelpManPageAndReadmeNameTheSameOptions)
{
    // The line feed and two spaces keep out options named in running text or in the usage line. As
    // the letters after the dashes may be missing, a bare -- is found as well.
    const std::set<std::string> help = optionsIn(usageText, std::regex("\n  (--[a-z-]*)"));
    const std::string manPage = unescaped(readFile(sourceDir + "/packaging/vindrasolek.1"));
    ASSERT_FALSE(manPage.empty());
    const std::size_t optionsAt = manPage.find(".SH OPTIONS");
    // The search for the next heading starts one character on, or it would find .SH OPTIONS again.
    // When no heading follows, the count is far too large and substr stops at the end of the text.
    const std::string manOptions = manPage.substr(optionsAt, manPage.find(".SH", optionsAt + 1) - optionsAt);
    const std::set<std::string> man = optionsIn(manOptions, std::regex("\\.TP\n\\.BI? (--[a-z-]*)"));
    EXPECT_EQ(man, help);
    // The two sets could agree and both lack an option, so one is also compared with the names
    // written out here.
    EXPECT_EQ(help, (std::set<std::string> {"--size", "--quiet", "--selection", "--picture", "--from-desktop", "--help",
                                            "--version", "--"}));

    // The usage line, word for word, in the README and (as roff) in the man page's synopsis.
    const std::string readme = readFile(sourceDir + "/README.md");
    const std::string usage = usageLine().substr(std::string("Usage: ").size());
    EXPECT_NE(readme.find("```sh\n" + usage + "\nvindrasolek --help | --version\n```"), std::string::npos) << usage;
    const std::size_t synopsisAt = manPage.find(".SH SYNOPSIS");
    const std::string synopsis = manPage.substr(synopsisAt, manPage.find(".br", synopsisAt) - synopsisAt);
    // Lists are compared, so order and repeats count too. In the usage line a name is taken just
    // after an opening bracket; in the synopsis, cut off at the first .br, wherever two dashes
    // stand.
    EXPECT_EQ(optionsInOrder(synopsis, std::regex("(--[a-z-]*)")), optionsInOrder(usage, std::regex("\\[(--[a-z-]*)")));
}

TEST(LauncherDocuments, TheSizeLimitsAndVariablesAreTheLaunchersOwn)
{
    const std::string manPage = unescaped(readFile(sourceDir + "/packaging/vindrasolek.1"));
    const std::string readme = readFile(sourceDir + "/README.md");
    const std::string rules = readFile(sourceDir + "/docs/launcher.md");
    ASSERT_FALSE(rules.empty());
    // Built from the launcher's own constants, so a changed limit fails here until both documents
    // give the new number.
    const std::string limits = "the width from 1 to " + std::to_string(largestWidth);
    const std::string height = "height from 1 to " + std::to_string(largestHeight);
    for (const std::string& document : {manPage, readme}) {
        EXPECT_NE(document.find(limits), std::string::npos);
        EXPECT_NE(document.find(height), std::string::npos);
    }
    const std::size_t environmentAt = manPage.find(".SH ENVIRONMENT");
    ASSERT_NE(environmentAt, std::string::npos);
    const std::string environment = manPage.substr(environmentAt, manPage.find(".SH", environmentAt + 1) - environmentAt);
    for (const char* name : {"XDG_STATE_HOME", "DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER",
                             "VINDRASOLEK_DRAW_THREADS", "VINDRASOLEK_WAIT_FOR_EVENTS"}) {
        SCOPED_TRACE(name);
        EXPECT_NE(environment.find(name), std::string::npos);
        EXPECT_NE(rules.find(name), std::string::npos);
    }
    EXPECT_NE(environment.find("at most " + std::to_string(drawThreadsAtMost)), std::string::npos);
    // --help and the launcher's rules tell the same rule for XDG_STATE_HOME.
    EXPECT_NE(std::string(usageText).find("unset, empty or relative"), std::string::npos);
    EXPECT_NE(rules.find("unset, empty or relative"), std::string::npos);
}

TEST(LauncherDocuments, TheDesktopEntryOpensFilesFromTheDesktop)
{
    const std::string entry = readFile(sourceDir + "/packaging/vindrasolek.desktop");
    // The line feeds on both sides make the whole line match, so an argument added after %f would
    // not pass.
    EXPECT_NE(entry.find("\nExec=vindrasolek --from-desktop %f\n"), std::string::npos);
    EXPECT_NE(entry.find("\nTerminal=false\n"), std::string::npos);
}

TEST(LauncherDocuments, TheFindingsOptionsTellTheViewersTableAndTheLinkRule)
{
    const std::string manPage = unescaped(readFile(sourceDir + "/packaging/vindrasolek.1"));
    const std::string rules = readFile(sourceDir + "/docs/launcher.md");
    ASSERT_FALSE(rules.empty());
    const std::string help = usageText;
    // The short line's missing cell comes from the line below: the records as the viewer holds them.
    EXPECT_NE(manPage.find(".nf\na,b,c\n1,2,3\n4,5\n6,7,8\n.fi"), std::string::npos);
    // Values fill their columns from the top: a takes 1, 4, 6, b takes 2, 5, 7 and c takes 3, 8,
    // so 8 moves up to the second record and the third ends empty.
    EXPECT_NE(manPage.find("the records are 1,2,3 and 4,5,8 and 6,7,"), std::string::npos);
    EXPECT_NE(rules.find("`a,b,c` / `1,2,3` / `4,5` / `6,7,8` the records are `1,2,3`, `4,5,8` and `6,7,`"),
              std::string::npos);
    // What stderr says after a normal end, word for word.
    for (const std::string& document : {manPage, rules}) {
        EXPECT_NE(document.find("12 of 150 records pass the ranges; written to"), std::string::npos);
        EXPECT_NE(document.find("0666 less the umask"), std::string::npos);
    }
    EXPECT_NE(help.find("a link there is replaced, not followed"), std::string::npos);
    EXPECT_NE(manPage.find("is replaced by the file, not followed"), std::string::npos);
    EXPECT_NE(rules.find("a symbolic link at FILE is replaced, not followed"), std::string::npos);
}
