#include "Platform/Sim/Recognition/ScriptMerge.hpp"

#include "Platform/Sim/Recognition/InkFitting.hpp"
#include "Platform/Sim/Recognition/LatinInk.hpp"
#include "Platform/Sim/Recognition/MergeEdges.hpp"
#include "Platform/Sim/Recognition/MergedSpaces.hpp"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <utility>

namespace lv::sim::recognition {

bool isTrailingMark(const std::string& text) {
    return text == "…" || (text.size() == 1 && std::strchr(".,!?:;)'\"", text[0]) != nullptr);
}

bool isLetterOrDigit(const Glyph& g) {
    return scriptOf(g.text) == Script::latin;
}

Script scriptOf(const std::string& text) {
    std::int32_t i = 0;
    UChar32 c = 0;
    U8_NEXT(text.data(), i, std::int32_t(text.size()), c);
    if (c >= 0xAC00 && c <= 0xD7A3) return Script::hangul;
    if (c >= 0x3131 && c <= 0x318E) return Script::jamo;
    if (c >= 0 && c < 0x80 && std::isalnum(c)) return Script::latin;
    return Script::other;
}

bool holds(const std::string& text, Script script) {
    bool found = false;
    forEachCharacter(text, [&](const std::string& character, UChar32) {
        found = found || scriptOf(character) == script;
    });
    return found;
}

bool onlySyllables(const std::string& text, bool spaces, bool closingStop) {
    std::string body = text;
    if (closingStop && !body.empty() && body.back() == '.') body.pop_back();
    bool syllables = false, others = false;
    forEachCharacter(body, [&](const std::string& character, UChar32 c) {
        if (scriptOf(character) == Script::hangul)
            syllables = true;
        else if (!spaces || !u_isspace(c))
            others = true;
    });
    return syllables && !others;
}

namespace {

// The rules a line can be merged without, in `mergeRules()` and `MergeTuning::rulesLeftOut`.
enum MergeRule : unsigned {
    readOnce,
    strokesOfTheirOwn,
    loneOverLatin,
    markBothRead,
    loneRun,
    sureOverDigits,
    scrapsAround,
    sureMarks,
    marksReadAlike,
    zeros,
    unreadMark,
    barsAsI,
    closingStop,
    sureOverDoubted,
    wideJoins
};
const char* const kMergeRules[] = {
    "syllables read once",
    "syllables need strokes of their own",
    "a lone syllable over sure Latin",
    "a mark both models read after a run",
    "a lone run over sure letters",
    "sure syllables over doubted digits and marks",
    "sure syllables amid a word hardly read",
    "sure marks beside Hangul",
    "sure marks beside Hangul go on over marks read alike",
    "zeros by their ink",
    "a Korean space beside a mark it passed over",
    "bars as capital I",
    "a closing stop joins its word",
    "sure syllables over doubted words",
    "a wide gap at a join of Korean and Latin is a space",
};

static_assert(std::size(kMergeRules) == wideJoins + 1, "a name for each rule");

bool applies(const MergeTuning& tuning, MergeRule rule) {
    return !(tuning.rulesLeftOut >> rule & 1);
}

// The median confidence of some characters of a reading.
float medianConfidence(const Reading& reading, std::size_t from, std::size_t to) {
    std::vector<float> confidences;
    for (std::size_t i = from; i < to; ++i)
        confidences.push_back(reading.glyphs[i].confidence);
    std::sort(confidences.begin(), confidences.end());
    return confidences.empty() ? 0 : confidences[confidences.size() / 2];
}

// How sure a model is of the words that hold some of its characters: of the least sure.
float wordConfidence(const Reading& reading, std::size_t from, std::size_t to) {
    float least = 100;
    for (std::size_t i = from; i < to; ++i)
        least = std::min(least, reading.wordConfidences[reading.glyphs[i].word]);
    return least;
}

// Joins characters taken from the readings, in order, into words: each space is asked of
// `spaceBetween` (the characters before and after it).
template <typename SpaceBetween>
std::vector<Word> joined(const std::vector<const Glyph*>& glyphs, SpaceBetween spaceBetween) {
    std::vector<Word> words;
    for (std::size_t t = 0; t < glyphs.size(); ++t) {
        const Glyph& g = *glyphs[t];
        const bool space = t > 0 && spaceBetween(t - 1, t);
        if (words.empty() || space) {
            words.push_back(Word{g.text, g.box, space, {{g.text.size(), g.box}}});
        } else {
            Word& word = words.back();
            word.text += g.text;
            word.box.unite(g.box);
            word.characters.push_back({word.text.size(), g.box});
        }
    }
    return words;
}

// One reading as it stands, lone jamo left out: the line as that model alone read it.
std::vector<Word> wordsOf(const Reading& reading) {
    std::vector<const Glyph*> glyphs;
    std::vector<std::size_t> indices;
    for (std::size_t i = 0; i < reading.glyphs.size(); ++i) {
        if (scriptOf(reading.glyphs[i].text) == Script::jamo) continue;
        glyphs.push_back(&reading.glyphs[i]);
        indices.push_back(i);
    }
    return joined(glyphs, [&](std::size_t a, std::size_t b) {
        return spacedBetween(reading, indices[a], indices[b]);
    });
}

// Merges the Korean and the English reading of one line by script: Hangul syllables from the
// Korean model, Latin letters, digits and symbols from the English one, each where its
// characters are. Each model reads the other's script as scraps of its own, now and then
// surely, so where the two claim the same place the clearly surer claim wins; where they are
// about as sure, the place read alone decides, or else the script the line mostly is.
class ScriptMerge {
public:
    ScriptMerge(const Reading& korean, const Reading& english, const LineReadings& line,
                const MergeTuning& tuning)
        : korean_(korean),
          english_(english),
          stretches_(line.stretches),
          lineHeight_(line.lineHeight),
          settled_(line.settled),
          tuning_(tuning),
          latinInk_(korean, english, line.stretches, line.lineHeight, tuning),
          dropped_(english.glyphs.size(), false) {}

