#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <ostream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "Platform/Sim/Screen/GluedWords.hpp"
#include "Platform/Sim/Screen/KoreanSpaces.hpp"
#include "Platform/Sim/Screen/LineImage.hpp"
#include "Platform/Sim/Screen/ScriptMerge.hpp"
#include "Platform/Sim/Screen/SyllableShapes.hpp"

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
const std::vector<C> kNetfliSyllable = {{"N", 0, 20, 85},   {"e", 20, 40, 85}, {"t", 40, 52, 85},
                                        {"f", 52, 64, 85},  {"l", 64, 72, 85}, {"i", 72, 80, 85},
                                        {"에", 80, 100, 85}};

// "Ap 2F." as the English model reads it, each letter surely, and the Korean model reading its
// letters as digits and "2F." as one syllable.
const std::vector<C> kAp2F = {{"A", 0, 20, 99},
                              {"p", 24, 44, 99},
                              {"2", 64, 80, 99, true},
                              {"F", 84, 100, 96},
                              {".", 100, 104, 99}};
const std::vector<C> kAp2FSyllable = {{"4", 0, 20}, {"4", 24, 44}, {"가", 64, 104, 99, true}};

// A made-up reading with one character read as surely as `confidence`.
std::vector<C> withConfidence(std::vector<C> chars, std::size_t k, float confidence) {
    chars[k].confidence = confidence;
    return chars;
}

// A made-up reading with more read after it.
std::vector<C> followedBy(std::vector<C> chars, const std::vector<C>& more) {
    chars.insert(chars.end(), more.begin(), more.end());
    return chars;
}

