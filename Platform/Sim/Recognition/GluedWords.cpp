#include "Platform/Sim/Recognition/GluedWords.hpp"

#include "Platform/Sim/Recognition/InkFitting.hpp"
#include "Platform/Sim/Recognition/SyllableShapes.hpp"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace lv::sim::recognition {

namespace {

// Latin letters and digits, with a hyphen, stop or apostrophe between ("Wi-Fi", "v2.0").
bool onlyLatin(const std::string& text) {
    bool letters = false, others = false;
    forEachCharacter(text, [&](const std::string& character, UChar32 c) {
        if (scriptOf(character) == Script::latin)
            letters = true;
        else if (c != '-' && c != '.' && c != '\'')
            others = true;
    });
    return letters && !others;
}

bool within(const Glyph& g, int left, int right) {
    return g.centre() >= left && g.centre() < right;
}

// The characters of a reading centred between two columns, left to right.
std::vector<const Glyph*> glyphsWithin(const Reading& reading, int left, int right) {
    std::vector<const Glyph*> in;
    for (const Glyph& g : reading.glyphs)
        if (within(g, left, right)) in.push_back(&g);
    return in;
}

// Some characters of a reading as one text, and how sure it was of the least sure of them.
AloneReading readingOf(const std::vector<const Glyph*>& glyphs) {
    AloneReading read{"", 100};
    for (const Glyph* g : glyphs) {
        read.text += g->text;
        read.confidence = std::min(read.confidence, g->confidence);
    }
    if (read.text.empty()) read.confidence = 0;
    return read;
}

// What one reading read in the line between two columns, and how sure it was of the least sure
// of it; nothing where `keeps` refuses one of its characters.
template <typename Keeps>
AloneReading readInLine(const Reading& reading, int left, int right, Keeps keeps) {
    const auto in = glyphsWithin(reading, left, right);
    if (!std::all_of(in.begin(), in.end(), [&](const Glyph* g) { return keeps(*g); })) return {};
    return readingOf(in);
}

const auto kAnyCharacter = [](const Glyph&) { return true; };

bool onlyDigits(const std::string& text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
        return std::isdigit(static_cast<unsigned char>(c));
    });
}

// Whether the line's readings (boxes fitted to the ink) already read a span as its merged text,
// a Latin word glued to syllables, at a gap in its ink: before it, the English model read Latin
// letters and digits, each surely, and the Korean model no other digits; after it, the Korean
// model read syllables, each surely, and the English model no letter or digit surely. Cut
// there and read alone, each side would read the same ("Pro와", "3시에"), and the reads would
// cost as much as the line took to read.
bool joinedInLine(const LineReadings& fitted, const Box& box, const std::string& merged,
                  const MergeTuning& tuning) {
    const auto& ink = fitted.stretches;
    for (std::size_t s = 1; s < ink.size(); ++s) {
        if (ink[s - 1].first < box.left || ink[s].second > box.right + 1) continue;
        const int cut = (ink[s - 1].second + ink[s].first) / 2;
        const auto latin = readInLine(*fitted.english, box.left, cut, kAnyCharacter);
        if (!onlyLatin(latin.text) || latin.confidence < tuning.sureLatinWord) continue;
        const auto koreanBefore = readInLine(*fitted.korean, box.left, cut, kAnyCharacter);
        if (onlyDigits(koreanBefore.text) && koreanBefore.text != latin.text)
            continue;  // "9시" read "Q시" by the English model
        const auto& after = fitted.english->glyphs;
        if (std::any_of(after.begin(), after.end(), [&](const Glyph& g) {
                return within(g, cut, box.right) && scriptOf(g.text) == Script::latin &&
                       g.confidence >= tuning.sureLatinWord;
            }))
            continue;
        // The Korean model reads digits as surely as the English one, its box of them often
        // past the gap ("3" of "3시에").
        auto hangul = readInLine(*fitted.korean, cut, box.right, kAnyCharacter);
        if (onlyDigits(latin.text) && hangul.text.compare(0, latin.text.size(), latin.text) == 0)
            hangul.text.erase(0, latin.text.size());
        if (latin.text + hangul.text == merged && onlySyllables(hangul.text, false, true) &&
            hangul.confidence >= tuning.doubtedSyllable)
            return true;
    }
    return false;
}

