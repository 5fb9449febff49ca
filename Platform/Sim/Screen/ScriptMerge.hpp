#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Sim/Screen/TextLine.hpp"

// Merging the Korean and the English reading of one line by script.
namespace lv::sim::recognition {

// What a character is written in, as far as the merge cares.
enum class Script { hangul, jamo, latin, other };

Script scriptOf(const std::string& text);

// Whether a model read a whole line surely enough that the other need not read it: what the
// merge would then take from that model alone. The Korean model takes Latin words for Hangul
// now and then, but not surely; the English model takes Korean words for Latin scraps with a
// confidence up to the high 80s, so it must be surer.
bool readSurely(bool korean, const Reading& reading);

// Whether the Korean model, reading some columns of the line alone, reads Hangul there surer
// than the English model reads anything; none when that cannot be told.
using ReadAlone = std::function<std::optional<bool>(int left, int right)>;

// The line as the models read it: merged by script when both read it, else as the one did.
std::vector<Word> mergeByScript(const std::optional<Reading>& korean,
                                const std::optional<Reading>& english, const Stretches& stretches,
                                int lineHeight, ReadAlone readAlone = {});

// A line's words as text, spaced as they are.
std::string textOf(const std::vector<Word>& words);

}  // namespace lv::sim::recognition
