#pragma once

#include <leptonica/allheaders.h>
#include <tesseract/baseapi.h>

#include <memory>
#include <vector>

#include "Platform/Capture.hpp"
#include "Platform/Sim/Screen/TextLine.hpp"

// The pixels the models read: the page in grey, its line bands, a band alone, and where its ink
// is.
namespace lv::sim::recognition {

struct PixDeleter {
    void operator()(Pix* pix) const { pixDestroy(&pix); }
};
using PixPtr = std::unique_ptr<Pix, PixDeleter>;

// Grey levels, transparent parts (off every screen) as white paper.
PixPtr greyPix(const platform::PixelImage& image);

// The text lines the block layout finds, as horizontal bands. The layout now and then cuts
// one line of Korean in two overlapping rows; rows that share more than half of the lower
// one's height are one band.
std::vector<Box> lineBands(tesseract::TessBaseAPI& api);

// The band alone on white paper the page's size: the engine keeps the margins it reads best
// with, and no part of a neighbouring line. Light text on a dark ground (a dark window) is
// turned dark on light, as the models read it: the engine's own second try at every line it
// doubts, inverted, would cost the English model a second reading of every Korean line.
PixPtr bandAlone(Pix* page, const Box& band);

// Where a band's characters' strokes are: the stretches of columns with ink in the band.
Stretches inkStretches(Pix* line, const Box& band);

}  // namespace lv::sim::recognition
