#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "Platform/Sim/Recognition/ScriptMerge.hpp"
#include "Platform/Sim/Recognition/TextLine.hpp"

// Where a line's Latin letters stand by their ink: the row they stand on and the top they reach,
// measured outside every syllable the Korean model read, and what those tell the merge.
namespace lv::sim::recognition {

class LatinInk {
public:
    // The readings, with their boxes fitted to the ink, and the line's stretches of ink.
    LatinInk(const Reading& korean, const Reading& english, const Stretches& stretches,
             int lineHeight, const MergeTuning& tuning);

    // Whether the Korean model's `i`th character, a syllable, is Latin letters by the shape of
    // its ink.
    bool standsOnTheBaseline(std::size_t i) const;

    // The English characters read small that are capitals by the height of their ink, of those
    // not `dropped`.
    std::vector<std::size_t> capitals(const std::vector<bool>& dropped) const;

    // The English characters read as the capital O whose ink is a zero's, of those not
    // `dropped`.
    std::vector<std::size_t> zeros(const std::vector<bool>& dropped) const;

private:
    bool proportional() const;
    std::optional<int> findBaseline() const;
    std::optional<int> findLatinTop() const;
    bool findAscenderOutside() const;
    bool underSyllable(const Glyph& g) const;
    std::optional<Stretch> ownInk(const Glyph& g) const;
    std::optional<Stretch> soleInk(const Glyph& g) const;
    std::optional<int> inkTop(const Glyph& g) const;
    bool onOwnStretches(std::size_t word) const;

    const Reading& korean_;
    const Reading& english_;
    const Stretches& stretches_;
    const int lineHeight_;
    const MergeTuning& tuning_;
    const std::optional<int> baseline_;  // the row Latin letters stand on, in the line's pixels
    const std::optional<int> latinTop_;  // the highest row Latin letters reach
    const bool ascenderOutside_;         // ... and whether an ascender shows it
};

}  // namespace lv::sim::recognition