// The English model's one word over a span, Latin with a closing mark at most, read surely.
std::optional<std::string> englishWordOver(const Reading& english, const Box& span,
                                           const MergeTuning& tuning) {
    std::optional<std::size_t> word;
    std::string text;
    for (const Glyph& g : english.glyphs) {
        if (!within(g, span.left, span.right)) continue;
        if (word && *word != g.word) return std::nullopt;
        word = g.word;
        text += g.text;
    }
    if (!word || english.wordConfidences[*word] < tuning.sureEnglishWord) return std::nullopt;
    std::string letters = text;
    if (!letters.empty() && std::strchr(".,!?:;", letters.back())) letters.pop_back();
    if (!onlyLatin(letters)) return std::nullopt;
    return text;
}

}  // namespace

std::vector<GluedSpan> gluedSpans(const std::vector<Word>& words, const LineReadings& line,
                                  const MergeTuning& tuning, const std::vector<Place>& letters) {
    std::vector<GluedSpan> spans;
    if (!line.korean || !line.english) return spans;
    const Reading& korean = *line.korean;
    const Reading& english = *line.english;
    LineReadings fitted = line;  // boxes on their strokes, to tell what each side of a gap holds
    fitReadingsToInk(fitted, tuning);
    const int height = line.lineHeight;
    // Syllables read over more ink than a syllable's that did not cut into two ("CPU에" read
    // 에): the model read Latin letters into them.
    std::vector<bool> wide(korean.glyphs.size(), false);
    for (const WideSyllable& w : wideSyllables(korean, line.stretches, tuning))
        wide[w.glyph] = true;
    for (std::size_t w = 0; w < words.size();) {
        GluedSpan span{w, w + 1, words[w].box, {}, std::nullopt};
        std::string merged = words[w].text;
        while (span.end < words.size() &&
               (!words[span.end].spaced ||
                (words[span.end].box.left - words[span.end - 1].box.right) * tuning.spaceGapPart <
                    height)) {
            span.box.unite(words[span.end].box);
            merged += words[span.end].text;
            ++span.end;
        }
        w = span.end;
        const Box& box = span.box;
        bool syllable = false, sureSyllable = false;
        bool disputed = holds(merged, Script::latin);
        for (std::size_t i = 0; i < korean.glyphs.size(); ++i) {
            const Glyph& g = korean.glyphs[i];
            if (!within(g, box.left, box.right)) continue;
            const bool hangul = scriptOf(g.text) == Script::hangul;
            syllable = syllable || hangul;
            sureSyllable = sureSyllable || (hangul && g.confidence >= tuning.sureSyllable);
            disputed = disputed || !hangul || g.confidence < tuning.doubtedInLine || wide[i];
        }
        for (std::size_t j = 0; j + 1 < english.glyphs.size(); ++j) {
            const Glyph& a = english.glyphs[j];
            const Glyph& b = english.glyphs[j + 1];
            const auto letter = [](const Glyph& g) {
                return g.text.size() == 1 && std::isalpha(static_cast<unsigned char>(g.text[0]));
            };
            disputed =
                disputed || (within(a, box.left, box.right) && within(b, box.left, box.right) &&
                             a.word == b.word && letter(a) && letter(b) &&
                             english.wordConfidences[a.word] >= tuning.latinWordInLine);
        }
        if (!syllable) continue;
        bool hangulElsewhere = false;
        for (std::size_t k = 0; k < words.size(); ++k)
            if ((k < span.first || k >= span.end) && holds(words[k].text, Script::hangul))
                hangulElsewhere = true;
        // A span merged as Latin alone is cut only where the Korean model read a syllable at its
        // end surely, as a particle is read ("API를" merged "APIS"): elsewhere its syllables are
        // the Korean model's scraps of Latin letters.
        const Glyph* last = nullptr;
        for (const Glyph& g : korean.glyphs)
            if (within(g, box.left, box.right)) last = &g;
        float englishSure = 100;  // how sure the English model is of its words over the span
        for (const Glyph& g : english.glyphs)
            if (within(g, box.left, box.right))
                englishSure = std::min(englishSure, english.wordConfidences[g.word]);
        const bool aLetter =
            last && std::any_of(letters.begin(), letters.end(), [&](const Place& p) {
                return last->centre() >= p.left && last->centre() < p.right;
            });
        const bool particleAtEnd =
            last && scriptOf(last->text) == Script::hangul && !aLetter &&
            (last->confidence >= tuning.doubtedInLine ||
             (last->confidence >= tuning.particleAtEnd && englishSure < tuning.sureLatinWord));
        // In a line of Latin alone, a word the English model is sure of is its own, whatever
        // the Korean model read over it ("quiet" read "q비라").
        const bool sureLatinLine = !hangulElsewhere && !holds(merged, Script::hangul) &&
                                   englishSure >= tuning.sureLatinWord;
        if (disputed && (holds(merged, Script::hangul) || particleAtEnd) && !sureLatinLine) {
            // Between stretches of ink, from the span's end back as far as a particle reaches,
            // where the Korean model doubts what lies before the cut.
            const auto& ink = line.stretches;
            for (std::size_t s = ink.size(); s-- > 1;) {
                const Stretch& before = ink[s - 1];
                const Stretch& after = ink[s];
                if (before.first < box.left || after.second > box.right + 1) continue;
                const int cut = (before.second + after.first) / 2;
                if (box.right - cut > tuning.particleLines * height) break;
                const bool doubted =
                    std::any_of(korean.glyphs.begin(), korean.glyphs.end(), [&](const Glyph& g) {
                        return within(g, box.left, cut) && (scriptOf(g.text) != Script::hangul ||
                                                            g.confidence < tuning.doubtedSyllable);
                    });
                // Nor where a Latin word cut there would replace a syllable that stands.
                const bool stands =
                    std::any_of(korean.glyphs.begin(), korean.glyphs.end(), [&](const Glyph& g) {
                        return within(g, box.left, cut) && sureSyllableStands(g, english, tuning);
                    });
                if (doubted && stands && span.cuts.empty()) span.cutNearestTheEnd = false;
                if (doubted && !stands) span.cuts.push_back(cut);
            }
        }
        if ((!sureSyllable || !hangulElsewhere) && holds(merged, Script::hangul))
            span.englishWord = englishWordOver(english, box, tuning);
        if (joinedInLine(fitted, box, merged, tuning)) continue;
        if (!span.cuts.empty() || span.englishWord) spans.push_back(std::move(span));
    }
    return spans;
}

