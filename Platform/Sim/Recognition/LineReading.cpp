#include "Platform/Sim/Recognition/LineReading.hpp"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <future>
#include <memory>
#include <mutex>
#include <thread>

#include "Platform/Sim/Recognition/GluedWords.hpp"
#include "Platform/Sim/Recognition/KoreanSpaces.hpp"
#include "Platform/Sim/Recognition/LetterHeights.hpp"
#include "Platform/Sim/Recognition/QuoteMarks.hpp"
#include "Platform/Sim/Recognition/ScriptMerge.hpp"
#include "Platform/Sim/Recognition/Slashes.hpp"
#include "Platform/Sim/Recognition/SyllableShapes.hpp"
#include "Platform/Sim/Recognition/Underscores.hpp"

namespace lv::sim::recognition {

Reading readLine(tesseract::TessBaseAPI& api, Pix* line) {
    recogniseOnThisThreadOnly();
    Reading reading;
    api.SetPageSegMode(tesseract::PSM_SINGLE_LINE);
    api.SetImage(line);
    api.SetSourceResolution(pixGetXRes(line));
    const auto parameters = sharedReading();
    if (api.Recognize(nullptr) != 0) return reading;
    std::unique_ptr<char[]> lineText(api.GetUTF8Text());
    const std::string text = lineText ? lineText.get() : "";
    std::size_t at = 0;  // where the next character is looked for in the line's text
    std::unique_ptr<tesseract::ResultIterator> it(api.GetIterator());
    if (!it || it->Empty(tesseract::RIL_WORD)) return reading;
    std::vector<Box> words;
    std::vector<std::size_t> firstGlyphs;
    do {
        Box word;
        if (!it->BoundingBox(tesseract::RIL_WORD, &word.left, &word.top, &word.right, &word.bottom))
            continue;
        const float confidence = it->Confidence(tesseract::RIL_WORD);
        const std::size_t first = reading.glyphs.size();
        do {
            std::unique_ptr<char[]> glyphText(it->GetUTF8Text(tesseract::RIL_SYMBOL));
            Glyph glyph;
            if (glyphText && *glyphText.get() &&
                it->BoundingBox(tesseract::RIL_SYMBOL, &glyph.box.left, &glyph.box.top,
                                &glyph.box.right, &glyph.box.bottom)) {
                glyph.text = glyphText.get();
                glyph.confidence = it->Confidence(tesseract::RIL_SYMBOL);
                glyph.word = words.size();
                const std::size_t found = text.find(glyph.text, at);
                glyph.spaced = found == std::string::npos || found > at;
                if (found != std::string::npos) at = found + glyph.text.size();
                reading.glyphs.push_back(std::move(glyph));
            }
        } while (!it->IsAtFinalElement(tesseract::RIL_WORD, tesseract::RIL_SYMBOL) &&
                 it->Next(tesseract::RIL_SYMBOL));
        if (reading.glyphs.size() == first) continue;
        words.push_back(word);
        firstGlyphs.push_back(first);
        reading.wordConfidences.push_back(confidence);
    } while (it->Next(tesseract::RIL_WORD));
    firstGlyphs.push_back(reading.glyphs.size());
    for (std::size_t w = 0; w < words.size(); ++w) {
        Box word = words[w];
        if (w + 1 < words.size())
            word.right = std::max(word.left, std::min(word.right, words[w + 1].left));
        for (std::size_t g = firstGlyphs[w]; g < firstGlyphs[w + 1]; ++g) {
            Box& box = reading.glyphs[g].box;
            int right = word.right;
            if (g + 1 < firstGlyphs[w + 1]) right = std::min(right, reading.glyphs[g + 1].box.left);
            box.left = std::clamp(box.left, word.left, word.right);
            box.right = std::clamp(box.right, box.left, std::max(box.left, right));
        }
    }
    return reading;
}

namespace {

// Some columns of a line alone, with its band and a margin around, on white.
PixPtr placeAlone(Pix* line, const Box& band, int left, int right) {
    const int pad = band.height() / 4;
    const int top = std::max(0, band.top - pad);
    const int bottom = std::min(pixGetHeight(line), band.bottom + pad);
    left = std::max(0, left);
    right = std::min(pixGetWidth(line), right);
    if (right <= left || bottom <= top) return nullptr;
    BOX* area = boxCreate(left, top, right - left, bottom - top);
    PixPtr place(area ? pixClipRectangle(line, area, nullptr) : nullptr);
    boxDestroy(&area);
    if (!place) return nullptr;
    PixPtr padded(pixAddBorderGeneral(place.get(), pad, pad, 0, 0, 255));
    if (!padded) return nullptr;
    pixSetResolution(padded.get(), pixGetXRes(line), pixGetYRes(line));
    return padded;
}

}  // namespace

std::optional<AloneReading> readAlone(tesseract::TessBaseAPI& api, Pix* line, const Box& band,
                                      int left, int right) {
    recogniseOnThisThreadOnly();
    PixPtr padded = placeAlone(line, band, left, right);
    if (!padded) return std::nullopt;
    api.SetPageSegMode(tesseract::PSM_SINGLE_WORD);
    api.SetImage(padded.get());
    api.SetSourceResolution(pixGetXRes(line));
    const auto parameters = sharedReading();
    if (api.Recognize(nullptr) != 0) return std::nullopt;
    std::unique_ptr<char[]> read(api.GetUTF8Text());
    AloneReading reading{read ? read.get() : "", float(api.MeanTextConf())};
    while (!reading.text.empty() && std::isspace(static_cast<unsigned char>(reading.text.back())))
        reading.text.pop_back();
    return reading;
}

std::optional<bool> readsHangulAlone(tesseract::TessBaseAPI& korean,
                                     tesseract::TessBaseAPI& english, Pix* line, const Box& band,
                                     int left, int right) {
    // Each model on its own thread, as the line was read.
    auto alone =
        std::async(std::launch::async, [&] { return readAlone(english, line, band, left, right); });
    const auto hangul = readAlone(korean, line, band, left, right);
    const auto latin = alone.get();
    if (!hangul || !latin) return std::nullopt;
    return onlySyllables(hangul->text, true, false) && hangul->confidence >= latin->confidence;
}

namespace {

// Each syllable the Korean model read over the ink of two is cut at the gap between them, each
// side read alone by the Korean model and held against the syllables it confuses and those it
// cannot write; it becomes two where one side reads as a syllable and both sides are
// syllables. The last first, so the earlier ones keep their places.
void readDroppedSyllables(tesseract::TessBaseAPI& korean,
                          const std::vector<std::string>& unwritable, Reading& reading, Pix* line,
                          const Box& band, const Stretches& stretches, double upscale) {
    const auto wide = wideSyllables(reading, stretches);
    for (auto at = wide.rbegin(); at != wide.rend(); ++at) {
        const auto left = readAlone(korean, line, band, at->left - 1, at->cut);
        const auto right = readAlone(korean, line, band, at->cut, at->right + 1);
        if (!left || !right || !cutReadsAsSyllables(*left, *right)) continue;
        const auto first =
            syllableOfInk(line, band, at->left, at->cut, left->text, unwritable, upscale);
        const auto second =
            syllableOfInk(line, band, at->cut, at->right, right->text, unwritable, upscale);
        if (!first || !second) continue;
        const float sure = reading.glyphs[at->glyph].confidence;
        splitSyllable(reading, *at, {*first, std::max(sure, left->confidence)},
                      {*second, std::max(sure, right->confidence)});
    }
}

// Each Korean word the English model spaces inside, at its widest gap, read again alone by the
// Korean model with the Korean word after it; spaced there where it spaces it so.
void readUnreadSpaces(tesseract::TessBaseAPI& korean, Reading& reading, const Reading& english,
                      Pix* line, const Box& band, const Stretches& stretches) {
    for (const UnreadSpace& space : unreadSpaces(reading, english, stretches, band.height())) {
        const PixPtr place = placeAlone(line, band, space.left - 1, space.right + 1);
        if (place && spacedAlone(readLine(korean, place.get()), space))
            reading.glyphs[space.glyph].spaced = true;
    }
}

// The merge's thresholds, with the rules the report leaves out.
MergeTuning lineTuning() {
    MergeTuning tuning;
    tuning.rulesLeftOut = Engine::shared().mergeRulesLeftOut.load();
    return tuning;
}

// Each glued span cut where it reads as a Latin word and a particle, the longest Latin word
// first; the English model's sure word over it where no cut reads. The two sides of a cut are
// read at once, each by its model on its own thread.
std::vector<Word> settleGluedWords(tesseract::TessBaseAPI& korean, tesseract::TessBaseAPI& english,
                                   std::vector<Word> words, const std::vector<Place>& letters,
                                   const LineReadings& readings, Pix* line, const Box& band) {
    const MergeTuning tuning = lineTuning();
    const auto spans = gluedSpans(words, readings, tuning, letters);
    if (spans.empty()) return words;
    std::vector<std::optional<std::string>> texts;
    std::vector<Arms> arms;
    for (const GluedSpan& span : spans) {
        std::optional<std::string> text;
        const int left = span.box.left - 1, right = span.box.right + 1;
        for (const int cut : span.cuts) {
            auto latin = std::async(std::launch::async,
                                    [&] { return readAlone(english, line, band, left, cut); });
            const auto hangul = readAlone(korean, line, band, cut, right);
            auto word = latin.get();
            if (word) word = beforeAParticle(*word);
            if (word && hangul &&
                (readsAsJoin(*word, *hangul, englishInLine(readings, span, cut, tuning), tuning) ||
                 readsAsJoin(*word, *hangul, koreanDigitsInLine(readings, span, cut), tuning)) &&
                particleFillsItsInk(hangul->text, readings.stretches, cut, right, tuning)) {
                if (arms.empty()) arms = armsOf(line, readings.stretches);
                text = lettersByTheirArms(*word, readings, span, cut, arms, tuning).text +
                       hangul->text;
                break;
            }
        }
        texts.push_back(text ? text : span.englishWord);
    }
    return withGluedWords(words, spans, texts);
}

// A line on its way through the stages: the models, the line's image alone and its band in it,
// the two readings and what the merge made of them.
struct LineWork {
    Models& models;
    const Page& page;
    Pix* line;
    Box band;
    std::optional<std::size_t> hangulModel, latinModel;
    LineReadings readings;
    Merged merged;