    Merged merge() {
        findRuns();
        judgeRuns();
        settleNearTies();
        if (applies(tuning_, loneRun)) settleLoneRun();
        if (applies(tuning_, sureMarks)) sureMarksBesideHangul();
        dropScraps();
        capitals_ = latinInk_.capitals(dropped_);
        if (applies(tuning_, zeros)) zeros_ = latinInk_.zeros(dropped_);
        return {join(), std::move(readAgain_), std::move(letters_)};
    }

private:
    // Syllables the Korean model read unspaced, with the marks right after them, and the
    // English characters read over them (its rivals).
    struct Run {
        std::size_t first = 0, last = 0;  // Korean characters
        int left = 0, right = 0;
        std::size_t rivalsFrom = 0, rivalsTo = 0;  // English characters
        int verdict = 0;                           // 1: Hangul, -1: Latin, 0: too close to tell
        float k = 0, e = 0;                        // how sure each model is of its reading here
        bool hasRivals() const { return rivalsFrom < rivalsTo; }
        bool rival(std::size_t j) const { return j >= rivalsFrom && j < rivalsTo; }
    };

    // 1. The runs, each reaching over the whole stretches of ink it touches: a syllable's
    // strokes are one stretch more often than not, wherever the engine's box of it begins.
    // An English character is a rival when centred in a run, unless its strokes begin well
    // before: then it is a letter of the word before, whatever scraps of the run it took in.
    // One whose strokes hold all of a run narrower than half a syllable is a rival wherever it
    // is centred: the Korean model reads a piece of a letter as a syllable now and then (the
    // arm of a serif y as 두). A whole syllable may lie in a letter's box (a particle in the
    // last letter's of a Latin word, 총 in the 5 of "총 574"), and is no rival of it.
    void findRuns() {
        const auto& glyphs = korean_.glyphs;
        for (std::size_t i = 0; i < glyphs.size(); ++i) {
            // A lone jamo read surely is Korean text ("ㅋㅋㅋ"), weighed as a syllable is.
            const Script script = scriptOf(glyphs[i].text);
            const bool jamo =
                script == Script::jamo && glyphs[i].confidence >= tuning_.surelyHangul;
            if (script != Script::hangul && !jamo) continue;
            if (!jamo && latinInk_.standsOnTheBaseline(i)) {
                letters_.push_back({glyphs[i].box.left, glyphs[i].box.right});
                continue;
            }
            if (!runs_.empty() && runs_.back().last + 1 == i && !glyphs[i].spaced)
                runs_.back().last = i;
            else
                runs_.push_back(Run{i, i});
        }
        std::optional<std::size_t> lastTaken;
        for (Run& run : runs_) {
            // A mark the Korean model read as surely as its surest syllables, right before a
            // run in its word, opens it ("#주말", "'문서'"): where the English model doubts its
            // word there, the Korean model's reading of the place stands.
            while (run.first > 0 && (!lastTaken || run.first - 1 > *lastTaken) &&
                   !glyphs[run.first].spaced &&
                   scriptOf(glyphs[run.first - 1].text) == Script::other &&
                   glyphs[run.first - 1].text.size() == 1 &&
                   glyphs[run.first - 1].confidence >= tuning_.surelyHangul)
                --run.first;
            // The marks that end a Korean word or sentence are the Korean model's to read; a
            // full stop that ends the line too, though read after a space (a monospaced face
            // draws it in a wide cell), where the English model's stop takes in the syllable
            // before it and goes with it.
            while (run.last + 1 < glyphs.size() && isTrailingMark(glyphs[run.last + 1].text) &&
                   (!glyphs[run.last + 1].spaced ||
                    (run.last + 2 == glyphs.size() && glyphs[run.last + 1].text == ".")))
                ++run.last;
            lastTaken = run.last;
            run.left = glyphs[run.first].box.left;
            run.right = glyphs[run.first].box.right;
            for (std::size_t i = run.first; i <= run.last; ++i) {
                run.left = std::min(run.left, glyphs[i].box.left);
                run.right = std::max(run.right, glyphs[i].box.right);
            }
            for (const auto& s : stretches_) {
                if (s.first < run.right && run.left < s.second) {
                    run.left = std::min(run.left, s.first);
                    run.right = std::max(run.right, s.second);
                }
            }
            run.rivalsFrom = english_.glyphs.size();
            for (std::size_t j = 0; j < english_.glyphs.size(); ++j) {
                const Glyph& g = english_.glyphs[j];
                const bool holdsRun = g.box.left <= run.left && g.box.right >= run.right &&
                                      2 * (run.right - run.left) < lineHeight_;
                if (!holdsRun && (g.centre() < run.left || g.centre() >= run.right ||
                                  g.box.left * tuning_.leadingLetterPart <
                                      run.left * tuning_.leadingLetterPart - lineHeight_))
                    continue;
                run.rivalsFrom = std::min(run.rivalsFrom, j);
                run.rivalsTo = j + 1;
            }
            if (applies(tuning_, markBothRead)) leaveMarkBothRead(run);
        }
    }

