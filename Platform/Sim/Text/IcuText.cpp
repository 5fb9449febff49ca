#include "Platform/Sim/Text/IcuText.hpp"

#include <unicode/brkiter.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utext.h>
#include <unicode/utf16.h>

#include <algorithm>
#include <memory>
#include <utility>

namespace lv::sim {

namespace {

// ICU's sentence iterator, started close to the index asked about. ICU finds a safe place to
// start from only at paragraph separators, so inside one long paragraph every question would walk
// from the paragraph's start. Instead the iterator reads the text from the nearest boundary that
// the rules force whatever precedes it (see `isForcedBoundary`): the boundaries of the text that
// begins there are exactly those of the whole text from there on.
class IcuSentenceTokenizer : public platform::SentenceTokenizer {
public:
    IcuSentenceTokenizer() {
        UErrorCode status = U_ZERO_ERROR;
        iterator_.reset(icu::BreakIterator::createSentenceInstance(icu::Locale::getRoot(), status));
        if (U_FAILURE(status)) iterator_.reset();
    }
    ~IcuSentenceTokenizer() override { utext_close(&utext_); }

    void setString(const std::u16string& text) override {
        // The caller's buffer is read in place; the iterator is pointed at it on the first
        // question.
        text_ = text.data();
        length_ = static_cast<std::int64_t>(text.size());
        base_ = -1;
    }

    void enumerateTokens(Range range, const std::function<bool(Range)>& visitor) override {
        if (!iterator_ || length_ == 0) return;
        const std::int64_t lo = std::clamp<std::int64_t>(range.location, 0, length_);
        const std::int64_t hi = std::clamp<std::int64_t>(range.end(), lo, length_);
        if (lo == hi) return;
        auto first = tokenRange(lo);
        if (!first) return;
        std::int64_t start = first->location;
        while (start < hi) {
            const std::int32_t next =
                iterator_->following(static_cast<std::int32_t>(start - base_));
            if (next == icu::BreakIterator::DONE) break;
            const std::int64_t end = base_ + next;
            if (end <= start) break;
            if (visitor(Range{start, end - start})) return;
            start = end;
        }
    }

    std::optional<Range> tokenRange(std::int64_t index) override {
        if (!iterator_ || index < 0 || index >= length_ || !focus(index)) return std::nullopt;
        // The boundary before the next one: ICU moves an offset inside a surrogate pair back to
        // the pair's start, so `preceding(index + 1)` would skip a boundary just before an emoji.
        const std::int32_t next = iterator_->following(static_cast<std::int32_t>(index - base_));
        if (next == icu::BreakIterator::DONE) return std::nullopt;
        std::int32_t previous = iterator_->preceding(next);
        if (previous == icu::BreakIterator::DONE) previous = 0;
        const std::int64_t start = base_ + previous, end = base_ + next;
        if (end <= start || index < start) return std::nullopt;
        return Range{start, end - start};
    }

private:
    // How far back a forced boundary is looked for before reading from the text's start.
    static constexpr std::int64_t kForcedBoundaryReach = 2048;

    static std::int32_t sentenceBreak(UChar32 c) {
        return u_getIntPropertyValue(c, UCHAR_SENTENCE_BREAK);
    }

    // Points the iterator at the text from the nearest forced boundary at or before `index`, or
    // from the start when none lies within reach. Staying on the same start keeps ICU's cache.
    bool focus(std::int64_t index) {
        std::int64_t start = 0;
        for (std::int64_t q = index; q > 0 && q >= index - kForcedBoundaryReach; --q)
            if (isForcedBoundary(q)) {
                start = q;
                break;
            }
        if (start == base_) return true;
        base_ = -1;
        UErrorCode status = U_ZERO_ERROR;
        utext_openUChars(&utext_, text_ + start, length_ - start, &status);
        if (U_FAILURE(status)) return false;
        iterator_->setText(&utext_, status);
        if (U_FAILURE(status)) return false;
        base_ = start;
        return true;
    }

