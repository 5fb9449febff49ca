#include "Platform/Sim/Recognition/QuoteMarks.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include <unicode/uchar.h>

#include "Platform/Sim/Recognition/LineImage.hpp"

namespace lv::sim::recognition {

MarkInk markInk(Pix* line, const Stretch& stroke) {
    const int width = pixGetWidth(line), height = pixGetHeight(line);
    const int top = std::max(0, stroke.top), bottom = std::min(height, stroke.bottom);
    const int first = std::max(0, stroke.first), second = std::min(width, stroke.second);
    const int rows = bottom - top;
    if (rows <= 0 || second <= first) return {};
    const l_uint32* data = pixGetData(line);
    const int wpl = pixGetWpl(line);
    const int third = std::max(1, rows / 3);
    double topInk = 0, topX = 0, bottomInk = 0, bottomX = 0, upper = 0, lower = 0;
    std::vector<double> rowInk, rowX;
    int twoRuns = 0;
    for (int y = top; y < bottom; ++y) {
        const l_uint32* row = data + std::ptrdiff_t(y) * wpl;
        double ink = 0, x = 0;
        for (int c = first; c < second; ++c) {
            const double cover = double(255 - int(GET_DATA_BYTE(row, c))) / 255.0;
            ink += cover;
            x += cover * (c + 0.5);
        }
        // Two runs of ink in one row: two strokes side by side, their columns overlapping.
        int runs = 0;
        for (int c = first; c < second; ++c)
            if (GET_DATA_BYTE(row, c) < kInkLevel &&
                (c == first || GET_DATA_BYTE(row, c - 1) >= kInkLevel))
                ++runs;
        twoRuns += runs >= 2;
        rowInk.push_back(ink);
        rowX.push_back(ink > 0 ? x / ink : 0);
        if (y < top + third) topInk += ink, topX += x;
        if (y >= bottom - third) bottomInk += ink, bottomX += x;
        // The middle row of an odd height is half in each half.
        const double fromTop = (y - top) + 0.5, middle = rows / 2.0;
        if (fromTop < middle - 0.25)
            upper += ink;
        else if (fromTop > middle + 0.25)
            lower += ink;
        else
            upper += ink / 2, lower += ink / 2;
    }
    MarkInk out;
    if (topInk > 0 && bottomInk > 0) out.lean = float((topX / topInk - bottomX / bottomInk) / rows);
    if (upper + lower > 0) out.head = float((upper - lower) / (upper + lower));
    // The rows that hold much of the stroke's ink, not the faint edges its smoothing leaves.
    const double most = *std::max_element(rowInk.begin(), rowInk.end());
    double leftmost = second, rightmost = first;
    for (std::size_t r = 0; r < rowInk.size(); ++r)
        if (rowInk[r] >= most / 2) {
            leftmost = std::min(leftmost, rowX[r]);
            rightmost = std::max(rightmost, rowX[r]);
        }
    out.sway = float(std::max(0.0, rightmost - leftmost) / rows);
    out.strokes = twoRuns >= std::max(1, rows / 3) ? 2 : 1;
    return out;
}

std::optional<MarkShape> shapeOfMark(const MarkInk& ink, double rows, const MergeTuning& tuning) {
    if (rows >= 2 && ink.lean <= -tuning.markGrave) return MarkShape::grave;
    if (rows <= tuning.markLeastRows) return std::nullopt;
    if (std::abs(ink.lean) <= tuning.markUpright && ink.sway <= tuning.markUpright)
        return MarkShape::straight;
    const bool curly = ink.lean > -tuning.markUpright &&
                       (ink.sway >= tuning.markSways || ink.lean >= tuning.markCurlyLean);
    if (curly && ink.head >= tuning.markHeavy) return MarkShape::closing;
    if (curly && ink.head <= -tuning.markHeavy) return MarkShape::opening;
    if (curly) return MarkShape::curly;
    return std::nullopt;
}

namespace {

// How many strokes a quote mark is drawn with: one, two, or none for any other character.
int strokesOf(UChar32 c) {
    switch (c) {
        case 0x27:
        case 0x60:
        case 0xB4:
        case 0x2018:
        case 0x2019:
        case 0x201B:
        case 0x2032:
            return 1;
        case 0x22:
        case 0x201C:
        case 0x201D:
        case 0x201F:
        case 0x2033:
            return 2;
        default:
            return 0;
    }
}

// The mark a shape is, drawn with one or two strokes; none for a backtick of two.
const char* markOf(MarkShape shape, int strokes) {
    switch (shape) {
        case MarkShape::straight:
            return strokes == 1 ? "'" : "\"";
        case MarkShape::grave:
            return strokes == 1 ? "`" : nullptr;
        case MarkShape::opening:
            return strokes == 1 ? "\u2018" : "\u201C";
        case MarkShape::closing:
            return strokes == 1 ? "\u2019" : "\u201D";
        case MarkShape::curly:
            return nullptr;
    }
    return nullptr;
}

// Whether a stretch's ink is a mark's stroke: all of it in the top half of the line and
// within its top third at its top, where no letter or syllable stops short of the middle.
bool highMark(const Stretch& s, const Box& band) {
    return s.measured() && s.bottom <= band.top + band.height() / 2 &&
           s.top <= band.top + band.height() / 3;
}

// A word's text as runs of quote marks and of other characters, each with its characters.
struct TextRun {
    bool marks = false;
    std::vector<std::pair<std::string, UChar32>> characters;
    int strokes() const {
        int n = 0;
        for (const auto& c : characters)
            n += strokesOf(c.second);
        return n;
    }
};

std::vector<TextRun> textRuns(const std::string& text) {
    std::vector<TextRun> runs;
    forEachCharacter(text, [&](const std::string& character, UChar32 c) {
        const bool mark = strokesOf(c) > 0;
        if (runs.empty() || runs.back().marks != mark) runs.push_back({mark, {}});
        runs.back().characters.emplace_back(character, c);
    });
    return runs;
}

// A word's ink as runs of marks' strokes and of other strokes.
struct InkRun {
    bool marks = false;
    std::vector<const Stretch*> stretches;
};

// Whether a character at a word's end, where its ink shows a mark the reading lacks, is that
// mark misread: a stroke the English model reads as "!" or "|", or a letter or a syllable read
// over it beside a character of the other script ("'문서'" read B문서').
bool misreadMark(const TextRun& run, bool atEnd) {
    if (run.characters.empty()) return false;
    const auto& [character, c] = atEnd ? run.characters.back() : run.characters.front();
    if (c == '!' || c == '|') return true;
    if (run.characters.size() < 2) return false;
    const auto& beside = atEnd ? run.characters[run.characters.size() - 2] : run.characters[1];
    const Script own = scriptOf(character), other = scriptOf(beside.first);
    return (own == Script::hangul && other == Script::latin) ||
           (own == Script::latin && other == Script::hangul);
}

}  // namespace

void quoteMarksByInk(std::vector<Word>& words, Pix* line, const Box& band,
                     const Stretches& stretches, double upscale, const MergeTuning& tuning) {
    // What a run of strokes shows, all of them alike; none where they differ or one is unclear.
    const auto shapeOf = [&](const InkRun& run) -> std::optional<MarkShape> {
        std::optional<MarkShape> shape;
        for (const Stretch* stroke : run.stretches) {
            const MarkInk ink = markInk(line, *stroke);
            if (ink.strokes > 1) return std::nullopt;  // two strokes as one stretch
            const auto one = shapeOfMark(ink, (stroke->bottom - stroke->top) / upscale, tuning);
            if (!one || (shape && one != shape)) return std::nullopt;
            shape = one;
        }
        return shape;
    };
    for (Word& word : words) {
        std::vector<InkRun> ink;
        for (const Stretch* s : stretchesCentredIn(word.box, stretches)) {
            const bool mark = highMark(*s, band);
            if (ink.empty() || ink.back().marks != mark) ink.push_back({mark, {}});
            ink.back().stretches.push_back(s);
        }
        const auto inkMarks =
            std::count_if(ink.begin(), ink.end(), [](const InkRun& r) { return r.marks; });
        if (inkMarks == 0) continue;
        std::vector<TextRun> text = textRuns(word.text);
        if (text.empty()) continue;
        // A mark the ink shows at the word's start or end that the reading lacks: misread as
        // another character there, or dropped. A dropped one is taken only where the word is
        // then between marks at both ends, beside a letter, a digit or a syllable (a degree
        // sign or a star is drawn as high as a mark).
        bool dropped = false;
        const auto lacking = [&](bool atEnd) {
            TextRun& beside = atEnd ? text.back() : text.front();
            TextRun mark{true, {}};
            auto& characters = beside.characters;
            if (characters.empty()) return false;
            if (misreadMark(beside, atEnd)) {
                mark.characters.push_back(atEnd ? characters.back() : characters.front());
                if (atEnd)
                    characters.pop_back();
                else
                    characters.erase(characters.begin());
                if (characters.empty()) text.erase(atEnd ? text.end() - 1 : text.begin());
            } else {
                if (!u_isalnum(atEnd ? characters.back().second : characters.front().second))
                    return false;
                dropped = true;
            }
            if (atEnd)
                text.push_back(std::move(mark));
            else
                text.insert(text.begin(), std::move(mark));
            return true;
        };
        if (ink.front().marks && !text.front().marks && !lacking(false)) continue;
        if (ink.back().marks && !text.back().marks && !lacking(true)) continue;
        if (dropped && !(text.front().marks && text.back().marks)) continue;
        const auto textMarks =
            std::count_if(text.begin(), text.end(), [](const TextRun& r) { return r.marks; });
        if (textMarks != inkMarks || text.front().marks != ink.front().marks ||
            text.back().marks != ink.back().marks)
            continue;
        std::string out;
        std::size_t next = 0;  // the next run of the ink
        for (const TextRun& run : text) {
            if (!run.marks) {
                for (const auto& c : run.characters)
                    out += c.first;
                continue;
            }
            while (!ink[next].marks)
                ++next;
            const InkRun& strokes = ink[next++];
            std::optional<MarkShape> shape =
                strokes.stretches.size() <= 2 ? shapeOf(strokes) : std::nullopt;
            // A curly mark even at both ends opens its word where it comes first in it, and
            // closes it (or stands inside it, an apostrophe) anywhere else.
            if (shape == MarkShape::curly)
                shape = &strokes == &ink.front() ? MarkShape::opening : MarkShape::closing;
            const int n = int(strokes.stretches.size());
            if (shape && run.strokes() == n) {
                // As many marks as read, each the shape the strokes show.
                for (const auto& c : run.characters) {
                    const char* mark = markOf(*shape, strokesOf(c.second));
                    out += mark ? std::string(mark) : c.first;
                }
            } else if (const char* mark = shape == MarkShape::straight || shape == MarkShape::grave
                                              ? markOf(*shape, n)
                                              : nullptr) {
                // One mark of as many strokes as the ink shows: a backtick read as a double
                // mark, a straight one read twice or as another character. A curly mark is not
                // taken so: a double one's other stroke may have run into a letter's ink.
                out += mark;
            } else {
                for (const auto& c : run.characters)
                    out += c.first;  // as read (nothing, where the reading dropped it)
            }
        }
        word.text = std::move(out);
    }
}

}  // namespace lv::sim::recognition
