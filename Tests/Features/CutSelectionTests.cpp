/*
 * Checks when a selected range may stand for an expected text. One table feeds
 * CutSelection::exactRange a text, a selection and the wording wanted. Blanks at either end of the
 * selection are narrowed away, and what remains must equal that wording exactly; the answer is
 * then the narrowed range, otherwise nothing.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include "Features/Selection/CutSelection.hpp"
#include "Support/SimTest.hpp"

namespace lv::test {
namespace {

// Any positive number added to this overflows a signed 64-bit integer, so location 13 with this
// length has no computable end; the bounds check has to refuse it without forming that sum.
constexpr std::int64_t kLargestLocation = std::numeric_limits<std::int64_t>::max();

// Ranges are {location, length} in UTF-16 units, so an emoji outside the basic plane counts as
// two. An empty answer means the selection is refused.
struct ExactRangeCase {
    const char* name;
    std::u16string text;
    Range selected;
    std::u16string expected;
    std::optional<Range> answer;
};

// The blank set comes from the platform's text service, so the table runs on a simulated desktop.
using CutSelectionTest = SimTest;

// The selection comes from another process, so every malformed range must be refused without
// touching the text.
TEST_F(CutSelectionTest, exactRangeAnswersTheExpectedTextInsideTheSelectionOrNothing) {
    // This holds 21 units: "Hello world." fills 0 to 11, a space sits at 12 and "Bye now." fills
    // 13 to 20. Location 21 is therefore already outside.
    const std::u16string text = u"Hello world. Bye now.";
    const ExactRangeCase cases[] = {
        {"exact selection", text, {0, 12}, u"Hello world.", Range{0, 12}},
        {"selection ends at the text's end", text, {13, 8}, u"Bye now.", Range{13, 8}},
        {"trailing blank narrowed", text, {0, 13}, u"Hello world.", Range{0, 12}},
        {"blanks and newline on both sides", u"A.\n Hi.\t\nB.", {2, 7}, u"Hi.", Range{4, 3}},
        {"no-break and ideographic spaces", u"\u00A0Hi.\u3000", {0, 5}, u"Hi.", Range{1, 3}},
        {"UTF-16 offsets after an emoji",
         u"\U0001F600 Smile \U0001F600.",
         {2, 10},
         u"Smile \U0001F600.",
         Range{3, 9}},
        {"selection holds more than the text", text, {0, 15}, u"Hello world.", std::nullopt},
        {"selection holds less than the text", text, {0, 11}, u"Hello world.", std::nullopt},
        {"different letters", text, {0, 12}, u"Hello World.", std::nullopt},
        {"inner blanks are not trimmed", u"Hello  world.", {0, 13}, u"Hello world.", std::nullopt},
        {"empty expected text", text, {0, 12}, u"", std::nullopt},
        {"negative location", text, {-1, 13}, u"Hello world.", std::nullopt},
        {"empty selection", text, {0, 0}, u"Hello world.", std::nullopt},
        {"negative length", text, {12, -12}, u"Hello world.", std::nullopt},
        {"location at the end", text, {21, 1}, u".", std::nullopt},
        {"location past the end", text, {40, 3}, u"Bye", std::nullopt},
        {"selection one past the end", text, {13, 9}, u"Bye now.", std::nullopt},
        {"huge length would overflow", text, {13, kLargestLocation}, u"Bye now.", std::nullopt},
        {"huge location", text, {kLargestLocation, 1}, u"H", std::nullopt},
        {"empty text", u"", {0, 1}, u"H", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CutSelection::exactRange(c.text, c.selected, c.expected), c.answer);
    }
}

}  // namespace
}  // namespace lv::test