    // The Korean model's boxes lag behind the syllables now and then, a syllable's box over the
    // strokes of the next and the last one's over a mark after them ("폴더(backup" read with
    // 더's box over the parenthesis). Where the Korean model read a mark right after the run,
    // unspaced and surely (`MergeTuning::sureMark`), and the English model read the same mark
    // as the run's last rival over the run's last stroke, both models read that mark there: its
    // stroke is the mark's, not the run's, and it stands.
    void leaveMarkBothRead(Run& run) const {
        const auto& glyphs = korean_.glyphs;
        const std::size_t next = run.last + 1;
        if (next >= glyphs.size() || glyphs[next].spaced || !run.hasRivals() ||
            glyphs[next].confidence < tuning_.sureMark || glyphs[next].text.size() != 1 ||
            scriptOf(glyphs[next].text) != Script::other)
            return;
        const Glyph& mark = english_.glyphs[run.rivalsTo - 1];
        if (mark.text != glyphs[next].text) return;
        // The mark's stroke ends the run's ink, narrower than a syllable's (`syllableSide`): one
        // amid the run, or as wide as a syllable, is a syllable the English model misread.
        for (const Stretch& s : stretches_) {
            if (!s.centredIn(mark.box) || s.first <= run.left || s.second < run.right ||
                float(s.second - s.first) >= tuning_.syllableSide * float(lineHeight_))
                continue;
            run.right = s.first;
            --run.rivalsTo;
            return;
        }
    }

