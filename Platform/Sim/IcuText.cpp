/*
 * Splits UTF-16 text into sentences, paragraphs or lines and tells which units are blank.
 * Sentences come from an ICU break iterator with root-locale rules, while paragraphs and lines
 * come from a plain scan for separators. Ranges count UTF-16 units, and requested ones are clamped
 * to the text before use. A visitor that returns true ends the enumeration. A tokenizer needs
 * setString before it has tokens to give.
 */
#include "Platform/Sim/IcuText.hpp"

#include <unicode/brkiter.h>
#include <unicode/uchar.h>
#include <unicode/utext.h>

#include <algorithm>
#include <memory>

namespace lv::sim {

namespace {

class IcuSentenceTokenizer : public platform::SentenceTokenizer {
public:
    // When ICU cannot create the iterator the pointer stays null, and the tokenizer then finds no
    // tokens instead of failing.
    IcuSentenceTokenizer() {
        UErrorCode status = U_ZERO_ERROR;
        iterator_.reset(icu::BreakIterator::createSentenceInstance(icu::Locale::getRoot(), status));
        if (U_FAILURE(status)) iterator_.reset();
    }
    ~IcuSentenceTokenizer() override { utext_close(&utext_); }

    // The text must stay alive and unchanged for as long as tokens are asked for, because ICU
    // reads it in place.
    void setString(const std::u16string& text) override {
        length_ = static_cast<std::int64_t>(text.size());
        if (!iterator_) return;
        UErrorCode status = U_ZERO_ERROR;
        // Wraps the caller's UTF-16 buffer without copying it.
        utext_openUChars(&utext_, text.data(), length_, &status);
        if (U_SUCCESS(status)) iterator_->setText(&utext_, status);
    }

    // Visits whole sentences that touch the range, so the first may begin before it and the last
    // may end after it. In "Hi. Go now." the boundaries are 0, 4 and 11; Range{5, 2} gives start 4
    // and a single token {4, 7}.
    void enumerateTokens(Range range, const std::function<bool(Range)>& visitor) override {
        if (!iterator_ || length_ == 0) return;
        const std::int64_t lo = std::clamp<std::int64_t>(range.location, 0, length_);
        const std::int64_t hi = std::clamp<std::int64_t>(range.end(), lo, length_);
        // preceding looks strictly before its argument, so the added 1 lets a boundary at lo
        // itself count: with a boundary at 4, lo 4 asks for preceding(5) and gets 4.
        std::int32_t start = lo == 0 ? 0 : iterator_->preceding(static_cast<std::int32_t>(lo) + 1);
        if (start == icu::BreakIterator::DONE) start = 0;
        while (start < hi) {
            std::int32_t end = iterator_->following(start);
            if (end == icu::BreakIterator::DONE || end <= start) break;
            if (visitor(Range{start, end - start})) return;
            start = end;
        }
    }

    std::optional<Range> tokenRange(std::int64_t index) override {
        if (!iterator_ || index < 0 || index >= length_) return std::nullopt;
        std::int32_t start =
            index == 0 ? 0 : iterator_->preceding(static_cast<std::int32_t>(index) + 1);
        if (start == icu::BreakIterator::DONE) start = 0;
        std::int32_t end = iterator_->following(start);
        if (end == icu::BreakIterator::DONE || end <= start) return std::nullopt;
        return Range{start, end - start};
    }

private:
    std::unique_ptr<icu::BreakIterator> iterator_;
    UText utext_ = UTEXT_INITIALIZER;
    std::int64_t length_ = 0;
};

bool isLineSeparator(char16_t c, bool paragraphsOnly) {
    switch (c) {
        case u'\n':
        case u'\r':
        case u'\u2029':
            return true;
        case u'\u2028':
        case u'\u0085':
            return !paragraphsOnly;
        default:
            return false;
    }
}

}  // namespace

std::unique_ptr<platform::SentenceTokenizer> IcuText::makeSentenceTokenizer() {
    return std::make_unique<IcuSentenceTokenizer>();
}

void IcuText::enumerateSubstrings(const std::u16string& text, Range range,
                                  platform::SubstringEnumeration unit,
                                  const std::function<bool(Range, Range)>& visitor) {
    const std::int64_t length = static_cast<std::int64_t>(text.size());
    const std::int64_t lo = std::clamp<std::int64_t>(range.location, 0, length);
    const std::int64_t hi = std::clamp<std::int64_t>(range.end(), lo, length);
    if (unit == platform::SubstringEnumeration::bySentences) {
        // A sentence's substring leaves out the blanks that follow it; its enclosing range keeps them.
        const std::u16string piece = text.substr(static_cast<std::size_t>(lo),
                                                 static_cast<std::size_t>(hi - lo));
        // Declared after piece, so it is destroyed before the buffer it reads.
        IcuSentenceTokenizer tokenizer;
        tokenizer.setString(piece);
        tokenizer.enumerateTokens(Range{0, hi - lo}, [&](Range token) {
            // For "One.  Two" the first token is {0, 6}; the two blanks are dropped and the
            // visitor gets lengths 4 and 6. A token of blanks alone is still visited, with length
            // 0.
            std::int64_t end = token.end();
            while (end > token.location && isBlank(piece[static_cast<std::size_t>(end - 1)])) --end;
            return visitor(Range{lo + token.location, end - token.location},
                           Range{lo + token.location, token.length});
        });
        return;
    }
    const bool paragraphsOnly = unit == platform::SubstringEnumeration::byParagraphs;
    std::int64_t start = lo;
    // For "a\r\nb" the visitor gets {0, 1} with {0, 3}, then {3, 1} twice. Empty lines are visited
    // with length 0, but a separator at the very end adds no further empty line.
    while (start < hi) {
        std::int64_t end = start;
        while (end < hi && !isLineSeparator(text[static_cast<std::size_t>(end)], paragraphsOnly))
            ++end;
        std::int64_t enclosingEnd = end;
        if (end < hi) {
            enclosingEnd = end + 1;
            if (text[static_cast<std::size_t>(end)] == u'\r' && enclosingEnd < hi &&
                text[static_cast<std::size_t>(enclosingEnd)] == u'\n')
                ++enclosingEnd;
        }
        if (visitor(Range{start, end - start}, Range{start, enclosingEnd - start})) return;
        start = enclosingEnd;
    }
}

bool IcuText::isBlank(char16_t unit) {
    // These control characters are not in the space categories tested below, so they need their
    // own checks.
    if (unit >= 0x09 && unit <= 0x0D) return true;
    if (unit == 0x85) return true;
    if (unit >= 0xD800 && unit <= 0xDFFF) return false;
    switch (u_charType(unit)) {
        case U_SPACE_SEPARATOR:
        case U_LINE_SEPARATOR:
        case U_PARAGRAPH_SEPARATOR:
            return true;
        default:
            return false;
    }
}

}  // namespace lv::sim
