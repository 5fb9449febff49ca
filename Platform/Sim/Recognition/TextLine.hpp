#pragma once

#include <algorithm>
#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// A line of text as the recognition sees it: pixel boxes, the characters each model read, the
// stretches of ink, and the words read out of them.
namespace lv::sim::recognition {

// Pixel boxes, top-left origin.
struct Box {
    int left = 0, top = 0, right = 0, bottom = 0;
    int width() const { return right - left; }
    int height() const { return bottom - top; }
    void unite(const Box& o) {
        left = std::min(left, o.left);
        top = std::min(top, o.top);
        right = std::max(right, o.right);
        bottom = std::max(bottom, o.bottom);
    }
};

// Where a character of a merged word ends in the word's text, and its box.
struct CharacterBox {
    std::size_t end = 0;
    Box box;
};

// A word of the merged line, and whether a space comes before it.
struct Word {
    std::string text;
    Box box;
    bool spaced = false;
    // Its characters as the merge joined them, each box fitted to its ink; a stage that rewrites
    // the text without them leaves them out of step (the last no longer ends the text).
    std::vector<CharacterBox> characters;
    bool charactersInStep() const {
        return !characters.empty() && characters.back().end == text.size();
    }
};

// A character as one model read it, how sure the model is of it (0 to 100), and whether the
// model put a space before it.
struct Glyph {
    std::string text;
    Box box;
    float confidence = 0;
    bool spaced = false;
    std::size_t word = 0;     // which word of the reading, counted along the line
    bool inked = true;        // the box holds strokes of its own
    bool ownStretch = false;  // the box as read holds one stretch of ink, all of it
    int centre() const { return (box.left + box.right) / 2; }
    // Whether its middle column lies in a box's columns.
    bool centredIn(const Box& other) const {
        return centre() >= other.left && centre() < other.right;
    }
};

// A line as one model read it: its characters left to right, and how sure it is of each word.
struct Reading {
    std::vector<Glyph> glyphs;
    std::vector<float> wordConfidences;
};

// Some columns of a line read alone by one model: its text and how sure it is (0 to 100).
struct AloneReading {
    std::string text;
    float confidence = 0;
};

// Where a band's characters' strokes are: a stretch of columns with ink in the band, from
// `first` to before `second`, and the rows its ink reaches, from `top` to before `bottom`
// (both 0 when not measured).
struct Stretch {
    int first = 0, second = 0;
    int top = 0, bottom = 0;
    bool measured() const { return bottom > top; }
    int centre() const { return (first + second) / 2; }
    // Whether its middle column lies in a box's columns: the box holds these strokes.
    bool centredIn(const Box& box) const { return centre() >= box.left && centre() < box.right; }
};
using Stretches = std::vector<Stretch>;

// How far right a stretch's ink reaches in its top rows and in its bottom rows (a fifth of its
// height each), as shares of its width: a letter's arms. E reaches across at both, F at the top
// only, L at the bottom only; I's stem or serifs are all of its width at both.
struct Arms {
    float top = 0, bottom = 0;
};

// The stretches whose middle column lies in a box's columns, left to right.
inline std::vector<const Stretch*> stretchesCentredIn(const Box& box, const Stretches& stretches) {
    std::vector<const Stretch*> in;
    for (const Stretch& s : stretches)
        if (s.centredIn(box)) in.push_back(&s);
    return in;
}

// The columns of a character's ink, and the rows it reaches: the stretches centred in its box;
// none where no stretch is.
inline std::optional<Stretch> inkOf(const Glyph& g, const Stretches& stretches) {
    Stretch ink{g.box.right, g.box.left, 0, 0};
    for (const Stretch& s : stretches) {
        if (!s.centredIn(g.box)) continue;
        if (!ink.measured()) {
            ink.top = s.top;
            ink.bottom = s.bottom;
        }
        ink.first = std::min(ink.first, s.first);
        ink.second = std::max(ink.second, s.second);
        if (s.measured()) {
            ink.top = std::min(ink.top, s.top);
            ink.bottom = std::max(ink.bottom, s.bottom);
        }
    }
    if (ink.second <= ink.first) return std::nullopt;
    return ink;
}

// The middle one of some values, the upper middle one of an even count; `values` holds one or
// more.
template <typename T>
T medianOf(std::vector<T> values) {
    const auto middle = values.begin() + std::ptrdiff_t(values.size() / 2);
    std::nth_element(values.begin(), middle, values.end());
    return *middle;
}

}  // namespace lv::sim::recognition
