#include "Platform/Sim/Recognition/InkFitting.hpp"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <optional>
#include <utility>

// The one place the models' boxes are fitted to the ink: every stage after this sees boxes that
// hold strokes, and gaps between them.
namespace lv::sim::recognition {

bool mostlyUnder(const Box& box, const Stretch& s) {
    return 2 * (std::min(box.right, s.second) - std::max(box.left, s.first)) >= s.second - s.first;
}

std::size_t wordEnd(const std::vector<Glyph>& glyphs, std::size_t first) {
    std::size_t end = first + 1;
    while (end < glyphs.size() && glyphs[end].word == glyphs[first].word)
        ++end;
    return end;
}

namespace {

// The engine's character boxes split the line between characters, gaps included, and now
// and then reach into a neighbour's strokes. Fitted to the ink, each box holds the strokes it
// mostly covers: a stretch of ink goes to the boxes that cover at least half as much of it as
// the one covering most, the first of them from its start, the last to its end; a stretch no
// box reaches joins the nearest box. Boxes then tell gaps from strokes.
void fitToInk(Reading& reading, const Stretches& stretches, int lineHeight,
              const MergeTuning& tuning) {
    auto& glyphs = reading.glyphs;
    const auto overlap = [](const Box& b, const Stretch& s) {
        return std::max(0, std::min(b.right, s.second) - std::max(b.left, s.first));
    };
    std::vector<std::optional<Box>> fitted(glyphs.size());
    const auto add = [&](std::size_t g, int left, int right) {
        Box piece = glyphs[g].box;
        piece.left = left;
        piece.right = right;
        if (fitted[g])
            fitted[g]->unite(piece);
        else
            fitted[g] = piece;
    };
    for (const auto& s : stretches) {
        int most = 0;
        for (const Glyph& g : glyphs)
            most = std::max(most, overlap(g.box, s));
        if (most == 0) {
            std::optional<std::size_t> nearest;
            int distance = lineHeight / tuning.strayInkReachPart + 1;
            for (std::size_t g = 0; g < glyphs.size(); ++g) {
                const int d =
                    std::max(glyphs[g].box.left - s.second, s.first - glyphs[g].box.right);
                if (d < distance) {
                    distance = d;
                    nearest = g;
                }
            }
            if (nearest) add(*nearest, s.first, s.second);
            continue;
        }
        std::vector<std::size_t> sharing;
        for (std::size_t g = 0; g < glyphs.size(); ++g)
            if (overlap(glyphs[g].box, s) * 2 >= most) sharing.push_back(g);
        // A syllable covering most of a stroke shares none of it with a character before it:
        // its first consonant (이's ㅇ, read with a 0's box over its left half).
        if (sharing.size() == 2 && scriptOf(glyphs[sharing[1]].text) == Script::hangul &&
            scriptOf(glyphs[sharing[0]].text) != Script::hangul &&
            overlap(glyphs[sharing[1]].box, s) == most)
            sharing = {sharing[1]};
        for (std::size_t k = 0; k < sharing.size(); ++k) {
            const Box& raw = glyphs[sharing[k]].box;
            const int left = k == 0 ? s.first : std::max(s.first, raw.left);
            const int right = k + 1 == sharing.size() ? s.second : std::min(s.second, raw.right);
            if (left < right) add(sharing[k], left, right);
        }
    }
    for (std::size_t g = 0; g < glyphs.size(); ++g) {
        if (fitted[g]) glyphs[g].box = *fitted[g];
        glyphs[g].inked = fitted[g].has_value();
    }
}

bool isDigit(const Glyph& g) {
    return g.text.size() == 1 && std::isdigit(static_cast<unsigned char>(g.text[0]));
}

bool allDigits(const std::vector<Glyph>& glyphs, std::size_t first, std::size_t end) {
    return std::all_of(glyphs.begin() + std::ptrdiff_t(first), glyphs.begin() + std::ptrdiff_t(end),
                       isDigit);
}

// The characters from `first` on take one stretch of ink each, in order.
void onStretches(std::vector<Glyph>& glyphs, std::size_t first,
                 const std::vector<const Stretch*>& ink) {
    for (std::size_t k = 0; k < ink.size(); ++k) {
        glyphs[first + k].box.left = ink[k]->first;
        glyphs[first + k].box.right = ink[k]->second;
    }
}

// A word of the English reading with as many characters as stretches of ink centred in its
// boxes takes one stretch per character, in order: the engine's boxes may lag a character
// behind the strokes ("14E." read with E's box over the 4 and the full stop's over the E), and
// the merge would take the syllable the Korean model read over the E for a stop's rival. Where
// two letters touch and a syllable's strokes fall into two, the counts agree by chance
// ("YouTube}" over "YouTube와", its Yo one stretch, 와 two): a word is left as read where that
// would move a character off a stretch of its own and put one on a syllable the Korean model is
// sure of.
void alignWordsToInk(Reading& reading, const Stretches& stretches, const Reading* korean,
                     const MergeTuning& tuning) {
    auto& glyphs = reading.glyphs;
    const auto underSureSyllable = [&](const Stretch& s) {
        return korean &&
               std::any_of(korean->glyphs.begin(), korean->glyphs.end(), [&](const Glyph& k) {
                   return scriptOf(k.text) == Script::hangul &&
                          k.confidence >= tuning.sureSyllable && s.centredIn(k.box);
               });
    };
    for (std::size_t first = 0, end = 0; first < glyphs.size(); first = end) {
        end = wordEnd(glyphs, first);
        int left = glyphs[first].box.left, right = glyphs[first].box.right;
        for (std::size_t g = first; g < end; ++g) {
            left = std::min(left, glyphs[g].box.left);
            right = std::max(right, glyphs[g].box.right);
        }
        std::vector<const Stretch*> ink;
        for (const Stretch& s : stretches)
            if (s.centre() >= left && s.centre() < right) ink.push_back(&s);
        if (ink.size() != end - first) continue;
        bool offOwn = false, ontoSyllable = false;
        for (std::size_t k = 0; k < ink.size(); ++k) {
            ontoSyllable = ontoSyllable || underSureSyllable(*ink[k]);
            offOwn = offOwn ||
                     (glyphs[first + k].ownStretch && !ink[k]->centredIn(glyphs[first + k].box));
        }
        if (!offOwn || !ontoSyllable) onStretches(glyphs, first, ink);
    }
}

// The Korean model's boxes for a word of digits may lag behind the strokes as the English
// model's do ("총 84" read with 총's box over the 8 and the 8's over the gap before the 4). A
// word of two digits or more that as many stretches of ink reach into as it has digits, where
// the stretches centred in it are fewer, takes one stretch per digit, in order; the character
// before it then ends where the word's ink begins. It ends there too where the word's first
// stretch lies mostly under the first digit but the character's box reaches into it ("총 43"
// read with 총's box over the 4's left side, which would make the 4 a rival of 총). A lone
// digit's box is too little to go by:
// the Korean model reads "6:18" as "6 11 8", the 8's box a little right of its strokes.
void alignDigitWordsToInk(Reading& reading, const Stretches& stretches) {
    auto& glyphs = reading.glyphs;
    for (std::size_t first = 0, end = 0; first < glyphs.size(); first = end) {
        end = wordEnd(glyphs, first);
        const bool digits = allDigits(glyphs, first, end);
        const int left = glyphs[first].box.left, right = glyphs[end - 1].box.right;
        std::vector<const Stretch*> reached;
        std::size_t centred = 0;
        for (const Stretch& s : stretches) {
            if (s.second <= left || s.first >= right) continue;
            reached.push_back(&s);
            centred += s.centre() >= left && s.centre() < right;
        }
        if (!digits || end - first < 2 || reached.size() != end - first) continue;
        if (centred < reached.size())
            onStretches(glyphs, first, reached);
        else if (!mostlyUnder(glyphs[first].box, *reached.front()))
            continue;
        if (first > 0) {
            Box& before = glyphs[first - 1].box;
            before.right = std::max(before.left, std::min(before.right, reached.front()->first));
        }
    }
}

// The English model's box of a digit may reach back over the syllable before it ("총 952"
// read with the 9's box over 총 and the 9). Where it holds two stretches of ink or more, and
// the Korean model read the same digit on one of them (its box holding that stretch alone),
// and no other English character is centred there, the digit takes that stretch. The ink it
// leaves must lie beyond a stray stroke's reach, or fitting the boxes to the ink would give it
// back.
void digitsOnAgreedInk(Reading& english, const Reading& korean, const Stretches& stretches,
                       int lineHeight, const MergeTuning& tuning) {
    for (Glyph& e : english.glyphs) {
        const auto held = stretchesCentredIn(e.box, stretches);
        if (!isDigit(e) || held.size() < 2) continue;
        std::vector<const Stretch*> agreed;
        for (const Glyph& k : korean.glyphs) {
            if (k.text != e.text) continue;
            const auto own = stretchesCentredIn(k.box, stretches);
            if (own.size() == 1 && own.front()->centredIn(e.box)) agreed.push_back(own.front());
        }
        if (agreed.size() != 1) continue;
        const Stretch& s = *agreed.front();
        const bool taken =
            std::any_of(english.glyphs.begin(), english.glyphs.end(),
                        [&](const Glyph& o) { return &o != &e && s.centredIn(o.box); });
        const bool nearOthers = std::any_of(held.begin(), held.end(), [&](const Stretch* o) {
            const int gap = std::max(o->first - s.second, s.first - o->second);
            return o != &s && gap * tuning.strayInkReachPart <= lineHeight;
        });
        if (taken || nearOthers) continue;
        e.box.left = s.first;
        e.box.right = s.second;
    }
}

// The Korean model reads a number as surely as the English one, and keeps it whole where the
// English model doubts its word: "444" read "AAA", "469" read "A469" beside 총. A Korean word
// of digits alone, read surely, takes the place of the English characters centred over it
// where the English model doubts their word.
void koreanNumbers(LineReadings& line, const MergeTuning& tuning) {
    if (!line.korean || !line.english) return;
    const Reading& korean = *line.korean;
    Reading& english = *line.english;
    for (std::size_t from = 0, to = 0; from < korean.glyphs.size(); from = to) {
        to = wordEnd(korean.glyphs, from);
        const bool digits = allDigits(korean.glyphs, from, to);
        const int left = korean.glyphs[from].box.left, right = korean.glyphs[to - 1].box.right;
        // A word of its own, spaced on both sides: three digits or more, or fewer where the
        // English model read only some of them there ("51" read "1", its 5's box over 총).
        const bool alone = (from == 0 || korean.glyphs[from].spaced) &&
                           (to == korean.glyphs.size() || korean.glyphs[to].spaced);
        if (digits && alone &&
            korean.wordConfidences[korean.glyphs[from].word] >= tuning.sureNumber) {
            std::vector<std::size_t> over;
            for (std::size_t j = 0; j < english.glyphs.size(); ++j)
                if (english.glyphs[j].centre() >= left && english.glyphs[j].centre() < right)
                    over.push_back(j);
            std::string read, number;
            for (const std::size_t j : over)
                read += english.glyphs[j].text;
            for (std::size_t i = from; i < to; ++i)
                number += korean.glyphs[i].text;
            const bool doubted =
                !over.empty() && std::all_of(over.begin(), over.end(), [&](std::size_t j) {
                    return english.wordConfidences[english.glyphs[j].word] < tuning.doubtedNumber;
                });
            const bool part =
                read.size() < number.size() &&
                std::all_of(read.begin(), read.end(),
                            [](char c) { return std::isdigit(static_cast<unsigned char>(c)); }) &&
                (number.starts_with(read) || number.ends_with(read));
            if (doubted && read != number && (to - from >= 3 || part)) {
                const std::size_t word = english.glyphs[over.front()].word;
                const bool spaced = english.glyphs[over.front()].spaced;
                english.glyphs.erase(english.glyphs.begin() + std::ptrdiff_t(over.front()),
                                     english.glyphs.begin() + std::ptrdiff_t(over.back() + 1));
                std::vector<Glyph> taken(korean.glyphs.begin() + std::ptrdiff_t(from),
                                         korean.glyphs.begin() + std::ptrdiff_t(to));
                for (Glyph& g : taken) {
                    g.word = word;
                    g.spaced = false;
                }
                taken.front().spaced = spaced;
                english.glyphs.insert(english.glyphs.begin() + std::ptrdiff_t(over.front()),
                                      taken.begin(), taken.end());
            }
        }
    }
}

// Whether each character's box, as the model read it, holds one stretch of ink and all of it
// (to a pixel each side), before any box is fitted to the ink.
void markOwnStretches(Reading& reading, const Stretches& stretches) {
    for (Glyph& g : reading.glyphs) {
        const auto centred = stretchesCentredIn(g.box, stretches);
        g.ownStretch = centred.size() == 1 && centred.front()->first >= g.box.left - 1 &&
                       centred.front()->second <= g.box.right + 1;
    }
}

// A syllable whose fitted box holds only a narrow stroke (`MergeTuning::partSyllablePart`)
// takes the stretch of ink right before it, within the reach of a stray stroke, where no other
// syllable's box holds that stretch and the two together are no wider than the line is high:
// its first consonant, which the box lagged behind, where the narrow stroke reaches above and
// below it. The character before ends where it begins.
void syllablesTakeTheirConsonants(Reading& korean, const Stretches& stretches, int lineHeight,
                                  const MergeTuning& tuning) {
    auto& glyphs = korean.glyphs;
    for (std::size_t i = 0; i < glyphs.size(); ++i) {
        Glyph& g = glyphs[i];
        if (scriptOf(g.text) != Script::hangul || !g.inked ||
            g.box.width() * tuning.partSyllablePart >= lineHeight)
            continue;
        const Stretch* before = nullptr;
        for (const Stretch& s : stretches)
            if (s.second <= g.box.left) before = &s;
        if (!before || (g.box.left - before->second) * tuning.strayInkReachPart > lineHeight ||
            g.box.right - before->first > lineHeight)
            continue;
        const bool otherSyllable = std::any_of(glyphs.begin(), glyphs.end(), [&](const Glyph& k) {
            return &k != &g && scriptOf(k.text) == Script::hangul && before->centredIn(k.box);
        });
        // A vertical vowel reaches above and below the consonant beside it; a letter the
        // Korean model took for a syllable stands as high as the letter before it ("API" read
        // "AP미").
        const auto vowel = inkOf(g, stretches);
        const bool taller = vowel && vowel->measured() && before->measured() &&
                            vowel->top < before->top && vowel->bottom > before->bottom;
        if (otherSyllable || !taller) continue;
        g.box.left = before->first;
        if (i > 0) {
            Box& box = glyphs[i - 1].box;
            int right = box.left;
            for (const Stretch& s : stretches)
                if (s.first >= box.left && s.second <= box.right && s.second <= before->first)
                    right = std::max(right, s.second);
            box.right = std::min(box.right, right);
        }
    }
}

}  // namespace

void fitReadingsToInk(LineReadings& line, const MergeTuning& tuning) {
    for (auto* reading : {&line.korean, &line.english})
        if (*reading) markOwnStretches(**reading, line.stretches);
    if (line.korean) alignDigitWordsToInk(*line.korean, line.stretches);
    koreanNumbers(line, tuning);
    if (line.korean && line.english)
        digitsOnAgreedInk(*line.english, *line.korean, line.stretches, line.lineHeight, tuning);
    if (line.english)
        alignWordsToInk(*line.english, line.stretches, line.korean ? &*line.korean : nullptr,
                        tuning);
    for (auto* reading : {&line.korean, &line.english})
        if (*reading) fitToInk(**reading, line.stretches, line.lineHeight, tuning);
    if (line.korean)
        syllablesTakeTheirConsonants(*line.korean, line.stretches, line.lineHeight, tuning);
}

}  // namespace lv::sim::recognition