    // Whether the Korean model read its `i`th character, a digit or a mark, at least
    // `MergeTuning::sureMark`, where each English character centred in it is the same one, or
    // another read less surely than that, in a word the English model doubts.
    bool sureMarkOverDoubt(std::size_t i) const {
        const Glyph& g = korean_.glyphs[i];
        const Script script = scriptOf(g.text);
        const bool digit =
            script == Script::latin && std::isdigit(static_cast<unsigned char>(g.text[0]));
        if ((script != Script::other && !digit) || g.confidence < tuning_.sureMark) return false;
        return std::none_of(english_.glyphs.begin(), english_.glyphs.end(), [&](const Glyph& e) {
            // Read alike, there is nothing to mend, and nothing against the characters beside.
            return e.centredIn(g.box) && (e.text == g.text ? !applies(tuning_, marksReadAlike)
                                                           : e.confidence >= g.confidence ||
                                                                 english_.wordConfidences[e.word] >=
                                                                     tuning_.sureLatinWord);
        });
    }

    // 2. Where the script of a run is clear: no Latin read over it makes it Hangul; Latin
    // letters of one English word on both sides of it, or after it in both readings, make it
    // a Latin word misread (Korean particles follow Latin words, they do not split or begin
    // them); otherwise the clearly surer model wins. The Korean model's sureness is of its
    // syllables (a word's confidence is its least sure character's, and one syllable it
    // doubts would sink the others); the English model's is of its words (it reads scraps
    // character by character as surely as letters, but not as words).
    void judgeRuns() {
        const auto letterOfSameWord = [&](std::size_t j, std::size_t neighbour) {
            return neighbour < english_.glyphs.size() &&
                   isLetterOrDigit(english_.glyphs[neighbour]) &&
                   english_.glyphs[neighbour].word == english_.glyphs[j].word;
        };
        for (Run& run : runs_) {
            if (inSureLatinWord(run)) {
                run.verdict = -1;
                continue;
            }
            bool letters = false;
            for (std::size_t j = run.rivalsFrom; j < run.rivalsTo; ++j)
                letters = letters || isLetterOrDigit(english_.glyphs[j]);
            if (!letters) {
                run.verdict = 1;
                continue;
            }
            run.k = medianConfidence(korean_, run.first, run.last + 1);
            run.e = wordConfidence(english_, run.rivalsFrom, run.rivalsTo);
            // A word the English model hardly read says nothing of where a Latin word goes: over
            // sure syllables it is scraps of them, whatever it holds on either side ("파일을 지우는
            // 중" in Liberation Mono read as one word at 0, its letters around 지우는).
            if (applies(tuning_, scrapsAround) && run.k >= tuning_.sureMark &&
                run.e < tuning_.scrapsWord) {
                run.verdict = 1;
                continue;
            }
            const bool lettersAfter = letterOfSameWord(run.rivalsTo - 1, run.rivalsTo);
            const bool lettersBefore =
                run.rivalsFrom > 0 && letterOfSameWord(run.rivalsFrom, run.rivalsFrom - 1);
            const std::size_t next = run.last + 1;
            const bool koreanLatinAfter = next < korean_.glyphs.size() &&
                                          !korean_.glyphs[next].spaced &&
                                          scriptOf(korean_.glyphs[next].text) == Script::latin;
            if (lettersAfter && lettersBefore) {
                run.verdict = -1;
                continue;
            }
            // Never worse than the Korean model alone: syllables it reads as surely as it reads
            // anything stand against letters of a word the English model doubts, whatever that
            // word holds after them; only a sure Latin word over them, or letters of one word on
            // both sides (above: the Korean model does not split a Latin word), take them.
            bool stands = run.e < tuning_.sureLatinWord;
            for (std::size_t i = run.first; i <= run.last; ++i)
                if (scriptOf(korean_.glyphs[i].text) == Script::hangul)
                    stands = stands && sureSyllableStands(korean_.glyphs[i], english_, tuning_);
            if (stands) {
                run.verdict = 1;
                continue;
            }
            if (lettersAfter && koreanLatinAfter) {
                run.verdict = -1;
                continue;
            }
            // Syllables read as surely as the Korean model reads anything stand against letters
            // of a word the English model doubts.
            if (run.k >= tuning_.surelyHangul && run.e < tuning_.sureLatinWord)
                run.verdict = 1;
            else if (run.k >= run.e + tuning_.nearTie)
                run.verdict = 1;
            else if (run.e >= run.k + tuning_.nearTie)
                run.verdict = -1;
        }
    }

