#pragma once

#include <leptonica/allheaders.h>

#include <optional>
#include <vector>

#include "Platform/Sim/Recognition/ScriptMerge.hpp"
#include "Platform/Sim/Recognition/TextLine.hpp"

// Quote marks told by their ink. Both models read a straight quote or a backtick as a curly
// one and a curly one as straight, the two agreeing, so no merge of them mends it; the mark's
// own strokes tell them apart. A straight mark stands upright; a backtick leans down to the
// right; a curly mark's tail leans the other way, an opening one heavy at its foot (a 6) and a
// closing one at its head (a 9). A double mark is two such strokes.
namespace lv::sim::recognition {

// How one stroke of a mark lies: how far right the middle of its top rows stands of that of its
// bottom rows (a third of its height each), in its heights; and how much more of its ink lies in
// its top half than in its bottom half, as a share of all of it; and how far apart the middles
// of its rows lie at most, in its heights (a curly mark's tail sways off its head).
// Two strokes whose columns overlap, a double mark drawn close, are one stretch of ink: its rows
// show two runs of ink, a third of them at least (`strokes`).
struct MarkInk {
    float lean = 0;
    float head = 0;
    float sway = 0;
    int strokes = 1;
};
MarkInk markInk(Pix* line, const Stretch& stroke);

// A curly mark about as heavy at both ends is `curly`, opening or closing.
enum class MarkShape { straight, grave, opening, closing, curly };

// What a stroke's ink clearly is, `rows` of the screen's pixels high; none where it is not
// clear (`MergeTuning::markGrave` and those after it).
std::optional<MarkShape> shapeOfMark(const MarkInk& ink, double rows,
                                     const MergeTuning& tuning = {});

// Each quote mark of the merged words (' ` ‘ ’ " “ ” and the like) whose strokes the word's ink
// shows, each a stretch of its own high in the line (`band`), becomes the mark its strokes'
// shape says: the word's runs of quote marks take its runs of such strokes in order. Where a
// run holds more or fewer marks than strokes, it becomes one straight mark or backtick of as
// many strokes, or stays as read. A mark the ink shows at the word's start or end that the
// reading lacks (read as "!", "|" or a character of the other script beside its neighbour, or
// dropped where the word then stands between marks) is taken so too. A mark whose strokes say
// nothing clearly stays as read. `upscale`: how many of the line's pixels stand for one of the
// screen's, each way.
void quoteMarksByInk(std::vector<Word>& words, Pix* line, const Box& band,
                     const Stretches& stretches, double upscale, const MergeTuning& tuning = {});

}  // namespace lv::sim::recognition
