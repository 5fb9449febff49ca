#include "Platform/Sim/Recognition/KoreanSpaces.hpp"

#include <algorithm>
#include <string>

#include "Platform/Sim/Recognition/ScriptMerge.hpp"

namespace lv::sim::recognition {

namespace {

bool isSyllable(const Glyph& g) {
    return scriptOf(g.text) == Script::hangul;
}

// The last of the syllables read unspaced from `first` on.
std::size_t wordEndOf(const std::vector<Glyph>& glyphs, std::size_t first) {
    std::size_t last = first;
    while (last + 1 < glyphs.size() && isSyllable(glyphs[last + 1]) && !glyphs[last + 1].spaced)
        ++last;
    return last;
}

}  // namespace

std::vector<UnreadSpace> unreadSpaces(const Reading& korean, const Reading& english,
                                      const Stretches& stretches, int lineHeight,
                                      const MergeTuning& tuning) {
    const auto& glyphs = korean.glyphs;
    // A syllable's columns: its ink, or its box where no ink is centred in it.
    const auto columns = [&](std::size_t i) {
        const auto ink = inkOf(glyphs[i], stretches);
        return ink ? std::pair{ink->first, ink->second}
                   : std::pair{glyphs[i].box.left, glyphs[i].box.right};
    };
    std::vector<UnreadSpace> out;
    for (std::size_t first = 0; first < glyphs.size(); ++first) {
        if (!isSyllable(glyphs[first])) continue;
        const std::size_t last = wordEndOf(glyphs, first);
        // The word's widest gap, and the next widest: a space stands out of the word.
        int widest = 0, next = -1;
        std::size_t at = first;
        int right = columns(first).second;  // where the syllable before the gap ends
        for (std::size_t i = first; i < last; ++i) {
            const auto [left, nextRight] = columns(i + 1);
            const int gap = left - right;
            right = nextRight;
            if (gap > widest) {
                next = std::max(next, widest);
                widest = gap;
                at = i + 1;
            } else {
                next = std::max(next, gap);
            }
        }
        // The English model begins a word in the syllable after it.
        const Box& after = glyphs[at].box;
        const auto beginsThere = [&](std::size_t j) {
            const Glyph& e = english.glyphs[j];
            return e.spaced && e.centre() >= after.left && e.centre() < after.right &&
                   english.glyphs[j - 1].centre() < after.left;
        };
        bool englishBegins = false;
        if (at > first && widest > next && widest * tuning.unreadSpacePart >= lineHeight)
            for (std::size_t j = 1; j < english.glyphs.size() && !englishBegins; ++j)
                englishBegins = beginsThere(j);
        if (englishBegins) {
            std::size_t end = last;
            if (end + 1 < glyphs.size() && isSyllable(glyphs[end + 1]))
                end = wordEndOf(glyphs, end + 1);
            out.push_back({at, first, end, columns(first).first, columns(end).second});
        }
        first = last;
    }
    return out;
}

bool spacedAlone(const Reading& alone, const UnreadSpace& space) {
    if (alone.glyphs.size() != space.last - space.first + 1 ||
        !std::all_of(alone.glyphs.begin(), alone.glyphs.end(), isSyllable))
        return false;
    return alone.glyphs[space.glyph - space.first].spaced;
}

void spaceAfterClosingParticles(Reading& korean, const Reading& english) {
    auto& glyphs = korean.glyphs;
    for (std::size_t i = 1; i + 1 < glyphs.size(); ++i) {
        const std::string& particle = glyphs[i].text;
        if ((particle != "을" && particle != "를" && particle != "도") || glyphs[i].spaced ||
            isSyllable(glyphs[i - 1]) || !isSyllable(glyphs[i + 1]) || glyphs[i + 1].spaced)
            continue;
        const Box& after = glyphs[i + 1].box;
        const bool englishBegins =
            std::any_of(english.glyphs.begin(), english.glyphs.end(), [&](const Glyph& e) {
                return e.spaced && e.centre() >= after.left && e.centre() < after.right;
            });
        if (englishBegins) glyphs[i + 1].spaced = true;
    }
}

}  // namespace lv::sim::recognition
