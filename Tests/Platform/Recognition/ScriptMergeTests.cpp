/*
 * Feeds mergeByScript one line of text as two models might have read it and checks the text it
 * puts together. Characters are listed with their boxes, confidences and spaces, turned into the
 * Korean reading, the English one or both, and set in a fresh LineReadings with the ink stretches
 * and the line height before the call. What comes back is compared as text, and in the large table
 * also as the places to be read again. The tests after that table set word confidences by hand,
 * leave one rule out, or build boxes from gap widths to find where a space or a capital appears.
 * No check uses another's result, so their order does not matter.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "Platform/Sim/Recognition/ScriptMerge.hpp"
#include "Support/MadeUpReadings.hpp"

// The merge by script on made-up readings: each row is a case the merge's comments describe.

namespace lv::sim::recognition {
namespace {

// Rows fill this struct by position, so the order of the fields is part of the table: a field
// added anywhere but at the end shifts the meaning of what follows it in each row.
struct Case {
    // Shown by SCOPED_TRACE when a row fails. A text that opens with "..." or "but not" goes on
    // from the row above it, so such rows have to stay together and in order to be understood.
    const char* what;
    // Each character is its text, the left and right of its box, how sure the model is of it, and
    // whether a space was read before it; the last two can be left out. A reading that is
    // std::nullopt means that model gave none, and at least one of the two must be there when the
    // ink is not given, since the ink is then made from it.
    std::optional<std::vector<C>> korean, english;
    // Two numbers in a stretch are its left and right. Rows that turn on how high or low the
    // strokes reach, such as those about the baseline, add the top and bottom, with rows counted
    // downwards: 34 to 74 is a capital on a baseline at 74.
    std::optional<Stretches> ink;  // none: the Korean reading's characters, else the English's
    // Answers from an earlier second look at a place: true for Hangul, false for Latin, and
    // std::nullopt where it could not be read again. Places are given by the ink and not by the
    // boxes, so the x of "Netflix", boxed 80 to 100, is the place 80 to 99.
    std::vector<SettledPlace> settled;
    // The spaces count as much as the letters here, since many rows differ from the one before in
    // nothing else.
    const char* merged;
    // Compared whole, so an empty list is a claim too: the merge made up its mind and asked for no
    // second look. Where a place is listed, `merged` is the text that stands until the answer
    // comes.
    std::vector<Place> readAgain;
};

// "Netflix" as the English model reads it, and the Korean model reading its last letter as a
// syllable it is nearly as sure of.
const std::vector<C> kNetflix = {{"N", 0, 20, 90},  {"e", 20, 40, 90}, {"t", 40, 52, 90},
                                 {"f", 52, 64, 90}, {"l", 64, 72, 90}, {"i", 72, 80, 90},
                                 {"x", 80, 100, 90}};
// Both readings agree on the first six letters, so the only open place is 80 to 100, at 85 against
// 90. Those five points are close enough for the merge to ask again. Four rows share this pair and
// differ only in `settled`: no answer yet, Latin, Hangul, and an answer that could not be had.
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
// The syllable's box, 64 to 104, covers the 2, the F and the full stop of the English reading at
// once. At 99 it is as sure as the 2 and surer than the F at 96, so its confidence alone would not
// give the place to Latin. Lowering the F, the character at index 3, to 90 is enough for the
// syllable to stand even with the place settled as Hangul.
const std::vector<C> kAp2FSyllable = {{"4", 0, 20}, {"4", 24, 44}, {"가", 64, 104, 99, true}};

// "오류:8" in Liberation Sans 11 at backing scale 2, as read: the Korean model's boxes lag behind
// the syllables' strokes, its colon's box over the 8's.
const Stretches kColonEight = {{34, 70}, {74, 110}, {116, 120}, {128, 148}};

// Many rows come in pairs that sit on either side of a limit, so change one number at a time. A
// syllable over a capital whose strokes end at 73, one above the baseline at 74, is Latin
// outright; ending at 72 the text is the same but the place 16 to 48 is handed back. In "오류:8" the
// syllables at 98.5 stand against an English colon at 61, become a near tie when that colon is at
// 90, and lose without a second look when they are at 97 themselves.
TEST(ScriptMerge, TakesHangulFromTheKoreanModelAndLatinFromTheEnglishOne) {
    const Case cases[] = {
        {"syllables under symbol scraps are Hangul",
         std::vector<C>{{"안", 0, 40}, {"녕", 42, 82}},
         std::vector<C>{{"|", 0, 10, 60}, {"]", 50, 60, 60}},
         std::nullopt,
         {},
         "안녕",
         {}},
        {"a syllable read again over a mark's narrow ink is read once",
         std::vector<C>{
             {"오", 0, 30, 99}, {"류", 34, 64, 99}, {"류", 66, 68, 100}, {":", 68, 69, 99}},
         std::vector<C>{{"L", 0, 30, 60}, {"F", 34, 64, 60}, {":", 66, 69, 99}},
         Stretches{{0, 30}, {34, 64}, {66, 69}},
         {},
         "오류:",
         {}},
        {"a mark the Korean model reads surely opens the syllables after it",
         std::vector<C>{{"#", 0, 30, 99}, {"주", 34, 64, 99}, {"말", 68, 98, 99}},
         std::vector<C>{{"H", 0, 64, 88}, {"E", 68, 98, 89}},
         std::nullopt,
         {},
         "#주말",
         {}},
        {"a mark the Korean model reads surely right after its syllables stands against a "
         "doubted word",
         std::vector<C>{
             {"<", 0, 10, 99}, {"대", 14, 44, 99}, {"상", 46, 76, 99}, {">", 78, 88, 98.5f}},
         std::vector<C>{{"<", 0, 10, 99}, {"d", 14, 44, 99}, {"d", 46, 76, 91}, {"A", 78, 88, 80}},
         std::nullopt,
         {},
         "<대상>",
         {}},
        {"a mark both models read after the syllables stands where the Korean boxes lag behind "
         "them, the last one's over the mark",
         std::vector<C>{{"폴", 0, 46, 99},
                        {"더", 46, 72, 99},
                        {"(", 72, 80, 99},
                        {"6", 80, 92},
                        {"8", 94, 108}},
         std::vector<C>{{"S", 0, 30, 60},
                        {"C", 34, 64, 60},
                        {"(", 68, 74, 95},
                        {"b", 78, 92, 99},
                        {"a", 94, 108, 99}},
         Stretches{{0, 30}, {34, 64}, {68, 74}, {78, 92}, {94, 108}},
         {},
         "폴더(ba",
         {}},
        {"... but not over a syllable's whole ink, where the English model misread the syllable",
         std::vector<C>{{"옵", 0, 30, 99}, {"션", 34, 64, 99}, {">", 68, 78, 99}},
         std::vector<C>{{"O", 0, 30, 60}, {">", 34, 64, 89}, {"]", 68, 78, 99}},
         Stretches{{0, 30}, {34, 64}, {68, 78}},
         {},
         "옵션]",
         {}},
        {"digits the Korean model reads surely before its syllables stand against a doubted word",
         std::vector<C>{{"3", 0, 14, 98.5f}, {"0", 16, 30, 98.5f}, {"번", 34, 64, 99}},
         std::vector<C>{{"B", 0, 14, 95}, {"O", 16, 30, 90}, {"H", 34, 64, 80}},
         std::nullopt,
         {},
         "30번",
         {}},
        {"an ellipsis the Korean model read right after its syllables closes them, as a full stop "
         "does",
         std::vector<C>{{"요", 0, 30, 99}, {"…", 34, 60, 95}},
         std::vector<C>{{"e", 0, 30, 60}, {".", 34, 42, 97}, {".", 44, 50, 97}, {".", 52, 60, 99}},
         Stretches{{0, 30}, {34, 40}, {44, 50}, {52, 58}},
         {},
         "요…",
         {}},
        {"... going on over digits both models read alike up to a space",
         std::vector<C>{{"7", 0, 14, 99, true}, {"5", 16, 30, 99}, {"번", 34, 64, 99}},
         std::vector<C>{{"7", 0, 14, 99, true}, {"S", 16, 30, 94}, {"H", 34, 64, 80}},
         std::nullopt,
         {},
         "75번",
         {}},
        {"... though what both read alike at its ends, with the Korean model's space, stays the "
         "English model's",
         std::vector<C>{{"1", 0, 14, 99}, {"'", 24, 30, 98.5f, true}, {"이", 34, 64, 99}},
         std::vector<C>{{"l", 0, 14, 97}, {"'", 24, 30, 97}, {"o", 34, 64, 80}},
         std::nullopt,
         {},
         "l'이",
         {}},
        {"a digit the Korean model reads surely stays the English model's in a word it is sure of",
         std::vector<C>{{"U", 0, 14, 90}, {"R", 16, 30, 90}, {"1", 32, 40, 99}, {"을", 44, 74, 99}},
         std::vector<C>{
             {"U", 0, 14, 99}, {"R", 16, 30, 99}, {"L", 32, 40, 99}, {"S", 44, 74, 60, true}},
         std::nullopt,
         {},
         "URL을",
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
         {}},  // 주소를 read at 99 and more against a word read at 90: no tie to read again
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
        {"... nor over digits and marks where the Korean model is sure of the syllables, though "
         "short "
         "of its surest, and clearly surer than the English one of its word there",
         std::vector<C>{{"오", 34, 88, 98.5f},
                        {"류", 88, 118, 98.5f},
                        {":", 118, 138, 99},
                        {"8", 138, 154, 99}},
         std::vector<C>{{"2", 34, 70, 99}, {":", 74, 110, 61}, {"8", 116, 148, 99}},
         kColonEight,
         {},
         "오류:8",
         {}},
        {"... but the English word stands where the Korean model is not clearly surer of them",
         std::vector<C>{{"오", 34, 88, 98.5f},
                        {"류", 88, 118, 98.5f},
                        {":", 118, 138, 99},
                        {"8", 138, 154, 99}},
         std::vector<C>{{"2", 34, 70, 99}, {":", 74, 110, 90}, {"8", 116, 148, 99}},
         kColonEight,
         {},
         "2:8",
         {{34, 148}}},  // a near tie, read again alone
        {"... or not surest of them",
         std::vector<C>{
             {"오", 34, 88, 97}, {"류", 88, 118, 97}, {":", 118, 138, 99}, {"8", 138, 154, 99}},
         std::vector<C>{{"2", 34, 70, 99}, {":", 74, 110, 61}, {"8", 116, 148, 99}},
         kColonEight,
         {},
         "2:8",
         {}},
        {"... or where the English model read a letter over them: a Latin word misread",
         std::vector<C>{{"오", 34, 88, 98.5f},
                        {"류", 88, 118, 98.5f},
                        {":", 118, 138, 99},
                        {"8", 138, 154, 99}},
         std::vector<C>{{"Z", 34, 70, 99}, {":", 74, 110, 61}, {"8", 116, 148, 99}},
         kColonEight,
         {},
         "Z:8",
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
    // The checks inside are EXPECT and not ASSERT, so a failing row does not hide the ones after
    // it, and a wrong text does not keep the list of places from being compared.
    for (const Case& c : cases) {
        // The trace lasts until the end of the loop body, so a failure names its own row only.
        // Without it the message would show two texts and not which of the many rows they belong
        // to.
        SCOPED_TRACE(c.what);
        LineReadings line;
        // A reading is set only where the row has one. Setting an empty reading instead would be a
        // different input: a model that ran and found no characters, and not a model that gave no
        // reading.
        if (c.korean) line.korean = reading(*c.korean);
        if (c.english) line.english = reading(*c.english);
        // Ink made from the boxes lies right under them, which would undo the rows about boxes
        // that lag behind their strokes. In kColonEight the colon's ink is 116 to 120 while the
        // Korean model boxes it at 118 to 138, over part of the 8, and only ink given by hand can
        // show that.
        line.stretches = c.ink ? *c.ink : inkOf(c.korean ? *c.korean : *c.english);
        line.lineHeight = kHeight;
        // Set before the merge, which takes it as input: the same readings give "Netflix" or
        // "Netfli에" depending on this list alone.
        line.settled = c.settled;
        const Merged merged = mergeByScript(line);
        EXPECT_EQ(textOf(merged.words), c.merged);
        // The order of the places and both of their ends must match, so a place that is one pixel
        // too wide fails even where the merged text is right.
        EXPECT_EQ(merged.readAgain, c.readAgain);
    }
}

// A lone word of Hangul in a Latin line, its syllables read as surely as the Korean model reads
// its surest: it stands where the English model doubts its word there, as a syllable does
// anywhere ("JPEG 그림" read "JPEG 13", the English word at 72), and gives way to a word it is
// sure of.
TEST(ScriptMerge, ALoneWordReadSurestStandsAgainstAWordTheEnglishModelDoubts) {
    // The Korean model reads only digits over the four Latin letters and both syllables at 99 or
    // more. The boxes from 96 on are the same in both readings, so 그 stands against the 1 and 림
    // against the 3, one to one, with nothing to settle about where the characters lie.
    const std::vector<C> korean{
        {"1", 0, 20, 99}, {"0", 24, 80, 92}, {"그", 96, 146, 99, true}, {"림", 152, 191, 100}};
    // The 1 is marked as spaced, which makes "13" the second word of this reading. The test
    // depends on that, as it sets the confidence of the word at index 1.
    const std::vector<C> english{{"J", 0, 20, 100}, {"P", 24, 40, 100},       {"E", 44, 60, 100},
                                 {"G", 64, 80, 99}, {"1", 96, 146, 97, true}, {"3", 152, 191, 96}};
    const struct {
        // How sure the English model is of "13" as a whole word. Its characters stay at 97 and 96
        // in both rows, so the change of result comes from the word's number alone: at 72 the
        // Korean word stands, at 96 it gives way.
        float englishWord;
        const char* merged;
    } cases[] = {{72, "JPEG 그림"}, {96, "JPEG 13"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.englishWord);
        LineReadings line;
        line.korean = reading(korean);
        line.english = reading(english);
        // Written over what `reading` put there, so it has to come after the reading is built and
        // before the merge. Index 1 is "13"; index 0 would change "JPEG", which no syllable
        // contests.
        line.english->wordConfidences[1] = c.englishWord;
        // Taken from the English boxes because the Korean reading has one box, 24 to 80, over P, E
        // and G. Made from that, the ink would be one long stretch where three letters stand
        // apart.
        line.stretches = inkOf(english);
        line.lineHeight = kHeight;
        EXPECT_EQ(textOf(mergeByScript(line).words), c.merged);
    }
}

// Letters of one English word on both sides of a run make it a Latin word misread, unless the
// English model hardly read that word: then they are scraps of the syllables around.
TEST(ScriptMerge, SureSyllablesAmidAWordTheEnglishModelHardlyReadStand) {
    // "을 지우는 중" in Liberation Mono, the English model reading one word over all of it.
    const std::vector<C> korean{{"을", 0, 30, 99},
                                {"지", 42, 72, 98.8f, true},
                                {"우", 76, 106, 98.8f},
                                {"는", 110, 140, 98.8f},
                                {"중", 152, 182, 99, true}};
    // No character is marked as spaced, so all five make one word that runs across both gaps of
    // the Korean text. The characters are read at 88 to 98, well above the word's own number in
    // either row: a high confidence in single letters does not by itself save a word that was
    // hardly read.
    const std::vector<C> english{{"S", 0, 30, 98},
                                 {"A", 42, 72, 96},
                                 {"S", 76, 106, 91},
                                 {"E", 110, 140, 88},
                                 {"S", 152, 182, 94}};
    const struct {
        // At 0 the letters are scraps and the Korean line stands whole. At 60 the three syllables
        // in the middle, read at 98.8, turn into "ASE", while the outer two at 99 stay. The spaces
        // around "ASE" can only come from the Korean reading, as the English one has none.
        float englishWord;
        const char* merged;
    } cases[] = {{0, "을 지우는 중"}, {60, "을 ASE 중"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.englishWord);
        LineReadings line;
        line.korean = reading(korean);
        line.english = reading(english);
        // The English reading is a single word, so index 0 stands for the whole line.
        line.english->wordConfidences[0] = c.englishWord;
        line.stretches = inkOf(korean);
        line.lineHeight = kHeight;
        EXPECT_EQ(textOf(mergeByScript(line).words), c.merged);
    }
}

// Never worse than the Korean model alone: syllables it read as surely as it reads anything are
// not replaced by letters of a word the English model doubts, whatever that word holds after
// them. A word the English model is sure of still takes the place. Each row also shows the merge
// without the rule.
TEST(ScriptMerge, TheKoreanModelsSureReadingIsNotReplacedByADoubtedWord) {
    // Each row is merged twice from the same readings, once with all the rules and once with one
    // left out, so the table shows what that rule adds and not just that the result is right.
    const struct {
        const char* what;
        std::vector<C> korean, english;
        // Set for the one English word that covers the line. The characters are the same in both
        // rows, so 49 against 96 is all that decides whether the word is doubted.
        float englishWord;
        const char* merged;
        // In the first row the missing rule costs only the first syllable, 제 turning into H, while
        // "5장" stands without its help. In the second the text is the same both ways, which shows
        // the rule takes no part where the English model is sure of its word.
        const char* without;
    } cases[] = {
        {"a sure syllable before a digit, one doubted English word over both (\"제5장\")",
         {{"제", 0, 30, 99}, {"5", 34, 48, 99}, {"장", 52, 82, 99}},
         {{"H", 0, 30, 97}, {"S", 34, 48, 95}, {"S", 52, 82, 93}},
         49,
         "제5장",
         "H5장"},
        {"... the English model sure of its word there",
         {{"제", 0, 30, 99}, {"5", 34, 48, 99}, {"장", 52, 82, 99}},
         {{"H", 0, 30, 97}, {"S", 34, 48, 95}, {"S", 52, 82, 93}},
         96,
         "HSS",
         "HSS"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        LineReadings line;
        line.korean = reading(c.korean);
        line.english = reading(c.english);
        line.english->wordConfidences[0] = c.englishWord;
        line.stretches = inkOf(c.korean);
        line.lineHeight = kHeight;
        EXPECT_EQ(textOf(mergeByScript(line).words), c.merged);
        // Rules are left out by number, and the number is the rule's position in this list.
        // Looking the position up by name keeps the test on the same rule when others are added or
        // moved.
        const auto rules = mergeRules();
        MergeTuning without;
        // One bit is set for each rule to leave out. If rule 3 were the one found, the mask would
        // be 1 shifted by 3, which is 8. The name must match the list exactly: one that is not
        // found gives the position past the last rule, a bit that belongs to none, and the second
        // merge would then run with the rule still on.
        without.rulesLeftOut = 1u << (std::find(rules.begin(), rules.end(),
                                                "sure syllables over doubted words") -
                                      rules.begin());
        // Merges the very line merged above, so a difference between the two texts can only come
        // from the tuning.
        EXPECT_EQ(textOf(mergeByScript(line, without).words), c.without);
    }
}

// A space comes back where a reading puts one and the ink leaves room for it; between a Latin
// word and a particle glued to it, none.
// The merged text of a line only the English model read, its ink under its characters.
std::string mergedEnglishAlone(const std::vector<C>& english) {
    // The Korean reading is left unset, so there is no choice of script to make, and what changes
    // in the text comes from the rules that mend a single reading, such as those for a bar or a
    // stray full stop.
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
        // `chars` and `ink` grow by one entry for each letter and none for a space, so the two
        // stay in step, and `tops` is counted the same way: "Figma cpu" has nine characters but
        // eight tops.
        std::vector<C> chars;
        Stretches ink;
        std::vector<std::string> letters;
        // The characters are handed pointers into these strings. A short string may keep its text
        // inside itself, so a vector that grew and moved its strings would leave earlier pointers
        // dangling. The length of the text, spaces included, is as many strings as can be needed,
        // so no growth happens.
        letters.reserve(std::strlen(text));
        int left = 0;
        for (std::size_t k = 0; text[k]; ++k) {
            // A space becomes distance and not a character. Boxes are 2 apart within a word, and
            // 22 apart where a space adds its 20.
            if (text[k] == ' ') {
                left += 20;
                continue;
            }
            // The letter after a space carries the mark that a space was read before it. The test
            // on k comes first so that the first letter does not look at the character before the
            // text.
            const bool spaced = k > 0 && text[k - 1] == ' ';
            letters.push_back(std::string(1, text[k]));
            chars.push_back({letters.back().c_str(), left, left + 20, 95, spaced});
            // Has to follow the push to `chars`, since the size after it, less one, is the index
            // of this letter. The ink is a pixel narrower than the box on each side, so
            // neighbouring letters never touch, and all of it ends at row 40, which leaves the top
            // as the only height that varies.
            ink.push_back({left + 1, left + 19, tops[chars.size() - 1], 40});
            left += 22;
        }
        LineReadings readings;
        // Both models get the same characters at the same confidence, so no place is in dispute
        // and a changed letter can only be the work of the rule on capitals.
        readings.korean = reading(chars);
        readings.english = reading(chars);
        readings.stretches = ink;
        readings.lineHeight = kHeight;
        return textOf(mergeByScript(readings).words);
    };
    const struct {
        const char* what;
        const char* read;
        // In "Uber wi-Fi" the w reaches row 10, as the U and the F do, and becomes W, while b and
        // both i at row 8 reach higher still and stay small, as those letters are tall anyway. In
        // "OK cpu" all five tops are 10: with no letter at a lower top to compare with, c, p and u
        // are left as read.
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
    // The first and last rows both open with a bar at 0 to 4 and a spaced word at 12. Before "met"
    // the bar is the pronoun, before a lone A it stays a bar. In the second row the full stop
    // right behind the bar, at 34, is what makes it an initial; the third has a bar with a space
    // on either side and no such sign.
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
    // In the first row the stop stands 18 pixels after the word and is marked as spaced, yet is
    // joined to it. In the second another word follows, so the spaces on both sides are kept. In
    // the third there is no word before to close, and the stop must come through rather than be
    // dropped or joined to nothing.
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

// A space has to pass two tests at once: a model read it, and the ink has room for it. The rows
// take each away in turn, and then ask for more room where the space is the English model's alone.
TEST(ScriptMerge, SpacesAtAJoinNeedAReadingsSpaceAndRoomInTheInk) {
    const auto merged = [](int gap, bool spacedInKorean, bool spacedInEnglish) {
        LineReadings line;
        // The Korean model is sure of the syllable (95) and not of the i (60), and the English
        // model the other way round. The letters are therefore settled as "i을" in each row, and
        // only the space between them is open.
        line.korean = reading({{"i", 0, 10, 60}, {"을", 10 + gap, 50 + gap, 95, spacedInKorean}});
        line.english = reading({{"i", 0, 10, 95}, {"S", 10 + gap, 50 + gap, 60, spacedInEnglish}});
        // The second stretch moves with the second character, so the gap in the ink follows the
        // gap between the boxes. Fixed ink would make all the rows look equally spaced, whatever
        // `gap` says.
        line.stretches = {{0, 9}, {10 + gap, 49 + gap}};
        line.lineHeight = kHeight;
        return textOf(mergeByScript(line).words);
    };
    const struct {
        // A gap of 2 refuses even a space the Korean model read, and a gap of 12 takes one from
        // either model. At 9 the English model's space alone is refused. With 12 and no space read
        // there is none, so width by itself is not enough at this join, where there are no other
        // gaps to compare it with.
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

// A Korean word and a Latin one neither model spaces: the Korean model reads digits over the
// Latin word, the English model scraps over the syllables and on into the Latin word unspaced.
TEST(ScriptMerge, AJoinNeitherReadingSpacesIsSpacedWhereItsGapIsClearlyWiderThanTheWords) {
    // "키와Meta": two syllables 40 pixels wide `inside` apart, the gap `join` wide, then four
    // letters 20 wide `inside` apart.
    const auto merged = [](int inside, int join, bool rule = true, const char* first = "M") {
        std::vector<C> korean, english;
        Stretches ink;
        int left = 0;
        for (const char* syllable : {"키", "와"}) {
            korean.push_back({syllable, left, left + 40, 99});
            // The scrap over each syllable is read at 20 against the syllable's 99, so the
            // syllables win clearly. It is not marked as spaced, and neither is what follows, so
            // no reading offers a space anywhere in the line.
            english.push_back({"t", left, left + 40, 20});
            ink.push_back({left, left + 39, 5, 35});
            // Steps past the syllable and the gap after it, the last one included, so after the
            // loop `left` already stands `inside` pixels beyond the second syllable.
            left += 40 + inside;
        }
        // Swaps that last inner gap for the join. With inside 6 and join 16, `left` is 92 after
        // the syllables, the second of which ends at 86; adding 10 puts the first letter at 102,
        // which is 16 after it.
        left += join - inside;
        for (const char* letter : {first, "e", "t", "a"}) {
            // Digits at 50 against letters at 98: the Latin word is the English model's beyond
            // doubt, so the test is about the gap and not about who wins the place.
            korean.push_back({"1", left, left + 20, 50});
            english.push_back({letter, left, left + 20, 98});
            ink.push_back({left, left + 19, 5, 35});
            left += 20 + inside;
        }
        LineReadings line;
        line.korean = reading(korean);
        line.english = reading(english);
        line.stretches = ink;
        line.lineHeight = kHeight;
        MergeTuning tuning;
        if (!rule) {
            const auto rules = mergeRules();
            // The bit for the rule's position in the list, as in the test of the sure syllables.
            // The name is joined from three pieces and must equal the listed one to the letter,
            // spaces included.
            tuning.rulesLeftOut = 1u << (std::find(rules.begin(), rules.end(),
                                                   "a wide gap at a join of Korean and Latin "
                                                   "is a space") -
                                         rules.begin());
        }
        return textOf(mergeByScript(line, tuning).words);
    };
    // The join is judged against the gaps inside the words: 16 against 6 is a space, 8 against 6
    // is not.
    EXPECT_EQ(merged(6, 16), "키와 Meta");
    EXPECT_EQ(merged(6, 8), "키와Meta");    // a particle glued to it stands this close
    // At 13 this join is wider than the 12 that was room enough where a model had read a space.
    // With none read it must also stand out from the gaps of 10 around it, and it does not.
    EXPECT_EQ(merged(10, 13), "키와Meta");  // no clearer than the words' own gaps
    // The same boxes as in the first check with the rule left out. The space goes, so it came from
    // this rule and no other.
    EXPECT_EQ(merged(6, 16, false), "키와Meta");
    EXPECT_EQ(merged(6, 16, true, "'"), "키와'eta");  // a mark at the join: no word's edge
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
        // The gap at index k - 1 is the one before letter k, so `gaps` needs one entry fewer than
        // `letters`. The first letter has none before it and starts at 0.
        if (k > 0) left += gaps[k - 1];
        // All letters start out unspaced; the one space is added later, after the first reading
        // has been made.
        chars.push_back({letters[k], left, left + 20, sure, false});
        ink.push_back({left, left + 20});
        left += 20;
    }
    LineReadings line;
    line.stretches = ink;
    line.lineHeight = kHeight;
    // Made before the mark is set below, and so without a space. Building it any later would give
    // both readings the space, and there would be no disagreement left to test.
    line.korean = reading(chars);
    chars[spacedAt].spaced = true;
    line.english = reading(chars);
    // The two readings differ in that one space only, so exchanging them moves the space to the
    // Korean reading and changes nothing else.
    if (!englishSpaced) std::swap(line.korean, line.english);
    return textOf(mergeByScript(line).words);
}

// Inside a word the English model read, the Korean model's space stands only where the letters
// stand clearly further apart there than elsewhere in the word.
TEST(ScriptMerge, TheKoreanReadingsSpaceInsideAnEnglishWordNeedsItsWidestGap) {
    // "small"; the Korean model spaces it after m.
    const auto merged = [](std::vector<int> gaps) {
        // The space is before the letter at index 2, the a, so the gap in question is the second
        // number of each list.
        return mergedWord({"s", "m", "a", "l", "l"}, gaps, 2, false);
    };
    // The gap at the space is 10, but a and l stand 11 apart with no space read there. A word with
    // such loose letters gives no reason to split it at the narrower gap.
    EXPECT_EQ(merged({8, 10, 11, 9}), "small");  // as far apart as a and l
    EXPECT_EQ(merged({3, 10, 4, 3}), "sm all");  // clearly the widest
    // Here 6 is the widest gap of the word, as 10 was above, but it is too narrow to be a space at
    // this line height. Being the widest does not suffice.
    EXPECT_EQ(merged({3, 6, 4, 3}), "small");    // no room for a space in the line
}

// Where the Korean model read no space, the English model's space between two words it doubts
// stands only where the letters stand clearly further apart there than elsewhere in the words.
TEST(ScriptMerge, TheEnglishReadingsSpaceBetweenWordsItDoubtsNeedsTheirWidestGap) {
    // "Netflix", read "Net flix" by the English model as surely as `sure`.
    const auto merged = [](std::vector<int> gaps, float sure) {
        // The space is before the letter at index 3, the f, so the third number is the gap that
        // decides.
        return mergedWord({"N", "e", "t", "f", "l", "i", "x"}, gaps, 3, true, sure);
    };
    EXPECT_EQ(merged({6, 4, 7, 4, 5, 5}, 61), "Netflix");    // hardly wider than N and e
    EXPECT_EQ(merged({6, 4, 12, 4, 5, 5}, 61), "Net flix");  // clearly the widest
    // The same gaps as in the first check, where the space was dropped at 61. At 96 the words are
    // not doubted and the space stands without having to be the widest gap, so this shows that
    // confidence is what brings the comparison of gaps in.
    EXPECT_EQ(merged({6, 4, 7, 4, 5, 5}, 96), "Net flix");   // a word it is sure of
}

// A and I are words of their own: a space after them where the ink shows one, though neither
// model read it.
TEST(ScriptMerge, ASpaceStandsAfterALoneAWhereTheInkShowsOne) {
    // "Anew day at": A 20 pixels, then letters 12 pixels, 3 apart, words 12 apart.
    const auto merged = [](int afterA) {
        const char* letters[] = {"n", "e", "w", "d", "a", "y", "a", "t"};
        // The A goes in first and `afterA` is the distance to the n behind it. That n is never
        // marked as spaced, so both readings hold "Anew" as one word.
        std::vector<C> chars = {{"A", 0, 20}};
        int left = 20 + afterA;
        for (std::size_t k = 0; k < 8; ++k) {
            // The letters at index 3 and 6, the d of "day" and the a of "at", begin words. These
            // two marked spaces also give the line a known width of space for the gap after the A
            // to be measured against.
            const bool spaced = k == 3 || k == 6;
            // Letters already stand 3 apart, from steps of 15 with boxes 12 wide, so 9 more makes
            // the 12 pixels between words.
            if (spaced) left += 9;
            chars.push_back({letters[k], left, left + 12, 95, spaced});
            left += 15;
        }
        LineReadings line;
        // Both models agree on the whole line, its missing space included, so a space after the A
        // can have no source but the ink.
        line.english = reading(chars);
        line.korean = reading(chars);
        line.stretches = inkOf(chars);
        line.lineHeight = kHeight;
        return textOf(mergeByScript(line).words);
    };
    // Between words the boxes stand 12 apart, and three quarters of that is 9. A gap of 10 passes
    // and one of 7 does not, though 7 is more than twice the 3 between letters: it is the line's
    // spaces that set the limit.
    EXPECT_EQ(merged(10), "A new day at");  // as wide as the spaces, wider than the letters'
    EXPECT_EQ(merged(7), "Anew day at");    // narrower than three quarters of a space
    EXPECT_EQ(merged(4), "Anew day at");    // a letter's gap
}

}  // namespace
}  // namespace lv::sim::recognition
