#pragma once

#include <unicode/utf8.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Sim/Recognition/TextLine.hpp"

// Merging the Korean and the English reading of one line by script.
namespace lv::sim::recognition {

// What a character is written in, as far as the merge cares.
enum class Script { hangul, jamo, latin, other };

Script scriptOf(const std::string& text);

// Calls `each(character, c)` with each character of a UTF-8 text: its bytes and its code point.
template <typename Each>
void forEachCharacter(const std::string& text, Each each) {
    for (std::int32_t i = 0; i < std::int32_t(text.size());) {
        const std::int32_t start = i;
        UChar32 c = 0;
        U8_NEXT(text.data(), i, std::int32_t(text.size()), c);
        each(text.substr(std::size_t(start), std::size_t(i - start)), c);
    }
}

// Whether a text is one of the marks that end a word or a sentence.
bool isTrailingMark(const std::string& text);

// Whether a character is a Latin letter or a digit.
bool isLetterOrDigit(const Glyph& g);

// Whether a text holds a character of a script.
bool holds(const std::string& text, Script script);

// Whether a text is Hangul syllables only, at least one: spaces between them allowed or not,
// and a full stop at its end allowed or not ("입니다.").
bool onlySyllables(const std::string& text, bool spaces, bool closingStop);

struct MergeTuning;

// The merge's first rule, never worse than the Korean model alone: a syllable or jamo it read as
// surely as it reads anything (`MergeTuning::surelyHangul`) is not replaced by English characters
// unless the English model read a sure Latin word over it (`MergeTuning::sureLatinWord`): it reads
// Hangul as letters of words it doubts ("제5장" as "HSS장", the word at 49). False where the rule
// is left out.
bool sureSyllableStands(const Glyph& syllable, const Reading& english, const MergeTuning& tuning);

// The merge's thresholds, in one place. Each was set on the tuning half of the generated
// corpus (Tools/RecognitionReport.cpp) and is kept only while the held-out half bears it out.
// Lengths are parts of the line's height, which scales with the text, the backing scale and
// the upscaling alike.
struct MergeTuning {
    // Nothing is doubled: a syllable whose box, fitted to the ink, is narrower than this share
    // of the line's height holds none of a syllable's strokes (a vertical vowel's stroke alone is
    // 0.15 of it and more), and where it repeats the syllable before it, the Korean model read
    // that one twice ("오류:" read 오류류:, the last 류 over the colon).
    float syllableInk = 0.1f;
    // The Korean model's surest: syllables read this surely stand against the letters of a word
    // the English model doubts (below `sureLatinWord`: "오류:" read "OF:" at 91), and a lone
    // jamo read this surely is Korean text ("ㅋㅋㅋ", read "34545" at 60).
    float surelyHangul = 99;
    // A digit or mark the Korean model reads this surely, unspaced beside a syllable it reads as
    // surely, stands where the English model read another character there less surely, in a word
    // it doubts (below `sureLatinWord`): it reads the digits and marks beside Hangul that it gets
    // right at 98 and more ("30099번", "<대상>"); beside a syllable it doubts, it may be reading
    // a Latin word's letters as digits ("ZE와" read "26와", 와 at 91). A syllable or two read
    // this surely in a line of Latin stand over digits and marks the English model read in a
    // word it is `nearTie` less sure of ("오류:8" read "2:8", the word at 61).
    float sureMark = 98;
    // A stretch of ink no character's box reaches joins the nearest box within a quarter of
    // the line's height: strokes the engine's boxes miss at a word's edge (a comma's tail, the
    // end of a syllable's last stroke); farther ink is another piece's.
    int strayInkReachPart = 4;
    // A syllable whose ink is narrower than a third of the line's height holds its vowel's
    // stroke alone, the engine's box of it lagging behind its first consonant (가 read over ㅏ,
    // its ㄱ left to the English model as a 7): a syllable is about as wide as the line is high
    // (가: 0.9 of it), a vertical vowel 0.25.
    int partSyllablePart = 3;
    // An English character centred over a run of syllables whose strokes begin more than a
    // tenth of the line's height before the run is a letter of the word before: a Latin word
    // glued to a particle ("Netflix에서") is read by the English model with the particle's
    // first strokes inside its last letter.
    int leadingLetterPart = 10;
    // How many points (of 0 to 100) one model must be surer by to win a place the two read in
    // different scripts. Each model reads the other's script as scraps of its own with
    // confidences in the 70s and 80s; its own script, in the 90s. Closer than this, the place
    // is read again by each model alone.
    float nearTie = 10;
    // An English word read at least this surely, letters of it before a run of syllables, is
    // Latin to its end: a Korean particle glued to a Latin word makes the English model doubt
    // the word (the 40s to the low 90s on the tuning half), a word it reads whole and right
    // scores 95 and more.
    float sureLatinWord = 95;
    // An English word read less surely than this is scraps: over syllables read `sureMark`,
    // its letters on either side of them do not make them a Latin word misread (it reads a
    // Latin word glued to a particle in the 40s and more).
    float scrapsWord = 30;
    // A Korean word's widest gap, where the English model begins a word, is read again alone
    // only where it is at least a quarter of the line's height: the spaces the Korean model
    // misses beside wide Latin text stand 0.3 to 0.4 of it apart, syllables inside a word up to
    // about a fifth (Noto Sans CJK 22 pt: 7 to 10 pixels of 41).
    int unreadSpacePart = 4;
    // A syllable or two the Korean model read in a line where it read no other Hangul are
    // letters where the English model reads letters or digits there, each at least this surely:
    // it reads the letters the Korean model takes for a syllable ("2F." read 가, "P." read 모)
    // at 95 to 100, and the scraps it makes of a syllable well below.
    float sureLetter = 95;
    std::size_t loneSyllables = 2;
    // A stroke whose ink ends within a fortieth of the line's height below the baseline (at
    // least a pixel) ends on it: round letters overshoot it so; a syllable's vertical vowel
    // reaches further down.
    int baselineSlackPart = 40;
    // An ascender rises above the capitals by up to a twenty-fifth of the line's height (at
    // least a pixel).
    int ascenderOverCapitalsPart = 25;
    // A gap of a fifth of the line's height holds a space where a reading puts one: a space
    // in the line's face is a quarter to a third of an em, letters of one word stand closer.
    int spaceGapPart = 5;
    // At a join of the two scripts the English model puts a space after every word it reads,
    // glued to a particle or not: where the Korean reading has none there, the gap must hold
    // this share of the line's height. On the tuning half a particle glued to a Latin word or a
    // number stands 0.21 to 0.24 of it away ("Excel이", "55분에"), the next word after a space
    // 0.30 and more ("켜고 YouTube" in DejaVu Serif, "Slack 회의가").
    float joinSpaceGap = 0.27f;
    // A join neither reading spaces is spaced where its gap also is this many times the widest
    // gap inside the Korean and the Latin word on either side: "키와 Meta" in Liberation Mono
    // 32, 20 pixels against 11 inside both.
    float wideJoinOverGaps = 1.5f;
    // A gap in the ink under a Korean word as read, between two of its syllables, is a space
    // where it is at least this many times the median gap there and at least this share of the
    // line's height: in Liberation Mono's cells syllables stand 3 to 7 pixels apart at 20 pt
    // (41 pixels high), the spaces 12 and 13 (0.29 of it, twice the median); the gap after a
    // syllable's vertical vowel (니 before 다, 티 before 티) is up to 0.27 of the height in
    // Noto Sans CJK KR and Liberation Mono, and 0.30 but 1.6 times the median in Noto Serif CJK
    // KR at 13 pt.
    float wideGapOverGaps = 2.f;
    float wideGap = 0.28f;
    // ... and where the pitch from the syllable before to it, first stroke to first stroke, is
    // this share of the line's height more than the word's usual pitch: a space adds 0.16 to 0.21
    // of it (Liberation Mono 20 and 26 pt, Noto Sans CJK KR bold 13), the gap after a vertical
    // vowel nothing (0.09 at most, at 11 to 17 pt at backing scale 1).
    float spacePitch = 0.12f;
    // ... and at least this many of the screen's pixels: small text puts each syllable's first
    // stroke on the nearest pixel, so its pitch varies by a pixel or two each way ("오늘의" in
    // Noto Serif CJK KR 12 at backing scale 1: 9 to 13 screen pixels; spaces add 5 to 8).
    double spacePitchPixels = 4;
    // More than this share of it, a syllable's start went unseen (a first stroke narrower than
    // `partSyllablePart`) and the pitch spans two syllables.
    float unseenStart = 0.5f;
    // A gap between two syllables read unspaced is a space, by the line's other gaps between
    // syllables, where it is at least this share of the narrowest space read between two of
    // them, this many times the median gap between those read unspaced, and this share of the
    // line's height: spaces between Korean words reach 0.26 of it in Liberation Mono 16 and 0.28
    // in Liberation Sans 19, at 0.9 of the line's narrowest and 1.5 to 1.9 times its median gap.
    float lineSpaceOfRead = 0.8f;
    float lineSpaceOverGaps = 1.5f;
    float lineSpaceGap = 0.24f;
    // ... where the next syllable begins this share of the line's height further from the one
    // before than the line's longest pitch at an ordinary gap (a space adds 0.12 to 0.24 of it;
    // Noto Serif CJK KR's syllables stray by 0.08 without one), pitches over this many times the
    // median left out as boxes that lost their ink ...
    float lineSpacePitch = 0.1f;
    float lineSpaceStray = 1.25f;
    // ... and no more than this share of the height past the median pitch: past it, a box lost
    // its syllable's ink (0.43 and more of it where one did), ...
    float lineSpacePitchAtMost = 0.35f;
    // ... and where the ink under both syllables is this share of the line's height wide or more:
    // a syllable's ink at a space is 0.74 of it and more; under a box that holds part of its
    // syllable, 0.55 and less.
    float lineSpaceSyllable = 0.6f;
    // The Korean reading's space between two characters of an English word stands only where
    // the gap is at least this many times the widest other gap between the word's characters:
    // in DejaVu Sans Condensed, "Slack" has 7 pixels between l and a against 5 elsewhere.
    float koreanSpaceOverLetters = 1.5f;
    // The English reading's space where the Korean one has none stands only where the gap is at
    // least this many times the widest gap between the characters of the words on either side.
    float englishSpaceOverLetters = 1.25f;
    // The gap after A or I at a word's start holds a space where it is at least this share of
    // the median gap at the line's spaces: after A, the gap is the space alone, A's foot reaching
    // as far right as its letter does.
    float spaceAfterALetter = 0.75f;
    // ... and at least this many times the median gap in the rest of the word's ink: a space
    // after A is 1.7 to 2.3 times the gaps between the next word's letters on the tuning half
    // ("A small" in Noto Sans CJK: 10 pixels against 6).
    float spaceAfterALetterOverLetters = 1.5f;
    // A letter read small is a capital by the height of its ink only where this many letters
    // read small show the top of the line's small letters...
    int smallLettersForCase = 2;
    // ... and that top lies at least this many pixels below the top of its Latin letters.
    int capitalsAboveSmall = 3;
    // A number the Korean model reads at least this surely, as one word of digits, stands where
    // the English model read its word less surely than `doubtedNumber`.
    float sureNumber = 90;
    float doubtedNumber = 50;

