#pragma once

#include <leptonica/allheaders.h>

#include <optional>
#include <vector>

#include "Platform/Sim/Recognition/TextLine.hpp"

// Slashes told by their ink. Both models read a slash between letters as a narrow letter or a
// bar ("a/b" read "alb", "aib", "afb", and "'/" read "'Y"), the two agreeing, so no merge of
// them mends it. A slash's own ink is one straight stroke of even width, its top clearly right
// of its foot; the letters read in its place are upright, or carry a dot, a crossbar, a hook or a
// second arm.
namespace lv::sim::recognition {

// How a stretch's ink lies, in the rows between its ends (its top and bottom sixth left out: a
// stroke's ends are cut square or rounded): how far right its rows' middles move for each row up
// (`lean`, a line fitted through them); how far the farthest of them lies off that line, in
// pixels (`wander`); the widest row's ink, ends included, and the narrowest's against the median
// row's (`widest`, `narrowest`: a crossbar, a hook, a serif or a second arm widens rows, where a
// slash's ends are cut narrower); whether some row holds two runs of ink (two arms) or none (a
// dot over a stem); and how many rows it has. `edge`: the lean of its left edge, which a stem
// shows alike whatever the letter's other strokes do.
struct StrokeInk {
    float lean = 0;
    float edge = 0;
    float wander = 0;
    float widest = 0, narrowest = 0;
    bool twoRuns = false;
    bool gap = false;
    int rows = 0;
};
StrokeInk strokeInk(Pix* line, const Stretch& stroke);

// The thresholds, set on slashes and narrow letters drawn in the report's faces, plain and
// bold, 11 to 36 pt at both scales.
struct SlashTuning {
    // A stroke at least this many of the screen's pixels high shows its shape: below (11 pt at
    // backing scale 1) the blur leaves a slash's lean a pixel or less; thin ones break into
    // stretches of a column or two there, and stay as read.
    double leastRows = 8;
    // ... and at least this share of the line's height: a slash reaches from above the
    // x-height to the baseline or below (0.7 to 0.8 of the line's height).
    float leastHeight = 0.55f;
    // A slash leans at least this much: 0.19 in Liberation Sans bold, 0.15 in Liberation Sans
    // Narrow bold, up to 0.54 in Liberation Mono; an upright stem 0.05 at most.
    float leastLean = 0.12f;
    // ... its middle moving at least this many of the screen's pixels from foot to top (1.7 in
    // Liberation Sans bold 14 pt at backing scale 1).
    double leastTravel = 1.5;
    // Its rows' middles lie within this share of its height of the fitted line, or a pixel
    // (slashes: 0.01 at most); a curve (a brace, a parenthesis) strays further.
    float mostWander = 0.03f;
    // Its rows' ink stays within these shares of the median row's (slashes: 1.03 at most and
    // 0.87 at least; 7's bar, f's and t's crossbars, I's and 1's serifs 1.3 and more).
    float mostWidest = 1.2f;
    float leastNarrowest = 0.75f;
    // The line's slant is the median lean of the left edges of its tall stretches, where it has
    // at least this many (fewer, nothing is taken for a slash): upright faces about 0, italic
    // ones 0.15 to 0.2, where a stem leans as much as an upright slash of a bold face does (0.19
    // in Liberation Sans bold). A slash leans `leastLean` more than its line.
    int slantStrokes = 3;
};

// How far the line's letters lean, italic ones: the median lean of the left edges of its tall
// stretches; none where it has fewer than `SlashTuning::slantStrokes` (an oblique face drawn by
// slanting the upright one leans its bars too, and a line of a few strokes shows no slant).
std::optional<float> slantOf(Pix* line, const Stretches& stretches, int band,
                             const SlashTuning& tuning = {});

// What a stroke's ink clearly is: '/' leaning up to the right of its line's `slant`, '\\' to
// the left; none where it is not one straight stroke or not clearly leaning. `rows`: its height
// in the screen's pixels; `band`: the line's height in the line's pixels.
std::optional<char> slashOfInk(const StrokeInk& ink, double rows, int band, float slant = 0,
                               const SlashTuning& tuning = {});

// Each character of the merged words read as a narrow letter or a bar (l I i 1 | f j t ! } Y
// and the like) whose ink, a stretch of its own, is a slash by `slashOfInk` against the line's
// slant becomes that slash.
// A word's characters take its stretches one each, counted from the word's start (or its end)
// up to the first syllable, and the English model must have read the character over that
// stretch. A character whose box (as merged, else as the English model read the word) holds
// another tall stroke is a letter beside the slash; with no boxes, both counts must agree. Where
// the two counts point at two characters over the stroke, read as two glyphs that reach no other
// ink, the two are one slash. Where the counts say nothing sure, the word stays as read; a word
// changed keeps its characters' boxes in step. `upscale`: how many of the line's pixels stand for
// one of the screen's, each way.
void slashesByInk(std::vector<Word>& words, const Reading* english, Pix* line, const Box& band,
                  const Stretches& stretches, double upscale, const SlashTuning& tuning = {});

}  // namespace lv::sim::recognition
