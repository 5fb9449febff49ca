#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "Platform/Sim/Recognition/GluedWords.hpp"
#include "Platform/Sim/Recognition/LineImage.hpp"
#include "Platform/Sim/Recognition/ScriptMerge.hpp"
#include "Support/MadeUpReadings.hpp"

// Latin words glued to particles: which spans of the merged line are cut and read again, where,
// and what each side read alone must be to be taken.

namespace lv::sim::recognition {
namespace {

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
         {{"나", 0, 40, 93}, {"한", 42, 80, 95}, {"를", 84, 120, 99}},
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
        {"... but never before a syllable read as surely as the Korean model reads anything, "
         "where the English model doubts its word there",
         {{"나", 0, 40, 93}, {"한", 42, 80, 99}, {"를", 84, 120, 99}},
         {{"U", 0, 20, 70},
          {"b", 22, 40, 70},
          {"e", 42, 60, 70},
          {"r", 62, 80, 70},
          {"=", 84, 120, 70}},
         {wordOver("나한를", 0, 120)},
         {{0, 1, {60, 40}, nullptr}}},
        {"a Korean word with a doubted syllable late in it: no cut takes its sure syllables",
         {{"열", 0, 40, 99}, {"었", 42, 80, 99}, {"습", 82, 120, 85}, {"니", 122, 160, 99}},
         {{"S", 0, 40, 40}, {"O", 42, 80, 40}, {"L", 82, 120, 40}, {"I", 122, 160, 40}},
         {wordOver("열었습니", 0, 160)},
         {}},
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
    // No cut past 시, read surely in a word the English model doubts.
    ASSERT_EQ(spans[0].cuts, (std::vector<int>{20}));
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

}  // namespace
}  // namespace lv::sim::recognition
