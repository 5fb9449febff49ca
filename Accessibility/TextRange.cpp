#include "Accessibility/TextRange.hpp"

#include <memory>

#include "Platform/Platform.hpp"

namespace lv::TextRange {

namespace {

using platform::SubstringEnumeration;

// The substring range of the first unit whose enclosing range holds the index.
std::optional<Range> enclosingUnit(const std::u16string& text, std::int64_t index,
                                   SubstringEnumeration unit) {
    std::optional<Range> found;
    platform::text().enumerateSubstrings(
        text, Range{0, std::int64_t(text.size())}, unit, [&](Range substring, Range enclosing) {
            if (enclosing.location <= index && index < enclosing.end()) {
                found = substring;
                return true;
            }
            return false;
        });
    return found;
}

std::optional<Range> sentenceCandidate(const std::u16string& text, std::int64_t index) {
    auto& tokenizer = sentenceTokenizer();
    tokenizer.setString(text);
    // Random access to the token under the index: the same token a walk from the start finds,
    // at a cost that does not grow with the index.
    if (auto token = tokenizer.tokenRange(index); token && token->contains(index)) return token;
    if (auto s = enclosingUnit(text, index, SubstringEnumeration::bySentences)) return s;
    return enclosingUnit(text, index, SubstringEnumeration::byLines);
}

std::optional<Range> sentenceRange(const std::u16string& text, std::int64_t index) {
    auto candidate = sentenceCandidate(text, index);
    if (!candidate) return std::nullopt;
    return trimmed(text, *candidate);
}

}  // namespace

bool isBlank(char16_t unit) {
    if (unit >= 0xD800 && unit <= 0xDFFF) return false;
    return platform::text().isBlank(unit);
}

std::u16string trimmedText(std::u16string_view text) {
    std::size_t lo = 0, hi = text.size();
    while (lo < hi && isBlank(text[lo]))
        ++lo;
    while (hi > lo && isBlank(text[hi - 1]))
        --hi;
    return std::u16string(text.substr(lo, hi - lo));
}

platform::SentenceTokenizer& sentenceTokenizer() {
    thread_local std::unique_ptr<platform::SentenceTokenizer> LVSentenceTokenizer;
    if (!LVSentenceTokenizer) LVSentenceTokenizer = platform::text().makeSentenceTokenizer();
    return *LVSentenceTokenizer;
}

std::optional<Range> trimmed(const std::u16string& text, Range range) {
    if (range.length <= 0 || range.location < 0 || range.end() > std::int64_t(text.size()))
        return std::nullopt;
    std::int64_t lo = range.location, hi = range.end();
    while (lo < hi && isBlank(text[std::size_t(lo)]))
        ++lo;
    while (hi > lo && isBlank(text[std::size_t(hi - 1)]))
        --hi;
    if (lo >= hi) return std::nullopt;
    return Range{lo, hi - lo};
}

std::optional<Range> range(const std::u16string& text, std::int64_t index,
                           const SelectionUnit& unit) {
    const std::int64_t length = std::int64_t(text.size());
    if (index < 0 || index >= length) return std::nullopt;
    if (unit.rangeStart()) return std::nullopt;
    if (unit.isParagraph()) {
        auto candidate = enclosingUnit(text, index, SubstringEnumeration::byParagraphs);
        if (!candidate) return std::nullopt;
        return trimmed(text, *candidate);
    }
    auto base = sentenceRange(text, index);
    const auto* span = unit.span();
    if (!span || span->count < 2 || !base) return base;

    // Extend over the following tokens until the count is reached. Tokens that end at or before
    // the base are skipped, so the sentence before the base is never counted.
    auto& tokenizer = sentenceTokenizer();
    tokenizer.setString(text);
    std::int64_t end = base->end();
    std::int64_t counted = 0;
    tokenizer.enumerateTokens(Range{base->location, length - base->location}, [&](Range token) {
        if (token.end() <= base->location) return false;
        end = token.end();
        return ++counted >= span->count;
    });
    return trimmed(text, Range{base->location, end - base->location});
}

}  // namespace lv::TextRange
