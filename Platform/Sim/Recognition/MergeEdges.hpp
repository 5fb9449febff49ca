#pragma once

#include <cstddef>
#include <vector>

#include "Platform/Sim/Recognition/ScriptMerge.hpp"
#include "Platform/Sim/Recognition/TextLine.hpp"

// The merge's rules at its two ends: before either reading's places are weighed, a syllable the
// Korean model read needs ink of its own; after the words are joined, a bar that can only be the
// letter I is that letter, and a full stop set apart by a wide cell joins its word.
namespace lv::sim::recognition {

// A syllable read a second time over ink narrower than any syllable's strokes is read once.
void syllablesReadOnce(Reading& korean, int lineHeight, const MergeTuning& tuning);

// A narrow syllable the Korean model doubts, over only a gap or strokes the English model read
// surely, is none.
void syllablesNeedStrokesOfTheirOwn(Reading& korean, const Reading& english,
                                    const Stretches& stretches, int lineHeight,
                                    const MergeTuning& tuning);

// A narrow syllable the Korean model doubts, alone among characters of other scripts, over only
// gaps or strokes the English model read surely as characters of words it reads whole, between
// such words, is none.
void loneSyllablesOverLatinAreNone(Reading& korean, const Reading& english,
                                   const Stretches& stretches, int lineHeight,
                                   const MergeTuning& tuning);

// Whether the English model read the Korean reading's `i`th character alike, over its columns.
bool readAlike(const Reading& korean, std::size_t i, const Reading& english);

// A bar that can only be the capital I (beginning a line before a word in lower case, or an
// initial before a full stop) is that letter.
void barsAsCapitalI(std::vector<Word>& words);

// A full stop standing alone at a line's end closes the word before it.
void closingStopJoinsItsWord(std::vector<Word>& words);

}  // namespace lv::sim::recognition
