#pragma once

#include <leptonica/allheaders.h>
#include <tesseract/baseapi.h>

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Capture.hpp"
#include "Platform/Sim/Recognition/LineImage.hpp"
#include "Platform/Sim/Recognition/RecognitionEngine.hpp"
#include "Platform/Sim/Recognition/TextLine.hpp"

// Reading one line with the models, and cutting the merged line into pieces.
namespace lv::sim::recognition {

// Reads an image holding one line with one model, character by character. A word's box can
// run on over the words after it, so each is clipped to the next word, and each character's
// to its word and to the next character.
Reading readLine(tesseract::TessBaseAPI& api, Pix* line);

// Reads some columns of a line alone, as one word, with one model; none when it cannot.
std::optional<AloneReading> readAlone(tesseract::TessBaseAPI& api, Pix* line, const Box& band,
                                      int left, int right);

// Whether the Korean model, reading some columns of a line alone, reads only Hangul there, and
// more surely than the English model reads anything; none when they cannot read it.
std::optional<bool> readsHangulAlone(tesseract::TessBaseAPI& korean,
                                     tesseract::TessBaseAPI& english, Pix* line, const Box& band,
                                     int left, int right);

// The names of the stages a line passes through, in their order (README.md in this folder).
std::vector<std::string> lineStages();

// For the recognition report: every line read after this skips the line stage or the merge's
// rule (`mergeRules()`) of that name, to measure what it earns. False where there is none, or
// it is one no line is read without (the reading, the merge).
bool leaveOut(const std::string& name);

// Reads one band of the page with the Korean and the English model at once, each on its own
// thread, and merges them; the places the merge finds too close to tell are read again by each
// model alone, and Latin words glued to particles are cut at the join and each side read again
// by its model alone (GluedWords.hpp). Every line is read so, whatever was read before: the same
// pixels read the same.
std::vector<Word> readBand(Models& models, const Page& page, const Box& band,
                           std::optional<std::size_t> hangulModel,
                           std::optional<std::size_t> latinModel);

// One piece of a line: words that follow each other closely, and their box.
struct Piece {
    std::string text;
    Box box;
};

// Words whose gap is wider than one and a half times the line's height belong to different
// pieces (columns, cells); within a piece the words are joined as the model spaced them, a run
// of spaces counting as one.
std::vector<Piece> pieces(const std::vector<Word>& words, const Box& band);

// Reads a page with the models: the first model finds its lines, each is read by the model of
// each script and merged, and cut into pieces, one observation each (with its text when
// `withText`), top to bottom.
std::vector<platform::RecognizedTextObservation> readPage(Models& models, Page& page,
                                                          bool withText);

}  // namespace lv::sim::recognition
