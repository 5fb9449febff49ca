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
};

}  // namespace lv::sim
