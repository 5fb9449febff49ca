#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "Platform/Sim/Recognition/KoreanSpaces.hpp"
#include "Support/MadeUpReadings.hpp"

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

}  // namespace
}  // namespace lv::sim::recognition