    bool lettersOver(const Run& run) const {  // a Latin letter (not a digit) over a run
        for (std::size_t j = run.rivalsFrom; j < run.rivalsTo; ++j)
            if (isLetterOrDigit(english_.glyphs[j]) &&
                !std::isdigit(static_cast<unsigned char>(english_.glyphs[j].text[0])))
                return true;
        return false;
    }

    // Whether the English characters read over a run all belong to one word the English model
    // is sure of as a whole, with letters of it before the run: the Korean model reads a Latin
    // word's last letters and its full stop as a syllable ("Friday." as "Frida도"), and the
    // English boxes there may lag a letter behind the ink, leaving only the stop over the run.
    bool inSureLatinWord(const Run& run) const {
        if (!run.hasRivals() || run.rivalsFrom == 0) return false;
        const std::size_t word = english_.glyphs[run.rivalsFrom].word;
        if (english_.glyphs[run.rivalsTo - 1].word != word ||
            english_.wordConfidences[word] < tuning_.sureLatinWord)
            return false;
        const Glyph& before = english_.glyphs[run.rivalsFrom - 1];
        return before.word == word && isLetterOrDigit(before);
    }

    // 3. Where the two are about as sure, each model's reading of the run's place alone, out of
    // the line that led both astray, decides; the caller reads the places the merge hands back
    // and merges again. Unsettled, the script the line surely is elsewhere decides (by width:
    // the judged runs, and the English letters and digits outside every run, which the Korean
    // model did not take for Hangul).
    void settleNearTies() {
        int hangul = 0, latin = 0;
        for (const Run& run : runs_) {
            if (run.verdict > 0) hangul += run.right - run.left;
            if (run.verdict < 0) latin += run.right - run.left;
        }
        for (std::size_t j = 0; j < english_.glyphs.size(); ++j) {
            const Glyph& g = english_.glyphs[j];
            if (isLetterOrDigit(g) &&
                std::none_of(runs_.begin(), runs_.end(), [&](const Run& r) { return r.rival(j); }))
                latin += g.box.right - g.box.left;
        }
        for (Run& run : runs_) {
            if (run.verdict != 0) continue;
            const Place place{run.left, run.right};
            const auto settled =
                std::find_if(settled_.begin(), settled_.end(),
                             [&](const SettledPlace& s) { return s.place == place; });
            if (settled == settled_.end()) readAgain_.push_back(place);
            if (settled != settled_.end() && settled->hangul)
                run.verdict = *settled->hangul ? 1 : -1;
            else if (hangul != latin)
                run.verdict = hangul > latin ? 1 : -1;
            else
                run.verdict = run.k >= run.e ? 1 : -1;
        }
    }