    // Latin words glued to particles (GluedWords.hpp), set on the tuning half:
    // A syllable the Korean model reads less surely than this may be Latin letters it misread:
    // a glued word's letters score 70 to 95 as syllables ("Uber" read 나한 at 93 and 95), a
    // syllable it reads right 96 and more. Where every syllable before a cut is surer, the cut
    // would take Hangul for Latin ("열었" read alone by the English model as "ag" at 85).
    float doubtedSyllable = 95;
    // A span is looked at when the Korean model doubts a syllable in it below this, as it
    // doubts the Latin letters it reads as syllables; 95 would look at most Korean words.
    float doubtedInLine = 90;
    // ... or when the English model reads two Latin letters of one word there at least this
    // surely: it reads "Uber" glued to 를 as "Uber=" at 70, a Korean word as scraps below 60
    // more often than not.
    float latinWordInLine = 60;
    // Read alone, the Latin word must be read at least this surely by the English model and the
    // particle by the Korean one. The English model reads a Latin word or a digit before a
    // counter ("9시") alone at 85 to 96, Hangul as letters at 85 and less; the Korean model reads
    // a particle alone at 85 and more, Latin letters as a syllable (a cut too early) rarely
    // surer.
    float sureAlone = 85;
    // A Latin word the English model doubts alone, left by the cut nearest the span's end, is
    // sure enough when it read the same word in the line, each letter at `sureLatinWord` or more
    // ("API" before 를: 72 alone, 99 in the line), though no less surely than this alone: a cut
    // through a syllable leaves strokes that the English model reads the word past, but not surely
    // ("Android" cut through 입, read alone at 0).
    float agreedLatinAlone = 60;
    // A span merged as Latin alone is cut only where the Korean model read a syllable at its
    // end as it reads a particle after a Latin word the merge kept whole: at `doubtedInLine`
    // or more, or at least this surely where the English model doubts its word there (를 at
    // 92, 도 at 87 and 을 at 67 on the tuning half, the English words "GitHub&" at 87 and
    // "Zooms" at 85). The Korean model's scraps of a Latin word the English model is sure of
    // score 60 and more too: cut, they would cost reads and change nothing.
    float particleAtEnd = 60;
    // A particle reaches at most this many line heights back from the span's end ("입니다" is
    // three syllables, a line about an em): the cuts stop there.
    int particleLines = 4;
    // A syllable at least this sure is Hangul, and the English model's word over the span is
    // not taken for it: the Korean model reads a sentence's full stop after a Latin word as a
    // syllable at 49 ("Monday누"), and 총 read 종 at 90 and more.
    float sureSyllable = 80;
    // The English model's word over a span with no sure syllable is taken at this or more: it
    // reads a Latin word whole at 90 and more, scraps of Hangul in the 60s and less.
    float sureEnglishWord = 90;
    // A letter's arm reaches across its ink at this share of its width or more, and a stem or
    // a serif stops at this share or less (E and F, I and L told apart by `Arms`).
    float armAcross = 0.8f;
    float armShort = 0.65f;
    // A capital O is about as wide as it is high (0.81 to 1.05 of its height in the faces the
    // report draws, 11 to 36 points at both scales), a zero in a proportional face narrower
    // (0.60 to 0.75): an O read over narrower ink than this share of its height is a zero.
    float zeroAcross = 0.78f;
    // A line's face is proportional where the widest pitch between the letters of its words
    // is at least this many times the narrowest: a monospaced face's reach 1.32 at most
    // (Liberation Mono at 11 points, backing scale 1), a proportional face's line of a few
    // words 1.4 and far more.
    float proportionalPitch = 1.4f;
    // ... or, in a line too short for that, where the pitch varies by at least this share of the
    // line's height and by this many times as much as the gaps between the letters' ink do.
    float pitchSpread = 0.1f;
    float pitchOverGaps = 2;

