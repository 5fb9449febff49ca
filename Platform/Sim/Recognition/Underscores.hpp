#pragma once

#include <leptonica/allheaders.h>

#include <vector>

#include "Platform/Sim/Recognition/TextLine.hpp"

// Underscores told by their ink. Both models read a low line between two words or a word and a
// number as a space, or as nothing ("METHOD_RETURN" read METHOD RETURN), most of all where it
// lies well under the baseline, as serif faces draw it. Its ink says what it is: a thin straight
// stroke lying at or under the row the line's letters stand on, as wide as a letter or more, with
// nothing above it. A hyphen or a dash lies at mid height, a full stop or a comma is short.
namespace lv::sim::recognition {

// A low line's stroke: the columns where it lies alone, nothing above or below it (where it
// reaches under a neighbour's letter, those columns are the letter's), and the rows it fills.
struct LowLine {
    int first = 0, second = 0;
    int top = 0, bottom = 0;
};

// The line's low lines: runs of columns whose only ink is one thin run of rows, its middle at or
// under the baseline (the median bottom of the line's letters' and syllables' stretches), the
// rows of the run the same across, as wide as 0.3 of the band's height or more.
std::vector<LowLine> lowLines(Pix* line, const Box& band, const Stretches& stretches);

// Each low line that lies between two characters' own ink, where the merged words have a space
// or nothing between them, and fills most of the gap between their ink, becomes an underscore
// there: it takes the space's place, or goes between the two. Where a character's box is
// centred on the stroke, a model read something over it, and that stays as read.
void underscoresByInk(std::vector<Word>& words, Pix* line, const Box& band,
                      const Stretches& stretches);

}  // namespace lv::sim::recognition