    // 4. A syllable or two the Korean model read in a line where it read no other Hangul, over
    // letters or digits the English model is sure of each, are letters the Korean model took
    // for a syllable ("Apt 2F." read "Apt 가", "met P." read "met 모", "song" read "son용"). A
    // word of Hangul in a Latin line (a label's "Download 완료") is none: the English model
    // doubts the scraps it makes of it. An English letter's box may lag behind its strokes and
    // leave a closing mark alone over them ("5F." read "5보"): the letter before the run counts
    // then, where its box ends within a quarter of the line's height before the run.
    void settleLoneRun() {
        Run* lone = nullptr;
        for (Run& run : runs_) {
            if (run.verdict <= 0) continue;
            if (lone) return;
            lone = &run;
        }
        if (!lone || !lone->hasRivals()) return;
        std::size_t syllables = 0;
        for (std::size_t i = lone->first; i <= lone->last; ++i)
            syllables += scriptOf(korean_.glyphs[i].text) == Script::hangul;
        if (syllables > tuning_.loneSyllables) return;
        // Over digits and marks alone, syllables read as surely as the sure marks beside them
        // and clearly surer than the English model's word stand ("오류:8" read "2:8" at 61, 오
        // at 98.99: just short of the surest, below).
        if (applies(tuning_, sureOverDigits) && !lettersOver(*lone)) {
            const float k = medianConfidence(korean_, lone->first, lone->last + 1);
            const float e = wordConfidence(english_, lone->rivalsFrom, lone->rivalsTo);
            if (k >= tuning_.sureMark && k >= e + tuning_.nearTie) return;
        }
        const auto& glyphs = english_.glyphs;
        // Syllables read as surely as the Korean model reads its surest stand against a word the
        // English model doubts, here as everywhere: "JPEG 그림" read "JPEG 13", 그림 at 99 and
        // 100, "13" a word read at 72.
        bool surest = true, doubted = true, words = false;
        for (std::size_t i = lone->first; i <= lone->last; ++i)
            if (scriptOf(korean_.glyphs[i].text) == Script::hangul)
                surest = surest && korean_.glyphs[i].confidence >= tuning_.surelyHangul;
        for (std::size_t j = lone->rivalsFrom; j < lone->rivalsTo; ++j) {
            if (isTrailingMark(glyphs[j].text)) continue;
            words = true;
            doubted = doubted && english_.wordConfidences[glyphs[j].word] < tuning_.sureLatinWord;
        }
        if (surest && words && doubted) return;
        bool letters = false;
        for (std::size_t j = lone->rivalsFrom; j < lone->rivalsTo; ++j) {
            if (isTrailingMark(glyphs[j].text)) continue;
            if (!isLetterOrDigit(glyphs[j]) || glyphs[j].confidence < tuning_.sureLetter) return;
            letters = true;
        }
        if (!letters && lone->rivalsFrom > 0) {
            const Glyph& before = glyphs[lone->rivalsFrom - 1];
            letters = isLetterOrDigit(before) && before.confidence >= tuning_.sureLetter &&
                      before.word == glyphs[lone->rivalsFrom].word &&
                      (lone->left - before.box.right) * tuning_.strayInkReachPart < lineHeight_;
        }
        if (letters) lone->verdict = -1;
    }

    // 4b. Beside syllables kept as Hangul, a digit or mark the Korean model read surely, unspaced
    // from them, stands where the English model read it otherwise (`sureMarkOverDoubt`): the
    // English model reads the digits and marks beside Hangul as letters of a word it doubts
    // ("30099번" read BOOQOI번, "제5장" read AS장). Only beside a syllable the Korean model is
    // as sure of: where it doubts the syllable, it may be reading a Latin word there.
    void sureMarksBesideHangul() {
        const auto& glyphs = korean_.glyphs;
        for (std::size_t r = 0; r < runs_.size(); ++r) {
            Run& run = runs_[r];
            if (run.verdict <= 0) continue;
            const std::size_t from = r > 0 ? runs_[r - 1].last + 1 : 0;
            const std::size_t to = r + 1 < runs_.size() ? runs_[r + 1].first : glyphs.size();
            // The syllables at the run's ends, past the marks it holds already.
            std::size_t firstSyllable = run.first, lastSyllable = run.last;
            while (firstSyllable < run.last &&
                   scriptOf(glyphs[firstSyllable].text) != Script::hangul)
                ++firstSyllable;
            while (lastSyllable > run.first &&
                   scriptOf(glyphs[lastSyllable].text) != Script::hangul)
                --lastSyllable;
            const auto sureSyllable = [&](std::size_t i) {
                return scriptOf(glyphs[i].text) == Script::hangul &&
                       glyphs[i].confidence >= tuning_.sureMark;
            };
            const std::size_t first = run.first, last = run.last;
            if (sureSyllable(firstSyllable))
                while (run.first > from && !glyphs[run.first].spaced &&
                       sureMarkOverDoubt(run.first - 1))
                    --run.first;
            if (sureSyllable(lastSyllable))
                while (run.last + 1 < to && !glyphs[run.last + 1].spaced &&
                       sureMarkOverDoubt(run.last + 1))
                    ++run.last;
            // Only whole: digits and marks that go on, unspaced, into characters that do not
            // stand so are a word the Korean model read otherwise, a Latin one more often than
            // not ("SSD를" read 550를, the English model sure of its S: SS0를).
            if (run.first < first && run.first > from && !glyphs[run.first].spaced)
                run.first = first;
            if (run.last > last && run.last + 1 < to && !glyphs[run.last + 1].spaced)
                run.last = last;
            // Taken whole, the characters both read alike at its ends stay the English model's.
            while (run.first < first && readAlike(korean_, run.first, english_))
                ++run.first;
            while (run.last > last && readAlike(korean_, run.last, english_))
                --run.last;
            for (std::size_t i = run.first; i <= run.last; ++i) {
                if (i >= first && i <= last) continue;
                const Box& box = glyphs[i].box;
                run.left = std::min(run.left, box.left);
                run.right = std::max(run.right, box.right);
                for (std::size_t j = 0; j < english_.glyphs.size(); ++j) {
                    if (!english_.glyphs[j].centredIn(box)) continue;
                    run.rivalsFrom = std::min(run.rivalsFrom, j);
                    run.rivalsTo = std::max(run.rivalsTo, j + 1);
                }
            }
        }
    }

