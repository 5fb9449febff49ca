#pragma once

#include <cstddef>
#include <vector>

#include "Platform/Sim/Recognition/ScriptMerge.hpp"
#include "Platform/Sim/Recognition/TextLine.hpp"

// A space the Korean model missed between two Korean words. It spaces a line by the gaps it
// sees across the whole line: where Latin text is drawn wide (a monospaced face), the narrower
// space between two Korean words after it looks like the gap inside a word ("회의가있습니다").
// Read alone, out of the Latin text, the words are spaced as drawn. Deciding where to look and
// what to take is pure; the caller reads the words alone (readBand).
namespace lv::sim::recognition {

// A Korean word the Korean model read unspaced where the English model begins a word, at the
// word's widest gap, a quarter of the line's height or more (`MergeTuning::unreadSpacePart`):
// the syllable after that gap, and the syllables to read alone (the word and
// the Korean word right after it, whose space gives the Korean model its measure) with their
// ink's columns.
struct UnreadSpace {
    std::size_t glyph = 0;
    std::size_t first = 0, last = 0;
    int left = 0, right = 0;
};

std::vector<UnreadSpace> unreadSpaces(const Reading& korean, const Reading& english,
                                      const Stretches& stretches, int lineHeight,
                                      const MergeTuning& tuning = {});

// Whether the Korean model, reading a word's syllables alone, read each of them as a syllable
// and spaced the word where the English model did.
bool spacedAlone(const Reading& alone, const UnreadSpace& space);

// A space after a particle that ends its word, glued to a Latin word or a number: 을/를 and 도
// take nothing after them, so a syllable the Korean model read right after one, unspaced, begins
// the next word where the English model begins a word in it ("YouTube도켜 주세요", "USB를켜고").
// Beside Latin text the Korean model misses that space as it misses the one between two Korean
// words.
void spaceAfterClosingParticles(Reading& korean, const Reading& english);

// A space between two syllables the Korean model read unspaced, where the ink shows one: the gap
// before the next syllable's strokes is clearly wider than the usual gaps in the ink under the
// word as read (`MergeTuning::wideGapOverGaps`) and wide for the line's height
// (`MergeTuning::wideGap`). In a monospaced face every syllable stands in a cell of its own,
// and the Korean model takes the space between two words for one more gap between cells
// ("파일을지우는중"). The ink after the gap must begin a syllable (a third of the line's height
// wide or more, under that syllable's box): a narrow vowel's stroke or a mark after a syllable is
// no new word. And that syllable must begin clearly further from the one before than the word's
// syllables do from each other (`MergeTuning::spacePitch`): after a syllable whose vowel is a
// narrow stroke at the right of its square (니, 키), the gap alone looks like a space.
// `upscale`: how many of the line's pixels stand for one of the screen's.
void spacesAtWideGaps(Reading& korean, const Stretches& stretches, int lineHeight,
                      double upscale = 1, const MergeTuning& tuning = {});

// A space between two syllables the Korean model read unspaced, measured against the line's own
// gaps between syllables: where a word has two syllables or three, the ink under it gives no
// measure of its own ("알수 없는"), nor where two spaces stand in one word as read ("가와야하는").
// The gap from one syllable's ink to the next must be about as wide as the narrowest space the
// Korean model read between two syllables on the line (`MergeTuning::lineSpaceOfRead`),
// clearly wider than the median gap between the syllables it read unspaced
// (`lineSpaceOverGaps`) and a share of the line's height (`lineSpaceGap`); the next syllable
// must begin further from the one before than the line's syllables do at their ordinary gaps
// (`lineSpacePitch`): in a monospaced face a syllable with a narrow vowel stands apart in its
// cell, but its cell is no wider. Only between syllables whose ink is whole under their boxes
// (`lineSpaceSyllable`, `lineSpacePitchAtMost`): a box that lost part of its syllable's ink
// leaves a gap that is none.
void spacesByLineGaps(Reading& korean, const Stretches& stretches, int lineHeight,
                      const MergeTuning& tuning = {});

}  // namespace lv::sim::recognition
