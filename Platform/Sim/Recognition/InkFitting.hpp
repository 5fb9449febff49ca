#pragma once

#include <cstddef>
#include <vector>

#include "Platform/Sim/Recognition/ScriptMerge.hpp"
#include "Platform/Sim/Recognition/TextLine.hpp"

// The models' character boxes fitted to the ink, in one place: the engine's boxes split a line
// between characters, gaps included, and reach into their neighbours' strokes.
namespace lv::sim::recognition {

// Each reading's character boxes fitted to the ink: a box holds the strokes it mostly covers,
// and a stretch no box reaches joins the nearest box (the merge's first step). Before that, a
// number the Korean model reads surely takes the place of the English characters over it where
// the English model doubts their word (`MergeTuning::sureNumber`).
void fitReadingsToInk(LineReadings& line, const MergeTuning& tuning = {});

// Whether most of a stretch of ink lies under a box: the box holds those strokes, though the
// engine's boxes reach into their neighbours'.
bool mostlyUnder(const Box& box, const Stretch& s);

// The end of the word that begins at `first`: the index of the next word's first character.
std::size_t wordEnd(const std::vector<Glyph>& glyphs, std::size_t first);

}  // namespace lv::sim::recognition
