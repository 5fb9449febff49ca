#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "Platform/Sim/Recognition/ScriptMerge.hpp"
#include "Support/MadeUpReadings.hpp"

// The merge's first rules on made-up readings: a syllable the Korean model read amid Latin text
// the English model is sure of.

namespace lv::sim::recognition {
namespace {

// "git be" as the English model reads it, each word whole; the Korean model reads the letters as
// digits and a syllable in the space between the words.
const std::vector<C> kGitBe = {{"g", 0, 10, 99},
                               {"i", 12, 16, 99},
                               {"t", 18, 26, 99},
                               {"b", 60, 70, 97, true},
                               {"e", 72, 80, 97}};
std::vector<C> gitBeKorean(float syllable, bool besideSyllable = false) {
    std::vector<C> read = {{"9", 0, 10, 94},
                           {"1", 12, 26, 79},
                           {"티", 28, 38, syllable},
                           {"0", 60, 70, 83},
                           {"6", 72, 80, 98}};
    if (besideSyllable) read.insert(read.begin() + 3, C{"가", 38, 48, 86});
    return read;
}

TEST(MergeEdges, ALoneSyllableTheKoreanModelDoubtsOverSureLatinIsNone) {
    const struct {
        const char* what;
        std::vector<C> korean, english;
        std::optional<Stretches> ink;     // none: the English reading's characters
        std::optional<float> secondWord;  // how sure the English model is of its second word
        const char* merged;
    } cases[] = {
        {"over the space between two words", gitBeKorean(86), kGitBe, std::nullopt, std::nullopt,
         "git be"},
        {"... not where the Korean model is sure of it", gitBeKorean(96), kGitBe, std::nullopt,
         std::nullopt, "git티 be"},
        {"... nor where the English model doubts a word beside it", gitBeKorean(86), kGitBe,
         std::nullopt, 80.f, "git티 be"},
        {"... nor where a syllable stands unspaced beside it", gitBeKorean(86, true), kGitBe,
         std::nullopt, std::nullopt, "git티가 be"},
        {"... nor over ink as wide as a syllable's", gitBeKorean(86), kGitBe,
         Stretches{{0, 10}, {12, 16}, {18, 26}, {28, 54}, {60, 70}, {72, 80}}, std::nullopt,
         "git티be"},
        {"over a hyphen the English model read surely in a word it doubts a little",
         {{"1", 0, 20, 90}, {"트", 40, 52, 77, true}, {"0", 56, 76, 97}},
         {{"t", 0, 20, 99}, {"-", 40, 52, 99, true}, {"d", 56, 76, 99}},
         Stretches{{0, 20, 10, 34}, {40, 52, 20, 24}, {56, 76, 10, 34}},
         92.f,
         "t -d"},
        {"over a hyphen and a letter, its box fitted over both",
         {{"0", 0, 20, 99}, {"-", 40, 58, 99, true}, {"은", 58, 72, 88}, {"1", 84, 98, 98, true}},
         {{"a", 0, 20, 99}, {"-", 40, 52, 99, true}, {"t", 56, 70, 99}, {"t", 84, 98, 99, true}},
         std::nullopt,
         92.f,
         "a -t t"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        LineReadings line;
        line.korean = reading(c.korean);
        line.english = reading(c.english);
        if (c.secondWord) line.english->wordConfidences[1] = *c.secondWord;
        line.stretches = c.ink ? *c.ink : inkOf(c.english);
        line.lineHeight = kHeight;
        EXPECT_EQ(textOf(mergeByScript(line).words), c.merged);
    }
}

// "n `k'" where the English model doubts its second word: the Korean model passes over the
// backtick, or reads it, and spaces the k.
TEST(MergeEdges, TheKoreanSpaceAfterAMarkItPassedOverIsNotTheMarks) {
    const std::vector<C> english = {
        {"n", 0, 20, 99}, {"`", 40, 46, 87, true}, {"k", 56, 76, 98}, {"'", 80, 84, 99}};
    const struct {
        const char* what;
        std::vector<C> korean;
        const char* merged;
    } cases[] = {
        {"passed over", {{"0", 0, 20, 99}, {"1", 56, 76, 90, true}, {"'", 80, 84, 99}}, "n `k'"},
        {"read",
         {{"0", 0, 20, 99}, {"'", 40, 46, 90, true}, {"1", 56, 76, 90, true}, {"'", 80, 84, 99}},
         "n ` k'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        LineReadings line;
        line.korean = reading(c.korean);
        line.english = reading(english);
        line.english->wordConfidences[1] = 8;
        line.stretches = inkOf(english);
        line.lineHeight = kHeight;
        EXPECT_EQ(textOf(mergeByScript(line).words), c.merged);
    }
}

}  // namespace
}  // namespace lv::sim::recognition
