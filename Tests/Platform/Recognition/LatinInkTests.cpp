#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Platform/Sim/Recognition/ScriptMerge.hpp"
#include "Support/MadeUpReadings.hpp"

// Letters the English model reads one for another, told apart by the shape of their ink.

namespace lv::sim::recognition {
namespace {

// A letter or digit as read, and the columns of its ink, which stands from row 10 to row 40;
// broken in two halves at its middle where `broken`.
struct Letter {
    const char* text;
    int inkLeft, inkRight;
    bool broken = false;
};

std::string merged(const std::vector<Letter>& letters) {
    std::vector<C> chars;
    Stretches ink;
    for (const Letter& l : letters) {
        chars.push_back({l.text, l.inkLeft - 1, l.inkRight + 1});
        const int middle = (l.inkLeft + l.inkRight) / 2;
        if (l.broken) {
            ink.push_back({l.inkLeft, middle - 1, 10, 40});
            ink.push_back({middle + 1, l.inkRight, 10, 40});
        } else {
            ink.push_back({l.inkLeft, l.inkRight, 10, 40});
        }
    }
    LineReadings line;
    line.korean = reading(chars);
    line.english = reading(chars);
    line.stretches = ink;
    line.lineHeight = kHeight;
    return textOf(mergeByScript(line).words);
}

TEST(LatinInk, AnOReadOverInkNarrowerThanItsHeightIsAZeroInAProportionalFace) {
    const struct {
        const char* what;
        std::vector<Letter> letters;
        const char* merged;
    } cases[] = {
        // The ink 30 rows high: a zero 20 columns wide, the letter 28.
        {"a zero read O after letters",
         {{"e", 0, 18}, {"t", 21, 29}, {"h", 32, 50}, {"O", 54, 74}},
         "eth0"},
        {"a zero read O before letters",
         {{"O", 0, 20}, {"x", 24, 42}, {"1", 45, 53}, {"f", 56, 66}},
         "0x1f"},
        {"a word too short for the pitch's reach: it varies with the letters, the gaps not",
         {{"e", 0, 18}, {"t", 22, 30}, {"h", 34, 52}, {"O", 56, 76}},
         "eth0"},
        {"the letter is about as wide as it is high",
         {{"e", 0, 18}, {"t", 21, 29}, {"h", 32, 50}, {"O", 54, 82}},
         "ethO"},
        {"in a monospaced face the two are as wide: each letter in a cell of 24 columns",
         {{"e", 2, 22}, {"t", 26, 46}, {"h", 50, 70}, {"O", 74, 94}},
         "ethO"},
        {"a ring broken in two by the blur of small text is no narrow digit",
         {{"e", 0, 18}, {"t", 21, 29}, {"h", 32, 50}, {"O", 54, 82, true}},
         "ethO"},
        {"too few letters to tell the face", {{"O", 0, 20}}, "O"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(merged(c.letters), c.merged) << c.what;
}

// Scraps the English model read over syllables stand at the syllables' pitch, not the face's: in
// a monospaced face they must not make the line look proportional.
TEST(LatinInk, ScrapsReadOverSyllablesTellNothingOfTheFace) {
    LineReadings line;
    line.korean = reading({{"작", 0, 30, 99},
                           {"업", 34, 64, 99},
                           {"J", 80, 94, 95, true},
                           {"O", 99, 121},
                           {"B", 124, 142}});
    line.english = reading({{"A", 0, 10, 60},
                            {"b", 14, 30, 60},
                            {"c", 34, 64, 60},
                            {"J", 80, 94, 95, true},
                            {"O", 99, 121},
                            {"B", 124, 142}});
    // Letters in cells of 24 columns, the O's ink 20 columns wide for 30 rows.
    line.stretches = {{0, 30, 5, 40}, {34, 64, 5, 40}, {80, 94, 10, 40}, {100, 120, 10, 40},
                      {124, 142, 10, 40}};
    line.lineHeight = kHeight;
    EXPECT_EQ(textOf(mergeByScript(line).words), "작업 JOB");
}

}  // namespace
}  // namespace lv::sim::recognition
