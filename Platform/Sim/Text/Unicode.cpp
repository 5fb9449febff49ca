/*
 * Converts text between UTF-8 and UTF-16, checks UTF-8, and finds grapheme-cluster boundaries with
 * ICU. The cluster functions clamp the offset, then settle the ends of the text and plain ASCII
 * neighbours by themselves; other positions go to a break iterator kept per thread. When no
 * iterator is to be had, they step by one unit or leave the offset where it is.
 */
#include "Platform/Sim/Text/Unicode.hpp"

#include <unicode/brkiter.h>
#include <unicode/unistr.h>
#include <unicode/utext.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <memory>

namespace lv::sim {

std::u16string toUtf16(std::string_view text) {
    // Ill-formed bytes turn into U+FFFD instead of raising an error; isUtf8 is the way to tell
    // such input apart.
    icu::UnicodeString u =
        icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), std::int32_t(text.size())));
    return std::u16string(u.getBuffer(), std::size_t(u.length()));
}

std::string toUtf8(std::u16string_view text) {
    std::string out;
    icu::UnicodeString(text.data(), std::int32_t(text.size())).toUTF8String(out);
    return out;
}

namespace {

// Two ASCII units form one cluster only as CR LF; everything else goes to ICU.
bool plainPair(char16_t a, char16_t b) {
    return a < 0x80 && b < 0x80 && !(a == u'\r' && b == u'\n');
}

// One character iterator per thread, pointed at each text in turn without copying it.
class ClusterIterator {
public:
    ClusterIterator() {
        UErrorCode status = U_ZERO_ERROR;
        iterator_.reset(
            icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
        if (U_FAILURE(status)) iterator_.reset();
    }
    ~ClusterIterator() { utext_close(&text_); }
    ClusterIterator(const ClusterIterator&) = delete;
    ClusterIterator& operator=(const ClusterIterator&) = delete;

    // The result belongs to this object and reads the caller's units in place, so it is good only
    // while that text lives and until the next call on the same thread. Null when creating the
    // iterator, opening the text or setting it failed.
    icu::BreakIterator* over(std::u16string_view text) {
        if (!iterator_) return nullptr;
        UErrorCode status = U_ZERO_ERROR;
        utext_openUChars(&text_, text.data(), std::int64_t(text.size()), &status);
        if (U_FAILURE(status)) return nullptr;
        iterator_->setText(&text_, status);
        return U_FAILURE(status) ? nullptr : iterator_.get();
    }

private:
    std::unique_ptr<icu::BreakIterator> iterator_;
    // Has to start from UTEXT_INITIALIZER, because utext_openUChars reopens the struct it is
    // handed.
    UText text_ = UTEXT_INITIALIZER;
};

icu::BreakIterator* clusters(std::u16string_view text) {
    thread_local ClusterIterator iterator;
    return iterator.over(text);
}

}  // namespace

std::int64_t clusterAfter(std::u16string_view text, std::int64_t offset) {
    const std::int64_t n = std::int64_t(text.size());
    offset = std::clamp<std::int64_t>(offset, 0, n);
    if (offset >= n) return n;
    if (offset + 1 == n || plainPair(text[std::size_t(offset)], text[std::size_t(offset + 1)]))
        return offset + 1;
    auto* it = clusters(text);
    if (!it) return offset + 1;
    const std::int32_t next = it->following(std::int32_t(offset));
    return next == icu::BreakIterator::DONE ? n : next;
}

std::int64_t clusterBefore(std::u16string_view text, std::int64_t offset) {
    const std::int64_t n = std::int64_t(text.size());
    offset = std::clamp<std::int64_t>(offset, 0, n);
    if (offset <= 0) return 0;
    // The short cut needs plain pairs on both sides of the unit before the offset. In "ab", offset
    // 2 gives 1 without ICU; in CR LF, offset 2 fails the test and ICU answers 0.
    if (offset == 1 ||
        (plainPair(text[std::size_t(offset - 2)], text[std::size_t(offset - 1)]) &&
         (offset == n || plainPair(text[std::size_t(offset - 1)], text[std::size_t(offset)]))))
        return offset - 1;
    auto* it = clusters(text);
    if (!it) return offset - 1;
    const std::int32_t previous = it->preceding(std::int32_t(offset));
    return previous == icu::BreakIterator::DONE ? 0 : previous;
}

std::int64_t clusterStart(std::u16string_view text, std::int64_t offset) {
    const std::int64_t n = std::int64_t(text.size());
    offset = std::clamp<std::int64_t>(offset, 0, n);
    if (offset == 0 || offset == n ||
        plainPair(text[std::size_t(offset - 1)], text[std::size_t(offset)]))
        return offset;
    auto* it = clusters(text);
    // preceding() looks strictly before the offset, so a boundary must be returned as it is first.
    // With "a" and a surrogate pair, offset 2 is no boundary and moves back to 1.
    if (!it || it->isBoundary(std::int32_t(offset))) return offset;
    const std::int32_t previous = it->preceding(std::int32_t(offset));
    return previous == icu::BreakIterator::DONE ? 0 : previous;
}

bool isUtf8(std::string_view text) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    const auto length = std::int32_t(std::min<std::size_t>(text.size(), INT32_MAX));
    for (std::int32_t i = 0; i < length;) {
        UChar32 c = 0;
        U8_NEXT(bytes, i, length, c);
        if (c < 0) return false;
    }
    // U8_NEXT indexes with 32 bits, so a longer text is scanned only up to the cap and then
    // refused.
    return text.size() <= std::size_t(INT32_MAX);
}

}  // namespace lv::sim
