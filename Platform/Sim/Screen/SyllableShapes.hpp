#pragma once

#include <leptonica/allheaders.h>

#include <string>
#include <vector>

#include "Platform/Sim/Screen/ScriptMerge.hpp"
#include "Platform/Sim/Screen/TextLine.hpp"

// The Korean model mistakes a syllable for one whose first consonant differs by a stroke or
// two (총 for 종, 회 for 외, 오 for 모, 창 for 장) and writes none of the syllables its
// alphabet lacks (샀, 꿨). Drawn in the faces that draw Hangul on this system, each candidate
// is held against the ink the syllable was read from, and the closest wins.
namespace lv::sim::recognition {

// The syllables the Korean model confuses with one it read, itself first: its first consonant
// swapped within ㅇ ㅁ ㅎ and within ㅈ ㅊ, its last within ㅅ ㅆ. Nothing but itself for a
// character that is no syllable.
std::vector<std::string> confusableSyllables(const std::string& syllable);

// How unlike a syllable, drawn in the closest of the faces that draw Hangul, the ink of some
// columns of a line is: 0 alike, 1 wholly unlike.
float unlikeness(Pix* line, const Box& band, int left, int right, const std::string& syllable);

// Each syllable of the Korean reading whose ink one of its confusable syllables is clearly
// closer to (`MergeTuning::closerShape`) becomes that syllable.
void correctSyllablesByShape(Reading& korean, Pix* line, const Box& band,
                             const Stretches& stretches, const MergeTuning& tuning = {});

}  // namespace lv::sim::recognition