    // 5. A Hangul run displaces the English characters read over it, and next to it those
    // that are scraps of its strokes too: a character of the same English word without
    // strokes of its own, and one the English model read beside the Latin next to the
    // syllables where the Korean reading of that stretch is the English one without it
    // ("10:30에" read "10:300").
    void dropScraps() {
        const auto& glyphs = english_.glyphs;
        for (const Run& run : runs_) {
            if (run.verdict < 0 || !run.hasRivals()) continue;
            for (std::size_t j = run.rivalsFrom; j < run.rivalsTo; ++j)
                dropped_[j] = true;
            const std::size_t firstWord = glyphs[run.rivalsFrom].word;
            const std::size_t lastWord = glyphs[run.rivalsTo - 1].word;
            for (std::size_t j = run.rivalsFrom;
                 j-- > 0 && !glyphs[j].inked && glyphs[j].word == firstWord;)
                dropped_[j] = true;
            for (std::size_t j = run.rivalsTo;
                 j < glyphs.size() && !glyphs[j].inked && glyphs[j].word == lastWord; ++j)
                dropped_[j] = true;
        }
        for (const Run& run : runs_) {
            if (run.verdict < 0 || !run.hasRivals()) continue;
            // The English characters from the run to the next displaced one on either side,
            // the one next to the run first.
            std::vector<std::size_t> before, after;
            for (std::size_t j = run.rivalsFrom; j-- > 0 && !dropped_[j];)
                before.push_back(j);
            for (std::size_t j = run.rivalsTo; j < glyphs.size() && !dropped_[j]; ++j)
                after.push_back(j);
            for (const auto* side : {&before, &after}) {
                if (side->size() < 2) continue;
                const auto [from, to] = std::minmax(side->front(), side->back());
                std::string without;
                for (std::size_t j = from; j <= to; ++j)
                    if (j != side->front()) without += glyphs[j].text;
                std::string korean;
                for (const Glyph& g : korean_.glyphs)
                    if (g.centre() >= glyphs[from].box.left && g.centre() < glyphs[to].box.right)
                        korean += g.text;
                if (korean == without) dropped_[side->front()] = true;
            }
        }
        // An English character whose strokes are all syllables' is a scrap of them, whatever
        // its box reaches over: across the space between two Korean words, say ("시장에서
        // 주소를" read with an A over 서, the space and the start of 주). One with no strokes
        // of its own is a scrap of any syllable's its box reaches ("시장에서 |" for the last
        // stroke of 서).
        for (std::size_t j = 0; j < glyphs.size(); ++j) {
            if (dropped_[j]) continue;
            const Box& box = glyphs[j].box;
            bool strokes = false, own = false;
            for (const Stretch& s : stretches_) {
                const bool reaches = !glyphs[j].inked && box.left < s.second && s.first < box.right;
                if (!mostlyUnder(box, s) && !reaches) continue;
                strokes = true;
                own = own || std::none_of(runs_.begin(), runs_.end(), [&](const Run& run) {
                          return run.verdict > 0 && s.first >= run.left && s.second <= run.right;
                      });
            }
            if (strokes && !own) dropped_[j] = true;
        }
    }

