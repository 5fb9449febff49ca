#pragma once

#include <leptonica/allheaders.h>

#include <vector>

#include "Platform/Sim/Recognition/TextLine.hpp"

// Underscores told by their ink. Both models read a low line between two words or a word and a
// number as a space, or as nothing ("METHOD_RETURN" read METHOD RETURN), most of all where it
// lies well under the baseline, as serif faces draw it. Its ink says what it is: a thin straight
// stroke lying at or under the row the line's letters stand on, as wide as a letter or more,
// with nothing above it. A hyphen or a dash lies at mid height, a full stop or a comma is short.
namespace lv::sim::recognition {

// A low line: a run of columns whose only ink is one thin run of rows (`kThickest` of the band's
// height at most), its middle at or under the baseline (the median bottom of the line's letters'
// and syllables' stretches), the same rows across, as wide as `kNarrowest` of the band's height or
// more, and not a line drawn on under the letters on both sides. Each that lies between two
// characters' own ink, where the merged words have a space or nothing between them, filling
// half the gap between their ink or more, becomes an underscore there: it takes the space's
// place, or goes between the two. A character read over the stroke alone, or an underscore read
// beside it, stays as read.
void underscoresByInk(std::vector<Word>& words, Pix* line, const Box& band,
                      const Stretches& stretches);

}  // namespace lv::sim::recognition
