#include "Platform/Sim/Recognition/LatinInk.hpp"

#include "Platform/Sim/Recognition/InkFitting.hpp"

#include <algorithm>
#include <cstring>
#include <utility>

namespace lv::sim::recognition {

namespace {

// Letters and digits whose ink ends flat on the baseline (no descender, no round foot).
constexpr const char* kFlatBottomed = "ABDEFHIKLMNPRTXZbdfhiklmnrtxz1247";

// Whether a character is a small letter whose stroke rises above the small letters' height,
// as high as the capitals or higher.
bool isAscender(const Glyph& g) {
    return g.text.size() == 1 && std::strchr("bdfhkl", g.text[0]) != nullptr;
}

}  // namespace

LatinInk::LatinInk(const Reading& korean, const Reading& english, const Stretches& stretches,
                   int lineHeight, const MergeTuning& tuning)
    : korean_(korean),
      english_(english),
      stretches_(stretches),
      lineHeight_(lineHeight),
      tuning_(tuning),
      baseline_(findBaseline()),
      latinTop_(findLatinTop()),
      ascenderOutside_(findAscenderOutside()) {}

// The row Latin letters stand on: the median bottom of the ink under the flat-bottomed
// letters and digits the English model read outside every syllable the Korean model read;
// none without two of them, or without measured ink.
std::optional<int> LatinInk::findBaseline() const {
    std::vector<int> bottoms;
    std::size_t letters = 0;
    for (const Glyph& g : english_.glyphs) {
        if (g.text.size() != 1 || !std::strchr(kFlatBottomed, g.text[0])) continue;
        if (underSyllable(g)) continue;
        const std::size_t before = bottoms.size();
        for (const Stretch& s : stretches_)
            if (s.measured() && s.centredIn(g.box)) bottoms.push_back(s.bottom);
        letters += bottoms.size() > before;
    }
    if (letters < 2) return std::nullopt;
    std::sort(bottoms.begin(), bottoms.end());
    return bottoms[bottoms.size() / 2];
}

// The highest row the ink of Latin letters and digits reaches, outside every syllable the
// Korean model read (an ascender's top, an i's dot); none without measured ink.
std::optional<int> LatinInk::findLatinTop() const {
    std::optional<int> top;
    for (const Glyph& g : english_.glyphs) {
        if (!isLetterOrDigit(g) || underSyllable(g)) continue;
        for (const Stretch& s : stretches_)
            if (s.measured() && s.centredIn(g.box)) top = std::min(top.value_or(s.top), s.top);
    }
    return top;
}

// Whether the English model read a letter with an ascender outside every syllable the
// Korean model read: then the Latin top is an ascender's.
bool LatinInk::findAscenderOutside() const {
    return std::any_of(english_.glyphs.begin(), english_.glyphs.end(),
                       [&](const Glyph& g) { return isAscender(g) && !underSyllable(g); });
}

// Whether a character stands in a syllable the Korean model read, or in the gap between two
// syllables of one of its words (boxes fitted to the ink leave the gaps between syllables
// out).
bool LatinInk::underSyllable(const Glyph& g) const {
    const auto& glyphs = korean_.glyphs;
    for (std::size_t i = 0; i < glyphs.size(); ++i) {
        if (scriptOf(glyphs[i].text) != Script::hangul) continue;
        int right = glyphs[i].box.right;
        if (i + 1 < glyphs.size() && !glyphs[i + 1].spaced &&
            scriptOf(glyphs[i + 1].text) == Script::hangul)
            right = std::max(right, glyphs[i + 1].box.left);
        if (g.centre() >= glyphs[i].box.left && g.centre() < right) return true;
    }
    return false;
}

// Whether a syllable the Korean model read is Latin letters by the shape of its ink: the
// English model reads letters or digits there, and every stroke under it ends on the
// baseline, as flat-bottomed letters do, and reaches no higher than the line's Latin
// letters. A syllable's strokes end below the baseline (a vertical vowel) or above it (a
// horizontal vowel at its foot), and the syllables of the faces that draw Hangul stand
// taller than Latin capitals and ascenders: a Latin word's last letters before a particle
// ("API를" read "A미를"), and a letter alone or a word's last letters in an English line
// ("A new" read "그 new", "Apt 2F." read "Apt 2브"), are told from a syllable so.
bool LatinInk::standsOnTheBaseline(std::size_t i) const {
    if (!baseline_ || !latinTop_) return false;
    // The syllable's strokes: the stretches mostly under its box (the engine's box of a
    // syllable often reaches into the next one's strokes).
    const Box& box = korean_.glyphs[i].box;
    int left = box.right, right = box.left;
    for (const Stretch& s : stretches_) {
        if (mostlyUnder(box, s)) {
            left = std::min(left, s.first);
            right = std::max(right, s.second);
        }
    }
    if (right <= left) return false;
    // The English model reads letters or digits there (a closing mark aside: "2F." read
    // 브), each more surely than the Korean model reads the syllable (it reads a particle as
    // a scrap it doubts).
    std::optional<std::size_t> first;
    bool ascender = false;
    for (std::size_t j = 0; j < english_.glyphs.size(); ++j) {
        const Glyph& g = english_.glyphs[j];
        if (g.centre() < left || g.centre() >= right || isTrailingMark(g.text)) continue;
        if (!isLetterOrDigit(g) || g.confidence <= korean_.glyphs[i].confidence) return false;
        if (!first) first = j;
        ascender = ascender || isAscender(g);
    }
    if (!first) return false;
    const std::size_t word = english_.glyphs[*first].word;
    // A word the English model is sure of is Latin to its end anyway (inSureLatinWord), with
    // all the syllables over it.
    if (english_.wordConfidences[word] >= tuning_.sureLatinWord) return false;
    // And every stroke under the syllable is shaped like a letter's. Where the English
    // model read a word of its own there ("A" in "A busy"), its strokes may end a pixel short
    // of the baseline too: a syllable's horizontal vowel ends further up, but a particle
    // glued to a word (도) ends there too.
    const std::size_t last = wordEnd(english_.glyphs, *first) - 1;
    const bool wholeWord = (*first == 0 || english_.glyphs[*first - 1].word != word) &&
                           english_.glyphs[last].centre() < right;
    const int above = wholeWord ? 1 : 0;
    const int slack = std::max(1, lineHeight_ / tuning_.baselineSlackPart);
    // Where only capitals and digits showed the Latin letters' top, an ascender read there
    // may reach a little higher ("Uber도" in Noto Sans CJK: b a pixel above S and D).
    const int top = *latinTop_ - (ascender && !ascenderOutside_
                                      ? std::max(1, lineHeight_ / tuning_.ascenderOverCapitalsPart)
                                      : 0);
    int strokes = 0;
    for (const Stretch& s : stretches_) {
        if (!mostlyUnder(box, s) || !s.measured()) continue;
        if (s.bottom < *baseline_ - above || s.bottom > *baseline_ + slack || s.top < top)
            return false;
        ++strokes;
    }
    return strokes > 0;
}

// The measured stretch of ink centred in a character's box.
std::optional<Stretch> LatinInk::ownInk(const Glyph& g) const {
    for (const Stretch& s : stretches_)
        if (s.measured() && s.centredIn(g.box)) return s;
    return std::nullopt;
}

// The top row of a character's own ink.
std::optional<int> LatinInk::inkTop(const Glyph& g) const {
    if (const auto ink = ownInk(g)) return ink->top;
    return std::nullopt;
}

// Whether each character of an English word stood on a stretch of ink of its own as the
// model read it. Elsewhere a box may lag a character behind the strokes ("Monday" read
// with a's box over the d), letters touch ("da", "Tu") or one breaks in two (the n of
// "included" in small text), and no character's ink is known for sure.
bool LatinInk::onOwnStretches(std::size_t word) const {
    return std::all_of(english_.glyphs.begin(), english_.glyphs.end(),
                       [&](const Glyph& g) { return g.word != word || g.ownStretch; });
}

// The English model reads a capital now and then as its small letter where the two differ
// mostly in size (Liberation Mono's "CPU" read "cpu", "Wi-Fi" read "wi-Fi", "OLED" read
// "OLeD"). A letter read small whose own ink reaches nearer the top of the line's Latin
// letters than the top of its small letters (the median of those read small without an
// ascender) is a capital. It needs small letters enough to show where their top is, and a
// few pixels between the two, and only letters of words whose characters each stand on
// strokes of their own count.
std::vector<std::size_t> LatinInk::capitals(const std::vector<bool>& dropped) const {
    constexpr const char* kSmall = "acegmnopqrsuvwxyz";
    if (!latinTop_) return {};
    std::vector<std::pair<std::size_t, int>> small;
    for (std::size_t j = 0; j < english_.glyphs.size(); ++j) {
        const Glyph& g = english_.glyphs[j];
        if (dropped[j] || g.text.size() != 1 || !std::strchr(kSmall, g.text[0]) ||
            underSyllable(g) || !onOwnStretches(g.word))
            continue;
        if (const auto top = inkTop(g)) small.emplace_back(j, *top);
    }
    if (small.size() < std::size_t(tuning_.smallLettersForCase)) return {};
    std::vector<int> tops;
    for (const auto& [j, top] : small)
        tops.push_back(top);
    const int smallTop = medianOf(tops);
    if (smallTop - *latinTop_ < tuning_.capitalsAboveSmall) return {};
    std::vector<std::size_t> found;
    for (const auto& [j, top] : small)
        if (2 * top < *latinTop_ + smallTop) found.push_back(j);
    return found;
}

// Whether the line's face is proportional, by the pitch of its letters: the distance from one
// letter's ink to the next one's in a word. A monospaced face draws each letter in a cell of its
// own, so the pitch stays within a few pixels however wide the letters are (Liberation Mono:
// 1.3 times at most from the narrowest pitch to the widest, at 11 points); a proportional one
// puts a narrow letter closer to its neighbours than a wide one. A few letters may not reach that
// (in "eth0" the pitch varies 1.3 times): there a pitch that varies clearly while the gaps between
// the letters' ink stay alike is a proportional face's. Too few letters tell nothing.
bool LatinInk::proportional() const {
    const auto& glyphs = english_.glyphs;
    std::optional<int> least, most;     // twice the pitch
    std::optional<int> fewest, widest;  // the gap between the two letters' ink
    for (std::size_t j = 0; j + 1 < glyphs.size(); ++j) {
        const Glyph& a = glyphs[j];
        const Glyph& b = glyphs[j + 1];
        // Scraps the English model read over syllables stand at the syllables' pitch.
        if (b.word != a.word || !isLetterOrDigit(a) || !isLetterOrDigit(b) || underSyllable(a) ||
            underSyllable(b))
            continue;
        const auto inkA = ownInk(a), inkB = ownInk(b);
        if (!inkA || !inkB || inkA->first == inkB->first) continue;
        const int pitch = inkB->first + inkB->second - inkA->first - inkA->second;
        least = std::min(least.value_or(pitch), pitch);
        most = std::max(most.value_or(pitch), pitch);
        const int gap = inkB->first - inkA->second;
        fewest = std::min(fewest.value_or(gap), gap);
        widest = std::max(widest.value_or(gap), gap);
    }
    if (!least || *least <= 0) return false;
    if (float(*most) >= tuning_.proportionalPitch * float(*least)) return true;
    // A short line shows too few letters for that: there the pitch varies with the letters'
    // widths while the gaps between their ink stay alike, where a monospaced face keeps the pitch
    // and the gaps vary (an i stands alone in its cell).
    const float pitchSpread = float(*most - *least) / 2;
    return pitchSpread >= tuning_.pitchSpread * float(lineHeight_) &&
           pitchSpread >= tuning_.pitchOverGaps * float(*widest - *fewest);
}

// A character's ink where it is one stretch of its own: centred in its box, the only stretch
// mostly under it (a ring broken in two by small text's blur shows halves narrower than the
// letter), and no other English character centred in it (two letters touching).
std::optional<Stretch> LatinInk::soleInk(const Glyph& g) const {
    const auto ink = ownInk(g);
    if (!ink) return std::nullopt;
    const auto under = std::count_if(stretches_.begin(), stretches_.end(),
                                     [&](const Stretch& s) { return mostlyUnder(g.box, s); });
    const auto sharing =
        std::count_if(english_.glyphs.begin(), english_.glyphs.end(), [&](const Glyph& other) {
            return other.centre() >= ink->first && other.centre() < ink->second;
        });
    if (under != 1 || sharing != 1) return std::nullopt;
    return ink;
}

// The English model reads a zero between letters or digits as the capital O now and then
// ("eth0" read ethO, "0x1f" read Ox1f). In a proportional face the digit is drawn narrower for
// its height than the letter, which is about as wide as it is high (`MergeTuning::zeroAcross`);
// a monospaced face draws both in a cell of one width, and there the ink cannot tell them.
std::vector<std::size_t> LatinInk::zeros(const std::vector<bool>& dropped) const {
    std::vector<std::size_t> found;
    if (!proportional()) return found;
    for (std::size_t j = 0; j < english_.glyphs.size(); ++j) {
        const Glyph& g = english_.glyphs[j];
        if (dropped[j] || g.text != "O" || underSyllable(g)) continue;
        const auto ink = soleInk(g);
        if (ink &&
            float(ink->second - ink->first) < tuning_.zeroAcross * float(ink->bottom - ink->top))
            found.push_back(j);
    }
    return found;
}

}  // namespace lv::sim::recognition
