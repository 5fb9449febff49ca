#pragma once

#include <ostream>
#include <vector>

#include "Platform/Sim/Recognition/ScriptMerge.hpp"
#include "Platform/Sim/Recognition/TextLine.hpp"

// Made-up readings for the recognition's pure stages: what each model "read" of a line 40 pixels
// high, character by character with its columns and confidence, and where the ink is. No engine
// and no pixels.
namespace lv::sim::recognition {

inline constexpr int kHeight = 40;

inline void PrintTo(const Place& p, std::ostream* os) {
    *os << "[" << p.left << ", " << p.right << ")";
}

// One character of a made-up reading; a space before it starts a new word, and a word is as
// sure as its least sure character.
struct C {
    const char* text;
    int left, right;
    float confidence = 95;
    bool spaced = false;
};

inline Reading reading(const std::vector<C>& chars) {
    Reading r;
    for (const C& c : chars) {
        if (r.glyphs.empty() || c.spaced) r.wordConfidences.push_back(100);
        Glyph g;
        g.text = c.text;
        g.box = Box{c.left, 0, c.right, kHeight};
        g.confidence = c.confidence;
        g.spaced = c.spaced;
        g.word = r.wordConfidences.size() - 1;
        r.wordConfidences.back() = std::min(r.wordConfidences.back(), c.confidence);
        r.glyphs.push_back(g);
    }
    return r;
}

// The ink under characters: one stretch per character of a reading, unless given.
inline Stretches inkOf(const std::vector<C>& chars) {
    Stretches s;
    for (const C& c : chars)
        s.push_back({c.left, c.right - 1});
    return s;
}

// A made-up reading with one character read as surely as `confidence`.
inline std::vector<C> withConfidence(std::vector<C> chars, std::size_t k, float confidence) {
    chars[k].confidence = confidence;
    return chars;
}

// A made-up reading with more read after it.
inline std::vector<C> followedBy(std::vector<C> chars, const std::vector<C>& more) {
    chars.insert(chars.end(), more.begin(), more.end());
    return chars;
}

// A merged word over some columns.
inline Word wordOver(const char* text, int left, int right, bool spaced = false) {
    return Word{text, Box{left, 0, right, kHeight}, spaced};
}

}  // namespace lv::sim::recognition
