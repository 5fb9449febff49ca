#include "Platform/Sim/Recognition/MergedSpaces.hpp"

#include <algorithm>
#include <cctype>
#include <optional>

#include "Platform/Sim/Recognition/InkFitting.hpp"
#include "Platform/Sim/Recognition/MergeEdges.hpp"

namespace lv::sim::recognition {

bool spacedBetween(const Reading& reading, std::size_t from, std::size_t to) {
    for (std::size_t i = from + 1; i <= to && i < reading.glyphs.size(); ++i)
        if (reading.glyphs[i].spaced) return true;
    return false;
}

MergedSpaces::MergedSpaces(const Reading& korean, const Reading& english,
                           const Stretches& stretches, int lineHeight, const MergeTuning& tuning,
                           bool askWhatWasRead, bool wideJoins)
    : korean_(korean),
      english_(english),
      stretches_(stretches),
      lineHeight_(lineHeight),
      tuning_(tuning),
      askWhatWasRead_(askWhatWasRead),
      wideJoins_(wideJoins) {
    const auto& glyphs = english_.glyphs;
    for (std::size_t k = 0; k + 1 < glyphs.size(); ++k)
        if (glyphs[k + 1].spaced && glyphs[k].inked && glyphs[k + 1].inked)
            spaces_.push_back(gap(glyphs[k], glyphs[k + 1]));
    std::sort(spaces_.begin(), spaces_.end());
}

const Glyph& MergedSpaces::glyphOf(const Taken& t) const {
    return (t.korean ? korean_ : english_).glyphs[t.index];
}

bool MergedSpaces::koreanSpaceBetween(const Glyph& a, const Glyph& b) const {
    return std::any_of(korean_.glyphs.begin(), korean_.glyphs.end(), [&](const Glyph& g) {
        return g.spaced && g.box.left > a.centre() && g.box.left <= b.centre();
    });
}

// The Korean model's space before a character marks the gap after the one it read before it.
// Where it passed over a mark in that gap (the backtick of "token `k'"), the space may lie on
// either side of the mark, and tells nothing of the gap between the mark and the letter after
// it: the space between two English characters counts where it read something over the first.
bool MergedSpaces::koreanSpaceAfterRead(const Glyph& a, const Glyph& b) const {
    const auto& glyphs = korean_.glyphs;
    for (std::size_t i = 1; i < glyphs.size(); ++i)
        if (glyphs[i].spaced && glyphs[i].box.left > a.centre() &&
            glyphs[i].box.left <= b.centre() && glyphs[i - 1].box.right > a.box.left)
            return true;
    return false;
}

// The gap between two characters' ink: a box may reach back over the ink before it (the English
// model's "5" over 총 and the 5 in "총 574"), so the later one's ink is what lies past the
// earlier box.
int MergedSpaces::gap(const Glyph& a, const Glyph& b) const {
    int left = b.box.left;
    for (const Stretch& s : stretches_) {
        if (s.centredIn(b.box) && s.centre() > a.box.right) {
            left = std::max(left, s.first);
            break;
        }
    }
    return left - a.box.right;
}

// A monospaced face draws a hyphen or a colon in a whole letter's cell, so the gap beside it
// looks like a space to the Korean model ("Wi -Fi", "12: 42"): where the English model read the
// mark and the letter beside it surely in one word, the gap is the mark's.
bool MergedSpaces::sureMarkBeside(const Glyph& a, const Glyph& b) const {
    const auto mark = [](const Glyph& g) {
        return g.text.size() == 1 && std::ispunct(static_cast<unsigned char>(g.text[0]));
    };
    return (mark(a) || mark(b)) && std::min(a.confidence, b.confidence) >= tuning_.sureLatinWord;
}

bool MergedSpaces::roomForSpace(const Glyph& a, const Glyph& b) const {
    return gap(a, b) * tuning_.spaceGapPart >= lineHeight_;
}

bool MergedSpaces::roomForJoinSpace(const Glyph& a, const Glyph& b) const {
    return gap(a, b) >= lineHeight_ * tuning_.joinSpaceGap;
}

// The widest gap between two unspaced English characters, the one after the `j`th aside, of the
// pairs whose first character `counts` takes; none without such a pair.
template <typename Counts>
std::optional<int> MergedSpaces::widestGapBut(std::size_t j, Counts counts) const {
    const auto& english = english_.glyphs;
    std::optional<int> widest;
    for (std::size_t k = 0; k + 1 < english.size(); ++k)
        if (k != j && !english[k + 1].spaced && counts(k))
            widest = std::max(widest.value_or(0), gap(english[k], english[k + 1]));
    return widest;
}

// ... of the English word after its `j`th character; none in a word of two.
std::optional<int> MergedSpaces::widestOtherGap(std::size_t j) const {
    const auto& english = english_.glyphs;
    return widestGapBut(j, [&](std::size_t k) {
        return english[k].word == english[j].word && english[k + 1].word == english[j].word;
    });
}

// The Korean reading's space inside an English word is one where the gap is wider than the
// word's others (`MergeTuning::koreanSpaceOverLetters`): the Korean model spaces Latin words
// where their letters stand apart ("sm all", its m and a 10 pixels apart, its a and l 11).
bool MergedSpaces::koreanSpaceInWord(std::size_t j) const {
    const auto& english = english_.glyphs;
    const auto widest = widestOtherGap(j);
    return !widest ||
           gap(english[j], english[j + 1]) >= tuning_.koreanSpaceOverLetters * float(*widest);
}

// The English reading's space where the Korean one has none stands where its gap is wider than
// the others between the characters of the words on either side
// (`MergeTuning::englishSpaceOverLetters`): in a monospaced face the English model spaces a
// Latin word where a narrow letter stands apart ("Net flix", its t and f 7 pixels apart, its N
// and e 6), and doubts both words. Only between characters with strokes of their own: a box that
// lags behind its letter tells nothing of the gap.
bool MergedSpaces::englishSpaceStands(std::size_t j) const {
    const auto& english = english_.glyphs;
    const auto& sure = english_.wordConfidences;
    if (std::max(sure[english[j].word], sure[english[j + 1].word]) >= tuning_.sureLatinWord)
        return true;
    const auto widest = widestGapBut(j, [&](std::size_t k) {
        return english[k].word == english[j].word || english[k].word == english[j + 1].word;
    });
    return !widest || gap(english[j], english[j + 1]) >= tuning_.englishSpaceOverLetters * *widest;
}

// A and I are words of their own, and neither model always sees the space after them ("A new"
// read "Anew", "A long" read "Along"). A word that begins with one of them, a small letter next,
// is two where the gap after it is about as wide as the line's spaces
// (`MergeTuning::spaceAfterALetter`, of the median gap at the English reading's spaces) and wider
// than the rest of the word's gaps (`spaceAfterALetterOverLetters`, of their median).
bool MergedSpaces::letterWordBefore(std::size_t j) const {
    const auto& english = english_.glyphs;
    const Glyph& g = english[j];
    if (spaces_.size() < 2 || (g.text != "A" && g.text != "I") ||
        (j > 0 && english[j - 1].word == g.word) || english[j + 1].word != g.word ||
        english[j + 1].text.size() != 1 ||
        !std::islower(static_cast<unsigned char>(english[j + 1].text[0])))
        return false;
    // The word's ink, not its boxes: they lag behind the letters now and then.
    const std::size_t last = wordEnd(english, j) - 1;
    int letterEnd = g.box.left;  // where the letter's strokes end
    std::vector<const Stretch*> rest;
    for (const Stretch& s : stretches_) {
        if (s.centredIn(g.box))
            letterEnd = std::max(letterEnd, s.second);
        else if (s.first >= g.box.left && s.centre() < english[last].box.right)
            rest.push_back(&s);
    }
    if (rest.size() < 2 || rest.front()->first < letterEnd) return false;
    const int after = rest.front()->first - letterEnd;
    std::vector<int> gaps;
    for (std::size_t k = 0; k + 1 < rest.size(); ++k)
        gaps.push_back(rest[k + 1]->first - rest[k]->second);
    std::sort(gaps.begin(), gaps.end());
    return float(after) >= tuning_.spaceAfterALetter * float(spaces_[spaces_.size() / 2]) &&
           float(after) >= tuning_.spaceAfterALetterOverLetters * float(gaps[gaps.size() / 2]);
}

// A join of a Korean word and a Latin one (or a number) that neither reading spaces: in
// Liberation Mono the space after a syllable is narrower than a Latin cell, and the English
// model reads on over it into the syllables' scraps ("키와Meta"). The gap is a space where it
// holds one (`MergeTuning::joinSpaceGap`: a particle glued to a Latin word stands closer) and
// is clearly wider than every gap inside the words on either side
// (`MergeTuning::wideJoinOverGaps`), each word of two characters or more, a syllable and a
// letter or a digit at the join.
bool MergedSpaces::wideJoin(const Taken& a, const Taken& b) const {
    const Glyph& before = glyphOf(a);
    const Glyph& after = glyphOf(b);
    const int join = gap(before, after);
    if (!roomForJoinSpace(before, after)) return false;
    // The Latin word's gaps, from its character at the join away from it: a letter or a digit
    // there (a closing quote mark's particle stands wide of the word's last letter).
    const auto& english = english_.glyphs;
    const std::size_t j = a.korean ? b.index : a.index;
    if (english[j].text.size() != 1 ||
        !std::isalnum(static_cast<unsigned char>(english[j].text[0])))
        return false;
    std::optional<int> latin;
    if (a.korean) {
        for (std::size_t k = j; k + 1 < english.size() && !english[k + 1].spaced; ++k)
            latin = std::max(latin.value_or(0), gap(english[k], english[k + 1]));
    } else {
        for (std::size_t k = j; k > 0 && !english[k].spaced; --k)
            latin = std::max(latin.value_or(0), gap(english[k - 1], english[k]));
    }
    // The Korean word's gaps between its syllables' ink, likewise.
    const auto& korean = korean_.glyphs;
    const std::size_t i = a.korean ? a.index : b.index;
    const auto syllable = [&](std::size_t k) { return scriptOf(korean[k].text) == Script::hangul; };
    const auto inkGap = [&](std::size_t k) -> std::optional<int> {
        const auto left = inkOf(korean[k], stretches_), right = inkOf(korean[k + 1], stretches_);
        if (!left || !right) return std::nullopt;
        return right->first - left->second;
    };
    if (!syllable(i)) return false;
    std::optional<int> hangul;
    bool whole = true;
    const auto take = [&](std::size_t k) {
        const auto g = inkGap(k);
        if (!g) whole = false;
        else hangul = std::max(hangul.value_or(0), *g);
    };
    if (a.korean) {
        for (std::size_t k = i; k > 0 && !korean[k].spaced && syllable(k - 1); --k)
            take(k - 1);
    } else {
        for (std::size_t k = i; k + 1 < korean.size() && !korean[k + 1].spaced && syllable(k + 1);
             ++k)
            take(k);
    }
    if (!latin || !hangul || !whole) return false;
    return float(join) >= tuning_.wideJoinOverGaps * float(std::max(*latin, *hangul));
}

bool MergedSpaces::between(const Taken& a, const Taken& b) const {
    const Glyph& before = glyphOf(a);
    const Glyph& after = glyphOf(b);
    if (a.korean && b.korean)
        return a.index < b.index ? spacedBetween(korean_, a.index, b.index)
                                 : koreanSpaceBetween(before, after);
    if (!a.korean && !b.korean)
        return (b.index == a.index + 1 && letterWordBefore(a.index)) ||
               (spacedBetween(english_, a.index, b.index) &&
                (b.index != a.index + 1 || !before.inked || !after.inked ||
                 koreanSpaceBetween(before, after) || englishSpaceStands(a.index))) ||
               (koreanSpaceBetween(before, after) && roomForSpace(before, after) &&
                (!askWhatWasRead_ || koreanSpaceAfterRead(before, after)) &&
                !sureMarkBeside(before, after) &&
                (b.index != a.index + 1 || koreanSpaceInWord(a.index)));
    const bool englishEdge =
        !a.korean ? a.index + 1 >= english_.glyphs.size() || english_.glyphs[a.index + 1].spaced
                  : b.index == 0 || english_.glyphs[b.index].spaced;
    if (koreanSpaceBetween(before, after)) return roomForSpace(before, after);
    return (englishEdge && roomForJoinSpace(before, after)) || (wideJoins_ && wideJoin(a, b));
}

}  // namespace lv::sim::recognition
