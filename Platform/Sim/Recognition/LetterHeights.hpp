#pragma once

#include <leptonica/allheaders.h>

#include <optional>

#include "Platform/Sim/Recognition/ScriptMerge.hpp"
#include "Platform/Sim/Recognition/TextLine.hpp"

// The heights of a line's Latin letters, measured from the letters the English model read
// surely, and the upright strokes and rounds it confuses told apart by them: l, I, 1, i, |
// and ! are one bar with or without a dot, a flag or a little more height; o, O and 0 one ring.
namespace lv::sim::recognition {

// Rows of the line's pixels (top-left origin), each the median top of the ink of some sure
// letters: small letters without ascenders (x, o), capitals and digits, small letters with
// ascenders (b, d, h, k), and all of those that stand tall (f too); and the median bottom of
// letters that stand flat on the baseline.
// None where no sure letter of that kind was read.
struct LetterHeights {
    std::optional<int> smallTop, capitalTop, ascenderTop, tallTop, baseline;
};

// The heights measured from the English reading (boxes as read), outside every syllable the
// Korean reading holds.
LetterHeights measureHeights(const Reading& english, const Reading* korean,
                             const Stretches& stretches, const MergeTuning& tuning);

// An upright stroke's ink in its columns: the rows of its stem, whether a dot stands apart
// above it (i) or below it (!), and whether its top reaches out to the left alone (a 1's flag).
struct UprightInk {
    int top = 0, bottom = 0;  // the stem's rows, the dot's left out
    bool dotAbove = false, dotBelow = false;
    bool flag = false;
    float flagOut = 0;  // how far the flag reaches left of the stem, in stem widths
    bool foot = false;  // its foot is wider than its stem (serifs)
};

// The upright ink under a stretch's columns, in the band's rows of a grey line; none where the
// columns hold more than a stem and a dot, or a stem too wide for a bar's
// (`MergeTuning::barStem`).
std::optional<UprightInk> uprightInk(Pix* line, const Box& band, const Stretch& stretch,
                                     const MergeTuning& tuning = {});

// The character an upright stroke read as one of l I 1 i | ! is by its ink and the line's
// heights; none where the ink does not say clearly. Where capitals and ascenders stand level
// (Liberation Sans draws l and I as one bar), only a dot or a flag tells.
std::optional<char> uprightByHeight(char read, const UprightInk& ink, const LetterHeights& heights,
                                    const MergeTuning& tuning);

// Whether a stretch of ink is a ring: its middle columns hold ink at its top and its foot, and
// ground between.
bool isRing(Pix* line, const Stretch& stretch);

// The character a ring read as o, O or 0 is by the height and the width of its ink: as high as
// the small letters an o, as high as the capitals a zero where narrower than its height
// (`MergeTuning::zeroAcross`), O where wider. None where the heights do not say clearly.
std::optional<char> roundByHeight(char read, const Stretch& ink, const LetterHeights& heights,
                                  const MergeTuning& tuning);

// Each English character read as a bar or a ring, over a stretch of ink of its own (its box
// fitted to the ink), respelled as its ink and the line's heights say.
void barsAndRoundsByHeight(LineReadings& line, Pix* pixels, const Box& band,
                           const MergeTuning& tuning = {});

}  // namespace lv::sim::recognition