AloneReading englishInLine(const LineReadings& line, const GluedSpan& span, int cut,
                           const MergeTuning& tuning) {
    if (!line.english || span.cuts.empty()) return {};
    const auto& glyphs = line.english->glyphs;
    const auto next = std::find_if(glyphs.begin(), glyphs.end(),
                                   [&](const Glyph& g) { return within(g, cut, span.box.right); });
    const bool wordEnds = next == glyphs.end() || scriptOf(next->text) != Script::latin ||
                          next->confidence < tuning.sureLatinWord;
    const bool nearestTheEnd = span.cutNearestTheEnd && cut == span.cuts.front();
    if (!nearestTheEnd && !wordEnds) return {};
    // Up to its last letter or digit: the marks it read after it there are scraps of the
    // particle's first strokes ("Python@" before 입).
    auto read = glyphsWithin(*line.english, span.box.left, cut);
    while (!read.empty() && scriptOf(read.back()->text) != Script::latin)
        read.pop_back();
    // Before a cut nearer the span's start, one word: the English model reads a particle after
    // a Latin word as letters of a word of its own now and then ("GB입니다" read "GBY U4").
    // Nor over a syllable the Korean model read surely: it reads 입 as a Y surely too
    // ("GB입니다" read "GBYU").
    const auto overSyllable = [&](const Glyph* g) {
        return line.korean && std::any_of(line.korean->glyphs.begin(), line.korean->glyphs.end(),
                                          [&](const Glyph& k) {
                                              return scriptOf(k.text) == Script::hangul &&
                                                     k.text.size() == 3 &&
                                                     k.confidence >= tuning.doubtedSyllable &&
                                                     within(*g, k.box.left, k.box.right);
                                          });
    };
    if (!nearestTheEnd &&
        (std::any_of(read.begin() + std::min<std::ptrdiff_t>(1, std::ssize(read)), read.end(),
                     [](const Glyph* g) { return g->spaced; }) ||
         std::any_of(read.begin(), read.end(), overSyllable)))
        return {};
    return readingOf(read);
}

