#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "Platform/Geometry.hpp"

namespace lv::platform {

// ASCII letters in lower case, every other byte as it is: identifiers, tags and bundle names
// compare this way whatever the process's locale.
inline std::string asciiLowercased(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return out;
}

// Splits a text into sentence tokens. A tokenizer is not thread-safe; the text it is given must
// outlive its use.
class SentenceTokenizer {
public:
    virtual ~SentenceTokenizer() = default;
    virtual void setString(const std::u16string& text) = 0;
    // The tokens that overlap `range`, in text order, until the visitor answers true (stop).
    virtual void enumerateTokens(Range range, const std::function<bool(Range)>& visitor) = 0;
    // The token that holds `index`, found without walking the text from its start.
    virtual std::optional<Range> tokenRange(std::int64_t index) = 0;
};

enum class SubstringEnumeration { byLines, byParagraphs, bySentences };

class Text {
public:
    virtual ~Text() = default;
    virtual std::unique_ptr<SentenceTokenizer> makeSentenceTokenizer() = 0;
    // Visits each unit in text order with its substring range (without separators) and its
    // enclosing range (with the separators that follow); the visitor answers true to stop.
    virtual void enumerateSubstrings(
        const std::u16string& text, Range range, SubstringEnumeration unit,
        const std::function<bool(Range substring, Range enclosing)>& visitor) = 0;
    // The whitespace-and-newline set: Zs, Zl, Zp, U+0009...U+000D and U+0085.
    virtual bool isBlank(char16_t unit) = 0;
    // User-perceived characters (extended grapheme clusters), as a person counts them.
    virtual std::int64_t characterCount(const std::u16string& text) = 0;
    // The UTF-16 length of the first `count` characters; the whole length for a shorter text.
    virtual std::int64_t characterPrefixLength(const std::u16string& text, std::int64_t count) = 0;
    // The text in its canonical composed form (NFC), so canonically equal texts compare equal.
    virtual std::u16string canonicallyComposed(const std::u16string& text) = 0;
};

}  // namespace lv::platform
