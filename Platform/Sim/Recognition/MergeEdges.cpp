#include "Platform/Sim/Recognition/MergeEdges.hpp"

#include "Platform/Sim/Recognition/InkFitting.hpp"

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <string>
#include <vector>

namespace lv::sim::recognition {

namespace {

// Takes the `i`th character out where every stroke its box reaches is one `held` gives to
// another character; a space before it goes to the character after it.
template <typename Held>
void dropWithoutInkOfItsOwn(std::vector<Glyph>& glyphs, std::size_t i, const Stretches& stretches,
                            Held held) {
    const Box& box = glyphs[i].box;
    const bool own = std::any_of(stretches.begin(), stretches.end(), [&](const Stretch& s) {
        return s.first < box.right && box.left < s.second && !held(s);
    });
    if (own) return;
    if (i + 1 < glyphs.size() && glyphs[i].spaced) glyphs[i + 1].spaced = true;
    glyphs.erase(glyphs.begin() + std::ptrdiff_t(i));
}

}  // namespace

// Before either reading's places are weighed: a syllable read twice, the second time over ink
// narrower than any syllable's strokes (`MergeTuning::syllableInk`), is read once.
void syllablesReadOnce(Reading& korean, int lineHeight, const MergeTuning& tuning) {
    auto& glyphs = korean.glyphs;
    for (std::size_t i = glyphs.size(); i-- > 1;) {
        const Glyph& g = glyphs[i];
        if (scriptOf(g.text) != Script::hangul || g.spaced || g.text != glyphs[i - 1].text)
            continue;
        if (float(g.box.right - g.box.left) >= tuning.syllableInk * float(lineHeight)) continue;
        glyphs.erase(glyphs.begin() + std::ptrdiff_t(i));
    }
}

// Before either reading's places are weighed: a syllable needs strokes of its own. One the Korean
// model doubts (`MergeTuning::sureSyllable`), narrower than a syllable
// (`MergeTuning::syllableSide` of the line's height), that no English character is centred in,
// is none where its box reaches only a gap or strokes the English model read surely as
// characters centred elsewhere, in words it is sure of (`MergeTuning::sureLetter`,
// `MergeTuning::sureLatinWord`): the Korean model read a letter's tail and the space after it
// ("cannot read" read cannot티read). A syllable it is sure of may stand over no ink of its own: its
// box is pushed off its strokes by a neighbour's, put back later.
void syllablesNeedStrokesOfTheirOwn(Reading& korean, const Reading& english,
                                    const Stretches& stretches, int lineHeight,
                                    const MergeTuning& tuning) {
    const auto heldByEnglish = [&](const Stretch& s) {
        return std::any_of(english.glyphs.begin(), english.glyphs.end(), [&](const Glyph& e) {
            return e.confidence >= tuning.sureLetter &&
                   english.wordConfidences[e.word] >= tuning.sureLatinWord && mostlyUnder(e.box, s);
        });
    };
    auto& glyphs = korean.glyphs;
    for (std::size_t i = glyphs.size(); i-- > 0;) {
        const Glyph& g = glyphs[i];
        if (scriptOf(g.text) != Script::hangul) continue;
        const bool rivalled = std::any_of(english.glyphs.begin(), english.glyphs.end(),
                                          [&](const Glyph& e) { return e.centredIn(g.box); });
        const bool narrow =
            float(g.box.right - g.box.left) < tuning.syllableSide * float(lineHeight);
        if (rivalled || !narrow) continue;
        if (g.confidence >= tuning.sureSyllable) continue;
        dropWithoutInkOfItsOwn(glyphs, i, stretches, heldByEnglish);
    }
}

// Before either reading's places are weighed: in a Latin stretch of the line, the Korean model
// reads a hyphen, a letter's tail or the space between two words as a syllable now and then
// ("-t" read -은, "git blame" read git티blame), less surely than it reads its own script
// (`MergeTuning::doubtedSyllable`). Such a syllable is narrower than a syllable
// (`MergeTuning::syllableSide` of the line's height) and no other syllable stands unspaced
// beside it. It is none where every stroke its box reaches is held by a character the English
// model read surely (`MergeTuning::sureLetter`), centred in the syllable or not, in a word it
// reads whole (`MergeTuning::sureEnglishWord`), and the English words on either side of it are
// read so too: there the English model's reading of the place stands as it is.
void loneSyllablesOverLatinAreNone(Reading& korean, const Reading& english,
                                   const Stretches& stretches, int lineHeight,
                                   const MergeTuning& tuning) {
    const auto sureWord = [&](const Glyph& e) {
        return english.wordConfidences[e.word] >= tuning.sureEnglishWord;
    };
    // A letter's or a mark's strokes: narrower than a syllable's, under a character the English
    // model read surely.
    const auto heldByEnglish = [&](const Stretch& s) {
        return float(s.second - s.first) < tuning.syllableSide * float(lineHeight) &&
               std::any_of(english.glyphs.begin(), english.glyphs.end(), [&](const Glyph& e) {
                   return e.confidence >= tuning.sureLetter && sureWord(e) && mostlyUnder(e.box, s);
               });
    };
    auto& glyphs = korean.glyphs;
    for (std::size_t i = glyphs.size(); i-- > 0;) {
        const Glyph& g = glyphs[i];
        if (scriptOf(g.text) != Script::hangul || g.confidence >= tuning.doubtedSyllable) continue;
        const bool besideSyllable =
            (i > 0 && !g.spaced && scriptOf(glyphs[i - 1].text) == Script::hangul) ||
            (i + 1 < glyphs.size() && !glyphs[i + 1].spaced &&
             scriptOf(glyphs[i + 1].text) == Script::hangul);
        if (besideSyllable) continue;
        // The English characters centred in it, and the nearest on either side: all sure.
        bool before = false, after = false, sure = true;
        for (std::size_t j = 0; j < english.glyphs.size(); ++j) {
            const Glyph& e = english.glyphs[j];
            const bool in = e.centredIn(g.box);
            const bool last =
                e.centre() < g.box.left &&
                (j + 1 == english.glyphs.size() || english.glyphs[j + 1].centre() >= g.box.left);
            const bool first = e.centre() >= g.box.right &&
                               (j == 0 || english.glyphs[j - 1].centre() < g.box.right);
            if (in) sure = sure && e.confidence >= tuning.sureLetter && sureWord(e);
            if (last || first) sure = sure && sureWord(e);
            before = before || last;
            after = after || first;
        }
        if (!sure || !(before || after)) continue;
        dropWithoutInkOfItsOwn(glyphs, i, stretches, heldByEnglish);
    }
}
bool readAlike(const Reading& korean, std::size_t i, const Reading& english) {
    const Glyph& g = korean.glyphs[i];
    return std::any_of(english.glyphs.begin(), english.glyphs.end(),
                       [&](const Glyph& e) { return e.text == g.text && e.centredIn(g.box); });
}

// In the sans faces a capital I is a bare upright stroke, which the English model reads as a
// vertical bar. A bar that begins a line before a word in lower case, or stands before a full
// stop as an initial does, is the pronoun or an initial; a bar between words (a menu's
// "Home | Help") stays.
void barsAsCapitalI(std::vector<Word>& words) {
    for (std::size_t w = 0; w < words.size(); ++w) {
        std::string& text = words[w].text;
        const bool beginsLine = w == 0 && text == "|" && w + 1 < words.size() &&
                                std::islower(static_cast<unsigned char>(words[1].text[0]));
        const bool initial = text == "|." && w > 0 && w + 1 < words.size();
        if (beginsLine || initial) text[0] = 'I';
    }
}

// A full stop drawn in a wide cell (a monospaced face gives it a whole letter's width) leaves
// a gap before it that the models read as a space. A full stop standing alone at a line's end
// closes the word before it: no sentence ends with " .".
void closingStopJoinsItsWord(std::vector<Word>& words) {
    if (words.size() < 2 || words.back().text != "." || !words.back().spaced) return;
    Word& before = words[words.size() - 2];
    const bool inStep = before.charactersInStep();
    before.text += ".";
    if (inStep) before.characters.push_back({before.text.size(), words.back().box});
    before.box.unite(words.back().box);
    words.pop_back();
}

}  // namespace lv::sim::recognition