AloneReading koreanDigitsInLine(const LineReadings& line, const GluedSpan& span, int cut) {
    if (!line.korean) return {};
    return readInLine(*line.korean, span.box.left, cut, [](const Glyph& g) {
        return g.text.size() == 1 && std::isdigit(static_cast<unsigned char>(g.text[0]));
    });
}

AloneReading beforeAParticle(AloneReading latin) {
    while (!latin.text.empty() && (latin.text.back() == '.' || latin.text.back() == ','))
        latin.text.pop_back();
    return latin;
}

AloneReading lettersByTheirArms(AloneReading latin, const LineReadings& line, const GluedSpan& span,
                                int cut, const std::vector<Arms>& arms, const MergeTuning& tuning) {
    if (!line.english || !onlyLatin(latin.text) || arms.size() != line.stretches.size())
        return latin;
    const auto read = glyphsWithin(*line.english, span.box.left, cut);
    if (read.size() != latin.text.size() && read.size() != latin.text.size() + 1) return latin;
    const auto pair = [](char a, char b, const char* letters) {
        return a != b && a != '\0' && b != '\0' && std::strchr(letters, a) &&
               std::strchr(letters, b);
    };
    for (std::size_t i = 0; i < latin.text.size(); ++i) {
        const Glyph& g = *read[i];
        const char alone = latin.text[i], inLine = g.text.size() == 1 ? g.text[0] : '\0';
        const bool ef = pair(alone, inLine, "EF"), il = pair(alone, inLine, "IL");
        if (!ef && !il) continue;
        const auto own = stretchesCentredIn(g.box, line.stretches);
        if (own.size() != 1) continue;
        const Arms& a = arms[std::size_t(own.front() - line.stretches.data())];
        if (ef && a.bottom >= tuning.armAcross)
            latin.text[i] = 'E';
        else if (ef && a.bottom <= tuning.armShort)
            latin.text[i] = 'F';
        else if (il && a.top >= tuning.armAcross && a.bottom >= tuning.armAcross)
            latin.text[i] = 'I';
        else if (il && a.top <= tuning.armShort && a.bottom >= tuning.armAcross)
            latin.text[i] = 'L';
    }
    return latin;
}

bool readsAsJoin(const AloneReading& latin, const AloneReading& hangul, const AloneReading& inLine,
                 const MergeTuning& tuning) {
    const bool sure = latin.confidence >= tuning.sureAlone ||
                      (latin.confidence >= tuning.agreedLatinAlone && latin.text == inLine.text &&
                       inLine.confidence >= tuning.sureLatinWord);
    return onlyLatin(latin.text) && sure && onlySyllables(hangul.text, false, true) &&
           hangul.confidence >= tuning.sureAlone;
}

bool particleFillsItsInk(const std::string& hangul, const Stretches& stretches, int cut, int right,
                         const MergeTuning& tuning) {
    std::size_t syllables = 0;
    forEachCharacter(hangul, [&](const std::string& character, UChar32) {
        syllables += scriptOf(character) == Script::hangul;
    });
    std::optional<Stretch> ink;
    for (const Stretch& s : stretches) {
        if (s.first < cut || s.second > right || !s.measured()) continue;
        if (!ink) {
            ink = s;
            continue;
        }
        ink->second = std::max(ink->second, s.second);
        ink->top = std::min(ink->top, s.top);
        ink->bottom = std::max(ink->bottom, s.bottom);
    }
    if (!ink) return true;
    return float(ink->second - ink->first) <=
           (float(syllables) + tuning.droppedSyllable) * float(ink->bottom - ink->top);
}

std::vector<Word> withGluedWords(const std::vector<Word>& words,
                                 const std::vector<GluedSpan>& spans,
                                 const std::vector<std::optional<std::string>>& texts) {
    std::vector<Word> out;
    std::size_t next = 0;  // the first word not yet copied
    for (std::size_t k = 0; k < spans.size() && k < texts.size(); ++k) {
        const GluedSpan& span = spans[k];
        if (!texts[k] || span.first < next || span.end > words.size()) continue;
        out.insert(out.end(), words.begin() + std::ptrdiff_t(next),
                   words.begin() + std::ptrdiff_t(span.first));
        out.push_back(Word{*texts[k], span.box, words[span.first].spaced});
        next = span.end;
    }
    out.insert(out.end(), words.begin() + std::ptrdiff_t(next), words.end());
    return out;
}

}  // namespace lv::sim::recognition
