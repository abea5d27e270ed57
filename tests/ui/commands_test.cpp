// commands_test - sequences of commands and the axis order, visibility, flip flags and ranges they leave

#include <sstream>
#include <string>
#include <vector>

#include "ui_support.h"

namespace {

// Runs a sequence of words: reverse, restore, flipAll, show:NAME (toggle visibility), flip:NAME, swap:I:J.
void runCommands(Application& app, const std::string& sequence)
{
    std::istringstream words(sequence);
    std::string word;
    while (words >> word) {
        // The split is at the first colon alone, so "swap:0:2" gives the verb "swap" and leaves
        // "0:2" as one argument for the swap branch to split again.
        const std::size_t colon = word.find(':');
        const std::string verb = word.substr(0, colon);
        // A word without a colon needs its own case: npos + 1 wraps to 0, and substr(0) would hand
        // back the whole word as its argument.
        const std::string argument = colon == std::string::npos ? std::string() : word.substr(colon + 1);
        if (verb == "reverse") {
            reverseAxes(app);
        } else if (verb == "restore") {
            restoreAxes(app);
        } else if (verb == "flipAll") {
            flipAllAxes(app);
        } else if (verb == "show") {
            toggleColumnVisible(app, argument);
        } else if (verb == "flip") {
            toggleAxisFlip(app, argument);
        } else if (verb == "swap") {
            // "0:2" becomes the slot indexes 0 and 2. std::stoul throws when the text does not
            // start with a number.
            const std::size_t second = argument.find(':');
            swapAxes(app, std::stoul(argument.substr(0, second)), std::stoul(argument.substr(second + 1)));
        } else {
            // ADD_FAILURE does not leave the function, so a misspelt word fails the test while the
            // words after it still run.
            ADD_FAILURE() << "unknown command " << word;
        }
    }
}

class Commands : public InWorkingDirectory {
protected:
    void load(const std::string& csv)
    {
        writeFile("data.csv", csv);
        loadDataFile(app, "data.csv");
    }
    Application app;
};

TEST_F(Commands, SequencesLeaveTheAxesAndFlipFlagsTheyShould)
{
    // axes lists the slots in order with "-" before a hidden one; flipped lists the names whose
    // flag is set.
    struct Case {
        const char* sequence;
        const char* axes;
        const char* flipped;
    };
    const Case cases[] = {
        {"reverse", "c b a", ""},
        {"reverse reverse", "a b c", ""},
        // A hidden axis moves with the reversal and stays hidden.
        {"show:b reverse", "c -b a", ""},
        {"show:b", "a -b c", ""},
        {"show:b show:b", "a b c", ""},
        {"show:nobody", "a b c", ""},
        {"flip:a", "a b c", "a"},
        {"flip:a flip:a", "a b c", ""},
        {"flip:a flipAll", "a b c", "b c"},
        {"flipAll flipAll", "a b c", ""},
        // Hidden columns are flipped too.
        {"show:c flipAll", "a b -c", "a b c"},
        // No entry is created for a name the map does not hold.
        {"flip:nobody", "a b c", ""},
        {"swap:0:2", "c b a", ""},
        {"swap:2:0", "c b a", ""},
        {"swap:1:1", "a b c", ""},
        {"show:a swap:0:1", "b -a c", ""},
        {"swap:0:2 reverse", "a b c", ""},
        {"show:b swap:0:2 flip:c flipAll restore", "a b c", ""},
        {"restore flipAll", "a b c", "a b c"},
    };
    load("a,b,c\n1,2,3\n");
    for (const Case& c : cases) {
        // One loaded file serves the whole table, so order, visibility and flags go back to their
        // start here. The flags are overwritten in place, because emptying the map would break the
        // count of 3 below.
        app.axes = app.savedAxes;
        for (auto& entry : app.flipped) entry.second = false;
        // A drag on slot 1 is faked before the commands run, so a command that reset or moved it
        // would show in the last check.
        app.activeAxis = 1;
        runCommands(app, c.sequence);
        EXPECT_EQ(axesOf(app), c.axes) << c.sequence;
        EXPECT_EQ(flippedOf(app), c.flipped) << c.sequence;
        EXPECT_EQ(app.flipped.size(), 3u) << c.sequence << ": no entry is added or removed";
        EXPECT_EQ(app.activeAxis, 1) << c.sequence << ": no command touches the drag";
    }
}

TEST_F(Commands, ARepeatedNameTogglesOnlyItsFirstSlot)
{
    load("a,b,a\n1,2,3\n");
    runCommands(app, "show:a");
    EXPECT_EQ(axesOf(app), "-a b a");
    // The swap turns "-a b a" into "a b -a". The first slot named a is now the visible one, so the
    // toggle hides it and both end up hidden.
    runCommands(app, "swap:0:2 show:a");
    EXPECT_EQ(axesOf(app), "-a b -a");
    runCommands(app, "show:a");
    EXPECT_EQ(axesOf(app), "a b -a");
}

TEST_F(Commands, RestoreClearsTheCtrlRangesAndKeepsTheAltRanges)
{
    load("a,b,c\n1,2,3\n");
    app.allOfRanges["a"] = {{1, 2}};
    app.allOfRanges["c"] = {{3, 3}, {0, 5}};
    app.anyOfRanges["b"] = {{2, 4}};
    // Copied before the commands run, so the loop at the end compares against the order as loaded.
    const std::vector<AxisSlot> saved = app.savedAxes;
    const std::size_t cells = app.columns.at("a").size();

    runCommands(app, "show:a swap:0:2 flip:b restore");

    EXPECT_EQ(axesOf(app), "a b c");
    EXPECT_EQ(flippedOf(app), "");
    for (const char* name : {"a", "b", "c"}) {
        EXPECT_EQ(rangesOf(app.allOfRanges, name), "") << name << ": the entry stays with an empty list";
    }
    EXPECT_EQ(rangesOf(app.anyOfRanges, "b"), "[2, 4]");
    EXPECT_EQ(rangesOf(app.anyOfRanges, "a"), "");
    // The saved order and the data are never written.
    ASSERT_EQ(app.savedAxes.size(), saved.size());
    for (std::size_t i = 0; i < saved.size(); ++i) {
        EXPECT_EQ(app.savedAxes[i].name, saved[i].name);
        EXPECT_TRUE(app.savedAxes[i].visible);
    }
    EXPECT_EQ(app.columns.at("a").size(), cells);
}

TEST_F(Commands, TogglingTheFlipOfAnUnknownColumnCreatesNoEntry)
{
    load("a,b\n1,2\n");
    // Column b keeps its axis but loses its flag entry, so neither the single flip nor flipAll may
    // bring the entry back.
    app.flipped.erase("b");
    runCommands(app, "flip:b flipAll");
    EXPECT_EQ(app.flipped.count("b"), 0u);
    EXPECT_TRUE(app.flipped.at("a"));
}

}  // namespace
