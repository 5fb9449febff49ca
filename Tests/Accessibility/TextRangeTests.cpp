/*
 * Resolves a position in a UTF-16 text to the sentence, run of sentences or paragraph around it,
 * and compares the answers with fixed tables and with a slow walk over the tokens. A text, an
 * index and a unit go into `TextRange::range`, and the optional range that comes back is compared
 * directly or cut out of the text by `pieceOf`. Offsets and lengths count UTF-16 units, so an
 * emoji outside the BMP takes two. Sentences come from a tokenizer held per thread, which needs
 * `setString` before its tokens are read. The last tests use that tokenizer from several threads
 * at once.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <latch>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "Accessibility/AccessibilityReader.hpp"
#include "Accessibility/TextRange.hpp"
#include "Core/Utf16.hpp"
#include "Platform/Platform.hpp"
#include "Support/SimTest.hpp"

namespace lv::test {
namespace {

using platform::SubstringEnumeration;

// Adds no state or setup of its own, so whatever the tests share comes from `SimTest`.
class TextRangeTest : public SimTest {};

// The piece of `text` that a range names, or "<none>", so that failures read as text.
std::string pieceOf(const std::u16string& text, const std::optional<Range>& range) {
    if (!range) return "<none>";
    // Checked before `substr`, which throws when the start lies past the end and silently shortens
    // a length that is too long. A wrong range could otherwise end the test or print as a correct
    // piece.
    if (range->location < 0 || range->length < 0 || range->end() > std::int64_t(text.size()))
        return "<out of bounds>";
    // The cut is made in UTF-16, where the range's offsets apply, and converted to UTF-8
    // afterwards. The other order would shift positions after any non-ASCII character.
    return toUtf8(text.substr(std::size_t(range->location), std::size_t(range->length)));
}

// Answers the first occurrence. A missing needle records a failure but does not stop the test:
// `npos` is then returned as -1, an index that lies outside the text.
std::int64_t indexOf(const std::u16string& text, const std::u16string& needle) {
    auto at = text.find(needle);
    EXPECT_NE(at, std::u16string::npos) << toUtf8(needle);
    return std::int64_t(at);
}

// --- SelectionUnit ---------------------------------------------------------------------------

TEST_F(TextRangeTest, SelectionUnitEqualityComparesCaseAndPayload) {
    // A NaN is unequal to itself, so two range units built from the same NaN coordinate must
    // compare unequal. That pins equality to comparing numbers, not bytes.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        SelectionUnit a, b;
        bool equal;
    };
    const Case cases[] = {
        {SelectionUnit::sentence(), SelectionUnit::sentence(), true},
        {SelectionUnit::paragraph(), SelectionUnit::paragraph(), true},
        {SelectionUnit::sentence(), SelectionUnit::paragraph(), false},
        {SelectionUnit::sentenceSpan(2), SelectionUnit::sentenceSpan(2), true},
        {SelectionUnit::sentenceSpan(2), SelectionUnit::sentenceSpan(3), false},
        // Same selection, different case: a span of one is not the case `sentence`.
        {SelectionUnit::sentenceSpan(1), SelectionUnit::sentence(), false},
        {SelectionUnit::range({1, 2}), SelectionUnit::range({1, 2}), true},
        {SelectionUnit::range({1, 2}), SelectionUnit::range({1, 3}), false},
        {SelectionUnit::range({1, 2}), SelectionUnit::range({0, 2}), false},
        {SelectionUnit::range({nan, 2}), SelectionUnit::range({nan, 2}), false},
        {SelectionUnit::range({0, 0}), SelectionUnit::sentenceSpan(0), false},
    };
    for (const auto& c : cases) {
        // Checked in both orders, because equality that looked at one side's case alone could pass
        // one way and fail the other.
        EXPECT_EQ(c.a == c.b, c.equal) << c.a.caseName() << " vs " << c.b.caseName();
        EXPECT_EQ(c.b == c.a, c.equal) << c.b.caseName() << " vs " << c.a.caseName();
    }
    // `EXPECT_STREQ` compares the characters; `EXPECT_EQ` on C strings would compare their
    // addresses.
    EXPECT_STREQ(SelectionUnit::sentence().caseName(), "sentence");
    EXPECT_STREQ(SelectionUnit::paragraph().caseName(), "paragraph");
    EXPECT_STREQ(SelectionUnit::sentenceSpan(2).caseName(), "sentenceSpan");
    EXPECT_STREQ(SelectionUnit::range({1, 2}).caseName(), "range");
}

// --- TextRange::range ------------------------------------------------------------------------

TEST_F(TextRangeTest, IndexOutsideTextOrPointToPointUnitGivesNoRange) {
    // The text has 19 units, so 0 to 18 are valid and 19, its length, is the first index past the
    // end.
    const std::u16string text = u"One fish. Two fish.";
    const std::int64_t length = std::int64_t(text.size());
    const SelectionUnit units[] = {SelectionUnit::sentence(), SelectionUnit::paragraph(),
                                   SelectionUnit::sentenceSpan(3), SelectionUnit::range({10, 10})};
    for (const auto& unit : units) {
        // The two extreme values catch index arithmetic that overflows, or a negative index that
        // turns into a huge unsigned one.
        for (std::int64_t index :
             {std::int64_t(-1), length, length + 7, std::numeric_limits<std::int64_t>::min(),
              std::numeric_limits<std::int64_t>::max()})
            EXPECT_EQ(TextRange::range(text, index, unit), std::nullopt)
                << unit.caseName() << " at " << index;
        // In an empty text even index 0 is out of range, since it equals the length.
        EXPECT_EQ(TextRange::range(u"", 0, unit), std::nullopt) << unit.caseName();
    }
    // The point-to-point unit holds two coordinates that a plain text cannot place, so it gives no
    // range at valid indices either.
    for (std::int64_t index = 0; index < length; ++index)
        EXPECT_EQ(TextRange::range(text, index, SelectionUnit::range({0, 0})), std::nullopt);
}

TEST_F(TextRangeTest, SentencesAndRunsOfSentences) {
    const std::u16string text = u"One fish. Two fish. Red fish.";
    // This is 11: the sentences start at 0, 10 and 20, with spaces at 9 and 19. The middle token
    // is {10, 10} with its space and the sentence {10, 9} without it.
    const std::int64_t onTwo = indexOf(text, u"wo");
    struct Case {
        std::int64_t index;
        SelectionUnit unit;
        const char* expected;
    };
    // A span counts forward from the sentence under the index and does not look back. From index
    // 11 a count of 2 gives {10, 19}. Counts of 1, 0 and -4 act as a single sentence, and a count
    // larger than what is left stops at the end of the text.
    const Case cases[] = {
        {onTwo, SelectionUnit::sentence(), "Two fish."},
        {onTwo, SelectionUnit::sentenceSpan(2), "Two fish. Red fish."},
        {onTwo, SelectionUnit::sentenceSpan(5), "Two fish. Red fish."},  // the text runs out
        {onTwo, SelectionUnit::sentenceSpan(1), "Two fish."},
        {onTwo, SelectionUnit::sentenceSpan(0), "Two fish."},
        {onTwo, SelectionUnit::sentenceSpan(-4), "Two fish."},
        {0, SelectionUnit::sentence(), "One fish."},
        {0, SelectionUnit::sentenceSpan(2), "One fish. Two fish."},
        // The space after a sentence belongs to its token.
        {indexOf(text, u" Two"), SelectionUnit::sentence(), "One fish."},
        {indexOf(text, u" Two"), SelectionUnit::sentenceSpan(2), "One fish. Two fish."},
        {std::int64_t(text.size()) - 1, SelectionUnit::sentence(), "Red fish."},
        {std::int64_t(text.size()) - 1, SelectionUnit::sentenceSpan(3), "Red fish."},
        {onTwo, SelectionUnit::paragraph(), "One fish. Two fish. Red fish."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(pieceOf(text, TextRange::range(text, c.index, c.unit)), c.expected)
            << c.unit.caseName() << " at " << c.index;
}

TEST_F(TextRangeTest, ParagraphsEndAtTheirSeparators) {
    struct Case {
        std::u16string text;
        std::int64_t index;
        const char* expected;
    };
    // A separator belongs to the paragraph it closes. "First para." has 11 units, so index 11 is
    // the newline and still answers the first paragraph, while 12 is the first letter of the
    // second. In "Alpha\r\nBeta" both 5 and 6 lie in the two-unit separator, and Beta starts at 7.
    const Case cases[] = {
        {u"First para.\nSecond para.", 11, "First para."},  // on the newline itself
        {u"First para.\nSecond para.", 12, "Second para."},
        {u"A\n\nB", 2, "<none>"},  // an empty line trims to nothing
        {u"Alpha\r\nBeta", 5, "Alpha"},
        {u"Alpha\r\nBeta", 6, "Alpha"},  // CR LF ends one paragraph
        {u"Alpha\r\nBeta", 7, "Beta"},
        {u"Alpha\rBeta", 6, "Beta"},
        {u"Alpha\u2029Beta", 5, "Alpha"},
        {u"Alpha\u2029Beta", 6, "Beta"},
        // Line separators and NEL break lines, not paragraphs.
        {u"Alpha\u2028Beta", 7, "Alpha\u2028Beta"},
        {u"Alpha\u0085Beta", 1, "Alpha\u0085Beta"},
        {u"  \tIndented.  \n", 0, "Indented."},
        {u"\n\n", 1, "<none>"},
    };
    for (const auto& c : cases) {
        auto result = TextRange::range(c.text, c.index, SelectionUnit::paragraph());
        // The expected literal goes through UTF-16 and back, so both sides come out of the same
        // conversion and are compared as strings, not as pointers.
        EXPECT_EQ(pieceOf(c.text, result), toUtf8(toUtf16(c.expected)))
            << toUtf8(c.text) << " at " << c.index;
    }
}

TEST_F(TextRangeTest, PlatformEnumeratesLinesAndParagraphsAtItsSeparators) {
    // The offsets behind the tables below: a 0, b 2, c 4, d 7, e 9, f 11, g 13. One separator
    // follows each letter but the last; CR LF after c takes two units, the others one.
    const std::u16string text = u"a\nb\rc\r\nd\u2028e\u2029f\u0085g";
    // Collects the pairs in the order of the visits; answering false lets the enumeration go on to
    // the end of the text.
    auto enumerate = [&](SubstringEnumeration unit) {
        std::vector<std::pair<Range, Range>> out;
        platform::text().enumerateSubstrings(text, Range{0, std::int64_t(text.size())}, unit,
                                             [&](Range substring, Range enclosing) {
                                                 out.emplace_back(substring, enclosing);
                                                 return false;
                                             });
        return out;
    };
    using Pairs = std::vector<std::pair<Range, Range>>;
    // The first range of a pair leaves the separator out and the second includes it, so the second
    // ranges tile the text. For c that is {4, 1} inside {4, 3}, because CR LF counts as one break.
    // The last line has no separator, so its two ranges are equal.
    EXPECT_EQ(enumerate(SubstringEnumeration::byLines), (Pairs{{{0, 1}, {0, 2}},
                                                               {{2, 1}, {2, 2}},
                                                               {{4, 1}, {4, 3}},
                                                               {{7, 1}, {7, 2}},
                                                               {{9, 1}, {9, 2}},
                                                               {{11, 1}, {11, 2}},
                                                               {{13, 1}, {13, 1}}}));
    // U+2028 and U+0085 stay inside a paragraph. So d, the line separator and e form {7, 3}, and
    // U+2029 extends the enclosing range to {7, 4}; f, NEL and g form {11, 3}.
    EXPECT_EQ(enumerate(SubstringEnumeration::byParagraphs), (Pairs{{{0, 1}, {0, 2}},
                                                                    {{2, 1}, {2, 2}},
                                                                    {{4, 1}, {4, 3}},
                                                                    {{7, 3}, {7, 4}},
                                                                    {{11, 3}, {11, 3}}}));

    // Answering true stops the enumeration at once.
    int visits = 0;
    // A full walk by lines visits seven pieces here, so a count of one can only come from stopping
    // at the first answer.
    platform::text().enumerateSubstrings(text, Range{0, std::int64_t(text.size())},
                                         SubstringEnumeration::byLines, [&](Range, Range) {
                                             ++visits;
                                             return true;
                                         });
    EXPECT_EQ(visits, 1);
}

TEST_F(TextRangeTest, BlankSetIsWhitespaceAndNewlinesAndNeverASurrogate) {
    const char16_t blanks[] = {u' ',      u'\t',     u'\n',     u'\v',     u'\f',     u'\r',
                               u'\u0085', u'\u00A0', u'\u1680', u'\u2000', u'\u200A', u'\u2028',
                               u'\u2029', u'\u202F', u'\u205F', u'\u3000'};
    // The set is narrower than "invisible": NUL, U+001C, U+001F and the zero-width characters
    // U+200B, U+FEFF and U+180E are not blank. The last two values are the halves of a cat emoji.
    // `isBlank` sees one unit at a time, so calling a half blank would let trimming cut emoji
    // apart.
    const char16_t notBlanks[] = {
        u'a',      u'.',      u'\u0000', u'\u001C',        u'\u001F',
        u'\u200B', u'\uFEFF', u'\u180E', char16_t(0xD83D), char16_t(0xDC08)};
    for (char16_t c : blanks)
        EXPECT_TRUE(platform::text().isBlank(c)) << "U+" << std::hex << int(c);
    for (char16_t c : notBlanks)
        EXPECT_FALSE(platform::text().isBlank(c)) << "U+" << std::hex << int(c);
}

TEST_F(TextRangeTest, TrimmingDropsBlankEndsButKeepsSurrogates) {
    struct Case {
        std::u16string text;
        Range range;
        // `nullopt` stands for a range with nothing left after trimming and for one that does not
        // fit the text. Neither is reported as an empty range.
        std::optional<Range> expected;
    };
    // Trimming moves both ends inwards over blank units. In "  ab \n" the range {0, 6} loses two
    // units in front and two behind, leaving {2, 2}. With the emoji between two spaces, {0, 4}
    // becomes {1, 2}, both halves kept.
    const Case cases[] = {
        {u"  ab \n", {0, 6}, Range{2, 2}},
        {u"ab", {0, 2}, Range{0, 2}},
        {u"ab", {1, 0}, std::nullopt},
        {u" \t\u00A0\u2028\u3000", {0, 5}, std::nullopt},
        {u"\U0001F408", {0, 2}, Range{0, 2}},
        {u" \U0001F408 ", {0, 4}, Range{1, 2}},
        // A lone half of a pair is still not blank, so a cut through an emoji keeps it.
        {u"\U0001F408 ", {1, 2}, Range{1, 1}},
        {u" \xD83D", {0, 2}, Range{1, 1}},
        {u"\u200Bx\u200B", {0, 3}, Range{0, 3}},  // zero-width space is not in the set
        {u"ab", {-1, 2}, std::nullopt},
        {u"ab", {1, 5}, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TextRange::trimmed(c.text, c.range), c.expected)
            << toUtf8(c.text) << " {" << c.range.location << ", " << c.range.length << "}";
}

TEST_F(TextRangeTest, ResultsNeverBeginOrEndWithBlanks) {
    struct Case {
        std::u16string text;
        // The index is the first occurrence of this text, so a tab here places the lookup on a
        // blank.
        std::u16string at;
        SelectionUnit unit;
        const char* expected;
    };
    // Trimming touches the outer ends alone: the span of 9 keeps the blanks and newlines between
    // its two sentences. An index on the blanks after "Words." still finds that sentence, because
    // they belong to its token. A text of nothing but blanks has no range for any of the three
    // units tried.
    const Case cases[] = {
        {u"First one.   \n\n  Second one.\t\n", u"First", SelectionUnit::sentence(), "First one."},
        {u"First one.   \n\n  Second one.\t\n", u"Second", SelectionUnit::sentence(),
         "Second one."},
        {u"First one.   \n\n  Second one.\t\n", u"First", SelectionUnit::sentenceSpan(9),
         "First one.   \n\n  Second one."},
        {u"Hello.\u00A0\u00A0\u3000World.", u"Hello", SelectionUnit::sentence(), "Hello."},
        {u"\U0001F408 starts here. Ends with \U0001F431", u"starts", SelectionUnit::sentence(),
         "\U0001F408 starts here."},
        {u"\U0001F408 starts here. Ends with \U0001F431", u"Ends", SelectionUnit::sentence(),
         "Ends with \U0001F431"},
        {u"\U0001F408 starts here. Ends with \U0001F431", u"Ends", SelectionUnit::paragraph(),
         "\U0001F408 starts here. Ends with \U0001F431"},
        {u"Words.   \t\u00A0 \u2028  ", u"\t", SelectionUnit::sentence(), "Words."},
        {u" \t\u00A0\u2028 ", u"\t", SelectionUnit::sentence(), "<none>"},
        {u" \t\u00A0\u2028 ", u"\t", SelectionUnit::sentenceSpan(2), "<none>"},
        {u" \t\u00A0\u2028 ", u"\t", SelectionUnit::paragraph(), "<none>"},
    };
    for (const auto& c : cases) {
        const std::int64_t at = indexOf(c.text, c.at);
        auto result = TextRange::range(c.text, at, c.unit);
        EXPECT_EQ(pieceOf(c.text, result), toUtf8(toUtf16(c.expected)))
            << toUtf8(c.text) << " at " << at << " " << c.unit.caseName();
        if (result) {
            EXPECT_FALSE(platform::text().isBlank(c.text[std::size_t(result->location)]));
            EXPECT_FALSE(platform::text().isBlank(c.text[std::size_t(result->end() - 1)]));
        }
    }
}

// The self-check's Korean row: a sentence that starts with an emoji outside the BMP.
TEST_F(TextRangeTest, KoreanSentenceWithEmojiFromEveryIndexInside) {
    const std::u16string text =
        u"고양이가 귀엽습니다. 🐈 다음 문장에는 이모지가 있습니다! 세 번째 문장입니다.";
    const std::u16string expected = u"🐈 다음 문장에는 이모지가 있습니다!";
    const std::int64_t start = indexOf(text, expected);
    // The length is taken from the UTF-16 string, so the leading emoji counts as two.
    const Range want{start, std::int64_t(expected.size())};
    // An `ASSERT`, because the lookups below would prove nothing about surrogates if the sentence
    // did not start with one.
    ASSERT_EQ(text[std::size_t(start)], 0xD83D);  // the sentence begins with a surrogate pair

    const std::int64_t needle = indexOf(text, u"이모지");
    // The three indices are the three syllables of the needle, one unit each.
    for (std::int64_t i = needle; i < needle + 3; ++i)
        EXPECT_EQ(TextRange::range(text, i, SelectionUnit::sentence()), want) << i;
    // This includes `start + 1`, the second half of the emoji's pair: an index in the middle of a
    // character must still find the whole sentence.
    for (std::int64_t i = want.location; i < want.end(); ++i)
        EXPECT_EQ(TextRange::range(text, i, SelectionUnit::sentence()), want) << i;

    EXPECT_EQ(pieceOf(text, TextRange::range(text, 0, SelectionUnit::sentence())),
              "고양이가 귀엽습니다.");
    EXPECT_EQ(pieceOf(text, TextRange::range(text, needle, SelectionUnit::sentenceSpan(2))),
              "🐈 다음 문장에는 이모지가 있습니다! 세 번째 문장입니다.");
    // The text has no separator and no blank at either end, so its paragraph is the full text.
    EXPECT_EQ(pieceOf(text, TextRange::range(text, needle, SelectionUnit::paragraph())),
              toUtf8(text));
}

TEST_F(TextRangeTest, LongWrappingSentenceIsOneSentence) {
    // The text contains no line break. Visual wrapping is a matter of layout and must not affect
    // the result; the second sentence shows that the range stops at the full stop.
    const std::u16string text =
        u"This longer sentence wraps across several visual lines so that the highlight should "
        u"follow only the selected text. Another sentence follows.";
    EXPECT_EQ(
        pieceOf(text, TextRange::range(text, indexOf(text, u"longer"), SelectionUnit::sentence())),
        "This longer sentence wraps across several visual lines so that the highlight "
        "should follow only the selected text.");
}

// --- The tokenizer's random access ------------------------------------------------------------

// A text that exercises many sentence rules: abbreviations, numbers, quotes and brackets after
// terminators, lower case after a full stop, CJK and Devanagari terminators, emoji, supplementary
// letters, combining and format characters next to terminators, every separator, runs of blanks.
// Without separators it is one long paragraph.
std::u16string variedText(std::size_t pieces, unsigned seed, bool separators = true) {
    // Some pieces end without a blank or a terminator, so random neighbours run together and form
    // contexts that no single piece contains.
    const std::u16string parts[] = {
        u"Mr. Smith paid $3.50 for it. ",
        u"Is it? Yes! ",
        u"\"Quoted.\" Then (bracketed.) more. ",
        u"etc. and lower case goes on. ",
        u"猫がいます。犬もいます！",
        u"यह वाक्य है। दूसरा।",
        u"🐈 cat 🐱! ",
        u"   \t  ",
        u"No terminator here",
        u"Ellipsis... next one. ",
        u"U.S.A. is long. ",
        u"Wait?! Really?!? ",
        u"고양이가 귀엽습니다. ",
        u"x.)Y and x.Y and 1.Z. ",
        u"i.e. Something else. ",
        u"end.\u00A0Next one. ",
        u"wow!Now. ",
        u"ok.  \t Two. ",
        u"x. \u0301Y. ",
        u"a.\u200DB. ",
        u"猫。犬。 ",
        u"'Quote.' Next. ",
        u"ABC. DEF. ",
        u"\U0001D400bold. \U0001D401next. ",
        u"3.14. Pi. ",
        u"(Really?) Yes. ",
        u"end.\u2019 \u00C9cole. ",
    };
    // Kept apart from `parts` and numbered after them, so that leaving them out just shortens the
    // range of choices.
    const std::u16string withSeparators[] = {
        u"Line one\nline two\r\nline three\u2028four\u2029five\u0085six. ",
        u"\n\n",
        u"Ends.\rStarts. ",
        u"Ends.\r\nStarts. ",
    };
    // The standard fixes the numbers `mt19937` yields for a seed, but not how the distribution
    // maps them. A seed therefore repeats its text with one standard library and may give another
    // text with a different one. The tests hold for whatever text comes out and do not expect
    // fixed contents.
    std::mt19937 rng(seed);
    const std::size_t choices = std::size(parts) + (separators ? std::size(withSeparators) : 0);
    // Both bounds are inclusive, hence the -1.
    std::uniform_int_distribution<std::size_t> pick(0, choices - 1);
    std::u16string text;
    for (std::size_t i = 0; i < pieces; ++i) {
        const std::size_t k = pick(rng);
        // Numbers past `parts` select from the second list. With 27 parts, 28 means
        // `withSeparators[1]`, the two newlines.
        text += k < std::size(parts) ? parts[k] : withSeparators[k - std::size(parts)];
    }
    return text;
}

// The tokenizer answers the token under an index without reading the text from its start; it
// must answer exactly the token that a walk from the start finds.
TEST_F(TextRangeTest, RandomAccessTokenEqualsTheTokenFoundFromTheStart) {
    struct Case {
        unsigned seed;
        bool separators;
    };
    for (const Case c : {Case{7, true}, Case{8, false}, Case{9, false}}) {
        SCOPED_TRACE(testing::Message() << "seed " << c.seed << " separators " << c.separators);
        const std::u16string text = variedText(400, c.seed, c.separators);
        const std::int64_t length = std::int64_t(text.size());
        auto& tokenizer = TextRange::sentenceTokenizer();
        // Set once for this text. The enumerations and lookups below rely on it, so nothing in
        // between may give this thread's tokenizer another string.
        tokenizer.setString(text);

        // The tokens from the start tile the text.
        std::vector<Range> tokens;
        tokenizer.enumerateTokens(Range{0, length}, [&](Range token) {
            tokens.push_back(token);
            return false;
        });
        // Fatal, because `front()` and `back()` on an empty vector are undefined.
        ASSERT_FALSE(tokens.empty());
        EXPECT_EQ(tokens.front().location, 0);
        EXPECT_EQ(tokens.back().end(), length);
        for (std::size_t i = 1; i < tokens.size(); ++i)
            ASSERT_EQ(tokens[i].location, tokens[i - 1].end()) << i;
        // Guards against a hollow pass: a tokenizer that answered the whole text as one token
        // would satisfy the tiling checks above.
        ASSERT_GT(tokens.size(), 300u);

        // The reference answer, found by a linear scan. It dereferences the result without
        // comparing it to the end, which relies on the tokens tiling the text and on an index from
        // 0 to `length - 1`.
        auto holder = [&](std::int64_t index) {
            return *std::find_if(tokens.begin(), tokens.end(),
                                 [&](const Range& t) { return t.contains(index); });
        };

        // Every index, in shuffled order so that earlier lookups leave the iterator anywhere.
        std::vector<std::int64_t> indices(static_cast<std::size_t>(length));
        for (std::int64_t i = 0; i < length; ++i)
            indices[std::size_t(i)] = i;
        std::shuffle(indices.begin(), indices.end(), std::mt19937(c.seed));
        for (std::int64_t index : indices)
            ASSERT_EQ(tokenizer.tokenRange(index), holder(index)) << index;

        // An enumeration from anywhere starts with the token that holds its first index and
        // goes on with the tokens of the walk from the start.
        for (std::int64_t index = 1; index < length; index += 97) {
            std::vector<Range> from;
            tokenizer.enumerateTokens(Range{index, length - index}, [&](Range token) {
                from.push_back(token);
                // Answers true on the fourth token, which ends the enumeration there.
                return from.size() == 4;
            });
            auto at = std::find(tokens.begin(), tokens.end(), holder(index));
            // Near the end of the text fewer than four tokens remain, so the expected list shrinks
            // too: with two left, it holds two.
            std::vector<Range> expected(at, at + std::min<std::ptrdiff_t>(4, tokens.end() - at));
            ASSERT_EQ(from, expected) << index;
        }
        // The first index before the text and the first one after it have no token.
        EXPECT_EQ(tokenizer.tokenRange(-1), std::nullopt);
        EXPECT_EQ(tokenizer.tokenRange(length), std::nullopt);
    }
}

// The function against a literal reading of its rules, enumerating tokens from the beginning.
TEST_F(TextRangeTest, RangesMatchAWalkFromTheStartOfAVariedText) {
    // With separators, paragraph breaks occur among the sentences; without them the tokenizer
    // faces one long paragraph.
    for (bool separators : {true, false}) {
        SCOPED_TRACE(separators ? "with separators" : "one paragraph");
        const std::u16string text = variedText(250, 3, separators);
        const std::int64_t length = std::int64_t(text.size());
        std::vector<Range> tokens;
        {
            auto& tokenizer = TextRange::sentenceTokenizer();
            tokenizer.setString(text);
            // The tokens are copied out before the comparisons start, so the expected values do
            // not depend on what later calls do with the tokenizer.
            tokenizer.enumerateTokens(Range{0, length}, [&](Range token) {
                tokens.push_back(token);
                return false;
            });
        }
        // A sentence is the token holding the index, trimmed. A token of blanks alone therefore
        // gives no sentence.
        auto sentenceAt = [&](std::int64_t index) -> std::optional<Range> {
            for (const Range& t : tokens)
                if (t.contains(index)) return TextRange::trimmed(text, t);
            return std::nullopt;
        };
        // Starts at the trimmed sentence, skips the tokens that end at or before it, then takes
        // `count` tokens or as many as exist. In "One fish. Two fish. Red fish." with index 11 and
        // count 2, the base is {10, 9}. Token {0, 10} is skipped, {10, 10} and {20, 9} are
        // counted, the end becomes 29 and the result is {10, 19}.
        auto spanAt = [&](std::int64_t index, std::int64_t count) -> std::optional<Range> {
            auto base = sentenceAt(index);
            // Counts below two mean the sentence itself, and an index without a sentence has no
            // span either.
            if (count < 2 || !base) return base;
            std::int64_t end = base->end(), counted = 0;
            bool started = false;
            for (const Range& t : tokens) {
                if (!started && t.end() <= base->location) continue;
                started = true;
                end = t.end();
                if (++counted >= count) break;
            }
            // Trimmed again, because the last token counted brings its trailing blanks with it.
            return TextRange::trimmed(text, Range{base->location, end - base->location});
        };
        for (std::int64_t index = 0; index < length; index += 1) {
            ASSERT_EQ(TextRange::range(text, index, SelectionUnit::sentence()), sentenceAt(index))
                << index;
            // Sentences are compared at every index, spans at one in seven: each span scans the
            // token list from its start, and three counts are tried.
            if (index % 7 == 0) {
                for (std::int64_t count : {2, 3, 40})
                    ASSERT_EQ(TextRange::range(text, index, SelectionUnit::sentenceSpan(count)),
                              spanAt(index, count))
                        << index << " count " << count;
            }
        }
    }
}

// --- The per-thread tokenizer ----------------------------------------------------------------

TEST_F(TextRangeTest, EachThreadKeepsItsOwnTokenizer) {
    platform::SentenceTokenizer* mainTokenizer = &TextRange::sentenceTokenizer();
    EXPECT_EQ(&TextRange::sentenceTokenizer(), mainTokenizer);
    // Both classes hand out the same object on one thread, so a string set through one is seen
    // through the other.
    EXPECT_EQ(&AccessibilityReader::sentenceTokenizer(), mainTokenizer);

    // Both threads hold their tokenizer at the same time, so an address cannot be reused.
    std::latch bothHaveOne(2);
    // Indexed by thread, then by first and second look. Each thread writes its own row, and the
    // rows are read after both joins, so no lock is needed. The addresses are compared and not
    // dereferenced.
    platform::SentenceTokenizer* seen[2][2] = {};
    auto work = [&](int k) {
        seen[k][0] = &AccessibilityReader::sentenceTokenizer();
        bothHaveOne.arrive_and_wait();
        // The result is dropped on purpose: the call stands between the two looks to show that
        // computing a range does not replace the thread's tokenizer.
        TextRange::range(u"Some text. More.", 3, SelectionUnit::sentence());
        seen[k][1] = &TextRange::sentenceTokenizer();
    };
    std::thread a(work, 0), b(work, 1);
    a.join();
    b.join();
    EXPECT_NE(seen[0][0], seen[1][0]);
    EXPECT_EQ(seen[0][0], seen[0][1]);
    EXPECT_EQ(seen[1][0], seen[1][1]);
    EXPECT_NE(seen[0][0], mainTokenizer);
    EXPECT_NE(seen[1][0], mainTokenizer);
}

TEST_F(TextRangeTest, ThreadsComputingAtOnceGetTheSameAnswersAsOneThread) {
    const std::u16string texts[] = {variedText(60, 21), variedText(60, 22), variedText(60, 23)};
    // Indexed by text, then by position. It is filled on the main thread before the workers start
    // and just read afterwards, so they can share it.
    std::vector<std::vector<std::optional<Range>>> expected;
    for (const auto& text : texts) {
        auto& row = expected.emplace_back();
        for (std::int64_t i = 0; i < std::int64_t(text.size()); ++i)
            row.push_back(TextRange::range(text, i, SelectionUnit::sentenceSpan(2)));
    }
    std::latch start(3);
    // One slot per worker, so the plain integers are not shared while the threads run; they are
    // added up after the joins.
    int mismatches[3] = {};
    auto work = [&](int k) {
        // Holds the workers until all three have arrived, so that their lookups overlap.
        start.arrive_and_wait();
        for (int round = 0; round < 3; ++round)
            for (int t = 0; t < 3; ++t) {
                // Each worker starts on a different text: worker 1 takes texts 1, 2, 0. If the
                // threads shared one tokenizer, one worker's text could replace another's in the
                // middle of a lookup and show up as a mismatch.
                const auto& text = texts[(t + k) % 3];
                for (std::int64_t i = 0; i < std::int64_t(text.size()); i += 3)
                    if (TextRange::range(text, i, SelectionUnit::sentenceSpan(2)) !=
                        expected[std::size_t((t + k) % 3)][std::size_t(i)])
                        ++mismatches[k];
            }
    };
    std::thread a(work, 0), b(work, 1), c(work, 2);
    a.join();
    b.join();
    c.join();
    EXPECT_EQ(mismatches[0] + mismatches[1] + mismatches[2], 0);
}

}  // namespace
}  // namespace lv::test