    // A boundary that no context before it can remove (UAX #29): after a paragraph separator
    // (SB4; CR LF stays whole), or after a sentence terminator, closing punctuation and spaces
    // (SATerm Close* Sp*) before a letter that no rule from SB6 to SB10 lets continue the
    // sentence: an OLetter, or an Upper unless it follows an ATerm directly (SB7); SB11 breaks
    // there. No rule for a later position looks back past such a boundary, so the text from
    // here on breaks as the whole text does. Format and Extend characters anywhere in the
    // pattern make it no match, which only costs speed.
    bool isForcedBoundary(std::int64_t q) const {
        const char16_t before = text_[q - 1];
        if (before == u'\r') return text_[q] != u'\n';
        if (sentenceBreak(before) == U_SB_SEP || before == u'\n') return true;
        if (U16_IS_TRAIL(text_[q])) return false;
        UChar32 letter = text_[q];
        if (U16_IS_LEAD(letter) && q + 1 < length_ && U16_IS_TRAIL(text_[q + 1]))
            letter = U16_GET_SUPPLEMENTARY(letter, text_[q + 1]);
        const std::int32_t kind = sentenceBreak(letter);
        if (kind != U_SB_UPPER && kind != U_SB_OLETTER) return false;
        std::int64_t p = q;
        bool gap = false;  // spaces or closing punctuation between the terminator and the letter
        while (p > 0 && sentenceBreak(text_[p - 1]) == U_SB_SP)
            --p, gap = true;
        while (p > 0) {
            UChar32 c;
            U16_PREV(text_, 0, p, c);
            switch (sentenceBreak(c)) {
                case U_SB_CLOSE:
                    gap = true;
                    continue;
                case U_SB_STERM:
                    return true;
                case U_SB_ATERM:
                    return gap || kind == U_SB_OLETTER;
                default:
                    return false;
            }
        }
        return false;
    }

    std::unique_ptr<icu::BreakIterator> iterator_;
    UText utext_ = UTEXT_INITIALIZER;
    const char16_t* text_ = nullptr;
    std::int64_t length_ = 0;
    std::int64_t base_ = -1;  // where the text the iterator reads begins; -1: not set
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
        // A sentence's substring leaves out the blanks that follow it; its enclosing range keeps
        // them.
        const std::u16string piece =
            text.substr(static_cast<std::size_t>(lo), static_cast<std::size_t>(hi - lo));
        IcuSentenceTokenizer tokenizer;
        tokenizer.setString(piece);
        tokenizer.enumerateTokens(Range{0, hi - lo}, [&](Range token) {
            std::int64_t end = token.end();
            while (end > token.location && isBlank(piece[static_cast<std::size_t>(end - 1)]))
                --end;
            return visitor(Range{lo + token.location, end - token.location},
                           Range{lo + token.location, token.length});
        });
        return;
    }
    const bool paragraphsOnly = unit == platform::SubstringEnumeration::byParagraphs;
    std::int64_t start = lo;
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

namespace lv::sim {

namespace {

// Walks the character boundaries of `text` until `limit` characters are passed; answers the
// number of characters walked and the UTF-16 offset reached.
std::pair<std::int64_t, std::int64_t> walkCharacters(const std::u16string& text,
                                                     std::int64_t limit) {
    const std::int64_t length = static_cast<std::int64_t>(text.size());
    if (length == 0 || limit <= 0) return {0, 0};
    // One iterator per thread: building one is costly and an iterator is not thread-safe.
    thread_local std::unique_ptr<icu::BreakIterator> iterator = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::BreakIterator> made(
            icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
        if (U_FAILURE(status)) made.reset();
        return made;
    }();
    if (!iterator) return {std::min(length, limit), std::min(length, limit)};
    UText utext = UTEXT_INITIALIZER;
    UErrorCode status = U_ZERO_ERROR;
    utext_openUChars(&utext, text.data(), length, &status);
    if (U_FAILURE(status)) return {std::min(length, limit), std::min(length, limit)};
    iterator->setText(&utext, status);
    std::int64_t count = 0;
    std::int64_t offset = 0;
    if (U_SUCCESS(status)) {
        std::int32_t boundary = iterator->first();
        while (count < limit) {
            boundary = iterator->next();
            if (boundary == icu::BreakIterator::DONE) break;
            ++count;
            offset = boundary;
        }
    }
    // The iterator must not keep pointing at the caller's buffer.
    static const icu::UnicodeString kEmpty;
    iterator->setText(kEmpty);
    utext_close(&utext);
    return {count, offset};
}

}  // namespace

std::int64_t IcuText::characterCount(const std::u16string& text) {
    return walkCharacters(text, static_cast<std::int64_t>(text.size())).first;
}

std::int64_t IcuText::characterPrefixLength(const std::u16string& text, std::int64_t count) {
    return walkCharacters(text, count).second;
}

std::u16string IcuText::canonicallyComposed(const std::u16string& text) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
    if (U_FAILURE(status)) return text;
    const icu::UnicodeString in(false, text.data(), int32_t(text.size()));
    const icu::UnicodeString out = nfc->normalize(in, status);
    if (U_FAILURE(status)) return text;
    return std::u16string(out.getBuffer(), out.getBuffer() + out.length());
}

}  // namespace lv::sim
