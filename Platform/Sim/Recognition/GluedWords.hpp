#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Sim/Recognition/ScriptMerge.hpp"
#include "Platform/Sim/Recognition/TextLine.hpp"

// Latin words glued to Korean particles ("GitHub를", "Wi-Fi에서", "9시"). Read in the line, each
// model reads the other's script at the join as scraps of its own, and the merge can only take
// one model's characters or the other's. Cut at the join, each side reads cleanly alone: the
// Latin word by the English model, the particle by the Korean one. Deciding where to look, where
// to cut and what to take is pure; the caller reads the cuts (readBand).
namespace lv::sim::recognition {

// Merged words that follow each other with no room for a space between, whose reading the two
// models dispute: the merged words it covers, its columns, and the gaps in its ink to cut at,
// the one nearest its end first (the longest Latin word first).
struct GluedSpan {
    std::size_t first = 0, end = 0;  // merged words [first, end)
    Box box;
    std::vector<int> cuts;
    // The English model's word over the span, where it read one word there surely, Latin
    // letters and digits with a closing mark at most, and the Korean model read no syllable
    // there surely, or the line holds no other Hangul: taken when no cut reads as a join
    // ("Monday." read "Monday누", "Apt 2E." read "Apt 2브.").
    std::optional<std::string> englishWord;
    // Whether the first of `cuts` is the one nearest the span's end: none is where a syllable
    // that stands (`sureSyllableStands`) lies before the cuts nearer the end, and each cut left is
    // then weighed as one nearer the start is.
    bool cutNearestTheEnd = true;
};

// The spans of merged words the Korean model read a syllable in and where a Latin word may be
// glued to it: the merged words hold Latin; or the Korean model doubts a syllable there or read
// something else; or the English model read a Latin word there. `line` holds the readings the
// words were merged from; `letters`, the places of syllables the merge took for Latin letters by
// their ink (Merged::letters), which end no span as a particle.
std::vector<GluedSpan> gluedSpans(const std::vector<Word>& words, const LineReadings& line,
                                  const MergeTuning& tuning = {},
                                  const std::vector<Place>& letters = {});

// What the English model read in the line from a span's start to a cut, where its Latin word
// ends there: the cut nearest the span's end (the longest Latin word), or one the English model
// read as one word before, over no syllable the Korean model read as surely as Hangul
// (`MergeTuning::doubtedSyllable`), and no letter or digit right after, surely
// (`MergeTuning::sureLatinWord`), within the span ("Python" before "@/L|C", its scraps of
// 입니다). Its characters up to its last letter or digit, and how sure it was of the least sure
// of them; nothing at other cuts. A cut inside the letters it read surely would leave Latin
// letters to the Korean side, which the Korean model may read surely as a syllable ("PDF도" cut
// after P, read "P마도").
AloneReading englishInLine(const LineReadings& line, const GluedSpan& span, int cut,
                           const MergeTuning& tuning = {});

// What the Korean model read in the line from a span's start to a cut, where it read only
// digits there: it reads digits as surely as the English model, and a number glued to a
// counter better ("9시", read "Q시" by the English model). Nothing where it read anything else.
AloneReading koreanDigitsInLine(const LineReadings& line, const GluedSpan& span, int cut);

// Whether the syllables the Korean model read alone after a cut are all the ink there: no wider
// than as many syllables as it read and half of one more (`MergeTuning::droppedSyllable`), each
// as wide as the ink is high. Read alone, the Korean model passes over a Latin letter left
// before a particle ("F로" read 로, after the cut "PD|F로").
bool particleFillsItsInk(const std::string& hangul, const Stretches& stretches, int cut, int right,
                         const MergeTuning& tuning = {});

// A Latin word read alone before a cut, without a full stop or comma at its end: a word glued to
// a particle ends in neither, and the English model reads the particle's first stroke at the
// cut as one ("CPU." before 를).
AloneReading beforeAParticle(AloneReading latin);

// A Latin word read alone before a span's cut, each letter of it that the English model read in
// the line as the other of a pair a stroke apart (E and F, I and L) told by the arms of its ink
// (`arms`, one per stretch of the line): read alone beside the cut, the model takes one for the
// other ("PDF" read "PDE", "API" read "APL"), and in the line now and then too ("EUR" read
// "FUR"). Only where the line read as many characters there as the word has, or one more (a
// scrap of the particle's first stroke), and a letter's ink is one stretch of its own.
AloneReading lettersByTheirArms(AloneReading latin, const LineReadings& line, const GluedSpan& span,
                                int cut, const std::vector<Arms>& arms,
                                const MergeTuning& tuning = {});

// Whether a span cut in two reads as a Latin word glued to a particle: read alone, the English
// model reads only Latin letters and digits (with a hyphen, stop or apostrophe between) before
// the cut and the Korean model only syllables after it, each surely. A Latin word the English
// model doubts alone is sure enough when the line's reading of it (`inLine`) is the same word,
// every letter of it read surely there.
bool readsAsJoin(const AloneReading& latin, const AloneReading& hangul,
                 const AloneReading& inLine = {}, const MergeTuning& tuning = {});

// The words with each span that read (`texts`, one per span, none where it did not) made one
// word of that text, spaced as its first word was.
std::vector<Word> withGluedWords(const std::vector<Word>& words,
                                 const std::vector<GluedSpan>& spans,
                                 const std::vector<std::optional<std::string>>& texts);

}  // namespace lv::sim::recognition
