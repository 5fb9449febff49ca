#pragma once

#include <leptonica/allheaders.h>
#include <tesseract/baseapi.h>

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Sim/Screen/RecognitionEngine.hpp"
#include "Platform/Sim/Screen/TextLine.hpp"

// Reading one line with the models, and cutting the merged line into pieces.
namespace lv::sim::recognition {

// Reads an image holding one line with one model, character by character. A word's box can
// run on over the words after it, so each is clipped to the next word, and each character's
// to its word and to the next character.
Reading readLine(tesseract::TessBaseAPI& api, Pix* line);

// The engine's character boxes split the line between characters, gaps included, and now
// and then reach into a neighbour's strokes. Fitted to the ink, each box holds the strokes it
// mostly covers: a stretch of ink goes to the boxes that cover at least half as much of it as
// the one covering most, the first of them from its start, the last to its end; a stretch no
// box reaches joins the nearest box. Boxes then tell gaps from strokes.
void fitToInk(Reading& reading, const Stretches& stretches, int lineHeight);

// Whether the Korean model, reading some columns of a line alone, reads only Hangul there, and
// more surely than the English model reads anything; none when they cannot read it.
std::optional<bool> readsHangulAlone(tesseract::TessBaseAPI& korean,
                                     tesseract::TessBaseAPI& english, Pix* line, const Box& band,
                                     int left, int right);

// Reads one band with the Korean and the English model and merges them. When one model alone
// read the last line surely, it reads this one alone first, and the other only when it is not
// sure of this one too; otherwise the two read at once, each on its own thread.
std::vector<Word> readBand(Models& models, Pix* page, const Box& band,
                           std::optional<std::size_t> hangulModel,
                           std::optional<std::size_t> latinModel);

// One piece of a line: words that follow each other closely, and their box.
struct Piece {
    std::string text;
    Box box;
};

// Words whose gap is wider than one and a half times the line's height belong to different
// pieces (columns, cells); within a piece the words are joined as the model spaced them, a run
std::vector<Piece> pieces(const std::vector<Word>& words, const Box& band);

}  // namespace lv::sim::recognition
