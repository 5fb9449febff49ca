/*
 * Converts between UTF-8 and UTF-16 through a temporary ICU string, whose length is passed along
 * with its buffer because that need not be null-terminated.
 */
#include "Platform/Sim/Unicode.hpp"

#include <unicode/unistr.h>

namespace lv::sim {

std::u16string toUtf16(std::string_view text) {
    icu::UnicodeString u =
        icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), std::int32_t(text.size())));
    return std::u16string(u.getBuffer(), std::size_t(u.length()));
}

std::string toUtf8(std::u16string_view text) {
    std::string out;
    icu::UnicodeString(text.data(), std::int32_t(text.size())).toUTF8String(out);
    return out;
}

}  // namespace lv::sim
