#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "Platform/Sim/Screen/ScriptMerge.hpp"

// The merge by script on made-up readings: what each model "read" of a line 40 pixels high,
// character by character with its columns and confidence, and where the ink is. No engine and
// no pixels: each row is a case the merge's comments describe.

namespace lv::sim::recognition {
namespace {

constexpr int kHeight = 40;

}  // namespace

void PrintTo(const Place& p, std::ostream* os) {
    *os << "[" << p.left << ", " << p.right << ")";
}

namespace {

// One character of a made-up reading; a space before it starts a new word, and a word is as
// sure as its least sure character.
struct C {
    const char* text;
    int left, right;
    float confidence = 95;
    bool spaced = false;
};

Reading reading(const std::vector<C>& chars) {
    Reading r;
    for (const C& c : chars) {
        if (r.glyphs.empty() || c.spaced) r.wordConfidences.push_back(100);
        Glyph g;
        g.text = c.text;
        g.box = Box{c.left, 0, c.right, kHeight};
        g.confidence = c.confidence;
        g.spaced = c.spaced;
        g.word = r.wordConfidences.size() - 1;
        r.wordConfidences.back() = std::min(r.wordConfidences.back(), c.confidence);
        r.glyphs.push_back(g);
    }
    return r;
}

// The ink under characters: one stretch per character of a reading, unless given.
Stretches inkOf(const std::vector<C>& chars) {
    Stretches s;
    for (const C& c : chars)
        s.push_back({c.left, c.right - 1});
    return s;
}

struct Case {
    const char* what;
    std::optional<std::vector<C>> korean, english;
    std::optional<Stretches> ink;  // none: the Korean reading's characters, else the English's
    std::vector<SettledPlace> settled;
    const char* merged;
    std::vector<Place> readAgain;
};

// "Netflix" as the English model reads it, and the Korean model reading its last letter as a
// syllable it is nearly as sure of.
const std::vector<C> kNetflix = {{"N", 0, 20, 90},  {"e", 20, 40, 90}, {"t", 40, 52, 90},
                                 {"f", 52, 64, 90}, {"l", 64, 72, 90}, {"i", 72, 80, 90},
                                 {"x", 80, 100, 90}};
const std::vector<C> kNetfliSyllable = {{"N", 0, 20, 85},  {"e", 20, 40, 85}, {"t", 40, 52, 85},
                                        {"f", 52, 64, 85}, {"l", 64, 72, 85}, {"i", 72, 80, 85},
                                        {"에", 80, 100, 85}};

TEST(ScriptMerge, TakesHangulFromTheKoreanModelAndLatinFromTheEnglishOne) {
    const Case cases[] = {
        {"syllables under symbol scraps are Hangul",
         std::vector<C>{{"안", 0, 40}, {"녕", 42, 82}},
         std::vector<C>{{"|", 0, 10, 60}, {"]", 50, 60, 60}},
         std::nullopt, {}, "안녕", {}},
        {"a space between Korean words stays, whatever the scraps over them",
         std::vector<C>{{"오", 0, 40}, {"늘", 42, 82}, {"날", 100, 140, 95, true}, {"씨", 142, 182}},
         std::vector<C>{{"S", 0, 40, 60}, {"E", 42, 82, 60}, {"Bl", 100, 140, 60, true},
                        {"M", 142, 182, 60}},
         std::nullopt, {}, "오늘 날씨", {}},
        {"letters of one English word on both sides of a syllable make it a misread letter",
         std::vector<C>{{"M", 0, 24}, {"a", 24, 40}, {"c", 40, 56}, {"븍", 56, 92, 99},
                        {"o", 92, 108}, {"k", 108, 124}},
         std::vector<C>{{"M", 0, 24, 80}, {"a", 24, 40, 80}, {"c", 40, 56, 80}, {"B", 56, 76, 80},
                        {"o", 76, 92, 80}, {"o", 92, 108, 80}, {"k", 108, 124, 80}},
         std::nullopt, {}, "MacBook", {}},
        {"the clearly surer model wins a place: a particle glued to a Latin word",
         std::vector<C>{{"P", 0, 20, 80}, {"r", 20, 34, 80}, {"o", 34, 52, 80}, {"입", 54, 94},
                        {"니", 94, 134}, {"다", 134, 174}},
         std::vector<C>{{"P", 0, 20, 70}, {"r", 20, 34, 70}, {"o", 34, 52, 70}, {"S", 54, 74, 70},
                        {"L", 74, 94, 70}, {"I", 94, 114, 70}, {"C", 114, 134, 70},
                        {"h", 134, 174, 70}},
         std::nullopt, {}, "Pro입니다", {}},
        {"an English character with no ink of its own beside a syllable is a scrap of it",
         std::vector<C>{{"W", 0, 24}, {"i", 24, 32}, {"-", 32, 40}, {"F", 40, 56}, {"i", 56, 64},
                        {"를", 66, 106}},
         std::vector<C>{{"W", 0, 24}, {"i", 24, 32}, {"-", 32, 40}, {"F", 40, 56}, {"i", 56, 64},
                        {"S", 66, 106, 60}, {"'", 106, 130, 60}},
         std::nullopt, {}, "Wi-Fi를", {}},
        {"a word the English model is sure of stays Latin to its end, full stop and all",
         std::vector<C>{{"M", 0, 24, 90}, {"o", 24, 40, 90}, {"n", 40, 56, 90}, {"d", 56, 72, 90},
                        {"a", 72, 88, 90}, {"두", 88, 120, 97}},
         std::vector<C>{{"M", 0, 24, 96}, {"o", 24, 40, 96}, {"n", 40, 56, 96}, {"d", 56, 72, 96},
                        {"a", 72, 88, 96}, {"y", 88, 104, 96}, {".", 104, 120, 96}},
         Stretches{{0, 23}, {24, 39}, {40, 55}, {56, 71}, {72, 87}, {88, 103}, {108, 112}}, {},
         "Monday.", {}},
        {"a particle glued to a Latin word the English model doubts stays Hangul",
         std::vector<C>{{"M", 0, 24, 90}, {"o", 24, 40, 90}, {"n", 40, 56, 90}, {"도", 58, 98, 97}},
         std::vector<C>{{"M", 0, 24, 80}, {"o", 24, 40, 80}, {"n", 40, 56, 80}, {"S", 58, 98, 80}},
         std::nullopt, {}, "Mon도", {}},
        {"a syllable over strokes that end on the baseline, no higher than the Latin letters, "
         "is the end of the Latin word; the particle after it, reaching below, is Hangul",
         std::vector<C>{{"ㅅ", 16, 48, 89}, {"미", 54, 120, 90}, {"를", 120, 156, 100},
                        {"H", 170, 200, 99, true}, {"I", 210, 216, 99}},
         std::vector<C>{{"A", 16, 48, 99}, {"P", 54, 81, 99}, {"I", 88, 93, 99},
                        {"S", 102, 146, 80}, {"H", 170, 200, 99, true}, {"I", 210, 216, 99}},
         Stretches{{16, 48, 34, 74},
                   {54, 80, 34, 74},
                   {88, 93, 34, 74},
                   {102, 146, 31, 78},
                   {170, 200, 34, 74},
                   {210, 216, 34, 74}},
         {}, "API를 HI", {}},
        {"one reading alone stands as it is, lone jamo left out",
         std::vector<C>{{"ㅇ", 0, 10}, {"안", 12, 52}, {"녕", 54, 94}}, std::nullopt,
         std::nullopt, {}, "안녕", {}},
        {"the English reading alone stands as it is", std::nullopt,
         std::vector<C>{{"O", 0, 20}, {"K", 20, 40}}, std::nullopt, {}, "OK", {}},
        {"a near tie is handed back to be read again; until then the line's script decides",
         kNetfliSyllable, kNetflix, std::nullopt, {}, "Netflix", {{80, 99}}},
        {"a near tie read again as Latin is Latin", kNetfliSyllable, kNetflix, std::nullopt,
         {{{80, 99}, false}}, "Netflix", {}},
        {"a near tie read again as Hangul is Hangul", kNetfliSyllable, kNetflix, std::nullopt,
         {{{80, 99}, true}}, "Netfli에", {}},
        {"a near tie that could not be read again takes the line's script", kNetfliSyllable,
         kNetflix, std::nullopt, {{{80, 99}, std::nullopt}}, "Netflix", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LineReadings line;
        if (c.korean) line.korean = reading(*c.korean);
        if (c.english) line.english = reading(*c.english);
        line.stretches = c.ink ? *c.ink : inkOf(c.korean ? *c.korean : *c.english);
        line.lineHeight = kHeight;
        line.settled = c.settled;
        const Merged merged = mergeByScript(line);
        EXPECT_EQ(textOf(merged.words), c.merged);
        EXPECT_EQ(merged.readAgain, c.readAgain);
    }
}

// A space comes back where a reading puts one and the ink leaves room for it; between a Latin
// word and a particle glued to it, none.
// A capital I drawn as a bare stroke, read as a bar: the pronoun at a line's start and an
// initial are I; a bar between words stays a bar.
TEST(ScriptMerge, ABarThatCanOnlyBeTheLetterIIsTheLetterI) {
    const struct {
        std::vector<C> english;
        const char* merged;
    } cases[] = {
        {{{"|", 0, 4}, {"m", 12, 30, 95, true}, {"e", 30, 40}, {"t", 40, 48}}, "I met"},
        {{{"A", 0, 20}, {"|", 30, 34, 95, true}, {".", 34, 38}, {"W", 46, 70, 95, true}}, "A I. W"},
        {{{"a", 0, 16}, {"|", 30, 34, 95, true}, {"b", 46, 62, 95, true}}, "a | b"},
        {{{"|", 0, 4}, {"A", 12, 30, 95, true}}, "| A"},
    };
    for (const auto& c : cases) {
        LineReadings line;
        line.english = reading(c.english);
        line.stretches = inkOf(c.english);
        line.lineHeight = kHeight;
        EXPECT_EQ(textOf(mergeByScript(line).words), c.merged);
    }
}

TEST(ScriptMerge, SpacesAtAJoinNeedAReadingsSpaceAndRoomInTheInk) {
    const auto merged = [](int gap, bool spacedInKorean) {
        LineReadings line;
        line.korean = reading({{"i", 0, 10, 60}, {"을", 10 + gap, 50 + gap, 95, spacedInKorean}});
        line.english = reading({{"i", 0, 10, 95}, {"S", 10 + gap, 50 + gap, 60}});
        line.stretches = {{0, 9}, {10 + gap, 49 + gap}};
        line.lineHeight = kHeight;
        return textOf(mergeByScript(line).words);
    };
    EXPECT_EQ(merged(2, false), "i을");
    EXPECT_EQ(merged(2, true), "i을");  // a space read where the ink leaves no room for one
    EXPECT_EQ(merged(12, true), "i 을");
    EXPECT_EQ(merged(12, false), "i을");
}

}  // namespace
}  // namespace lv::sim::recognition