    tesseract::TessBaseAPI* korean() const {
        return hangulModel ? models.apis[*hangulModel].get() : nullptr;
    }
    tesseract::TessBaseAPI* english() const {
        return latinModel ? models.apis[*latinModel].get() : nullptr;
    }
};

// Each model reads the whole line, the two at once on threads of their own; then the line's
// stretches of ink.
void readWithBothModels(LineWork& w) {
    w.readings.lineHeight = w.band.height();
    // Where the readers are to meet (Engine::readersMeet), each waits for the other to arrive.
    const bool meet = Engine::shared().readersMeet.load();
    std::mutex meeting;
    std::condition_variable arrived;
    int arrivals = 0, met = 0;
    const auto read = [&](std::size_t model) {
        {
            const std::lock_guard<std::mutex> lock(w.models.readersMutex);
            w.models.readers.insert(std::this_thread::get_id());
        }
        if (meet) {
            std::unique_lock<std::mutex> lock(meeting);
            ++arrivals;
            arrived.notify_all();
            if (arrived.wait_for(lock, std::chrono::seconds(30), [&] { return arrivals == 2; }))
                ++met;
        }
        return readLine(*w.models.apis[model], w.line);
    };
    if (w.hangulModel && w.latinModel) {
        auto english = std::async(std::launch::async, [&] { return read(*w.latinModel); });
        w.readings.korean = read(*w.hangulModel);
        w.readings.english = english.get();
        if (meet && met == 2) {
            const std::lock_guard<std::mutex> lock(w.models.readersMutex);
            ++w.models.linesReadTogether;
        }
    } else if (w.hangulModel) {
        w.readings.korean = read(*w.hangulModel);
    } else if (w.latinModel) {
        w.readings.english = read(*w.latinModel);
    }
    w.readings.stretches = inkStretches(w.line, w.band);
}

void reboxPushed(LineWork& w) {
    if (w.readings.korean) reboxPushedSyllables(*w.readings.korean, w.readings.stretches);
}

void readDropped(LineWork& w) {
    if (w.readings.korean && w.korean())
        readDroppedSyllables(*w.korean(), w.models.unwritable, *w.readings.korean, w.line, w.band,
                             w.readings.stretches, w.page.upscale);
}

void syllablesByShape(LineWork& w) {
    if (w.readings.korean)
        correctSyllablesByShape(*w.readings.korean, w.line, w.band, w.readings.stretches,
                                w.models.unwritable, w.page.upscale);
}

void koreanSpaces(LineWork& w) {
    if (!w.readings.korean || !w.readings.english) return;
    spaceAfterClosingParticles(*w.readings.korean, *w.readings.english);
    if (w.korean())
        readUnreadSpaces(*w.korean(), *w.readings.korean, *w.readings.english, w.line, w.band,
                         w.readings.stretches);
}

void spacesAtGaps(LineWork& w) {
    if (w.readings.korean)
        spacesAtWideGaps(*w.readings.korean, w.readings.stretches, w.readings.lineHeight,
                         w.page.upscale);
}

void spacesByGapsOfLine(LineWork& w) {
    if (w.readings.korean)
        spacesByLineGaps(*w.readings.korean, w.readings.stretches, w.readings.lineHeight);
}

void barsAndRounds(LineWork& w) {
    barsAndRoundsByHeight(w.readings, w.line, w.band);
}

// The readings' boxes fitted to the ink (a copy: the later stages look at the readings as read)
// and merged by script.
void merge(LineWork& w) {
    w.merged = mergeByScript(w.readings, lineTuning());
}

// The places the merge found too close to tell, each read alone by both models, and the merge
// again with what they read.
void settleNearTies(LineWork& w) {
    if (w.merged.readAgain.empty() || !w.korean() || !w.english()) return;
    for (const Place& place : w.merged.readAgain)
        w.readings.settled.push_back({place, readsHangulAlone(*w.korean(), *w.english(), w.line,
                                                              w.band, place.left, place.right)});
    w.merged = mergeByScript(w.readings, lineTuning());
}

void underscores(LineWork& w) {
    underscoresByInk(w.merged.words, w.line, w.band, w.readings.stretches);
}

void gluedWords(LineWork& w) {
    if (w.korean() && w.english())
        w.merged.words = settleGluedWords(*w.korean(), *w.english(), std::move(w.merged.words),
                                          w.merged.letters, w.readings, w.line, w.band);
}

void quoteMarks(LineWork& w) {
    quoteMarksByInk(w.merged.words, w.line, w.band, w.readings.stretches, w.page.upscale);
}

void slashes(LineWork& w) {
    slashesByInk(w.merged.words, w.readings.english ? &*w.readings.english : nullptr, w.line,
                 w.band, w.readings.stretches, w.page.upscale);
}

struct Stage {
    const char* name;
    void (*run)(LineWork&);
};

// The stages a line passes through, in this order (README.md in this folder says what each
// takes and gives). A stage that needs both models passes over a line read with one.
constexpr Stage kLineStages[] = {
    {"read with both models", readWithBothModels},
    {"syllables pushed off their ink reboxed", reboxPushed},
    {"syllables read over two read again", readDropped},
    {"syllables held against their ink", syllablesByShape},
    {"Korean spaces", koreanSpaces},
    {"Korean spaces at wide gaps", spacesAtGaps},
    {"Korean spaces by the line's gaps", spacesByGapsOfLine},
    {"bars and rounds told by the line's heights", barsAndRounds},
    {"boxes fitted to ink, merged by script", merge},
    {"near ties read alone", settleNearTies},
    {"underscores found in the ink", underscores},
    {"Latin words glued to particles", gluedWords},
    {"quote marks told by their ink", quoteMarks},
    {"slashes told by their ink", slashes},
};

}  // namespace

std::vector<std::string> lineStages() {
    std::vector<std::string> names;
    for (const Stage& stage : kLineStages)
        names.emplace_back(stage.name);
    return names;
}

bool leaveOut(const std::string& name) {
    static_assert(std::size(kLineStages) <= 32, "one bit a stage in lineStagesLeftOut");
    for (std::size_t i = 0; i < std::size(kLineStages); ++i) {
        const Stage& stage = kLineStages[i];
        if (name != stage.name) continue;
        if (stage.run == readWithBothModels || stage.run == merge) return false;
        Engine::shared().lineStagesLeftOut |= std::uint32_t(1) << i;
        return true;
    }
    const auto rules = mergeRules();
    const auto rule = std::find(rules.begin(), rules.end(), name);
    if (rule == rules.end()) return false;
    Engine::shared().mergeRulesLeftOut |= std::uint32_t(1) << (rule - rules.begin());
    return true;
}

std::vector<Word> readBand(Models& models, const Page& page, const Box& pageBand,
                           std::optional<std::size_t> hangulModel,
                           std::optional<std::size_t> latinModel) {
    const BandImage alone = bandAlone(page.pix.get(), pageBand);
    if (!alone.pix) return {};
    LineWork work{models, page, alone.pix.get(), alone.band, hangulModel, latinModel, {}, {}};
    const std::uint32_t leftOut = Engine::shared().lineStagesLeftOut.load();
    for (std::size_t i = 0; i < std::size(kLineStages); ++i)
        if (!(leftOut >> i & 1)) kLineStages[i].run(work);
    // Back in the page's rows.
    for (Word& word : work.merged.words) {
        word.box.top += alone.top;
        word.box.bottom += alone.top;
    }
    return std::move(work.merged.words);
}

std::vector<Piece> pieces(const std::vector<Word>& words, const Box& band) {
    std::vector<Piece> out;
    for (const Word& word : words) {
        const bool split =
            !out.empty() && word.box.left - out.back().box.right > band.height() * 3 / 2;
        if (out.empty() || split) {
            out.push_back(Piece{word.text, word.box});
        } else {
            Piece& piece = out.back();
            if (word.spaced) piece.text += ' ';
            piece.text += word.text;
            piece.box.unite(word.box);
        }
    }
    // The pieces of one line share its height, so they stay one row whatever their letters
    // reach up or down to.
    for (Piece& piece : out) {
        piece.box.top = band.top;
        piece.box.bottom = band.bottom;
    }
    return out;
}

std::vector<platform::RecognizedTextObservation> readPage(Models& models, Page& page,
                                                          bool withText) {
    std::vector<platform::RecognizedTextObservation> out;
    if (models.apis.empty()) return out;
    // The Korean model reads Hangul, the English one the rest; with only one of them, that one
    // reads everything.
    const auto find = [&](const char* name) -> std::optional<std::size_t> {
        const auto at = std::find(models.languages.begin(), models.languages.end(), name);
        if (at == models.languages.end()) return std::nullopt;
        return std::size_t(at - models.languages.begin());
    };
    const std::optional<std::size_t> hangulModel = find("kor");
    std::optional<std::size_t> latinModel = find("eng");
    if (!hangulModel && !latinModel) latinModel = 0;
    recogniseOnThisThreadOnly();
    const int width = pixGetWidth(page.pix.get()), height = pixGetHeight(page.pix.get());
    const auto bands = lineBands(*models.apis.front(), page);
    for (const Box& band : bands) {
        for (auto& piece : pieces(readBand(models, page, band, hangulModel, latinModel), band)) {
            platform::RecognizedTextObservation o;
            const double w = width, h = height;
            const Box& b = piece.box;
            o.boundingBox =
                Rect(b.left / w, 1 - b.bottom / h, (b.right - b.left) / w, b.height() / h);
            if (withText) o.topCandidates.push_back(std::move(piece.text));
            out.push_back(std::move(o));
        }
    }
    for (const auto& api : models.apis)
        api->Clear();
    return out;
}

}  // namespace lv::sim::recognition
