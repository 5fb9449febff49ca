#pragma once

#include "Platform/Text.hpp"

namespace lv::sim {

// Text segmentation with ICU: the real Linux equivalent of the platform's tokenizer and string
// enumeration, used by every backend on this system.
class IcuText : public platform::Text {
public:
    std::unique_ptr<platform::SentenceTokenizer> makeSentenceTokenizer() override;
    void enumerateSubstrings(const std::u16string& text, Range range,
                             platform::SubstringEnumeration unit,
                             const std::function<bool(Range, Range)>& visitor) override;
    bool isBlank(char16_t unit) override;
    std::int64_t characterCount(const std::u16string& text) override;
    std::int64_t characterPrefixLength(const std::u16string& text, std::int64_t count) override;
    std::u16string canonicallyComposed(const std::u16string& text) override;
};

}  // namespace lv::sim
