#include "Platform/Sim/Recognition/Slashes.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Platform/Sim/Recognition/LineImage.hpp"
#include "Platform/Sim/Recognition/ScriptMerge.hpp"

namespace lv::sim::recognition {

StrokeInk strokeInk(Pix* line, const Stretch& stroke) {
    const int width = pixGetWidth(line), height = pixGetHeight(line);
    const int top = std::max(0, stroke.top), bottom = std::min(height, stroke.bottom);
    const int first = std::max(0, stroke.first), second = std::min(width, stroke.second);
    StrokeInk out;
    out.rows = bottom - top;
    if (out.rows < 3 || second <= first) return out;
    const l_uint32* data = pixGetData(line);
    const int wpl = pixGetWpl(line);
    // The ends left out: a stroke's ends are cut square or rounded, and a serif sits there.
    const int end = std::max(1, out.rows / 6);
    std::vector<double> ys, xs, inks, allInks, lefts;
    for (int y = top; y < bottom; ++y) {
        const l_uint32* row = data + std::ptrdiff_t(y) * wpl;
        double ink = 0, x = 0;
        int runs = 0, left = -1;
        for (int c = first; c < second; ++c) {
            const int grey = int(GET_DATA_BYTE(row, c));
            const double cover = double(255 - grey) / 255.0;
            ink += cover;
            x += cover * (c + 0.5);
            if (grey < kInkLevel && (c == first || GET_DATA_BYTE(row, c - 1) >= kInkLevel)) ++runs;
            if (grey < kInkLevel && left < 0) left = c;
        }
        // A row with hardly any ink between the stroke's ends: a dot over a stem.
        if (ink < 0.35) {
            if (y > top && y < bottom - 1) out.gap = true;
            continue;
        }
        if (runs >= 2) out.twoRuns = true;
        // A slash's ends are cut narrower than its middle, never wider: a bar there (7's top,
        // a serif) widens them.
        allInks.push_back(ink);
        if (y < top + end || y >= bottom - end) continue;
        ys.push_back(y + 0.5);
        xs.push_back(x / ink);
        inks.push_back(ink);
        lefts.push_back(left >= 0 ? left : x / ink);
    }
    if (ys.size() < 2) return out;
    const double n = double(ys.size());
    double my = 0, mx = 0;
    for (std::size_t r = 0; r < ys.size(); ++r)
        my += ys[r] / n, mx += xs[r] / n;
    double syy = 0, sxy = 0;
    for (std::size_t r = 0; r < ys.size(); ++r) {
        syy += (ys[r] - my) * (ys[r] - my);
        sxy += (ys[r] - my) * (xs[r] - mx);
    }
    double sly = 0, ml = 0;
    for (std::size_t r = 0; r < ys.size(); ++r)
        ml += lefts[r] / n;
    for (std::size_t r = 0; r < ys.size(); ++r)
        sly += (ys[r] - my) * (lefts[r] - ml);
    const double slope = syy > 0 ? sxy / syy : 0;
    out.edge = float(syy > 0 ? -sly / syy : 0);
    double wander = 0;
    for (std::size_t r = 0; r < ys.size(); ++r)
        wander = std::max(wander, std::abs(xs[r] - (mx + slope * (ys[r] - my))));
    // Rows run down the page: a stroke whose top stands right of its foot moves left per row.
    out.lean = float(-slope);
    out.wander = float(wander);
    const double median = medianOf(inks);
    if (median > 0) {
        out.widest = float(*std::max_element(allInks.begin(), allInks.end()) / median);
        out.narrowest = float(*std::min_element(inks.begin(), inks.end()) / median);
    }
    return out;
}

std::optional<float> slantOf(Pix* line, const Stretches& stretches, int band,
                             const SlashTuning& tuning) {
    std::vector<float> edges;
    for (const Stretch& s : stretches)
        if (s.bottom - s.top >= tuning.leastHeight * band) edges.push_back(strokeInk(line, s).edge);
    if (edges.size() < std::size_t(tuning.slantStrokes)) return std::nullopt;
    return medianOf(std::move(edges));
}

std::optional<char> slashOfInk(const StrokeInk& ink, double rows, int band, float slant,
                               const SlashTuning& tuning) {
    if (rows < tuning.leastRows || ink.rows < tuning.leastHeight * band) return std::nullopt;
    if (ink.gap || ink.twoRuns) return std::nullopt;
    if (ink.widest > tuning.mostWidest || ink.narrowest < tuning.leastNarrowest)
        return std::nullopt;
    if (ink.wander > std::max(1.f, tuning.mostWander * float(ink.rows))) return std::nullopt;
    // It leans by itself and against its line alike: an upright bar in an italic line leans
    // against the line, an italic stem with it.
    const float lean =
        std::abs(ink.lean - slant) < std::abs(ink.lean) ? ink.lean - slant : ink.lean;
    if ((ink.lean > 0) != (ink.lean - slant > 0)) return std::nullopt;
    if (std::abs(lean) < tuning.leastLean || std::abs(lean) * rows < tuning.leastTravel)
        return std::nullopt;
    return lean > 0 ? '/' : '\\';
}

namespace {

// The readings both models give a slash's stroke: narrow letters, bars and marks drawn as one
// stroke or about as narrow, and the slash leaning the other way.
bool readAsNarrow(UChar32 c) {
    switch (c) {
        case 'l':
        case 'I':
        case 'i':
        case '1':
        case '|':
        case 'f':
        case 'j':
        case 't':
        case '!':
        case '}':
        case '{':
        case 'Y':
        case 'J':
        case ']':
        case '[':
        case '/':
        case '\\':
            return true;
        default:
            return false;
    }
}

}  // namespace

void slashesByInk(std::vector<Word>& words, const Reading* english, Pix* line, const Box& band,
                  const Stretches& stretches, double upscale, const SlashTuning& tuning) {
    if (!english) return;
    std::optional<std::optional<float>> slant;  // measured once, at the first stroke that leans
    for (Word& word : words) {
        std::vector<std::pair<std::string, UChar32>> characters;
        forEachCharacter(word.text, [&](const std::string& character, UChar32 c) {
            characters.emplace_back(character, c);
        });
        if (std::none_of(characters.begin(), characters.end(),
                         [](const auto& c) { return readAsNarrow(c.second); }))
            continue;
        // Each character's box as merged, kept in step with the text where it was; else the
        // English model's, where what it read centred in the word's columns is the word.
        std::vector<Box> boxes;
        if (word.charactersInStep() && word.characters.size() == characters.size()) {
            for (const CharacterBox& c : word.characters)
                boxes.push_back(c.box);
        } else {
            std::string read;
            for (const Glyph& g : english->glyphs)
                if (g.centredIn(word.box)) {
                    read += g.text;
                    forEachCharacter(g.text,
                                     [&](const std::string&, UChar32) { boxes.push_back(g.box); });
                }
            if (read != word.text) boxes.clear();
        }
        // Whether the boxes were kept: the word's characters and boxes are rewritten in step.
        const bool kept = word.charactersInStep() && word.characters.size() == characters.size();
        const auto ink = stretchesCentredIn(word.box, stretches);
        const auto syllable = [&](std::size_t k) {
            const Script script = scriptOf(characters[k].first);
            return script == Script::hangul || script == Script::jamo;
        };
        bool changed = false;
        for (std::size_t i = 0; i < ink.size(); ++i) {
            const Stretch& stroke = *ink[i];
            const int rows = stroke.bottom - stroke.top;
            if (rows < tuning.leastHeight * band.height() || rows / upscale < tuning.leastRows)
                continue;
            const StrokeInk strokes = strokeInk(line, stroke);
            if (std::abs(strokes.lean) < tuning.leastLean) continue;
            if (!slant) slant = slantOf(line, stretches, band.height(), tuning);
            if (!*slant) continue;
            const auto slash = slashOfInk(strokes, rows / upscale, band.height(), **slant, tuning);
            if (!slash) continue;
            // The character over this stroke, counting one a stretch from the word's start,
            // or from its end, up to a syllable (drawn in one stretch or several): the English
            // model must have read it there, the glyph it read (the first from `from`) the
            // answer. `alone`: that glyph's box reaches no other stroke of the line.
            const auto readHere = [&](std::size_t k, bool alone,
                                      std::size_t from = 0) -> std::optional<std::size_t> {
                if (!readAsNarrow(characters[k].second)) return std::nullopt;
                // Where the word keeps its characters' boxes, one whose box holds another tall
                // stroke, or lies over one for half its width, is a letter beside the slash,
                // counted off by letters run together in the word (a quote mark beside it, short,
                // does not count; a letter run into the one before it has no stretch of its own).
                if (!boxes.empty() &&
                    std::any_of(stretches.begin(), stretches.end(), [&](const Stretch& s) {
                        const Box& box = boxes[k];
                        const int over =
                            std::min(s.second, box.right) - std::max(s.first, box.left);
                        return &s != &stroke &&
                               (s.centredIn(box) || (2 * over >= box.width() && box.width() > 0)) &&
                               s.bottom - s.top >= tuning.leastHeight * band.height();
                    }))
                    return std::nullopt;
                for (std::size_t j = from; j < english->glyphs.size(); ++j) {
                    const Glyph& g = english->glyphs[j];
                    if (g.text != characters[k].first || g.box.left >= stroke.second ||
                        g.box.right <= stroke.first)
                        continue;
                    if (!alone ||
                        std::none_of(stretches.begin(), stretches.end(), [&](const Stretch& s) {
                            return &s != &stroke && s.first < g.box.right && s.second > g.box.left;
                        }))
                        return j;
                }
                return std::nullopt;
            };
            std::optional<std::size_t> fromStart, fromEnd;
            bool startCounts = false, endCounts = false;
            if (i < characters.size()) {
                startCounts = true;
                for (std::size_t k = 0; k <= i && startCounts; ++k)
                    startCounts = !syllable(k);
                if (startCounts && readHere(i, false)) fromStart = i;
            }
            if (ink.size() - i <= characters.size()) {
                const std::size_t k = characters.size() - (ink.size() - i);
                endCounts = true;
                for (std::size_t m = k; m < characters.size() && endCounts; ++m)
                    endCounts = !syllable(m);
                if (endCounts && readHere(k, false)) fromEnd = k;
            }
            // Without boxes to tell a letter beside the slash, both counts that can be made
            // must agree.
            if (boxes.empty() && ((startCounts && !fromStart) || (endCounts && !fromEnd) ||
                                  (fromStart && fromEnd && *fromStart != *fromEnd)))
                continue;
            std::size_t first = 0, last = 0;
            if (fromStart && fromEnd && *fromStart != *fromEnd) {
                // The counts from either end disagree by one character at this stroke: two
                // characters read over its ink, neither reaching a stroke of its own (a letter
                // run into the one before it has no stretch centred in its box, but has ink
                // there), are one slash ("'/usr" read '/Jusr). Two slashes read are two ("//":
                // the count from the word's start is off by a pair of letters run together).
                const auto slashed = [&](std::size_t k) {
                    return characters[k].second == '/' || characters[k].second == '\\';
                };
                if (*fromEnd != *fromStart + 1 || (slashed(*fromStart) && slashed(*fromEnd)))
                    continue;
                // Two glyphs the English model read, one after the other: not one read twice.
                const auto one = readHere(*fromStart, true);
                if (!one || !readHere(*fromEnd, true, *one + 1)) continue;
                first = *fromStart;
                last = *fromEnd;
            } else if (fromStart || fromEnd) {
                first = last = fromStart ? *fromStart : *fromEnd;
            } else {
                continue;
            }
            if (first == last && characters[first].second == UChar32(*slash)) continue;
            characters[first] = {std::string(1, *slash), UChar32(*slash)};
            characters.erase(characters.begin() + std::ptrdiff_t(first + 1),
                             characters.begin() + std::ptrdiff_t(last + 1));
            if (!boxes.empty()) {
                for (std::size_t k = first + 1; k <= last; ++k)
                    boxes[first].unite(boxes[k]);
                boxes.erase(boxes.begin() + std::ptrdiff_t(first + 1),
                            boxes.begin() + std::ptrdiff_t(last + 1));
            }
            changed = true;
        }
        if (!changed) continue;
        std::string text;
        std::vector<CharacterBox> inStep;
        for (std::size_t k = 0; k < characters.size(); ++k) {
            text += characters[k].first;
            if (kept) inStep.push_back({text.size(), boxes[k]});
        }
        word.text = std::move(text);
        if (kept) word.characters = std::move(inStep);
    }
}

}  // namespace lv::sim::recognition
