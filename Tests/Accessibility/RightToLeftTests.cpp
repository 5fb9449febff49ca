// Sentences over right-to-left text: in a native text area holding only Hebrew or only Arabic,
// and in a page whose direction is right to left, a point over a word copies the sentence that
// holds the word, and its highlight lies over that sentence as drawn.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Accessibility/AccessibilityReader.hpp"
#include "Core/Utf16.hpp"
#include "Platform/Platform.hpp"
#include "Support/WebPageTest.hpp"

namespace lv::test {
namespace {

const std::u16string kHebrew = u"זה המשפט הראשון. זה המשפט השני. וזה המשפט השלישי.";
const std::u16string kArabic =
    u"هذه هي الجملة الأولى. هذه هي الجملة الثانية. وهذه هي الجملة الثالثة.";

// A word and the sentence a point over it must copy.
struct Row {
    std::u16string word, sentence;
};

const std::vector<Row> kRightToLeftRows = {
    {u"הראשון", u"זה המשפט הראשון."},        {u"השני", u"זה המשפט השני."},
    {u"השלישי", u"וזה המשפט השלישי."},       {u"الأولى", u"هذه هي الجملة الأولى."},
    {u"الثانية", u"هذه هي الجملة الثانية."}, {u"الثالثة", u"وهذه هي الجملة الثالثة."},
};

bool holds(Rect outer, Rect inner) {
    outer = outer.insetBy(-0.5, -0.5);
    return outer.minX() <= inner.minX() && inner.maxX() <= outer.maxX() &&
           outer.minY() <= inner.minY() && inner.maxY() <= outer.maxY();
}

Rect unionOf(const std::vector<Rect>& rects) {
    Rect all = Rect::null();
    for (const Rect& r : rects)
        all = all.unionWith(r);
    return all;
}

class RightToLeftTest : public WebPageTest {
protected:
    // The highlight covers the word and stays inside the sentence's paragraph.
    static void expectOver(const TextTarget& target, Rect word, Rect paragraph) {
        const Rect all = unionOf(target.rects);
        EXPECT_TRUE(holds(all, word)) << "word " << word.minX() << "+" << word.width()
                                      << ", highlight " << all.minX() << "+" << all.width();
        EXPECT_TRUE(holds(paragraph, all));
    }
};

TEST_F(RightToLeftTest, NativeTextAreasCopyTheSentenceUnderThePoint) {
    auto& app = sim().addApplication("com.apple.TextEdit", "TextEdit");
    auto window = app.addWindow("Notes", Rect(0, 25, 800, 600));
    auto hebrew = window->add(sim::makeTextElement("AXTextArea", Rect(20, 80, 640, 40), kHebrew));
    auto arabic = window->add(sim::makeTextElement("AXTextArea", Rect(20, 160, 640, 40), kArabic));
    for (const Row& row : kRightToLeftRows) {
        SCOPED_TRACE(toUtf8(row.word));
        auto& area = row.word.find_first_of(u"אבגדהוזחטיכלמנסעפצקרשת") != std::u16string::npos
                         ? *hebrew
                         : *arabic;
        const auto at = area.value().find(row.word);
        ASSERT_NE(at, std::u16string::npos);
        Rect word = area.layout().boundsOf(Range{std::int64_t(at), std::int64_t(row.word.size())});
        word.origin.x += area.frame.minX(), word.origin.y += area.frame.minY();
        const auto target =
            reader.read(area.handle(), Point{word.midX(), word.midY()}, SelectionUnit::sentence());
        ASSERT_TRUE(target);
        EXPECT_EQ(toUtf8(target->text), toUtf8(row.sentence));
        expectOver(*target, word, area.frame);
    }
}

TEST_F(RightToLeftTest, PagesCopyTheSentenceUnderThePoint) {
    fixture("web-rtl.html");
    std::vector<Row> rows = kRightToLeftRows;
    // A left-to-right line with a Hebrew word inside.
    rows.push_back({u"שלום", u"A line with שלום inside it."});
    rows.push_back({u"next", u"The next sentence."});
    auto& ax = platform::accessibility();
    for (const Row& row : rows) {
        SCOPED_TRACE(toUtf8(row.word));
        const auto word = web->boundsOfText(row.word);
        ASSERT_TRUE(word);
        const Point point{word->midX(), word->midY()};
        auto hit = ax.elementAtPosition(ax.systemWide(), float(point.x), float(point.y));
        ASSERT_TRUE(hit);
        const auto result = reader.chromiumTarget(*hit, point, SelectionUnit::sentence());
        ASSERT_TRUE(result.target);
        EXPECT_EQ(toUtf8(result.target->text), toUtf8(row.sentence));
        const auto paragraph = sim::simElement(*hit)->parentElement();
        ASSERT_TRUE(paragraph);
        expectOver(*result.target, *word, paragraph->frame);
    }
}

}  // namespace
}  // namespace lv::test
