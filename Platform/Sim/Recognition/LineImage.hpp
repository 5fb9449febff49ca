#pragma once

#include <leptonica/allheaders.h>
#include <tesseract/baseapi.h>

#include <memory>
#include <optional>
#include <vector>

#include "Platform/Capture.hpp"
#include "Platform/Sim/Recognition/TextLine.hpp"

// The pixels the models read: the page in grey, its line bands, a band alone, and where its ink
// is.
namespace lv::sim::recognition {

struct PixDeleter {
    void operator()(Pix* pix) const { pixDestroy(&pix); }
};
using PixPtr = std::unique_ptr<Pix, PixDeleter>;

// Grey levels, transparent parts (off every screen) as white paper.
PixPtr greyPix(const platform::PixelImage& image);

// A screen image as the models read it: grey, at two pixels a point at least (text drawn at one
// pixel a point is too small for the engine's line finder, which reads screen text best at
// twice that), and the resolution that makes.
struct Page {
    PixPtr pix;
    int dpi = 0;
    // How many of the page's pixels stand for one of the screen image's, each way: above 1, the
    // page is the image scaled up and its strokes are blurred by the interpolation.
    double upscale = 1;
};
// The backing scales a screen image may have: a Mac's displays are 1 or 2, and past 4 the
// image's size and the engine's resolution lose their meaning.
constexpr double kLeastScale = 1, kGreatestScale = 4;
// None when the image is empty, its pixels do not fill it, or its scale is out of bounds.
std::optional<Page> preparePage(const platform::PixelImage& image);

// The layout now and then boxes part of a line only: the top half of its characters, or a few
// of them at their height (a line of Korean in DejaVu Serif boxed down to its middle, the rest
// of its strokes cut off). Where the ink under the box's columns goes on, with no row of ground
// between, further above or below it than a stroke reaches out of a whole line's box (an
// eighth of its height), the box takes in those rows, up to its own height each way.
Box grownToItsInk(Pix* page, Box row);

// The text lines the block layout finds, as horizontal bands. The layout now and then cuts
// one line of Korean in two overlapping rows; rows that share more than half of the lower
// one's height are one band.
std::vector<Box> lineBands(tesseract::TessBaseAPI& api, Page& page);

// The band alone on white paper, a band's height of it above and below (or up to the page's
// edge): the engine keeps the margins it reads best with, no part of a neighbouring line, and
// the image is the line's, not the page's. Light text on a dark ground (a dark window) is
// turned dark on light, as the models read it: the engine's own second try at every line it
// doubts, inverted, would cost the English model a second reading of every Korean line.
struct BandImage {
    PixPtr pix;
    Box band;     // the band in the image
    int top = 0;  // the image's first row on the page
};
BandImage bandAlone(Pix* page, const Box& band);

// A grey level below this is ink: halfway between black text and white paper, which dark
// text on light grounds (turned so before reading) always falls on either side of.
constexpr int kInkLevel = 128;

// Where a band's characters' strokes are: the stretches of columns with ink in the band.
Stretches inkStretches(Pix* line, const Box& band);

// The arms of each stretch's ink.
std::vector<Arms> armsOf(Pix* line, const Stretches& stretches);

}  // namespace lv::sim::recognition
