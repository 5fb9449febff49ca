#pragma once

#include <leptonica/allheaders.h>

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Sim/Recognition/ScriptMerge.hpp"
#include "Platform/Sim/Recognition/TextLine.hpp"

// The Korean model mistakes a syllable for one whose first consonant differs by a stroke or
// two (총 for 종, 회 for 외, 오 for 모, 창 for 장) and writes none of the syllables its
// alphabet lacks (샀, 꿨). Drawn in the faces that draw Hangul on this system, each candidate
// is held against the ink the syllable was read from, and the closest wins.
namespace lv::sim::recognition {

// The syllables the Korean model confuses with one it read, itself first: its first consonant
// swapped within ㅇ ㅁ ㅎ and within ㅈ ㅊ, its last within ㅅ ㅆ. Nothing but itself for a
// character that is no syllable.
std::vector<std::string> confusableSyllables(const std::string& syllable);

// Each syllable of the Korean reading whose ink one of its confusable syllables is clearly
// closer to becomes that syllable. Small ink (`MergeTuning::smallSyllable`) is held against each
// candidate drawn at its own size and blurred as the page's upscaling (`upscale`) blurred it
// (`MergeTuning::closerFit`); larger ink, on a grid (`MergeTuning::closerShape`). A syllable
// the model is unsure of (`MergeTuning::unsureSyllable`) is held, at the ink's own size and
// whatever that is, against its confusable syllables and the few of those it cannot write
// (`unwritable`) that the grid puts nearest (`MergeTuning::unwritableShortlist`).
void correctSyllablesByShape(Reading& korean, Pix* line, const Box& band,
                             const Stretches& stretches, const std::vector<std::string>& unwritable,
                             double upscale, const MergeTuning& tuning = {});

// Draws the grids of syllables ahead of their first use (the ones the Korean model cannot write,
// as its models load): the grid's nearest of those is looked for among all of them.
void drawAhead(const std::vector<std::string>& syllables);

// The syllables of the national character set (2,350, the ones Korean text is written in).
std::vector<std::string> commonSyllables();

// A syllable the Korean model read over the ink of two: a syllable its alphabet lacks read
// together with its neighbour ("샀어" read 어, "바꿨" read 바). Its ink is cut at the gap
// nearest its middle.
struct WideSyllable {
    std::size_t glyph = 0;
    int left = 0, cut = 0, right = 0;
};

// The Korean reading's syllables whose ink is wider than `MergeTuning::wideSyllable` times its
// height, with the gap to cut them at; none where no gap leaves each side a syllable's width.
std::vector<WideSyllable> wideSyllables(const Reading& korean, const Stretches& stretches,
                                        const MergeTuning& tuning = {});

// Each syllable of the Korean reading whose ink is wider than a syllable, beside one whose box
// holds no ink, was read with the neighbour's box pushed off the strokes ("샀어요" read 삿어요
// with 삿's box over 샀 and 어, 어's empty): the two share the ink, cut as a wide syllable is.
void reboxPushedSyllables(Reading& korean, const Stretches& stretches,
                          const MergeTuning& tuning = {});

// The syllable some columns of a line are: the one the Korean model read there alone (`read`),
// unless one of its confusable syllables or of the syllables the model cannot write
// (`unwritable`) nearest on the grid is clearly closer to the ink, each drawn at the ink's size
// as the page's upscaling (`upscale`) blurred it; where it read no single syllable, the grid's
// nearest unless another is clearly closer so. None when that one is not alike enough on the
// grid (`MergeTuning::alikeShape`).
std::optional<std::string> syllableOfInk(Pix* line, const Box& band, int left, int right,
                                         const std::string& read,
                                         const std::vector<std::string>& unwritable, double upscale,
                                         const MergeTuning& tuning = {});

// Whether a wide syllable's cut, each side read alone by the Korean model, holds two syllables:
// one side at least reads as one syllable; the other may read as nothing or as a near one (a
// syllable the model cannot write). A Latin word the model read as one wide syllable with its
// particle ("CPU에" read 에) reads as scraps on both sides.
bool cutReadsAsSyllables(const AloneReading& left, const AloneReading& right);

// The wide syllable made two, each side with its box, its text and how sure the reading is.
void splitSyllable(Reading& korean, const WideSyllable& wide, const AloneReading& left,
                   const AloneReading& right);

}  // namespace lv::sim::recognition