    // 6. The kept syllables and English characters, in order, spaced as `MergedSpaces` weighs
    // the two readings' spaces against the ink.
    std::vector<Word> join() {
        std::vector<Taken> taken;
        for (const Run& run : runs_)
            if (run.verdict > 0)
                for (std::size_t i = run.first; i <= run.last; ++i)
                    taken.push_back({true, i});
        for (std::size_t j = 0; j < english_.glyphs.size(); ++j)
            if (!dropped_[j]) taken.push_back({false, j});
        const auto glyphOf = [&](const Taken& t) -> const Glyph& {
            return (t.korean ? korean_ : english_).glyphs[t.index];
        };
        std::stable_sort(taken.begin(), taken.end(), [&](const Taken& a, const Taken& b) {
            return glyphOf(a).centre() < glyphOf(b).centre();
        });
        const MergedSpaces spaces(korean_, english_, stretches_, lineHeight_, tuning_,
                                  applies(tuning_, unreadMark), applies(tuning_, wideJoins));
        // The English characters the ink reads otherwise: capitals read small, zeros read O.
        const auto among = [](const std::vector<std::size_t>& list, std::size_t j) {
            return std::find(list.begin(), list.end(), j) != list.end();
        };
        std::vector<Glyph> respelled;
        respelled.reserve(capitals_.size() + zeros_.size());
        std::vector<const Glyph*> glyphs;
        for (const Taken& t : taken) {
            glyphs.push_back(&glyphOf(t));
            const bool capital = !t.korean && among(capitals_, t.index);
            const bool zero = !t.korean && among(zeros_, t.index);
            if (capital || zero) {
                respelled.push_back(glyphOf(t));
                char& c = respelled.back().text[0];
                c = zero ? '0' : char(std::toupper(static_cast<unsigned char>(c)));
                glyphs.back() = &respelled.back();
            }
        }
        return joined(glyphs, [&](std::size_t at, std::size_t next) {
            return spaces.between(taken[at], taken[next]);
        });
    }

    const Reading& korean_;
    const Reading& english_;
    const Stretches& stretches_;
    const int lineHeight_;
    const std::vector<SettledPlace>& settled_;
    const MergeTuning& tuning_;
    const LatinInk latinInk_;
    std::vector<Place> readAgain_;
    std::vector<Place> letters_;
    std::vector<Run> runs_;
    std::vector<bool> dropped_;          // English characters displaced by syllables
    std::vector<std::size_t> capitals_;  // English characters read small that are capitals
    std::vector<std::size_t> zeros_;     // ... and read O that are zeros
};

}  // namespace

bool sureSyllableStands(const Glyph& syllable, const Reading& english, const MergeTuning& tuning) {
    const Script script = scriptOf(syllable.text);
    if (!applies(tuning, sureOverDoubted) || (script != Script::hangul && script != Script::jamo) ||
        syllable.confidence < tuning.surelyHangul)
        return false;
    return std::none_of(english.glyphs.begin(), english.glyphs.end(), [&](const Glyph& e) {
        return e.centredIn(syllable.box) && english.wordConfidences[e.word] >= tuning.sureLatinWord;
    });
}

std::vector<std::string> mergeRules() {
    return {std::begin(kMergeRules), std::end(kMergeRules)};
}

Merged mergeByScript(LineReadings line, const MergeTuning& tuning) {
    fitReadingsToInk(line, tuning);
    if (line.korean && applies(tuning, readOnce))
        syllablesReadOnce(*line.korean, line.lineHeight, tuning);
    if (line.korean && line.english && applies(tuning, strokesOfTheirOwn))
        syllablesNeedStrokesOfTheirOwn(*line.korean, *line.english, line.stretches, line.lineHeight,
                                       tuning);
    if (line.korean && line.english && applies(tuning, loneOverLatin))
        loneSyllablesOverLatinAreNone(*line.korean, *line.english, line.stretches, line.lineHeight,
                                      tuning);
    Merged merged;
    if (line.korean && line.english)
        merged = ScriptMerge(*line.korean, *line.english, line, tuning).merge();
    else if (line.korean)
        merged.words = wordsOf(*line.korean);
    else if (line.english)
        merged.words = wordsOf(*line.english);
    if (applies(tuning, barsAsI)) barsAsCapitalI(merged.words);
    if (applies(tuning, closingStop)) closingStopJoinsItsWord(merged.words);
    return merged;
}

std::string textOf(const std::vector<Word>& words) {
    std::string text;
    for (const Word& word : words)
        text += (word.spaced ? " " : "") + word.text;
    return text;
}

}  // namespace lv::sim::recognition
