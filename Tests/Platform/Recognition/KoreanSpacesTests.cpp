#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "Core/Utf16.hpp"
#include "Platform/Sim/Recognition/KoreanSpaces.hpp"
#include "Platform/Sim/Recognition/LineImage.hpp"
#include "Support/MadeUpReadings.hpp"
#include "Tests/Support/DrawnLines.hpp"

// Spaces between Korean words the Korean model misses beside wide Latin text, and after a particle
// that ends its word.

namespace lv::sim::recognition {
namespace {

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

// A Korean word as read and the ink under it: `syllables` drawn in cells `pitch` pixels apart,
// each syllable's ink `width` pixels wide (one stretch, a pixel narrower than its box), `extra`
// pixels more of gap before the ones listed.
struct DrawnWord {
    std::vector<const char*> syllables;
    std::vector<std::pair<std::size_t, int>> extra;
    int width = 30, pitch = 34;
};

std::string spacedAtWideGaps(const DrawnWord& word, Stretches ink = {}, double upscale = 1) {
    std::vector<C> chars;
    int left = 0;
    for (std::size_t k = 0; k < word.syllables.size(); ++k) {
        for (const auto& [at, more] : word.extra)
            if (at == k) left += more;
        chars.push_back({word.syllables[k], left, left + word.width, 99});
        left += word.pitch;
    }
    if (ink.empty()) ink = inkOf(chars);
    Reading korean = reading(chars);
    spacesAtWideGaps(korean, ink, kHeight, upscale);
    std::string text;
    for (const Glyph& g : korean.glyphs)
        text += (g.spaced ? " " : "") + g.text;
    return text;
}

TEST(KoreanSpaces, AGapClearlyWiderThanTheWordsOthersIsASpace) {
    const std::vector<const char*> read = {"파", "일", "을", "지", "우", "는", "중"};
    const struct {
        const char* what;
        DrawnWord word;
        const char* spaced;
    } cases[] = {
        {"cells 4 pixels apart, two spaces of 12 and 13",
         {read, {{3, 8}, {6, 9}}},
         "파일을 지우는 중"},
        {"one space among gaps that vary", {read, {{1, 2}, {3, 9}, {5, 3}}}, "파일을 지우는중"},
        {"a gap as wide as the others is none", {read, {}, 30, 42}, "파일을지우는중"},
        {"nor one less than twice as wide as the others",
         {read, {{3, 3}}, 30, 38},
         "파일을지우는중"},
        {"nor one under 0.28 of the line's height, though far wider than the others",
         {read, {{3, 6}}, 30, 32},
         "파일을지우는중"},
        {"nor a gap in a word of two syllables' ink", {{"검", "증"}, {{1, 10}}}, "검증"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(spacedAtWideGaps(c.word), c.spaced);
    }
}

TEST(KoreanSpaces, TheInkAfterTheGapMustBeginASyllable) {
    // A proportional face: the syllables' gaps vary, a space among them.
    EXPECT_EQ(spacedAtWideGaps({{"검", "증", "할", "수"}, {{3, 14}}}), "검증할 수");
    // Small text: after 니's vowel, drawn narrow at the right of its square, the gap before 다
    // is as wide as a space, but 다 begins a square's width after 니 begins, as every syllable.
    EXPECT_EQ(spacedAtWideGaps({{"없", "습", "니", "다"}},
                               Stretches{{0, 29}, {34, 63}, {68, 82}, {85, 88}, {102, 131}}),
              "없습니다");
    // Where a syllable's start went unseen (its first stroke too narrow), the pitch over it is
    // two syllables', and tells nothing.
    EXPECT_EQ(spacedAtWideGaps({{"없", "습", "니", "다"}},
                               Stretches{{0, 29}, {34, 63}, {68, 80}, {84, 87}, {102, 131}}),
              "없습니다");
    // A pitch 7 pixels over the usual is a space at backing scale 2; in a screen image at scale 1
    // scaled up twice it is 3.5 of the screen's pixels, as far as small text's syllables stray.
    const DrawnWord small{{"파", "일", "을", "지", "우"}, {{3, 7}}};
    EXPECT_EQ(spacedAtWideGaps(small), "파일을 지우");
    EXPECT_EQ(spacedAtWideGaps(small, {}, 2), "파일을지우");
    // 이's vowel stands apart from its ㅇ as far as a space, but its stroke is no syllable's start.
    EXPECT_EQ(spacedAtWideGaps({{"검", "증", "이", "다"}},
                               Stretches{{0, 29}, {34, 63}, {68, 80}, {92, 96}, {102, 131}}),
              "검증이다");
}

// A line as drawn, and the Korean model's reading of it: a character in each drawn character's
// box, spaced where `read` has a space; read back through the stage that spaces it by the line's
// gaps.
std::string spacedByLineGaps(const char16_t* drawn, const char* face, bool bold, double size,
                             double scale, const char* read) {
    const DrawnLine line = drawnLine(drawn, face, size, scale, bold);
    const std::u16string text = drawn;
    const std::u16string readText = toUtf16(read);
    Reading korean;
    std::size_t at = 0;  // in the drawn text
    bool spaced = false;
    for (const char16_t c : readText) {
        if (c == u' ') {
            spaced = true;
            continue;
        }
        while (at < text.size() && text[at] == u' ')
            ++at;
        EXPECT_LT(at, text.size());
        EXPECT_EQ(text[at], c);
        korean.glyphs.push_back({toUtf8(std::u16string(1, c)), line.boxes.at(at), 99});
        korean.glyphs.back().spaced = spaced;
        spaced = false;
        ++at;
    }
    Pix* pix = line.page.pix.get();
    spacesByLineGaps(korean, inkStretches(pix, line.band), line.band.height());
    std::string out;
    for (const Glyph& g : korean.glyphs)
        out += (g.spaced ? " " : "") + g.text;
    return out;
}

TEST(KoreanSpaces, AGapBetweenSyllablesAsWideAsTheLinesSpacesIsOne) {
    const struct {
        const char16_t* drawn;
        const char* face;
        bool bold;
        double size, scale;
        const char* read;  // by the Korean model
        const char* spaced;
    } cases[] = {
        // A word of two syllables in cells: no gaps of its own to measure by.
        {u"v2.4.1: 알 수 없는 디렉터리 나감", "Liberation Mono", false, 12, 2,
         "v2.4.1: 알수 없는 디렉터리 나감", "v2.4.1: 알 수 없는 디렉터리 나감"},
        // Two spaces missed in one word as read.
        {u"경고: '}'가 와야 하는 곳에", "Liberation Mono", false, 16, 1, "경고: '}'가와야하는 곳에",
         "경고: '}'가 와야 하는 곳에"},
        // A proportional face.
        {u"잠깐만요… 생각 좀 해볼게요", "Liberation Sans", true, 19, 1,
         "잠깐만요… 생각좀 해볼게요", "잠깐만요… 생각 좀 해볼게요"},
        // Particles after a Latin word and a number, read as spaced.
        {u"8시 55분에 Excel이 열렸습니다", "Liberation Mono", false, 16, 1,
         "8시 55분에 Excel이 열렸습니다", "8시 55분에 Excel이 열렸습니다"},
        // A narrow vowel in a monospaced face's cell, its word read as one.
        {u"천천히 학교를 바꿨습니다.", "Liberation Mono", false, 13, 2, "천천히 학교를 바꿨습니다.",
         "천천히 학교를 바꿨습니다."},
        {u"그림 파일이 깨졌을 것입니다", "Liberation Mono", false, 20, 1,
         "그림 파일이 깨졌을 것입니다", "그림 파일이 깨졌을 것입니다"},
        // Korean words in wide proportional faces.
        {u"오늘은 날씨가 맑고 바람이 시원합니다.", "Noto Sans CJK KR", false, 32, 2,
         "오늘은 날씨가 맑고 바람이 시원합니다.", "오늘은 날씨가 맑고 바람이 시원합니다."},
        {u"도서관에서 비밀번호를 바꿨습니다", "DejaVu Sans Condensed", false, 33, 2,
         "도서관에서 비밀번호를 바꿨습니다", "도서관에서 비밀번호를 바꿨습니다"},
        {u"병렬 작업 개수", "DejaVu Serif", false, 24, 1, "병렬 작업 개수", "병렬 작업 개수"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.face) + " " + std::to_string(c.size) + " " + c.read);
        EXPECT_EQ(spacedByLineGaps(c.drawn, c.face, c.bold, c.size, c.scale, c.read), c.spaced);
    }
}

TEST(KoreanSpaces, AGapIsMeasuredOnlyBetweenSyllablesWholeUnderTheirBoxes) {
    // "가나다 라마바사 아자": syllables 30 pixels wide and 4 apart, spaces read 12 wide; before
    // 바 a gap of `gap` pixels, 바's ink `width` wide.
    const auto spaced = [](int gap, int width) {
        const char* syllables[] = {"가", "나", "다", "라", "마", "바", "사", "아", "자"};
        std::vector<C> chars;
        Stretches ink;
        int left = 0;
        for (std::size_t k = 0; k < std::size(syllables); ++k) {
            left += k == 3 || k == 7 ? 12 : k == 5 ? gap : k > 0 ? 4 : 0;
            chars.push_back({syllables[k], left, left + 30, 99, k == 3 || k == 7});
            ink.push_back({left, left + (k == 5 ? width : 30), 5, 35});
            left += 30;
        }
        Reading korean = reading(chars);
        spacesByLineGaps(korean, ink, kHeight);
        return korean.glyphs[5].spaced;
    };
    const struct {
        const char* what;
        int gap, width;
        bool spaced;
    } cases[] = {
        {"as wide as the spaces read", 12, 30, true},
        {"a little narrower", 10, 30, true},
        {"under a quarter of the line's height", 8, 30, false},
        {"a box over part of its syllable's ink", 12, 20, false},
        {"a box far past the ink before it", 30, 30, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(spaced(c.gap, c.width), c.spaced);
    }
}

TEST(KoreanSpaces, ALineWithoutASpaceReadBetweenSyllablesGivesNoMeasure) {
    // Every gap as wide as a space would be, but none read as one to hold it against.
    EXPECT_EQ(spacedByLineGaps(u"알 수 없 는", "Liberation Mono", false, 16, 1, "알수없는"),
              "알수없는");
}

}  // namespace
}  // namespace lv::sim::recognition
