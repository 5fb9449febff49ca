#include "Platform/Sim/Recognition/Underscores.hpp"

#include <algorithm>
#include <cstddef>
#include <optional>
#include <string>
#include <utility>

#include "Platform/Sim/Recognition/LineImage.hpp"

namespace lv::sim::recognition {

namespace {

// A low line is no thicker than this share of the band's height (a bold face's, blurred by
// the page's upscaling, is about a tenth), and at least this wide: a letter's width, where a
// full stop, a comma or a descender's hook is narrower.
constexpr double kThickest = 0.15;
constexpr double kNarrowest = 0.3;
// It fills half the gap between the ink on either side or more (a face's Hangul drawn from a
// fallback face stands off its neighbours more widely than its own letters do).
constexpr double kFillsGap = 0.5;
// The grey a low line's stroke is darker than: a thin one drawn a screen pixel high and scaled
// up to the page is blurred to a grey lighter than the line's ink level (light text on a dark
// ground, turned dark on light, most of all). Darker than the ground still, and the same level
// asks that nothing lies above it.
constexpr int kStrokeLevel = 160;

// The row the line's letters and syllables stand on: the median bottom of the stretches a
// third of the band high or more (marks and low lines aside); none without two.
std::optional<int> baselineOf(const Box& band, const Stretches& stretches) {
    std::vector<int> bottoms;
    for (const Stretch& s : stretches)
        if (s.measured() && 3 * (s.bottom - s.top) >= band.height()) bottoms.push_back(s.bottom);
    if (bottoms.size() < 2) return std::nullopt;
    return medianOf(std::move(bottoms));
}

// One column's ink: how many runs of rows, and the first and last row's.
struct ColumnInk {
    int runs = 0;
    int top = 0, bottom = 0;
};

std::vector<ColumnInk> columnsOf(Pix* line) {
    const int width = pixGetWidth(line), height = pixGetHeight(line);
    const l_uint32* data = pixGetData(line);
    const int wpl = pixGetWpl(line);
    std::vector<ColumnInk> ink(static_cast<std::size_t>(width));
    std::vector<char> inkAbove(std::size_t(width), 0);
    for (int y = 0; y < height; ++y) {
        const l_uint32* row = data + std::ptrdiff_t(y) * wpl;
        for (int x = 0; x < width; ++x) {
            const bool inked = GET_DATA_BYTE(row, x) < kStrokeLevel;
            ColumnInk& c = ink[std::size_t(x)];
            if (inked && !inkAbove[std::size_t(x)]) {
                if (c.runs == 0) c.top = y;
                ++c.runs;
            }
            if (inked) c.bottom = y + 1;
            inkAbove[std::size_t(x)] = inked;
        }
    }
    return ink;
}

// A low line's stroke: the columns where it lies alone, nothing above or below it (where it
// reaches under a neighbour's letter, those columns are the letter's), and the rows it fills.
struct LowLine {
    int first = 0, second = 0;
    int top = 0, bottom = 0;
};

// Runs of columns whose only ink is one thin run of rows, its middle at or under the baseline,
// the same rows across, as wide as `kNarrowest` of the band's height or more. Where such a run
// goes on under letters on both sides for more than half the band's height, it is a line drawn
// under words, no low line.
std::vector<LowLine> lowLines(const std::vector<ColumnInk>& columns, Pix* line, const Box& band,
                              int baseline) {
    std::vector<LowLine> out;
    if (band.height() <= 0) return out;
    const int thickest = std::max(2, int(kThickest * band.height() + 0.5));
    const double narrowest = kNarrowest * band.height();
    const auto bare = [&](const ColumnInk& c) {
        return c.runs == 1 && c.bottom - c.top <= thickest && c.top + c.bottom >= 2 * baseline;
    };
    const l_uint32* data = pixGetData(line);
    const int wpl = pixGetWpl(line);
    // How many columns from `x` on, stepping by `step`, hold ink in some of the rows.
    const auto reach = [&](int x, int step, int top, int bottom) {
        int n = 0;
        for (; x >= 0 && x < int(columns.size()); x += step, ++n) {
            bool inked = false;
            for (int y = top; y < bottom && !inked; ++y)
                inked = GET_DATA_BYTE(data + std::ptrdiff_t(y) * wpl, x) < kStrokeLevel;
            if (!inked) break;
        }
        return n;
    };
    // Whether a column goes on from the one before it: its rows meet that one's.
    const auto goesOn = [&](std::size_t x) {
        return x > 0 && bare(columns[x - 1]) && columns[x].top < columns[x - 1].bottom &&
               columns[x - 1].top < columns[x].bottom;
    };
    for (std::size_t x = 0; x < columns.size();) {
        if (!bare(columns[x])) {
            ++x;
            continue;
        }
        // A serif's foot beside it is a run of its own, higher up.
        LowLine run{int(x), int(x) + 1, columns[x].top, columns[x].bottom};
        for (++x; x < columns.size() && bare(columns[x]) && goesOn(x); ++x) {
            run.top = std::min(run.top, columns[x].top);
            run.bottom = std::max(run.bottom, columns[x].bottom);
            run.second = int(x) + 1;
        }
        if (run.second - run.first < narrowest || run.bottom - run.top > thickest) continue;
        const int under = band.height() / 2;
        if (reach(run.first - 1, -1, run.top, run.bottom) > under &&
            reach(run.second, 1, run.top, run.bottom) > under)
            continue;
        out.push_back(run);
    }
    return out;
}

// A character of the merged words, or a whole word where its characters are out of step.
struct Unit {
    std::size_t word;
    std::optional<std::size_t> character;
    Box box;
};

// Where an underscore goes: after a character of a word, or between a word and the next.
struct Insertion {
    std::size_t word;
    std::optional<std::size_t> character;  // none: between the word and the next
    Box box;
};

}  // namespace

void underscoresByInk(std::vector<Word>& words, Pix* line, const Box& band,
                      const Stretches& stretches) {
    if (words.empty()) return;
    const auto baseline = baselineOf(band, stretches);
    if (!baseline) return;
    const auto columns = columnsOf(line);
    const auto strokes = lowLines(columns, line, band, *baseline);
    if (strokes.empty()) return;
    // The columns of letters' and syllables' own ink: inked, and no low line's.
    const int width = pixGetWidth(line);
    std::vector<char> own(std::size_t(std::max(0, width)), 0);
    for (const Stretch& s : stretches)
        for (int x = std::max(0, s.first); x < std::min(width, s.second); ++x)
            own[std::size_t(x)] = 1;
    for (const LowLine& l : strokes)
        for (int x = l.first; x < l.second; ++x)
            own[std::size_t(x)] = 0;
    // The first and the past-last column of own ink in a box; none where it holds none.
    const auto ownInk = [&](const Box& box) -> std::optional<std::pair<int, int>> {
        int first = -1, last = -1;
        for (int x = std::max(0, box.left); x < std::min(width, box.right); ++x)
            if (own[std::size_t(x)]) {
                if (first < 0) first = x;
                last = x;
            }
        if (first < 0) return std::nullopt;
        return std::make_pair(first, last + 1);
    };
    std::vector<Unit> units;
    for (std::size_t w = 0; w < words.size(); ++w) {
        const Word& word = words[w];
        if (!word.charactersInStep()) {
            units.push_back({w, std::nullopt, word.box});
            continue;
        }
        for (std::size_t c = 0; c < word.characters.size(); ++c)
            units.push_back({w, c, word.characters[c].box});
    }
    // Whether a unit's text ends (or begins) with an underscore.
    const auto endsWithLowLine = [&](const Unit& u, bool atEnd) {
        const Word& word = words[u.word];
        if (word.text.empty()) return false;
        if (!u.character) return (atEnd ? word.text.back() : word.text.front()) == '_';
        const std::size_t from = *u.character == 0 ? 0 : word.characters[*u.character - 1].end;
        const std::size_t to = word.characters[*u.character].end;
        return to > from && word.text[atEnd ? to - 1 : from] == '_';
    };
    std::vector<Insertion> insertions;
    for (const LowLine& l : strokes) {
        const int middle = (l.first + l.second) / 2;
        // A character read over the stroke alone: the models did not drop it. (A neighbour's
        // box fitted to ink it shares with the stroke reaches over it too, but holds ink of its
        // own.)
        const bool readOver = std::any_of(units.begin(), units.end(), [&](const Unit& u) {
            return u.box.left < l.second && l.first < u.box.right && !ownInk(u.box);
        });
        if (readOver) continue;
        for (std::size_t u = 0; u + 1 < units.size(); ++u) {
            const auto before = ownInk(units[u].box), after = ownInk(units[u + 1].box);
            if (!before || !after || before->second > middle || after->first <= middle) continue;
            if (l.second - l.first < kFillsGap * (after->first - before->second)) break;
            // An underscore read beside it already, over the stroke and a neighbour's ink.
            if (endsWithLowLine(units[u], true) || endsWithLowLine(units[u + 1], false)) break;
            const Unit& at = units[u];
            const bool lastOfWord =
                !at.character || *at.character + 1 == words[at.word].characters.size();
            insertions.push_back({at.word, lastOfWord ? std::nullopt : at.character,
                                  Box{l.first, l.top, l.second, l.bottom}});
            break;
        }
    }
    // Right to left, so the places still to come keep their words.
    std::sort(insertions.begin(), insertions.end(),
              [](const Insertion& a, const Insertion& b) { return a.box.left > b.box.left; });
    for (const Insertion& in : insertions) {
        Word& word = words[in.word];
        const bool inStep = word.charactersInStep();
        if (in.character) {
            const std::size_t at = word.characters[*in.character].end;
            word.text.insert(at, "_");
            for (std::size_t c = *in.character + 1; c < word.characters.size(); ++c)
                ++word.characters[c].end;
            word.characters.insert(word.characters.begin() + std::ptrdiff_t(*in.character + 1),
                                   CharacterBox{at + 1, in.box});
            continue;
        }
        if (in.word + 1 >= words.size()) continue;
        Word next = std::move(words[in.word + 1]);
        words.erase(words.begin() + std::ptrdiff_t(in.word + 1));
        const bool nextInStep = next.charactersInStep();
        word.text += "_";
        if (inStep) word.characters.push_back({word.text.size(), in.box});
        const std::size_t offset = word.text.size();
        word.text += next.text;
        if (inStep && nextInStep)
            for (CharacterBox c : next.characters) {
                c.end += offset;
                word.characters.push_back(c);
            }
        else
            word.characters.clear();
        word.box.unite(next.box);
    }
}

}  // namespace lv::sim::recognition