    // Syllables held against their ink (SyllableShapes.hpp): a confusable syllable replaces the
    // one read when its drawing is unlike the ink by less than this share of the read one's.
    // On the tuning half the syllables it mends are at 0.2 to 0.6 (외 for 회 at 0.2, 장 for 창
    // at 0.32, 삿 for 샀 at 0.37 to 0.6), the wrong ones it would make at 0.76 and more (을 for
    // 믈); 깃 for 깄 at 0.62 is wrong either way (바꿨).
    float closerShape = 0.6f;
    // Ink at most this many pixels high is too coarse for the grid: the strokes that tell ㅇ
    // from ㅁ are a pixel or two, and the upscaling blurs them (어 read 머 at 99 in 12-point text
    // at backing scale 1). It is held against each candidate drawn at its own size instead.
    int smallSyllable = 24;
    // ... and there a candidate replaces the syllable read when it is unlike the ink by less
    // than this share of the read one's. On the tuning half the mends (어 for 머, 우 for 무, 총
    // for 종) lie at 0.77 to 0.85; at 0.92 it made 춘 of 준, 묘 of 요 and 헤 of 에.
    float closerFit = 0.85f;
    // ... or this share where the read syllable begins with ㅁ and the candidate with ㅇ: the
    // model reads the blurred circle as a box (에서 read 메서 with 에 at 0.91 of 메, 열 read 멸
    // at 0.91), and the other way round it does not (요 read 묘 at 0.92 would be wrong).
    float closerCircle = 0.94f;
    // A syllable the Korean model reads less surely than this may be one its alphabet lacks,
    // read as the nearest it has (꿨 read 깃 at 0): it is held against those too.
    float unsureSyllable = 50;
    // ... of those, the ones nearest it on the grid are drawn at the ink's size and fitted to
    // it, with the confusable ones; the closest replaces it where it is clearly closer
    // (`closerFit`).
    std::size_t unwritableShortlist = 8;
    // A syllable's ink is at most this many times as wide as it is high: a Hangul syllable is
    // drawn in a square. Wider, the Korean model read two syllables as one.
    float wideSyllable = 1.5f;
    // ... and its word's ink holds a syllable more than the model read: the ink is at least
    // this much more than as many of its heights wide as the word has syllables. A word of
    // syllables is about as many heights wide as it has syllables (서울에서: 3.8; 샀어요 read
    // 어요: 2.9; 바꿨습니다 read 바습니다: 5.0).
    float droppedSyllable = 0.5f;
    // A gap of this share of a syllable's height or more ends a word of ink: a space between
    // Korean words is 0.3 of it and more ("가 샀어요" in Liberation Sans 33 pt: 19 pixels of 60),
    // syllables and their strokes stand closer (0.13 to 0.22 there, 0.25 in Liberation Mono's
    // cells: "배터리" at 35 pt, 16 pixels of 64).
    float wordGap = 0.28f;
    // Each side of a wide syllable's cut is at least this share of its height wide.
    float syllableSide = 0.6f;
    // The syllable each side of a wide one's cut is taken to be is at most this unlike its ink.
    float alikeShape = 0.3f;

