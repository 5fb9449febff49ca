#include "Platform/Sim/Recognition/LetterHeights.hpp"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Platform/Sim/Recognition/InkFitting.hpp"
#include "Platform/Sim/Recognition/LineImage.hpp"

namespace lv::sim::recognition {

namespace {

// Small letters that reach the small letters' height and no higher (o aside: a zero read o
// would measure itself).
constexpr const char* kSmall = "acemnrsuvwxz";
// Capitals and digits with flat tops (I and 1 aside: they are what is told).
constexpr const char* kCapitals = "ABDEFHKLMNPRTUVWXYZ234578";
// Small letters whose stem rises above the small letters (l aside).
constexpr const char* kAscenders = "bdhk";
// Everything that reaches the tall letters' height, f's hook among them, for rounds: a zero and
// an O stand as high as the capitals, the ascenders a little higher.
constexpr const char* kTall = "ABDEFHKLMNPRTUVWXYZ234578bdfhk";
// Letters and digits whose ink ends flat on the baseline.
constexpr const char* kFlatBottomed = "ABDEFHKLMNPRTXZbdhkmnrxz247";

bool isOneOf(const Glyph& g, const char* letters) {
    return g.text.size() == 1 && std::strchr(letters, g.text[0]) != nullptr;
}

// Whether a character stands in a syllable the Korean model read.
bool underSyllable(const Glyph& g, const Reading* korean) {
    if (!korean) return false;
    return std::any_of(korean->glyphs.begin(), korean->glyphs.end(), [&](const Glyph& k) {
        return scriptOf(k.text) == Script::hangul && g.centredIn(k.box);
    });
}

// A character's ink where it is one stretch of its own: the only stretch mostly under its box,
// centred in it, with no other character of the reading centred in that stretch (two letters
// touching).
std::optional<Stretch> soleStretch(const Glyph& g, const Reading& reading,
                                   const Stretches& stretches) {
    const Stretch* found = nullptr;
    for (const Stretch& s : stretches) {
        if (!mostlyUnder(g.box, s)) continue;
        if (found) return std::nullopt;
        found = &s;
    }
    if (!found || !found->measured() || !found->centredIn(g.box)) return std::nullopt;
    const auto sharing =
        std::count_if(reading.glyphs.begin(), reading.glyphs.end(), [&](const Glyph& other) {
            return other.centre() >= found->first && other.centre() < found->second;
        });
    if (sharing != 1) return std::nullopt;
    return *found;
}

// Each character's sole stretch of ink, where every character of its word stands on one of its
// own: elsewhere a box may lag a character behind the strokes, or a letter breaks in two, and no
// character's ink in that word is known for sure.
std::vector<std::optional<Stretch>> inkOfWholeWords(const Reading& reading,
                                                    const Stretches& stretches) {
    std::vector<std::optional<Stretch>> ink;
    std::vector<bool> broken;  // by word
    for (const Glyph& g : reading.glyphs) {
        ink.push_back(soleStretch(g, reading, stretches));
        if (broken.size() <= g.word) broken.resize(g.word + 1);
        if (!ink.back()) broken[g.word] = true;
    }
    for (std::size_t j = 0; j < ink.size(); ++j)
        if (broken[reading.glyphs[j].word]) ink[j].reset();
    return ink;
}

std::optional<int> median(std::vector<int> rows) {
    if (rows.empty()) return std::nullopt;
    return medianOf(std::move(rows));
}

}  // namespace

LetterHeights measureHeights(const Reading& english, const Reading* korean,
                             const Stretches& stretches, const MergeTuning& tuning) {
    std::vector<int> small, capitals, ascenders, tall, bottoms;
    const auto inks = inkOfWholeWords(english, stretches);
    for (std::size_t j = 0; j < english.glyphs.size(); ++j) {
        const Glyph& g = english.glyphs[j];
        const auto& ink = inks[j];
        if (!ink || g.confidence < tuning.sureHeightLetter || underSyllable(g, korean)) continue;
        const bool isSmall = isOneOf(g, kSmall), isCapital = isOneOf(g, kCapitals),
                   isAscender = isOneOf(g, kAscenders), isTall = isOneOf(g, kTall),
                   flat = isOneOf(g, kFlatBottomed);
        if (!isSmall && !isTall && !flat) continue;
        if (isSmall) small.push_back(ink->top);
        if (isCapital) capitals.push_back(ink->top);
        if (isAscender) ascenders.push_back(ink->top);
        if (isTall) tall.push_back(ink->top);
        if (flat) bottoms.push_back(ink->bottom);
    }
    return {median(small), median(capitals), median(ascenders), median(tall), median(bottoms)};
}

std::optional<UprightInk> uprightInk(Pix* line, const Box& band, const Stretch& stretch,
                                     const MergeTuning& tuning) {
    const int height = pixGetHeight(line), width = pixGetWidth(line);
    const l_uint32* data = pixGetData(line);
    const int wpl = pixGetWpl(line);
    const int first = std::max(0, stretch.first), second = std::min(width, stretch.second);
    if (second <= first) return std::nullopt;
    struct Row {
        int y, left, right;
    };
    std::vector<Row> rows;
    for (int y = std::max(0, band.top); y < std::min(height, band.bottom); ++y) {
        const l_uint32* row = data + std::ptrdiff_t(y) * wpl;
        int left = -1, right = -1;
        for (int x = first; x < second; ++x) {
            if (GET_DATA_BYTE(row, x) >= kInkLevel) continue;
            if (left < 0) left = x;
            right = x + 1;
        }
        if (left >= 0) rows.push_back({y, left, right});
    }
    if (rows.empty()) return std::nullopt;
    // Runs of inked rows: a stem alone, or a stem and a dot.
    std::vector<std::pair<std::size_t, std::size_t>> runs;  // indices into rows, [from, to)
    for (std::size_t k = 0; k < rows.size(); ++k) {
        if (k == 0 || rows[k].y != rows[k - 1].y + 1)
            runs.push_back({k, k + 1});
        else
            runs.back().second = k + 1;
    }
    if (runs.size() > 2) return std::nullopt;
    UprightInk ink;
    auto stem = runs.front();
    if (runs.size() == 2) {
        const std::size_t upper = runs[0].second - runs[0].first;
        const std::size_t lower = runs[1].second - runs[1].first;
        if (2 * upper < lower) {
            ink.dotAbove = true;
            stem = runs[1];
        } else if (2 * lower < upper) {
            ink.dotBelow = true;
        } else {
            return std::nullopt;
        }
    }
    ink.top = rows[stem.first].y;
    ink.bottom = rows[stem.second - 1].y + 1;
    // The stem's columns: the median of its middle half's rows.
    const std::size_t n = stem.second - stem.first;
    std::vector<int> lefts, rights;
    for (std::size_t k = stem.first + n / 4; k < stem.first + std::max<std::size_t>(1, 3 * n / 4);
         ++k) {
        lefts.push_back(rows[k].left);
        rights.push_back(rows[k].right);
    }
    const int stemLeft = *median(lefts), stemRight = *median(rights);
    // A bar's stem is narrow for its height; wider, the ink is another letter's.
    if (float(stemRight - stemLeft) >
        tuning.barStem * float(rows[stem.second - 1].y + 1 - rows[stem.first].y))
        return std::nullopt;
    // Its head: the top third of its rows.
    int headLeft = stemLeft, headRight = stemRight;
    for (std::size_t k = stem.first; k < stem.first + std::max<std::size_t>(1, n / 3); ++k) {
        headLeft = std::min(headLeft, rows[k].left);
        headRight = std::max(headRight, rows[k].right);
    }
    // Its foot: the bottom sixth of its rows.
    int footLeft = stemLeft, footRight = stemRight;
    for (std::size_t k = stem.second - std::max<std::size_t>(1, n / 6); k < stem.second; ++k) {
        footLeft = std::min(footLeft, rows[k].left);
        footRight = std::max(footRight, rows[k].right);
    }
    const int out = stemLeft - headLeft, across = stemRight - stemLeft;
    ink.flag = out >= std::max(2, across / 2) && 2 * (headRight - stemRight) <= out;
    ink.flagOut = float(out) / float(std::max(1, across));
    ink.foot = footRight - footLeft > across + std::max(1, across / 2);

    return ink;
}

bool isRing(Pix* line, const Stretch& stretch) {
    const int height = pixGetHeight(line), width = pixGetWidth(line);
    const l_uint32* data = pixGetData(line);
    const int wpl = pixGetWpl(line);
    const int middle = stretch.centre();
    if (middle < 1 || middle + 1 >= width || !stretch.measured()) return false;
    std::optional<int> first, last;
    bool gap = false;
    for (int y = std::max(0, stretch.top); y < std::min(height, stretch.bottom); ++y) {
        const l_uint32* row = data + std::ptrdiff_t(y) * wpl;
        bool ink = false;
        for (int x = middle - 1; x <= middle + 1; ++x)
            ink = ink || GET_DATA_BYTE(row, x) < kInkLevel;
        if (ink) {
            if (first && last && y > *last + 1) gap = true;
            if (!first) first = y;
            last = y;
        }
    }
    const int reach = std::max(1, (stretch.bottom - stretch.top) / 6);
    return first && gap && *first <= stretch.top + reach && *last + 1 >= stretch.bottom - reach;
}

std::optional<char> uprightByHeight(char read, const UprightInk& ink, const LetterHeights& heights,
                                    const MergeTuning& tuning) {
    if (ink.dotBelow) return read == '!' ? std::nullopt : std::optional<char>('!');
    if (ink.dotAbove) return read == 'i' ? std::nullopt : std::optional<char>('i');
    if (!heights.baseline || !heights.tallTop) return std::nullopt;
    // A vertical bar reaches below the baseline.
    if (read == '|' && ink.bottom > *heights.baseline + 1) return std::nullopt;
    const int span = *heights.baseline - *heights.tallTop;
    if (span <= 0) return std::nullopt;
    // It stands on the baseline and reaches above the small letters.
    if (std::abs(ink.bottom - *heights.baseline) > std::max(1, span / 20)) return std::nullopt;
    if (heights.smallTop &&
        3 * (ink.top - *heights.tallTop) >= *heights.smallTop - *heights.tallTop)
        return std::nullopt;
    char found = 0;
    const int apart =
        heights.capitalTop && heights.ascenderTop ? *heights.capitalTop - *heights.ascenderTop : 0;
    if (apart >= 2 && float(apart) >= tuning.ascenderOverCapitals * float(span)) {
        // An l reaches the ascenders, I and 1 the capitals; a 1 has a flag, an I none or
        // serifs on both sides.
        if (3 * (ink.top - *heights.ascenderTop) <= apart)
            found = 'l';
        else if (3 * (*heights.capitalTop - ink.top) <= apart)
            found = ink.flag ? '1' : 'I';
    } else if (ink.flag && ink.flagOut >= tuning.sansFlag && !ink.foot) {
        // Where they stand level, a sans face's 1 alone has a flag, and no foot: the flag of a
        // serif l (or of any letter in a monospaced face) comes with one.
        found = '1';
    }
    if (!found || found == read) return std::nullopt;
    return found;
}

std::optional<char> roundByHeight(char read, const Stretch& ink, const LetterHeights& heights,
                                  const MergeTuning& tuning) {
    if (!heights.tallTop || !heights.baseline) return std::nullopt;
    const int tall = heights.capitalTop.value_or(*heights.tallTop);
    const int span = *heights.baseline - tall;
    if (span <= 0) return std::nullopt;
    // It stands on the baseline, round letters overshooting it a little.
    if (std::abs(ink.bottom - *heights.baseline) > std::max(2, span / 10)) return std::nullopt;
    const float reach = float(ink.top - tall) / float(span);
    const float across = float(ink.second - ink.first) / float(std::max(1, ink.bottom - ink.top));
    char found = 0;
    if (reach >= tuning.smallRound)
        found = 'o';
    else if (reach <= tuning.tallRound && read == 'o')
        found = across < tuning.zeroAcross ? '0' : 'O';
    if (!found || found == read) return std::nullopt;
    return found;
}

void barsAndRoundsByHeight(LineReadings& line, Pix* pixels, const Box& band,
                           const MergeTuning& tuning) {
    if (!line.english) return;
    Reading& english = *line.english;
    // The ink of each character is looked for under its box fitted to the ink: the engine's
    // boxes lag a character behind the strokes now and then ("second" read with d's box over
    // the n). Where fitting changes the characters, the line is left as read.
    LineReadings fitted = line;
    fitReadingsToInk(fitted, tuning);
    const Reading& boxes = *fitted.english;
    if (boxes.glyphs.size() != english.glyphs.size()) return;
    for (std::size_t j = 0; j < english.glyphs.size(); ++j)
        if (boxes.glyphs[j].text != english.glyphs[j].text) return;
    // Syllables as read: their boxes take in the gaps between them, where the English model's
    // scraps of them stand too.
    const Reading* korean = line.korean ? &*line.korean : nullptr;
    const LetterHeights heights = measureHeights(boxes, korean, line.stretches, tuning);
    const auto inks = inkOfWholeWords(boxes, line.stretches);
    for (std::size_t j = 0; j < english.glyphs.size(); ++j) {
        const Glyph& g = boxes.glyphs[j];
        const auto& ink = inks[j];
        if (!ink || g.text.size() != 1 || underSyllable(g, korean)) continue;
        const char read = g.text[0];
        const bool bar = std::strchr("lI1i|!", read) != nullptr;
        const bool round = std::strchr("oO0", read) != nullptr;
        if (!bar && !round) continue;
        std::optional<char> found;
        if (bar) {
            if (const auto upright = uprightInk(pixels, band, *ink, tuning))
                found = uprightByHeight(read, *upright, heights, tuning);
        } else {
            if (isRing(pixels, *ink)) found = roundByHeight(read, *ink, heights, tuning);
        }
        if (found) english.glyphs[j].text = std::string(1, *found);
    }
}

}  // namespace lv::sim::recognition