TEST(ScriptMerge, TakesHangulFromTheKoreanModelAndLatinFromTheEnglishOne) {
    const Case cases[] = {
        {"syllables under symbol scraps are Hangul",
         std::vector<C>{{"안", 0, 40}, {"녕", 42, 82}},
         std::vector<C>{{"|", 0, 10, 60}, {"]", 50, 60, 60}},
         std::nullopt,
         {},
         "안녕",
         {}},
        {"a space between Korean words stays, whatever the scraps over them",
         std::vector<C>{
             {"오", 0, 40}, {"늘", 42, 82}, {"날", 100, 140, 95, true}, {"씨", 142, 182}},
         std::vector<C>{
             {"S", 0, 40, 60}, {"E", 42, 82, 60}, {"Bl", 100, 140, 60, true}, {"M", 142, 182, 60}},
         std::nullopt,
         {},
         "오늘 날씨",
         {}},
        {"letters of one English word on both sides of a syllable make it a misread letter",
         std::vector<C>{{"M", 0, 24},
                        {"a", 24, 40},
                        {"c", 40, 56},
                        {"븍", 56, 92, 99},
                        {"o", 92, 108},
                        {"k", 108, 124}},
         std::vector<C>{{"M", 0, 24, 80},
                        {"a", 24, 40, 80},
                        {"c", 40, 56, 80},
                        {"B", 56, 76, 80},
                        {"o", 76, 92, 80},
                        {"o", 92, 108, 80},
                        {"k", 108, 124, 80}},
         std::nullopt,
         {},
         "MacBook",
         {}},
        {"the clearly surer model wins a place: a particle glued to a Latin word",
         std::vector<C>{{"P", 0, 20, 80},
                        {"r", 20, 34, 80},
                        {"o", 34, 52, 80},
                        {"입", 54, 94},
                        {"니", 94, 134},
                        {"다", 134, 174}},
         std::vector<C>{{"P", 0, 20, 70},
                        {"r", 20, 34, 70},
                        {"o", 34, 52, 70},
                        {"S", 54, 74, 70},
                        {"L", 74, 94, 70},
                        {"I", 94, 114, 70},
                        {"C", 114, 134, 70},
                        {"h", 134, 174, 70}},
         std::nullopt,
         {},
         "Pro입니다",
         {}},
        {"an English character with no ink of its own beside a syllable is a scrap of it",
         std::vector<C>{{"W", 0, 24},
                        {"i", 24, 32},
                        {"-", 32, 40},
                        {"F", 40, 56},
                        {"i", 56, 64},
                        {"를", 66, 106}},
         std::vector<C>{{"W", 0, 24},
                        {"i", 24, 32},
                        {"-", 32, 40},
                        {"F", 40, 56},
                        {"i", 56, 64},
                        {"S", 66, 106, 60},
                        {"'", 106, 130, 60}},
         std::nullopt,
         {},
         "Wi-Fi를",
         {}},
        {"a word the English model is sure of stays Latin to its end, full stop and all",
         std::vector<C>{{"M", 0, 24, 90},
                        {"o", 24, 40, 90},
                        {"n", 40, 56, 90},
                        {"d", 56, 72, 90},
                        {"a", 72, 88, 90},
                        {"두", 88, 120, 97}},
         std::vector<C>{{"M", 0, 24, 96},
                        {"o", 24, 40, 96},
                        {"n", 40, 56, 96},
                        {"d", 56, 72, 96},
                        {"a", 72, 88, 96},
                        {"y", 88, 104, 96},
                        {".", 104, 120, 96}},
         Stretches{{0, 23}, {24, 39}, {40, 55}, {56, 71}, {72, 87}, {88, 103}, {108, 112}},
         {},
         "Monday.",
         {}},
        {"a particle glued to a Latin word the English model doubts stays Hangul",
         std::vector<C>{{"M", 0, 24, 90}, {"o", 24, 40, 90}, {"n", 40, 56, 90}, {"도", 58, 98, 97}},
         std::vector<C>{{"M", 0, 24, 80}, {"o", 24, 40, 80}, {"n", 40, 56, 80}, {"S", 58, 98, 80}},
         std::nullopt,
         {},
         "Mon도",
         {}},
        {"a syllable read over a piece of a letter is a scrap of it, wherever the letter's box "
         "is centred (the arm of a serif y read 두)",
         std::vector<C>{{"@", 0, 20, 90}, {"&", 22, 40, 90}, {"}", 42, 55, 90}, {"두", 56, 66, 81}},
         std::vector<C>{{"d", 0, 20, 99}, {"a", 22, 40, 99}, {"y", 42, 66, 99}},
         Stretches{{0, 20, 14, 54},
                   {22, 40, 24, 54},
                   {42, 55, 24, 64},
                   {56, 58, 34, 40},
                   {59, 65, 27, 35}},
         {},
         "day",
         {}},
        {"a syllable over strokes that end on the baseline, no higher than the Latin letters, "
         "is the end of the Latin word; the particle after it, reaching below, is Hangul",
         std::vector<C>{{"ㅅ", 16, 48, 89},
                        {"미", 54, 120, 90},
                        {"를", 120, 156, 100},
                        {"H", 170, 200, 99, true},
                        {"I", 210, 216, 99}},
         std::vector<C>{{"A", 16, 48, 99},
                        {"P", 54, 81, 99},
                        {"I", 88, 93, 99},
                        {"S", 102, 146, 80},
                        {"H", 170, 200, 99, true},
                        {"I", 210, 216, 99}},
         Stretches{{16, 48, 34, 74},
                   {54, 80, 34, 74},
                   {88, 93, 34, 74},
                   {102, 146, 31, 78},
                   {170, 200, 34, 74},
                   {210, 216, 34, 74}},
         {},
         "API를 HI",
         {}},
        {"... an ascender there may rise a pixel above the capitals that show the Latin top",
         std::vector<C>{
             {"0", 0, 24, 90}, {"8", 26, 48, 90}, {"나", 60, 100, 90, true}, {"도", 102, 140, 99}},
         std::vector<C>{{"D", 0, 24, 99},
                        {"E", 26, 48, 99},
                        {"U", 60, 80, 99, true},
                        {"b", 82, 100, 92},
                        {"=", 102, 140, 80}},
         Stretches{{0, 24, 34, 74},
                   {26, 48, 34, 74},
                   {60, 80, 34, 74},
                   {82, 100, 33, 74},
                   {102, 140, 32, 72}},
         {},
         "DE Ub도",
         {}},
        {"a syllable over a lone capital standing on the baseline is the letter",
         std::vector<C>{{"그", 16, 48, 89},
                        {"0", 50, 60, 90, true},
                        {"H", 70, 100, 99, true},
                        {"I", 110, 116, 99}},
         std::vector<C>{
             {"A", 16, 48, 100}, {"n", 50, 60, 77}, {"H", 70, 100, 99, true}, {"I", 110, 116, 99}},
         Stretches{{16, 48, 34, 74}, {50, 60, 44, 74}, {70, 100, 34, 74}, {110, 116, 34, 74}},
         {},
         "An HI",
         {}},
        {"... though its strokes end a pixel short of the baseline, where it is a word of its own",
         std::vector<C>{{"쓰", 16, 48, 85}, {"b", 56, 66, 90, true}, {"H", 70, 100, 90}},
         std::vector<C>{{"A", 16, 48, 90}, {"b", 56, 66, 99, true}, {"H", 70, 100, 99}},
         Stretches{{16, 48, 34, 73}, {56, 66, 30, 74}, {70, 100, 34, 74}},
         {},
         "A bH",
         {}},
        {"... but not two pixels short: there the two are about as sure, and the place is read "
         "again",
         std::vector<C>{{"쓰", 16, 48, 85}, {"b", 56, 66, 90, true}, {"H", 70, 100, 90}},
         std::vector<C>{{"A", 16, 48, 90}, {"b", 56, 66, 99, true}, {"H", 70, 100, 99}},
         Stretches{{16, 48, 34, 72}, {56, 66, 30, 74}, {70, 100, 34, 74}},
         {},
         "A bH",
         {{16, 48}}},
        {"... and over a word's last letter and its full stop",
         std::vector<C>{
             {"H", 0, 20, 99}, {"I", 24, 30, 99}, {"2", 60, 80, 97, true}, {"브", 82, 110, 91}},
         std::vector<C>{{"H", 0, 20, 99},
                        {"I", 24, 30, 99},
                        {"2", 60, 80, 99, true},
                        {"F", 82, 100, 99},
                        {".", 104, 110, 94}},
         Stretches{{0, 20, 34, 74},
                   {24, 30, 34, 74},
                   {60, 80, 34, 74},
                   {82, 100, 34, 74},
                   {104, 110, 70, 74}},
         {},
         "HI 2F.",
         {}},
        {"an English character whose strokes are all syllables' is a scrap, though its box "
         "reaches over the space between two Korean words",
         std::vector<C>{{"시", 20, 66, 98},
                        {"장", 80, 135, 99},
                        {"에", 140, 189, 100},
                        {"서", 199, 237, 100},
                        {"주", 273, 329, 99, true},
                        {"소", 333, 389, 99},
                        {"를", 393, 437, 100}},
         std::vector<C>{{"A", 20, 66, 99},
                        {"O", 79, 189, 86},
                        {"A", 199, 310, 89},
                        {"S", 310, 339, 90, true},
                        {"A", 339, 396, 99},
                        {"S", 396, 434, 98}},
         Stretches{{20, 53, 39, 74},
                   {57, 66, 31, 91},
                   {79, 135, 31, 91},
                   {140, 178, 36, 86},
                   {180, 189, 31, 91},
                   {199, 247, 31, 91},
                   {273, 329, 35, 90},
                   {333, 389, 36, 82},
                   {393, 450, 35, 90}},
         {},
         "시장에서 주소를",
         {{273, 450}}},
        {"English boxes a character behind the strokes are put back on them, one stretch each, "
         "so the letter under a syllable is its rival, not the full stop",
         std::vector<C>{{"1", 0, 20, 98}, {"4", 28, 64, 99}, {"드", 64, 88, 88}},
         std::vector<C>{{"1", 0, 20, 99}, {"4", 28, 47, 99}, {"E", 47, 63, 99}, {".", 63, 103, 91}},
         Stretches{{0, 20}, {29, 57}, {63, 87}, {96, 103}},
         {},
         "14E.",
         {{63, 103}}},
        {"... but not where a letter already stands on a stretch of its own: two letters that "
         "touch and a syllable in two stretches make the counts agree by chance",
         std::vector<C>{
             {"7", 0, 40, 90}, {"0", 44, 60, 90}, {"6", 64, 80, 90}, {"와", 84, 120, 99}},
         std::vector<C>{{"T", 0, 20, 99},
                        {"u", 20, 40, 99},
                        {"b", 44, 60, 99},
                        {"e", 64, 80, 99},
                        {"}", 84, 120, 90}},
         Stretches{{0, 40}, {44, 60}, {64, 80}, {84, 100}, {104, 120}},
         {},
         "Tube와",
         {}},
        {"a digit's box reaching back over the syllable before it leaves the space there",
         std::vector<C>{
             {"총", 0, 40, 99}, {"5", 60, 80, 99, true}, {"7", 82, 100}, {"4", 102, 120}},
         std::vector<C>{{"5", 0, 80, 93}, {"7", 82, 100, 99}, {"4", 102, 120, 99}},
         Stretches{{0, 39}, {60, 79}, {82, 99}, {102, 119}},
         {},
         "총 574",
         {}},
        {"an English character with no strokes of its own over a syllable's last stroke is a "
         "scrap of it",
         std::vector<C>{{"에", 0, 40, 99}, {"서", 40, 56, 99}},
         std::vector<C>{{"O", 0, 38, 70}, {"l", 38, 48, 70}, {"|", 48, 64, 96, true}},
         Stretches{{1, 38}, {41, 54}},
         {},
         "에서",
         {}},
        {"the Korean model's space beside a mark the English model read surely in a word is the "
         "mark's wide cell",
         std::vector<C>{{"1", 0, 20, 90},
                        {"2", 20, 40, 90},
                        {":", 40, 52, 90},
                        {"4", 62, 80, 90, true},
                        {"2", 80, 100, 90}},
         std::vector<C>{{"1", 0, 20, 99},
                        {"2", 20, 40, 99},
                        {":", 40, 60, 99},
                        {"4", 60, 80, 99},
                        {"2", 80, 100, 99}},
         Stretches{{0, 19}, {20, 39}, {46, 50}, {62, 79}, {80, 99}},
         {},
         "12:42",
         {}},
        {"a number the Korean model reads surely as a word of its own stands where the English "
         "model doubts its word",
         std::vector<C>{{"총", 0, 40, 99},
                        {"4", 60, 80, 99, true},
                        {"4", 82, 100, 99},
                        {"4", 102, 120, 99},
                        {"원", 140, 180, 99, true}},
         std::vector<C>{{"A", 60, 80, 97, true}, {"A", 82, 100, 40}, {"A", 102, 120, 88}},
         Stretches{{0, 39}, {60, 79}, {82, 99}, {102, 119}, {140, 179}},
         {},
         "총 444 원",
         {}},
        {"the Korean model's boxes for a number a character behind its strokes are put back on "
         "them, so the syllable's box does not take the first digit from the English reading",
         std::vector<C>{{"총", 0, 60, 97}, {"8", 60, 80, 99, true}, {"4", 80, 100, 99}},
         std::vector<C>{{"Z", 0, 40, 60}, {"8", 50, 69, 99, true}, {"4", 80, 99, 99}},
         Stretches{{0, 39}, {50, 69}, {80, 99}},
         {},
         "총 84",
         {}},
        {"... and where each digit's box holds its own strokes but the syllable's box reaches into "
         "the first digit's",
         std::vector<C>{{"총", 0, 65, 97}, {"4", 65, 79, 99, true}, {"3", 79, 94, 99}},
         std::vector<C>{{"Z", 0, 37, 60}, {"4", 58, 75, 99, true}, {"3", 78, 93, 99}},
         Stretches{{0, 45}, {58, 75}, {78, 93}},
         {},
         "총 43",
         {}},
        {"an English digit whose box reaches back over the syllable before it takes the stretch "
         "the "
         "Korean model read the same digit on",
         std::vector<C>{
             {"총", 0, 40, 95}, {"9", 57, 79, 99, true}, {"5", 84, 107, 99}, {"2", 111, 133, 99}},
         std::vector<C>{{"9", 0, 79, 52}, {"5", 84, 107, 99}, {"2", 111, 133, 99}},
         Stretches{{0, 40}, {57, 79}, {84, 107}, {111, 133}},
         {},
         "총 952",
         {}},
        {"a syllable takes all of a stroke it shares with a character the Korean model read "
         "beside it, so the gap before it is the ink's",
         std::vector<C>{{"2", 0, 9, 99}, {"m", 10, 20, 90}, {"0", 25, 33, 89}, {"이", 33, 60, 99}},
         std::vector<C>{
             {"Z", 0, 9, 99}, {"m", 10, 20, 99}, {"0", 24, 47, 50, true}, {"|", 47, 60, 99}},
         Stretches{{0, 9}, {10, 20}, {25, 45}, {52, 56}},
         {},
         "Zm이",
         {}},
        {"a syllable whose box lags behind its first consonant takes that consonant's stroke from "
         "the English character read there",
         std::vector<C>{{"6", 0, 44, 90}, {"가", 50, 62, 99}},
         std::vector<C>{{"b", 0, 18, 99}, {"e", 20, 38, 99}, {"7", 40, 46, 99}, {"}", 50, 62, 70}},
         Stretches{{0, 18, 12, 34}, {20, 38, 12, 34}, {40, 46, 10, 30}, {50, 62, 4, 38}},
         {},
         "be가",
         {}},
        {"... but not a stroke a space before it",
         std::vector<C>{{"6", 0, 44, 90}, {"가", 60, 72, 99, true}},
         std::vector<C>{
             {"b", 0, 18, 99}, {"e", 20, 38, 99}, {"7", 40, 46, 99}, {"}", 60, 72, 70, true}},
         Stretches{{0, 18, 12, 34}, {20, 38, 12, 34}, {40, 46, 10, 30}, {60, 72, 4, 38}},
         {},
         "be7 가",
         {}},
        {"... nor one no taller than the stroke before it: a letter read as a syllable",
         std::vector<C>{{"6", 0, 44, 90}, {"가", 50, 62, 99}},
         std::vector<C>{{"b", 0, 18, 99}, {"e", 20, 38, 99}, {"7", 40, 46, 99}, {"}", 50, 62, 70}},
         Stretches{{0, 18, 12, 34}, {20, 38, 12, 34}, {40, 46, 10, 30}, {50, 62, 10, 30}},
         {},
         "be7가",
         {}},
        {"a short number stands where the English model doubts its word and read only part of it",
         std::vector<C>{{"총", 17, 63, 97}, {"5", 63, 74, 99, true}, {"1", 74, 92, 99}},
         std::vector<C>{{"5", 17, 68, 45}, {"1", 72, 86, 99}},
         Stretches{{18, 43}, {53, 67}, {72, 85}},
         {},
         "총 51",
         {}},
        {"but not where the English model read other characters there",
         std::vector<C>{{"총", 17, 63, 97}, {"5", 63, 74, 99, true}, {"1", 74, 92, 99}},
         std::vector<C>{{"S", 17, 68, 45}, {"l", 72, 86, 99}},
         Stretches{{18, 43}, {53, 67}, {72, 85}},
         {},
         "총 l",
         {}},
        {"one reading alone stands as it is, lone jamo left out",
         std::vector<C>{{"ㅇ", 0, 10}, {"안", 12, 52}, {"녕", 54, 94}},
         std::nullopt,
         std::nullopt,
         {},
         "안녕",
         {}},
        {"the English reading alone stands as it is",
         std::nullopt,
         std::vector<C>{{"O", 0, 20}, {"K", 20, 40}},
         std::nullopt,
         {},
         "OK",
         {}},
        {"a lone syllable over letters the English model is sure of, in a Latin line, is them",
         kAp2FSyllable,
         kAp2F,
         std::nullopt,
         {{{64, 103}, true}},
         "Ap 2F.",
         {}},
        {"... its strokes under a closing mark whose letter's box lags behind them",
         std::vector<C>{{"4", 0, 20}, {"4", 24, 44}, {"2", 64, 80, 99, true}, {"가", 84, 104, 99}},
         std::vector<C>{{"A", 0, 20, 99},
                        {"p", 24, 44, 99},
                        {"2", 64, 76, 99, true},
                        {"F", 76, 81, 96},
                        {".", 84, 104, 90}},
         Stretches{{0, 19}, {24, 43}, {64, 72}, {75, 80}, {84, 103}},
         {{{84, 103}, true}},
         "Ap 2F.",
         {}},
        {"... but not over letters it doubts",
         kAp2FSyllable,
         withConfidence(kAp2F, 3, 90),
         std::nullopt,
         {{{64, 103}, true}},
         "Ap 가",
         {}},
        {"... nor in a line with other Hangul",
         followedBy(kAp2FSyllable, {{"오", 120, 160, 99, true}}),
         followedBy(kAp2F, {{"S", 120, 160, 60, true}}),
         std::nullopt,
         {{{64, 103}, true}},
         "Ap 가 오",
         {}},
        {"a near tie is handed back to be read again; until then the line's script decides",
         kNetfliSyllable,
         kNetflix,
         std::nullopt,
         {},
         "Netflix",
         {{80, 99}}},
        {"a near tie read again as Latin is Latin",
         kNetfliSyllable,
         kNetflix,
         std::nullopt,
         {{{80, 99}, false}},
         "Netflix",
         {}},
        {"a near tie read again as Hangul is Hangul",
         kNetfliSyllable,
         kNetflix,
         std::nullopt,
         {{{80, 99}, true}},
         "Netfli에",
         {}},
        {"a near tie that could not be read again takes the line's script",
         kNetfliSyllable,
         kNetflix,
         std::nullopt,
         {{{80, 99}, std::nullopt}},
         "Netflix",
         {}},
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
// The merged text of a line only the English model read, its ink under its characters.
std::string mergedEnglishAlone(const std::vector<C>& english) {
    LineReadings line;
    line.english = reading(english);
    line.stretches = inkOf(english);
    line.lineHeight = kHeight;
    return textOf(mergeByScript(line).words);
}

// Letters read small whose ink reaches as high as the line's capitals are capitals; the top of
// the small letters is where most letters read small reach.
TEST(ScriptMerge, ALetterReadSmallWhoseInkReachesTheCapitalsTopIsACapital) {
    // Capitals and ascenders reach row 10 and small letters row 18, in a line 40 high.
    const auto line = [](const char* text, const std::vector<int>& tops) {
        std::vector<C> chars;
        Stretches ink;
        std::vector<std::string> letters;
        letters.reserve(std::strlen(text));
        int left = 0;
        for (std::size_t k = 0; text[k]; ++k) {
            if (text[k] == ' ') {
                left += 20;
                continue;
            }
            const bool spaced = k > 0 && text[k - 1] == ' ';
            letters.push_back(std::string(1, text[k]));
            chars.push_back({letters.back().c_str(), left, left + 20, 95, spaced});
            ink.push_back({left + 1, left + 19, tops[chars.size() - 1], 40});
            left += 22;
        }
        LineReadings readings;
        readings.korean = reading(chars);
        readings.english = reading(chars);
        readings.stretches = ink;
        readings.lineHeight = kHeight;
        return textOf(mergeByScript(readings).words);
    };
    const struct {
        const char* what;
        const char* read;
        std::vector<int> tops;
        const char* merged;
    } cases[] = {
        {"capitals read small after a word of small letters",
         "Figma cpu",
         {10, 8, 18, 18, 18, 10, 10, 10},
         "Figma CPU"},
        {"small letters stay small", "Figma cpu", {10, 8, 18, 18, 18, 18, 18, 18}, "Figma cpu"},
        {"a capital among small letters of another word",
         "Uber wi-Fi",
         {10, 8, 18, 18, 10, 8, 25, 10, 8},
         "Uber Wi-Fi"},
        {"too few small letters to show where their top is",
         "OK cpu",
         {10, 10, 10, 10, 10},
         "OK cpu"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(line(c.read, c.tops), c.merged) << c.what;
}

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
    for (const auto& c : cases)
        EXPECT_EQ(mergedEnglishAlone(c.english), c.merged);
}

// A full stop in a wide cell leaves a gap the models read as a space: alone at the line's end
// it closes the word before; elsewhere it stays as read.
TEST(ScriptMerge, AFullStopAloneAtTheLinesEndClosesTheWordBefore) {
    const struct {
        std::vector<C> english;
        const char* merged;
    } cases[] = {
        {{{"d", 0, 16}, {"o", 16, 32}, {".", 50, 56, 95, true}}, "do."},
        {{{"d", 0, 16}, {".", 30, 36, 95, true}, {"b", 50, 66, 95, true}}, "d . b"},
        {{{".", 0, 6}}, "."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(mergedEnglishAlone(c.english), c.merged);
}

TEST(ScriptMerge, SpacesAtAJoinNeedAReadingsSpaceAndRoomInTheInk) {
    const auto merged = [](int gap, bool spacedInKorean, bool spacedInEnglish) {
        LineReadings line;
        line.korean = reading({{"i", 0, 10, 60}, {"을", 10 + gap, 50 + gap, 95, spacedInKorean}});
        line.english = reading({{"i", 0, 10, 95}, {"S", 10 + gap, 50 + gap, 60, spacedInEnglish}});
        line.stretches = {{0, 9}, {10 + gap, 49 + gap}};
        line.lineHeight = kHeight;
        return textOf(mergeByScript(line).words);
    };
    const struct {
        int gap;
        bool korean, english;
        const char* merged;
    } cases[] = {
        {2, false, false, "i을"},
        {2, true, false, "i을"},  // a space read where the ink leaves no room for one
        {12, true, false, "i 을"},
        {12, false, false, "i을"},
        // The English model spaces every word it reads off a particle glued to it: alone, its
        // space needs more room than a glued particle leaves.
        {9, false, true, "i을"},
        {12, false, true, "i 을"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(merged(c.gap, c.korean, c.english), c.merged)
            << c.gap << " " << c.korean << " " << c.english;
}

// A word of letters 20 pixels wide, `gaps` apart, each read as surely as `sure`, merged where
// one model read a space before its `spacedAt`th letter and the other read none: the English
// model where `englishSpaced`, else the Korean one.
std::string mergedWord(const std::vector<const char*>& letters, const std::vector<int>& gaps,
                       std::size_t spacedAt, bool englishSpaced, float sure = 95) {
    std::vector<C> chars;
    Stretches ink;
    int left = 0;
    for (std::size_t k = 0; k < letters.size(); ++k) {
        if (k > 0) left += gaps[k - 1];
        chars.push_back({letters[k], left, left + 20, sure, false});
        ink.push_back({left, left + 20});
        left += 20;
    }
    LineReadings line;
    line.stretches = ink;
    line.lineHeight = kHeight;
    line.korean = reading(chars);
    chars[spacedAt].spaced = true;
    line.english = reading(chars);
    if (!englishSpaced) std::swap(line.korean, line.english);
    return textOf(mergeByScript(line).words);
}

// Inside a word the English model read, the Korean model's space stands only where the letters
// stand clearly further apart there than elsewhere in the word.
TEST(ScriptMerge, TheKoreanReadingsSpaceInsideAnEnglishWordNeedsItsWidestGap) {
    // "small"; the Korean model spaces it after m.
    const auto merged = [](std::vector<int> gaps) {
        return mergedWord({"s", "m", "a", "l", "l"}, gaps, 2, false);
    };
    EXPECT_EQ(merged({8, 10, 11, 9}), "small");  // as far apart as a and l
    EXPECT_EQ(merged({3, 10, 4, 3}), "sm all");  // clearly the widest
    EXPECT_EQ(merged({3, 6, 4, 3}), "small");    // no room for a space in the line
}

// Where the Korean model read no space, the English model's space between two words it doubts
// stands only where the letters stand clearly further apart there than elsewhere in the words.
TEST(ScriptMerge, TheEnglishReadingsSpaceBetweenWordsItDoubtsNeedsTheirWidestGap) {
    // "Netflix", read "Net flix" by the English model as surely as `sure`.
    const auto merged = [](std::vector<int> gaps, float sure) {
        return mergedWord({"N", "e", "t", "f", "l", "i", "x"}, gaps, 3, true, sure);
    };
    EXPECT_EQ(merged({6, 4, 7, 4, 5, 5}, 61), "Netflix");    // hardly wider than N and e
    EXPECT_EQ(merged({6, 4, 12, 4, 5, 5}, 61), "Net flix");  // clearly the widest
    EXPECT_EQ(merged({6, 4, 7, 4, 5, 5}, 96), "Net flix");   // a word it is sure of
}

// A and I are words of their own: a space after them where the ink shows one, though neither
// model read it.
TEST(ScriptMerge, ASpaceStandsAfterALoneAWhereTheInkShowsOne) {
    // "Anew day at": A 20 pixels, then letters 12 pixels, 3 apart, words 12 apart.
    const auto merged = [](int afterA) {
        const char* letters[] = {"n", "e", "w", "d", "a", "y", "a", "t"};
        std::vector<C> chars = {{"A", 0, 20}};
        int left = 20 + afterA;
        for (std::size_t k = 0; k < 8; ++k) {
            const bool spaced = k == 3 || k == 6;
            if (spaced) left += 9;
            chars.push_back({letters[k], left, left + 12, 95, spaced});
            left += 15;
        }
        LineReadings line;
        line.english = reading(chars);
        line.korean = reading(chars);
        line.stretches = inkOf(chars);
        line.lineHeight = kHeight;
        return textOf(mergeByScript(line).words);
    };
    EXPECT_EQ(merged(10), "A new day at");  // as wide as the spaces, wider than the letters'
    EXPECT_EQ(merged(7), "Anew day at");    // narrower than three quarters of a space
    EXPECT_EQ(merged(4), "Anew day at");    // a letter's gap
}

// Latin words glued to particles: which spans of the merged line are cut and read again, where,
// and what each side read alone must be to be taken.

// A merged word over some columns.
Word wordOver(const char* text, int left, int right, bool spaced = false) {
    return Word{text, Box{left, 0, right, kHeight}, spaced};
}

// "quiet" as the English model reads it surely, and the Korean model reading "uiet" as two
// syllables it is sure of.
const std::vector<C> kQuiet = {
    {"q", 0, 20, 97}, {"u", 22, 30, 97}, {"i", 32, 40, 97}, {"e", 42, 60, 97}, {"t", 62, 80, 97}};
const std::vector<C> kQuietSyllables = {{"q", 0, 20, 90}, {"비", 22, 60, 99}, {"라", 62, 80, 96}};

TEST(GluedWords, SpansTheModelsDisputeAreCutBetweenStretchesOfInkTheLongestLatinWordFirst) {
    const struct {
        const char* what;
        std::vector<C> korean, english;
        std::vector<Word> merged;
        // The spans looked at: their first and end merged word, cuts, and the English word.
        std::vector<std::tuple<std::size_t, std::size_t, std::vector<int>, const char*>> spans;
    } cases[] = {
        {"a Latin word read as scraps by the Korean model, glued to a particle: cut wherever "
         "the Korean model doubts what lies before the cut",
         {{"6", 0, 20, 90}, {"1", 22, 40, 90}, {"매", 42, 80, 73}, {"를", 84, 120, 99}},
         {{"G", 0, 20},
          {"i", 22, 30},
          {"t", 32, 40},
          {"H", 42, 60},
          {"u", 62, 70},
          {"b", 72, 80},
          {"S", 84, 120, 60}},
         {wordOver("Git매를", 0, 120)},
         {{0, 1, {81, 70, 60, 40, 30, 20}, nullptr}}},
        {"Latin letters read surely as syllables, looked at for the English model's word: cut "
         "only where a doubted syllable lies before",
         {{"나", 0, 40, 93}, {"한", 42, 80, 99}, {"를", 84, 120, 99}},
         {{"U", 0, 20, 70},
          {"b", 22, 40, 70},
          {"e", 42, 60, 70},
          {"r", 62, 80, 70},
          {"=", 84, 120, 70}},
         {wordOver("나한를", 0, 120)},
         {{0, 1, {81, 60, 40}, nullptr}}},
        {"a Korean word read surely, with English scraps it doubts: not looked at",
         {{"오", 0, 40, 99}, {"늘", 42, 80, 99}},
         {{"O", 0, 40, 50}, {"s", 42, 80, 50}},
         {wordOver("오늘", 0, 80)},
         {}},
        {"a Korean word with a doubted syllable late in it: no cut takes its sure syllables",
         {{"열", 0, 40, 99}, {"었", 42, 80, 99}, {"습", 82, 120, 85}, {"니", 122, 160, 99}},
         {{"S", 0, 40, 40}, {"O", 42, 80, 40}, {"L", 82, 120, 40}, {"I", 122, 160, 40}},
         {wordOver("열었습니", 0, 160)},
         {{0, 1, {120}, nullptr}}},
        {"merged words with no room for a space between are one span; spaced ones are not",
         {{"N", 0, 20, 90}, {"e", 22, 40, 90}, {"는", 42, 80, 99}, {"오", 120, 160, 99, true}},
         {{"N", 0, 20, 90}, {"e", 22, 40, 90}, {"E", 42, 80, 60}, {"O", 120, 160, 40, true}},
         {wordOver("Ne", 0, 40), wordOver("는", 42, 80, true), wordOver("오", 120, 160, true)},
         {{0, 2, {40, 20}, nullptr}}},
        {"a syllable the Korean model doubts after a word the English model is sure of: that "
         "word, if no cut reads",
         {{"M", 0, 20, 90}, {"o", 22, 40, 90}, {"누", 42, 60, 49}},
         {{"M", 0, 20, 96}, {"o", 22, 40, 96}, {"n", 42, 50, 96}, {".", 52, 60, 96}},
         {wordOver("Mo누", 0, 60)},
         {{0, 1, {50, 40, 20}, "Mon."}}},
        {"a syllable read surely is not the English model's word, however sure it is",
         {{"종", 0, 40, 95}, {"입", 100, 140, 99, true}},
         {{"Z", 0, 40, 96}, {"S", 100, 140, 40, true}},
         {wordOver("종", 0, 40), wordOver("입", 100, 140, true)},
         {}},
        {"... unless the line holds no other Hangul",
         {{"A", 0, 20, 90}, {"2", 60, 80, 90, true}, {"브", 82, 110, 98}},
         {{"A", 0, 20, 99}, {"2", 60, 80, 96, true}, {"E", 82, 100, 96}, {".", 104, 110, 96}},
         {wordOver("A", 0, 20), wordOver("2브", 60, 110, true)},
         {{1, 2, {101, 80}, "2E."}}},
        {"merged as Latin alone, a word the English model is sure of, with a syllable the "
         "Korean model doubts at its end: its scraps of a Latin word, not looked at",
         {{"M", 0, 20, 90}, {"o", 22, 40, 90}, {"누", 42, 60, 70}},
         {{"M", 0, 20, 96}, {"o", 22, 40, 96}, {"n", 42, 50, 96}, {".", 52, 60, 96}},
         {wordOver("Mon.", 0, 60)},
         {}},
        {"merged as Latin alone in a line of Latin alone, a word the English model is sure of, "
         "with syllables the Korean model read surely at its end: its scraps, not looked at",
         kQuietSyllables,
         kQuiet,
         {wordOver("quiet", 0, 80)},
         {}},
        {"... a particle where the line holds Hangul elsewhere, cut",
         followedBy(kQuietSyllables, {{"오", 120, 160, 99, true}}),
         followedBy(kQuiet, {{"O", 120, 160, 40, true}}),
         {wordOver("quiet", 0, 80), wordOver("오", 120, 160, true)},
         {{0, 1, {60, 40, 30, 20}, nullptr}}},
        {"merged as Latin alone, the English model doubting its word, with a syllable the "
         "Korean model read fairly surely at its end: a particle, cut",
         {{"2", 0, 20, 99}, {"0", 22, 40, 99}, {"을", 42, 60, 67}},
         {{"Z", 0, 20, 85}, {"o", 22, 40, 85}, {"s", 42, 60, 85}},
         {wordOver("Zos", 0, 60)},
         {{0, 1, {40, 20}, nullptr}}},
        {"read in the line as a Latin word glued to a particle, each side surely: not looked at",
         {{"『", 0, 20, 98}, {"0", 22, 60, 99}, {"와", 84, 120, 99}},
         {{"P", 0, 20, 99}, {"r", 22, 40, 99}, {"o", 42, 60, 99}, {"}", 84, 120, 84}},
         {wordOver("Pro와", 0, 120)},
         {}},
        {"... digits before a counter likewise",
         {{"3", 0, 20, 99}, {"시", 22, 60, 99}, {"에", 62, 100, 99}},
         {{"3", 0, 20, 99}, {"A", 22, 60, 90}, {"O", 62, 100, 82}},
         {wordOver("3시에", 0, 100)},
         {}},
        {"no syllable in it: not looked at",
         {{"A", 0, 20, 90}, {"B", 22, 40, 90}},
         {{"A", 0, 20}, {"B", 22, 40}},
         {wordOver("AB", 0, 40)},
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        LineReadings line;
        line.korean = reading(c.korean);
        line.english = reading(c.english);
        line.stretches = inkOf(c.english);
        line.lineHeight = kHeight;
        const auto spans = gluedSpans(c.merged, line);
        ASSERT_EQ(spans.size(), c.spans.size());
        for (std::size_t k = 0; k < spans.size(); ++k) {
            const auto& [first, end, cuts, english] = c.spans[k];
            EXPECT_EQ(spans[k].first, first);
            EXPECT_EQ(spans[k].end, end);
            EXPECT_EQ(spans[k].cuts, cuts);
            EXPECT_EQ(spans[k].englishWord.value_or("(none)"), english ? english : "(none)");
        }
    }
}

TEST(GluedWords, ASyllableReadOverTheInkOfALatinWordAndItsParticleIsLookedAt) {
    // "CPU에" read as one 에 the Korean model is sure of, over ink too wide for a syllable, whose
    // cut read as no syllable; the English model read the letters as a word it doubts.
    LineReadings line;
    line.korean = reading({{"에", 0, 80, 94}});
    line.english = reading(
        {{"C", 0, 14, 1}, {"P", 16, 28, 1}, {"U", 30, 44, 1}, {"O", 46, 62, 1}, {"|", 66, 80, 1}});
    line.stretches = {
        {0, 14, 6, 34}, {16, 28, 6, 34}, {30, 44, 6, 34}, {46, 62, 4, 36}, {66, 80, 4, 36}};
    line.lineHeight = kHeight;
    const auto spans = gluedSpans({wordOver("에", 0, 80)}, line);
    ASSERT_EQ(spans.size(), 1u);
    EXPECT_EQ(spans[0].cuts, (std::vector<int>{64, 45}));
}

TEST(GluedWords, ACutReadsAsAJoinWhenEachSideIsItsScriptReadSurely) {
    const struct {
        AloneReading latin, hangul, inLine;
        bool join;
    } cases[] = {
        {{"GitHub", 96}, {"를", 96}, {}, true},
        {{"Wi-Fi", 90}, {"에서", 96}, {}, true},
        {{"9", 85}, {"시", 95}, {}, true},            // a digit before a counter
        {{"Docker", 95}, {"입니다.", 96}, {}, true},  // a sentence's full stop after the particle
        {{"ag", 84}, {"습니다", 99}, {}, false},      // Hangul read as letters, doubted
        {{"GitHub7", 95}, {"ㅏ", 96}, {}, false},     // a cut through a syllable
        {{"Git", 95}, {"한를", 80}, {}, false},       // letters read as a syllable, doubted
        {{"Docker@}", 96}, {"니다", 96}, {}, false},  // a syllable's scraps read as symbols
        {{"Wi갭Fi", 96}, {"에서", 96}, {}, false},    // a syllable whose low byte is a hyphen's
        {{"", 0}, {"를", 96}, {}, false},
        // A word doubted alone, read surely as the same word in the line
        {{"API", 72}, {"를", 96}, {"API", 99}, true},
        {{"API", 72}, {"를", 96}, {"APl", 99}, false},           // not the same word
        {{"API", 72}, {"를", 96}, {"API", 90}, false},           // not surely in the line either
        {{"Android", 0}, {"니다", 96}, {"Android", 99}, false},  // strokes of a syllable beside it
        // The particle's first stroke read as a full stop at the cut
        {{"CPU.", 81}, {"를", 96}, {"CPU", 99}, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(readsAsJoin(beforeAParticle(c.latin), c.hangul, c.inLine), c.join)
            << c.latin.text << " | " << c.hangul.text;
}

TEST(GluedWords, TheParticleReadAloneAfterACutIsAllTheInkThere) {
    // "PDF로": F's strokes, then 로's, 49 pixels high.
    const Stretches ink = {
        {18, 51, 45, 90}, {56, 100, 45, 90}, {104, 137, 45, 90}, {143, 199, 38, 87}};
    EXPECT_FALSE(particleFillsItsInk("로", ink, 102, 200));  // the F passed over
    EXPECT_TRUE(particleFillsItsInk("로", ink, 140, 200));
    // Three syllables as wide as they are high, and a full stop.
    const Stretches sentence = {
        {0, 40, 0, 40}, {44, 84, 0, 40}, {88, 128, 0, 40}, {132, 136, 34, 40}};
    EXPECT_TRUE(particleFillsItsInk("입니다.", sentence, 0, 140));
    EXPECT_FALSE(particleFillsItsInk("니다.", sentence, 0, 140));
}

// "API를 열기" as the two models read it: the English model reads API surely, 를 as a scrap, and
// the Korean word after it as scraps; the Korean model reads the Korean word surely.
const std::vector<C> kApiEnglish = {{"A", 0, 20, 100},         {"P", 22, 30, 100},
                                    {"I", 32, 40, 99},         {"S", 44, 80, 95},
                                    {"G", 120, 160, 40, true}, {"I", 164, 200, 40}};

LineReadings apiLine(const std::vector<C>& english = kApiEnglish) {
    LineReadings line;
    line.korean = reading({{"&", 0, 20, 98},
                           {"비", 22, 40, 83},
                           {"를", 44, 80, 100},
                           {"열", 120, 160, 99, true},
                           {"기", 164, 200, 99}});
    line.english = reading(english);
    line.stretches = inkOf(english);
    line.lineHeight = kHeight;
    return line;
}

TEST(GluedWords, TheLinesReadingVouchesForTheLongestLatinWordOrOneWhoseSureLettersEnd) {
    const LineReadings line = apiLine();
    const auto spans =
        gluedSpans({wordOver("APIS", 0, 80), wordOver("열기", 120, 200, true)}, line);
    ASSERT_EQ(spans.size(), 1u);
    ASSERT_EQ(spans[0].cuts, (std::vector<int>{41, 30, 20}));
    const AloneReading first = englishInLine(line, spans[0], 41);
    EXPECT_EQ(first.text, "API");
    EXPECT_EQ(first.confidence, 99);
    EXPECT_EQ(englishInLine(line, spans[0], 30).text, "");

    // "API입니다" read "API@/L" by the English model: a cut after its letters, the @ (the
    // first stroke of 입) inside, is vouched for up to the letters.
    const LineReadings scraps = apiLine({{"A", 0, 20, 100},
                                         {"P", 22, 30, 100},
                                         {"I", 32, 40, 99},
                                         {"@", 44, 52, 94},
                                         {"/", 52, 80, 87}});
    GluedSpan span;
    span.box = Box{0, 0, 80, kHeight};
    span.cuts = {70, 50, 30};
    const AloneReading word = englishInLine(scraps, span, 50);
    EXPECT_EQ(word.text, "API");
    EXPECT_EQ(word.confidence, 99);
    EXPECT_EQ(englishInLine(scraps, span, 30).text, "");  // inside its sure letters
    const LineReadings spaced = apiLine({{"A", 0, 20, 100},
                                         {"P", 22, 30, 100},
                                         {"I", 32, 40, 99, true},
                                         {"@", 44, 52, 94},
                                         {"/", 52, 80, 87}});
    EXPECT_EQ(englishInLine(spaced, span, 50).text, "");  // two words read there
    LineReadings overSyllable = scraps;
    overSyllable.korean = reading({{"4", 0, 20, 98}, {"입", 30, 44, 95}, {"니", 52, 80, 99}});
    EXPECT_EQ(englishInLine(overSyllable, span, 50).text, "");  // its I over a sure 입
}

// "API" with its last letter read as `last` in the line, as the English model reads it there.
LineReadings apiLineReading(const char* last) {
    std::vector<C> english = kApiEnglish;
    english[2].text = last;
    return apiLine(english);
}

TEST(GluedWords, ALetterReadAloneAsOneAStrokeApartFromTheLinesIsToldByItsArms) {
    GluedSpan span;
    span.box = Box{0, 0, 80, kHeight};
    // The arms of the third letter's ink; the other stretches' do not count.
    const auto arms = [](Arms third) {
        std::vector<Arms> all(kApiEnglish.size());
        all[2] = third;
        return all;
    };
    const Arms across{1, 1}, bottomOnly{0.3f, 1}, topOnly{1, 0.3f}, unclear{0.7f, 0.7f};
    const struct {
        const char* inLine;
        const char* alone;
        int cut;
        Arms third;
        const char* taken;
    } cases[] = {
        {"I", "APL", 41, across, "API"},      // I's stem or serifs, all its width
        {"I", "APL", 41, bottomOnly, "APL"},  // L's foot: the line misread it
        {"L", "API", 41, bottomOnly, "APL"},
        {"F", "APE", 41, topOnly, "APF"},  // F's arm at the top only
        {"E", "APF", 41, across, "APE"},
        {"F", "APE", 41, unclear, "APE"},   // the arms do not tell: as read alone
        {"I", "APE", 41, across, "APE"},    // not a pair a stroke apart
        {"I", "APIL", 41, across, "APIL"},  // the line read fewer characters there
        {"I", "AL", 30, across, "AL"},      // the second letter, no pair
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.inLine) + " " + c.alone);
        EXPECT_EQ(
            lettersByTheirArms({c.alone, 90}, apiLineReading(c.inLine), span, c.cut, arms(c.third))
                .text,
            c.taken);
    }
}

TEST(GluedWords, ALettersArmsAreHowFarItsInkReachesAtItsTopAndItsFoot) {
    // Letters 12 pixels wide and 20 high, drawn as bars: a stem and the arms each has.
    struct Bar {
        int left, top, right, bottom;
    };
    const Bar stem{5, 5, 8, 25}, top{5, 5, 17, 8}, middle{5, 14, 15, 16}, foot{5, 22, 17, 25};
    const struct {
        const char* letter;
        std::vector<Bar> bars;
        Arms arms;
    } cases[] = {
        {"E", {stem, top, middle, foot}, {1, 1}},
        {"F", {stem, top, middle}, {1, 0.25f}},
        {"L", {stem, foot}, {0.25f, 1}},
        {"I", {stem}, {1, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.letter);
        PixPtr pix(pixCreate(30, 30, 8));
        pixSetAll(pix.get());
        for (const Bar& b : c.bars)
            for (int y = b.top; y < b.bottom; ++y)
                for (int x = b.left; x < b.right; ++x)
                    pixSetPixel(pix.get(), x, y, 0);
        const Stretches ink = inkStretches(pix.get(), Box{0, 0, 30, 30});
        ASSERT_EQ(ink.size(), 1u);
        const auto arms = armsOf(pix.get(), ink);
        EXPECT_FLOAT_EQ(arms[0].top, c.arms.top);
        EXPECT_FLOAT_EQ(arms[0].bottom, c.arms.bottom);
    }
}

TEST(SyllableShapes, ASyllableIsConfusedWithOnesWhoseConsonantsDifferByAStroke) {
    const struct {
        const char* read;
        std::vector<std::string> candidates;
    } cases[] = {
        {"종", {"종", "총"}}, {"외", {"외", "뫼", "회"}},
        {"삿", {"삿", "샀"}}, {"앗", {"앗", "맛", "핫", "았"}},
        {"가", {"가"}},       {"A", {"A"}},
        {"가나", {"가나"}},  // two syllables: not one to confuse
    };
    for (const auto& c : cases)
        EXPECT_EQ(confusableSyllables(c.read), c.candidates) << c.read;
}

TEST(SyllableShapes, ASyllableReadOverTheInkOfTwoIsCutBetweenThem) {
    // Ink 30 pixels high: a word of syllables is about 30 pixels a syllable.
    const auto ink = [](std::vector<std::pair<int, int>> columns) {
        Stretches s;
        for (const auto& [first, second] : columns)
            s.push_back({first, second, 5, 35});
        return s;
    };
    const struct {
        const char* what;
        std::vector<C> korean;
        Stretches stretches;
        std::vector<WideSyllable> wide;
    } cases[] = {
        {"샀어요 read 어요: 어 over the ink of 샀 and 어",
         {{"어", 0, 66, 0}, {"요", 66, 100}},
         ink({{0, 30}, {34, 64}, {68, 98}}),
         {{0, 0, 32, 64}}},
        {"바꿨 read 바, the cut nearest its middle",
         {{"바", 0, 72}, {"습", 72, 104}},
         ink({{0, 18}, {22, 32}, {38, 70}, {74, 104}}),
         {{0, 0, 35, 70}}},
        {"boxes that lag behind their syllables: as many syllables as the ink is wide",
         {{"서", 0, 30}, {"울", 40, 80}, {"에", 84, 110}, {"서", 110, 125}},
         ink({{0, 28}, {34, 62}, {66, 92}, {96, 124}}),
         {}},
        {"a word the Korean model read in Latin too",
         {{"2", 0, 20, 80}, {"어", 20, 80, 0}, {"요", 80, 110}},
         ink({{0, 18}, {22, 48}, {52, 78}, {82, 110}}),
         {}},
        {"another syllable stands in the ink",
         {{"어", 0, 66, 0}, {"요", 20, 30}, {"요", 66, 100}},
         ink({{0, 30}, {34, 64}, {68, 98}}),
         {}},
        {"the next syllable read with an empty box at the word's end",
         {{"았", 0, 64}, {"어", 64, 64}},
         ink({{0, 30}, {34, 64}}),
         {}},
        {"no gap leaves a syllable's width on each side",
         {{"어", 0, 66, 0}, {"요", 66, 100}},
         ink({{0, 8}, {12, 64}, {68, 98}}),
         {}},
        {"바꿨 read 바, its ㅂ shorter than the syllable and as far from ㅏ as a third of its own "
         "height",
         {{"바", 0, 64}, {"습", 64, 100}},
         {{0, 22, 15, 35}, {29, 34, 5, 35}, {38, 64, 5, 35}, {68, 98, 5, 35}},
         {{0, 0, 36, 64}}},
        {"샀어요 read 어요 after a word of Latin and Hangul a narrow space before (a quarter of "
         "the syllable's height: 9 pixels of 30)",
         {{"1", 0, 20, 90}, {"가", 24, 54}, {"어", 63, 129, 0, true}, {"요", 129, 159}},
         ink({{0, 20}, {24, 54}, {63, 93}, {97, 127}, {131, 159}}),
         {{2, 63, 95, 127}}},
        {"바꿨 read 바 after a Latin word whose descender makes a space look narrow",
         {{"g", 0, 20, 80}, {"바", 33, 99}, {"습", 99, 131}},
         {{0, 20, 5, 45}, {33, 63, 5, 35}, {67, 97, 5, 35}, {101, 131, 5, 35}},
         {{1, 33, 65, 97}}},
    };
    for (const auto& c : cases) {
        const auto wide = wideSyllables(reading(c.korean), c.stretches);
        ASSERT_EQ(wide.size(), c.wide.size()) << c.what;
        for (std::size_t k = 0; k < wide.size(); ++k) {
            EXPECT_EQ(wide[k].glyph, c.wide[k].glyph) << c.what;
            EXPECT_EQ(wide[k].left, c.wide[k].left) << c.what;
            EXPECT_EQ(wide[k].cut, c.wide[k].cut) << c.what;
            EXPECT_EQ(wide[k].right, c.wide[k].right) << c.what;
        }
    }
}

TEST(SyllableShapes, AWideSyllablesCutHoldsTwoSyllablesWhereOneSideReadsAsOne) {
    const struct {
        AloneReading left, right;
        bool two;
    } cases[] = {
        {{"삿", 0}, {"어", 92}, true},   // 샀 read as the nearest syllable the model has
        {{"바", 93}, {"", 0}, true},     // 꿨, which the model cannot write, read as nothing
        {{"", 0}, {"어", 34}, true},     // 샀 read as nothing, 어 read unsurely
        {{"", 0}, {"4에", 66}, false},   // "CPU에": scraps on both sides
        {{"@", 80}, {"『", 74}, false},  // symbols
        {{"ㅅㄴ", 68}, {"ㄱ", 74}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(cutReadsAsSyllables(c.left, c.right), c.two)
            << c.left.text << " | " << c.right.text;
}

TEST(SyllableShapes, ASyllableOverTheInkOfTwoSharesItWithANeighbourWhoseBoxHoldsNone) {
    const auto ink = [](std::vector<std::pair<int, int>> columns) {
        Stretches s;
        for (const auto& [first, second] : columns)
            s.push_back({first, second, 5, 35});
        return s;
    };
    const Stretches three = ink({{0, 30}, {34, 64}, {68, 98}});
    const struct {
        const char* what;
        std::vector<C> korean;
        Stretches stretches;
        std::vector<std::pair<int, int>> boxes;
    } cases[] = {
        {"샀어요 read 삿어요, 어's box pushed past 삿's",
         {{"삿", 0, 66, 3}, {"어", 70, 70}, {"요", 70, 100}},
         three,
         {{0, 32}, {32, 64}, {70, 100}}},
        {"the empty box before",
         {{"샀", 0, 0}, {"어", 0, 66, 3}, {"요", 66, 100}},
         three,
         {{0, 32}, {32, 66}, {66, 100}}},
        {"a syllable's width of ink: nothing to share",
         {{"삿", 0, 32}, {"어", 70, 70}, {"요", 70, 100}},
         three,
         {{0, 32}, {70, 70}, {70, 100}}},
        {"empty boxes on both sides: which one was pushed is not known",
         {{"샀", 0, 0}, {"어", 0, 66, 3}, {"요", 66, 66}},
         ink({{0, 30}, {34, 64}}),
         {{0, 0}, {0, 66}, {66, 66}}},
        {"no gap leaves a syllable's width on each side",
         {{"삿", 0, 66, 3}, {"어", 70, 70}, {"요", 70, 100}},
         ink({{0, 8}, {12, 64}, {68, 98}}),
         {{0, 66}, {70, 70}, {70, 100}}},
    };
    for (const auto& c : cases) {
        Reading r = reading(c.korean);
        reboxPushedSyllables(r, c.stretches);
        ASSERT_EQ(r.glyphs.size(), c.boxes.size()) << c.what;
        for (std::size_t k = 0; k < c.boxes.size(); ++k) {
            EXPECT_EQ(r.glyphs[k].box.left, c.boxes[k].first) << c.what << " #" << k;
            EXPECT_EQ(r.glyphs[k].box.right, c.boxes[k].second) << c.what << " #" << k;
        }
    }
}

TEST(SyllableShapes, TheCommonSyllablesAreTheNationalSetsInTheOrderOfTheirSounds) {
    const auto common = commonSyllables();
    ASSERT_EQ(common.size(), 2350u);
    EXPECT_EQ(common.front(), "가");
    EXPECT_EQ(common.back(), "힝");
    for (const char* s : {"샀", "꿨", "덥", "춥"})
        EXPECT_NE(std::find(common.begin(), common.end(), s), common.end()) << s;
    EXPECT_EQ(std::find(common.begin(), common.end(), "똠"), common.end());
}

TEST(GluedWords, ASyllableTheMergeTookForLettersEndsNoSpanAsAParticle) {
    // "I met B" in small type: the Korean model reads "et" as 라, surely, the way it reads a
    // particle; its ink stands on the baseline as the line's letters do.
    LineReadings line;
    line.korean = reading({{"1", 17, 20, 97},
                           {"0", 29, 46, 89, true},
                           {"0", 48, 54, 89},
                           {"라", 54, 72, 97},
                           {"6", 75, 86, 99, true}});
    line.english = reading({{"I", 17, 20, 99},
                            {"m", 29, 43, 93, true},
                            {"e", 43, 48, 100},
                            {"t", 48, 67, 100},
                            {"B", 75, 86, 99, true}});
    line.stretches = {
        {17, 20, 16, 31}, {29, 45, 20, 31}, {49, 59, 20, 31}, {60, 67, 16, 31}, {75, 86, 15, 31}};
    line.lineHeight = kHeight;
    const Merged merged = mergeByScript(line);
    EXPECT_EQ(textOf(merged.words), "I met B");
    ASSERT_EQ(merged.letters.size(), 1u);
    EXPECT_EQ(gluedSpans(merged.words, line).size(), 1u);  // 라 taken for a particle
    EXPECT_TRUE(gluedSpans(merged.words, line, {}, merged.letters).empty());
}

TEST(GluedWords, TheKoreanModelsDigitsBeforeACutVouchForTheDigitsReadAlone) {
    LineReadings line;
    line.korean = reading({{"9", 0, 20, 99}, {"시", 22, 50, 99}});
    const std::vector<C> english = {{"Q", 0, 20, 96}, {"A", 22, 40, 99}, {"}", 42, 50, 93}};
    line.english = reading(english);
    line.stretches = inkOf(english);
    line.lineHeight = kHeight;
    const auto spans = gluedSpans({wordOver("Q시", 0, 50)}, line);
    ASSERT_EQ(spans.size(), 1u);
    ASSERT_EQ(spans[0].cuts, (std::vector<int>{40, 20}));
    EXPECT_EQ(koreanDigitsInLine(line, spans[0], 20).text, "9");
    EXPECT_EQ(koreanDigitsInLine(line, spans[0], 40).text, "");  // a syllable before the cut
    EXPECT_TRUE(readsAsJoin({"9", 83}, {"시", 95}, koreanDigitsInLine(line, spans[0], 20)));
}

TEST(GluedWords, ASpanThatReadIsOneWordSpacedAsItsFirst) {
    const std::vector<Word> words = {wordOver("A", 0, 10), wordOver("Ne", 20, 40, true),
                                     wordOver("는", 42, 80, true), wordOver("B", 100, 110, true)};
    GluedSpan read{1, 3, Box{20, 0, 80, kHeight}, {}, std::nullopt};
    GluedSpan unread{3, 4, Box{100, 0, 110, kHeight}, {}, std::nullopt};
    const auto glued = withGluedWords(words, {read, unread}, {"Netflix는", std::nullopt});
    EXPECT_EQ(textOf(glued), "A Netflix는 B");
    ASSERT_EQ(glued.size(), 3u);
    EXPECT_EQ(glued[1].box.left, 20);
    EXPECT_EQ(glued[1].box.right, 80);
}

// Korean words spaced where the Korean model missed a space: which words are read again alone,
// and what the reading alone must be to be taken.

TEST(KoreanSpaces, AWordTheEnglishModelSpacesAtItsWidestGapIsReadAgainWithTheWordAfter) {
    // "회의가있습 다요", 30 pixels a syllable; `gaps` between the first five.
    const auto korean = [](std::vector<int> gaps) {
        const char* syllables[] = {"회", "의", "가", "있", "습"};
        std::vector<C> chars;
        int left = 0;
        for (std::size_t k = 0; k < 5; ++k) {
            if (k > 0) left += gaps[k - 1];
            chars.push_back({syllables[k], left, left + 30});
            left += 30;
        }
        chars.push_back({"다", left + 12, left + 42, 95, true});
        chars.push_back({"요", left + 46, left + 76});
        return chars;
    };
    // The English model's scraps of each syllable, a word beginning in the `begins`th.
    const auto english = [](const std::vector<C>& syllables, std::size_t begins) {
        std::vector<C> chars;
        for (std::size_t k = 0; k < syllables.size(); ++k)
            chars.push_back(
                {"S", syllables[k].left, syllables[k].right, 40, k == begins || k == 5});
        return chars;
    };
    const auto spaces = [](const std::vector<C>& k, const std::vector<C>& e) {
        std::vector<std::tuple<std::size_t, std::size_t, std::size_t, int, int>> out;
        for (const UnreadSpace& s : unreadSpaces(reading(k), reading(e), inkOf(k), kHeight))
            out.emplace_back(s.glyph, s.first, s.last, s.left, s.right);
        return out;
    };
    using Spaces = decltype(spaces({}, {}));
    const auto wide = korean({4, 6, 12, 4});
    EXPECT_EQ(spaces(wide, english(wide, 3)), (Spaces{{3, 0, 6, 0, wide[6].right - 1}}));
    EXPECT_EQ(spaces(wide, english(wide, 4)), Spaces{});   // a word begun at a narrower gap
    EXPECT_EQ(spaces(wide, english(wide, 99)), Spaces{});  // nor by the English model
    const auto even = korean({4, 12, 12, 4});
    EXPECT_EQ(spaces(even, english(even, 3)), Spaces{});  // no gap stands out
    const auto narrow = korean({4, 6, 8, 4});
    EXPECT_EQ(spaces(narrow, english(narrow, 3)), Spaces{});  // under a quarter of the line
    // A word with no Korean word after it is read alone by itself.
    auto last = wide;
    last.resize(5);
    EXPECT_EQ(spaces(last, english(last, 3)), (Spaces{{3, 0, 4, 0, last[4].right - 1}}));
}

TEST(KoreanSpaces, TheSpaceIsTakenWhereTheWordReadAloneIsSpacedThere) {
    const UnreadSpace space{3, 0, 6, 0, 250};
    const auto alone = [](std::vector<const char*> syllables, std::size_t spacedAt) {
        std::vector<C> chars;
        for (std::size_t k = 0; k < syllables.size(); ++k)
            chars.push_back({syllables[k], int(k) * 34, int(k) * 34 + 30, 95, k == spacedAt});
        return reading(chars);
    };
    const std::vector<const char*> read = {"회", "의", "가", "있", "습", "니", "다"};
    EXPECT_TRUE(spacedAlone(alone(read, 3), space));
    EXPECT_FALSE(spacedAlone(alone(read, 99), space));  // read unspaced again
    EXPECT_FALSE(spacedAlone(alone(read, 2), space));   // spaced elsewhere
    EXPECT_FALSE(spacedAlone(alone({"회", "의", "가", "있", "습", "다"}, 3), space));
    EXPECT_FALSE(spacedAlone(alone({".", "회", "의", "가", "있", "습", "니"}, 3), space));
}

TEST(KoreanSpaces, ASyllableAfterAParticleThatEndsItsWordBeginsTheNextWhereTheEnglishModelDoes) {
    // "Excel도켜 주세요" as the Korean model reads it, the Latin word as scraps, and the
    // English model, which begins a word at 켜.
    const auto spacedAfter = [](const char* before, const char* particle, bool englishSpaces) {
        Reading korean = reading({{"5", 0, 20, 90},
                                  {before, 20, 40, 90},
                                  {particle, 40, 80, 98},
                                  {"켜", 84, 120, 99},
                                  {"주", 140, 176, 99, true}});
        const Reading english = reading({{"E", 0, 20, 98},
                                         {"l", 20, 40, 98},
                                         {"&", 40, 80, 90},
                                         {"A", 84, 120, 97, englishSpaces},
                                         {"F", 140, 176, 95, true}});
        spaceAfterClosingParticles(korean, english);
        return korean.glyphs[3].spaced;
    };
    EXPECT_TRUE(spacedAfter("1", "도", true));
    EXPECT_TRUE(spacedAfter("1", "를", true));
    EXPECT_FALSE(spacedAfter("1", "도", false));  // the English model reads on
    EXPECT_FALSE(spacedAfter("1", "에", true));   // 에서, 에게: the word may go on
    EXPECT_FALSE(spacedAfter("부", "도", true));  // a Korean word, spaced by the model itself
}

TEST(LineImage, ABandBoxedAroundPartOfALineGrowsToTheRowsOfItsInk) {
    // A line's strokes in rows 10 to 30, every fifth column, and another line's from row 32.
    PixPtr page(pixCreate(30, 60, 8));
    pixSetAll(page.get());
    for (int y = 0; y < 60; ++y)
        for (int x = 5; x < 25; x += 5)
            if ((y >= 10 && y < 30) || y >= 32) pixSetPixel(page.get(), x, y, 0);
    const struct {
        Box row, grown;
    } cases[] = {
        {{0, 10, 30, 20}, {0, 10, 30, 30}},  // its top half: the rest of its strokes joined
        {{0, 20, 30, 30}, {0, 10, 30, 30}},  // its bottom half
        {{0, 11, 30, 29}, {0, 11, 30, 29}},  // the whole line, strokes reaching a row out
        {{0, 4, 30, 24}, {0, 4, 30, 30}},    // not past the ground between two lines
    };
    // The same on a dark ground, light strokes.
    PixPtr dark(pixInvert(nullptr, page.get()));
    for (Pix* pix : {page.get(), dark.get()})
        for (const auto& c : cases) {
            const Box grown = grownToItsInk(pix, c.row);
            EXPECT_EQ(grown.top, c.grown.top) << c.row.top << "-" << c.row.bottom;
            EXPECT_EQ(grown.bottom, c.grown.bottom) << c.row.top << "-" << c.row.bottom;
        }
}

}  // namespace
}  // namespace lv::sim::recognition