    // Quote marks told by their ink (QuoteMarks.hpp), set on each mark drawn in the tuning
    // half's faces, plain and bold, 11 to 30 pt at both scales: a stroke leaning down to the
    // right by this share of its height or more is a backtick (they lean 0.2 to 0.9 where drawn
    // at least two rows high; straight strokes 0.03 at most, curly ones -0.11 at least) ...
    float markGrave = 0.15f;
    // ... one no more than this many of the screen's pixels high shows too little to tell a
    // straight mark from a curly one: below 18 pt at backing scale 1 a curly mark is drawn as a
    // little upright block, as a straight one is (4 pixels and less) ...
    float markLeastRows = 4.f;
    // ... one whose rows' middles lie within this share of its height of each other and of its
    // lean is upright, a straight mark (straight strokes 0.03 at most; curly ones taller than
    // `markLeastRows` 0.04 and more, most of them 0.1 and more) ...
    float markUpright = 0.035f;
    // ... one that sways at least this much, or leans up to the right at least `markCurlyLean`,
    // is a curly mark's ...
    float markSways = 0.05f;
    float markCurlyLean = 0.08f;
    // ... an opening one where its bottom half holds at least this share of its ink more than
    // its top half, a closing one the other way round (0.1 to 0.46 either way, where the faces
    // draw a head and a tail; the strokes of DejaVu's are about even, and stay as read).
    float markHeavy = 0.1f;
    // Bars and rounds told by the line's heights (LetterHeights.hpp): the heights are measured
    // from letters the English model read at least this surely ...
    float sureHeightLetter = 90;
    // ... the ascenders tell l from I and 1 only where they rise above the capitals by this
    // share of their height over the baseline or more ...
    float ascenderOverCapitals = 0.03f;
    // ... where they do not, a flag reaching this many stem widths left of the stem, with no
    // foot under it, is a sans face's 1 (1.3 to 5 in the faces the report draws; a serif or
    // monospaced l's flag, up to 3 in small text, stands on a foot) ...
    float sansFlag = 1.5f;
    // ... and a bar's stem is at most this share of its height wide (0.1 to 0.2, small text's
    // blur included); a wider one is another letter under a box that lags behind its ink.
    float barStem = 0.25f;
    // ... and a ring whose top lies this share of the capitals' height below theirs or more is
    // an o (the small letters stand 0.25 to 0.32 of it lower), one this share or less a capital
    // or a digit.
    float smallRound = 0.18f;
    float tallRound = 0.1f;
    // For the recognition report: the rules of `mergeRules()` left out, a bit each by its place
    // there, to measure what each earns; none in the program.
    std::uint32_t rulesLeftOut = 0;
};

// The merge's rules a line can be merged without, in the order they apply.
std::vector<std::string> mergeRules();

// Columns of a line.
struct Place {
    int left = 0, right = 0;
    bool operator==(const Place&) const = default;
};

// A place read again by each model alone: whether the Korean model read only Hangul there,
// surer than the English one read anything; none when that could not be told.
struct SettledPlace {
    Place place;
    std::optional<bool> hangul;
};

// What the merge reads: each model's reading of one line as the engine gave it (none when that
// model did not read it), the stretches of ink in the line, the line's height in pixels, and
// the places already read again alone.
struct LineReadings {
    std::optional<Reading> korean, english;
    Stretches stretches;
    int lineHeight = 0;
    std::vector<SettledPlace> settled;
};

// The merged line, and the places the two models are about as sure of in different scripts
// and that are not settled yet: the caller reads each alone and merges again with the answers.
// Until then such a place takes the script the rest of the line surely is.
struct Merged {
    std::vector<Word> words;
    std::vector<Place> readAgain;
    // The syllables the Korean model read over ink that stands on the baseline as the line's
    // Latin letters do, taken for letters.
    std::vector<Place> letters;
};

// Merges the Korean and the English reading of one line by script (Hangul syllables from the
// Korean model, Latin letters, digits and symbols from the English one, each where its
// strokes are); with one reading, that one as it stands. Pure: it reads no pixels and calls no
// engine.
Merged mergeByScript(LineReadings line, const MergeTuning& tuning = {});

// A line's words as text, spaced as they are.
std::string textOf(const std::vector<Word>& words);

}  // namespace lv::sim::recognition
