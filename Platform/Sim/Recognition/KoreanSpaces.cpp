/*
 * Finds spaces between Korean syllables that the Korean model read as one word, from the gaps in
 * the ink, the distance between syllables and the places where the English model begins a word.
 * unreadSpaces only proposes a place, and spacedAlone settles it against a separate reading of
 * those syllables; the other three functions mark the space in the Korean reading directly. All go
 * by Glyph::spaced, which both parts words and records a space, so a mark set by one function
 * changes the words and gaps that a later one measures. No mark is ever cleared here.
 */
#include "Platform/Sim/Recognition/KoreanSpaces.hpp"

#include <algorithm>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Sim/Recognition/ScriptMerge.hpp"

namespace lv::sim::recognition {

namespace {

bool isSyllable(const Glyph& g) {
    return scriptOf(g.text) == Script::hangul;
}

// The last of the syllables read unspaced from `first` on.
std::size_t wordEndOf(const std::vector<Glyph>& glyphs, std::size_t first) {
    // The index returned is the last syllable itself, not one past it, and equals `first` for a
    // word of one syllable. `first` is not tested, so callers check that it is a syllable.
    std::size_t last = first;
    while (last + 1 < glyphs.size() && isSyllable(glyphs[last + 1]) && !glyphs[last + 1].spaced)
        ++last;
    return last;
}

}  // namespace

// Proposes at most one space per word and leaves the reading unchanged. A wide gap is not enough
// by itself: the English model must also begin a word in the syllable after it.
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
            // The English character before must be centred left of the syllable, or the word would
            // begin inside it. This reads j - 1, so the search starts at 1.
            return e.spaced && e.centre() >= after.left && e.centre() < after.right &&
                   english.glyphs[j - 1].centre() < after.left;
        };
        bool englishBegins = false;
        if (at > first && widest > next && widest * tuning.unreadSpacePart >= lineHeight)
            for (std::size_t j = 1; j < english.glyphs.size() && !englishBegins; ++j)
                englishBegins = beginsThere(j);
        if (englishBegins) {
            // A syllable right after the word must be a spaced one, and its word is taken in too:
            // syllables 0 to 3 followed by 4 to 5 give the range 0 to 5. The search still resumes
            // after `last`, so that next word gets its own turn.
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
    // Positions match only if the counts do: for a range of 3 to 8 with the space before 5, six
    // syllables are needed and the one at index 2 must be spaced. Which syllables were read is not
    // compared.
    if (alone.glyphs.size() != space.last - space.first + 1 ||
        !std::all_of(alone.glyphs.begin(), alone.glyphs.end(), isSyllable))
        return false;
    return alone.glyphs[space.glyph - space.first].spaced;
}

