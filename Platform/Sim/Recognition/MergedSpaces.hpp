#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "Platform/Sim/Recognition/ScriptMerge.hpp"
#include "Platform/Sim/Recognition/TextLine.hpp"

// Where the merged line's words part. The merge takes its characters from two readings that
// space a line differently, and weighs each reading's spaces against the gaps in the ink.
namespace lv::sim::recognition {

// A character of the merged line: which reading it came from, and where in it.
struct Taken {
    bool korean;
    std::size_t index;
};

// Whether a reading puts a space somewhere after its character `from` and up to `to`.
bool spacedBetween(const Reading& reading, std::size_t from, std::size_t to);

// The spaces between the kept syllables and English characters: between syllables as the Korean
// reading has them; between English characters as the English one has them, or the Korean one
// where there is room for a space; at a join of the two, at the Korean reading's space with room
// for it, or at the English word's edge with more room (`MergeTuning::joinSpaceGap`).
class MergedSpaces {
public:
    // `askWhatWasRead`: the Korean reading's space between two English characters counts only
    // where it read something over the first (`koreanSpaceAfterRead`). `wideJoins`: a join
    // neither reading spaces is spaced where its gap is clearly wider than the words' own
    // (`wideJoin`).
    MergedSpaces(const Reading& korean, const Reading& english, const Stretches& stretches,
                 int lineHeight, const MergeTuning& tuning, bool askWhatWasRead,
                 bool wideJoins = true);

    // Whether a space comes between two characters of the merged line, `a` right before `b`.
    bool between(const Taken& a, const Taken& b) const;

private:
    const Glyph& glyphOf(const Taken& t) const;
    bool koreanSpaceBetween(const Glyph& a, const Glyph& b) const;
    bool koreanSpaceAfterRead(const Glyph& a, const Glyph& b) const;
    int gap(const Glyph& a, const Glyph& b) const;
    bool sureMarkBeside(const Glyph& a, const Glyph& b) const;
    bool roomForSpace(const Glyph& a, const Glyph& b) const;
    bool roomForJoinSpace(const Glyph& a, const Glyph& b) const;
    template <typename Counts>
    std::optional<int> widestGapBut(std::size_t j, Counts counts) const;
    std::optional<int> widestOtherGap(std::size_t j) const;
    bool koreanSpaceInWord(std::size_t j) const;
    bool englishSpaceStands(std::size_t j) const;
    bool letterWordBefore(std::size_t j) const;
    bool wideJoin(const Taken& a, const Taken& b) const;

    const Reading& korean_;
    const Reading& english_;
    const Stretches& stretches_;
    const int lineHeight_;
    const MergeTuning& tuning_;
    const bool askWhatWasRead_;
    const bool wideJoins_;
    std::vector<int> spaces_;  // the gaps at the English reading's spaces, narrowest first
};

}  // namespace lv::sim::recognition