void spaceAfterClosingParticles(Reading& korean, const Reading& english) {
    auto& glyphs = korean.glyphs;
    for (std::size_t i = 1; i + 1 < glyphs.size(); ++i) {
        const std::string& particle = glyphs[i].text;
        // After another syllable, these three may be part of an ordinary word; after a Latin
        // letter or a digit they are likely a particle, which ends its word.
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

void spacesAtWideGaps(Reading& korean, const Stretches& stretches, int lineHeight, double upscale,
                      const MergeTuning& tuning) {
    auto& glyphs = korean.glyphs;
    for (std::size_t first = 0; first < glyphs.size(); ++first) {
        if (!isSyllable(glyphs[first])) continue;
        const std::size_t last = wordEndOf(glyphs, first);
        const std::size_t from = first;
        // Moved on before the checks below, so that each `continue` leaves the whole word behind.
        first = last;
        if (last == from) continue;
        Box word = glyphs[from].box;
        for (std::size_t i = from; i <= last; ++i)
            word.unite(glyphs[i].box);
        // The ink under the word, and its gaps.
        const std::vector<const Stretch*> ink = stretchesCentredIn(word, stretches);
        if (ink.size() < 4) continue;
        std::vector<int> gaps;
        for (std::size_t k = 0; k + 1 < ink.size(); ++k)
            gaps.push_back(ink[k + 1]->first - ink[k]->second);
        const float usual = float(medianOf(gaps));
        // Where each syllable's strokes begin: a Hangul face draws every syllable in a square
        // of one width, so from one syllable's first consonant to the next is about the same
        // pitch across a word, however wide the gap after a narrow vowel. A space adds to it.
        std::vector<const Stretch*> starts;
        // Narrow strokes, such as a vertical vowel, are left out, or the pitch would be measured
        // from inside a syllable.
        for (const Stretch* s : ink)
            if ((s->second - s->first) * tuning.partSyllablePart >= lineHeight) starts.push_back(s);
        if (starts.size() < 3) continue;
        std::vector<int> pitches;
        for (std::size_t k = 0; k + 1 < starts.size(); ++k)
            pitches.push_back(starts[k + 1]->first - starts[k]->first);
        std::sort(pitches.begin(), pitches.end());
        // The lower middle of an even count: of pitches 30 and 42 it takes 30, so the 42 still
        // stands out by 12.
        const int pitch = pitches[(pitches.size() - 1) / 2];
        const auto pitchBefore = [&](const Stretch* s) {
            const auto at = std::find(starts.begin(), starts.end(), s);
            return at == starts.begin() || at == starts.end() ? 0 : s->first - (*(at - 1))->first;
        };
        // The syllable of the word whose box holds a stretch's middle.
        const auto syllableOver = [&](const Stretch& s) -> std::optional<std::size_t> {
            for (std::size_t i = from; i <= last; ++i)
                if (s.centredIn(glyphs[i].box)) return i;
            return std::nullopt;
        };
        for (std::size_t k = 0; k < gaps.size(); ++k) {
            const Stretch& after = *ink[k + 1];
            if (float(gaps[k]) < tuning.wideGap * float(lineHeight) ||
                float(gaps[k]) < tuning.wideGapOverGaps * usual ||
                (after.second - after.first) * tuning.partSyllablePart < lineHeight)
                continue;
            // The excess has a ceiling as well as floors: where a syllable's start was too narrow
            // to count, the pitch spans two syllables, 60 for a usual 30, and that is no space.
            const int longer = pitchBefore(&after) - pitch;  // than the word's usual pitch
            if (float(longer) < tuning.spacePitch * float(lineHeight) ||
                double(longer) < tuning.spacePitchPixels * upscale ||
                float(longer) > tuning.unseenStart * float(lineHeight))
                continue;
            const auto next = syllableOver(after);
            // A gap with the same syllable on both sides lies between its own strokes, and the
            // word's first syllable has nothing of the word before it.
            if (!next || *next == from || syllableOver(*ink[k]) == next) continue;
            glyphs[*next].spaced = true;
        }
    }
}

// Judges each gap against the whole line rather than its own word, so a word of two syllables can
// be split as well.
void spacesByLineGaps(Reading& korean, const Stretches& stretches, int lineHeight,
                      const MergeTuning& tuning) {
    auto& glyphs = korean.glyphs;
    // Each syllable's ink; none where no stroke is centred in its box.
    std::vector<std::optional<Stretch>> ink(glyphs.size());
    for (std::size_t i = 0; i < glyphs.size(); ++i)
        if (isSyllable(glyphs[i])) ink[i] = inkOf(glyphs[i], stretches);
    const auto measured = [&](std::size_t i) {
        // Must hold before gapAfter or pitchAfter is called, since both read the two inks
        // unchecked. Pairs with a character other than a syllable fail here, having no ink
        // recorded.
        return ink[i] && ink[i]->measured() && ink[i + 1] && ink[i + 1]->measured() &&
               ink[i + 1]->first > ink[i]->second;
    };
    const auto gapAfter = [&](std::size_t i) { return ink[i + 1]->first - ink[i]->second; };
    const auto pitchAfter = [&](std::size_t i) { return ink[i + 1]->first - ink[i]->first; };
    std::vector<int> spaces, gaps, pitches;
    for (std::size_t i = 0; i + 1 < glyphs.size(); ++i) {
        if (!measured(i)) continue;
        if (glyphs[i + 1].spaced) {
            spaces.push_back(gapAfter(i));
        } else {
            gaps.push_back(gapAfter(i));
            pitches.push_back(pitchAfter(i));
        }
    }
    // Without a space already marked in the line there is no width to compare with, and fewer than
    // three gaps give no usual one.
    if (spaces.empty() || gaps.size() < 3) return;
    const int narrowestSpace = *std::min_element(spaces.begin(), spaces.end());
    const float usualGap = float(medianOf(gaps)), usualPitch = float(medianOf(pitches));
    const auto wideGap = [&](int gap) { return float(gap) >= tuning.lineSpaceOverGaps * usualGap; };
    // The longest pitch between syllables read unspaced at an ordinary gap: how far the line's
    // pitch strays without a space. Past `lineSpaceStray` of the usual, a box lost its ink.
    float longestPitch = usualPitch;
    for (std::size_t i = 0; i + 1 < glyphs.size(); ++i)
        if (!glyphs[i + 1].spaced && measured(i) && !wideGap(gapAfter(i)) &&
            float(pitchAfter(i)) <= tuning.lineSpaceStray * usualPitch)
            longestPitch = std::max(longestPitch, float(pitchAfter(i)));
    const auto whole = [&](std::size_t i) {
        // Narrow ink suggests that the box missed some strokes, which would make the gap beside it
        // look wider than it is.
        return float(ink[i]->second - ink[i]->first) >=
               tuning.lineSpaceSyllable * float(lineHeight);
    };
    for (std::size_t i = 0; i + 1 < glyphs.size(); ++i) {
        if (glyphs[i + 1].spaced || !measured(i) || !whole(i) || !whole(i + 1)) continue;
        const int gap = gapAfter(i);
        const float pitch = float(pitchAfter(i));
        // With a usual pitch of 30 and a longest ordinary one of 33, a pitch of 40 is 7 over the
        // longest, which must reach the lower limit, and 10 over the usual, which must stay within
        // the upper one. The measures were taken before this loop, so a space marked here does not
        // sway the next.
        if (float(gap) >= tuning.lineSpaceOfRead * float(narrowestSpace) && wideGap(gap) &&
            float(gap) >= tuning.lineSpaceGap * float(lineHeight) &&
            pitch - longestPitch >= tuning.lineSpacePitch * float(lineHeight) &&
            pitch - usualPitch <= tuning.lineSpacePitchAtMost * float(lineHeight)) {
            glyphs[i + 1].spaced = true;
        }
    }
}

}  // namespace lv::sim::recognition
