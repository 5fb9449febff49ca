#include "Platform/Sim/Screen/SimCapture.hpp"

#include <dlfcn.h>
#include <leptonica/allheaders.h>
#include <omp.h>
#include <tesseract/baseapi.h>
#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <functional>
#include <future>
#include <limits>
#include <memory>
#include <mutex>
#include <shared_mutex>

#include "Platform/Sim/Desktop/SimDesktop.hpp"

namespace lv::sim {

using platform::Cursor;
using platform::PixelImage;
using platform::RecognizedTextObservation;
using platform::TextRecognitionRequest;

SimCapture::SimCapture(SimDesktop& desktop) : desktop_(desktop) {}

// ---------------------------------------------------------------------------------------------
// Screen images

std::optional<PixelImage> SimCapture::windowListImage(Rect quartzRect, std::uint32_t listOption,
                                                      int windowNumber, std::uint32_t imageOption) {
    Grab grab{quartzRect, listOption, windowNumber, imageOption, std::nullopt};
    const auto answer = [&]() -> std::optional<PixelImage> {
        const Rect area = quartzRect.standardized();
        if (failingGrabs > 0) {
            --failingGrabs;
            return std::nullopt;
        }
        if (area.isEmpty() || area.isNull()) return std::nullopt;
        const auto screens = desktop_.services().screens->screens();
        if (screens.empty()) return std::nullopt;
        // The best resolution is that of the densest screen the area touches; otherwise points.
        const double primaryMaxY = screens.front().frame.maxY();
        double scale = 0;
        for (const auto& s : screens) {
            const Rect r(s.frame.minX(), primaryMaxY - s.frame.maxY(), s.frame.width(),
                         s.frame.height());
            if (!r.intersection(area).isEmpty()) scale = std::max(scale, s.backingScaleFactor);
        }
        if (scale == 0) return std::nullopt;  // the area lies on no screen
        if (!(imageOption & platform::WindowImageOption::bestResolution)) scale = 1;

        Compositor compositor(desktop_);
        compositor.ownWindowsOnly = !screenRecordingGranted;
        if (listOption & platform::WindowListOption::onScreenBelowWindow)
            compositor.belowWindowNumber = windowNumber;
        grab.image = compositor.drawArea(area, scale);
        return PixelImage{grab.image->width, grab.image->height, grab.image->rgba, scale};
    }();
    grabs.push_back(std::move(grab));
    return answer;
}

// ---------------------------------------------------------------------------------------------
// Text recognition

std::optional<std::string> SimCapture::tesseractLanguage(const std::string& bcp47) {
    static const std::pair<const char*, const char*> table[] = {
        {"en", "eng"},          {"ko", "kor"}, {"ja", "jpn"}, {"zh-Hans", "chi_sim"},
        {"zh-Hant", "chi_tra"}, {"de", "deu"}, {"fr", "fra"}, {"es", "spa"}};
    for (const auto& [prefix, name] : table) {
        const std::string p = prefix;
        if (bcp47 == p || bcp47.rfind(p + "-", 0) == 0) return std::string(name);
    }
    return std::nullopt;
}

namespace {

// Tesseract's networks ask OpenMP for a team of threads per line. On a busy machine those
// threads spin against every other process and a recognition takes seconds instead of tens of
// milliseconds, so each recognising thread turns parallel regions off for itself, whatever
// OMP_THREAD_LIMIT says.
void recogniseOnThisThreadOnly() {
    omp_set_max_active_levels(0);
}

// Tesseract keeps its parameters in process-wide variables: loading a model, ending one and
// setting a parameter write them, recognition reads them. Writers take this lock alone;
// recognitions share it, so the models of one capture read side by side.
std::shared_mutex& parametersMutex() {
    static std::shared_mutex mutex;
    return mutex;
}

struct EngineDeleter {
    void operator()(tesseract::TessBaseAPI* api) const {
        const std::unique_lock<std::shared_mutex> lock(parametersMutex());
        api->End();
        delete api;
    }
};
using EnginePtr = std::unique_ptr<tesseract::TessBaseAPI, EngineDeleter>;

// One network per language, in the request's order of preference.
struct Models {
    std::vector<std::string> languages;  // the engine's names ("kor")
    std::vector<EnginePtr> apis;
    std::mutex busy;  // one recognition at a time uses the networks
    // The model that alone read the last line surely: lines of one language come in runs, so
    // it reads the next line alone first. Only the running job touches it.
    std::optional<std::size_t> alone;
};
using ModelsPtr = std::shared_ptr<Models>;

// The one engine of the process. Loading the models takes far longer than a screen area's
// recognition, so they load once, on a thread of their own, when a capture starts; the engine
// serves one recognition at a time, its models side by side.
class Engine {
public:
    static Engine& shared() {
        // Tesseract keeps the word lists of every model in a cache of its own, a static it
        // makes during its first load. Made first, here, it outlives the engine: at exit the
        // engine waits for a load still running and ends its models while the cache is there.
        // (The cache's accessor is exported but not in the installed headers.)
        static const bool cacheFirst = [] {
            using Accessor = void* (*)();
            if (auto accessor = reinterpret_cast<Accessor>(
                    dlsym(RTLD_DEFAULT, "_ZN9tesseract4Dict15GlobalDawgCacheEv"))) {
                const std::unique_lock<std::shared_mutex> lock(parametersMutex());
                accessor();
            }
            return true;
        }();
        (void)cacheFirst;
        static Engine engine;
        return engine;
    }

    // Starts loading the models for this configuration unless they are loaded or loading.
    void prepare(const std::vector<std::string>& languages, bool correction) {
        loading(languages, correction);
    }

    // Waits for the models, then runs `job` with them while no other job runs. The models are
    // null when they could not be loaded.
    template <typename Job>
    auto run(const std::vector<std::string>& languages, bool correction, Job&& job) {
        const ModelsPtr models = loading(languages, correction).get();
        std::unique_lock<std::mutex> oneJob;
        if (models) oneJob = std::unique_lock<std::mutex>(models->busy);
        const std::shared_lock<std::shared_mutex> reading(parametersMutex());
        return job(models.get());
    }

    int loads() {
        const std::lock_guard<std::mutex> lock(mutex_);
        return loads_;
    }
    std::optional<std::thread::id> loadThread() {
        const std::lock_guard<std::mutex> lock(mutex_);
        return loadThread_;
    }

private:
    std::shared_future<ModelsPtr> loading(const std::vector<std::string>& languages,
                                          bool correction) {
        std::string key = correction ? "dict" : "";
        for (const auto& language : languages)
            key += "+" + language;
        std::shared_future<ModelsPtr> replaced;  // waits for its load as it goes, unlocked
        const std::lock_guard<std::mutex> lock(mutex_);
        if (key_ != key || !models_.valid()) {
            key_ = key;
            ++loads_;
            replaced = std::move(models_);
            models_ = std::async(std::launch::async, [this, languages, correction] {
                          {
                              const std::lock_guard<std::mutex> lock(mutex_);
                              loadThread_ = std::this_thread::get_id();
                          }
                          return load(languages, correction);
                      }).share();
        }
        return models_;
    }

    static ModelsPtr load(const std::vector<std::string>& languages, bool correction) {
        const std::unique_lock<std::shared_mutex> lock(parametersMutex());
        recogniseOnThisThreadOnly();
        auto models = std::make_shared<Models>();
        for (const auto& language : languages) {
            EnginePtr api(new tesseract::TessBaseAPI);
            std::vector<std::string> names{"debug_file", "preserve_interword_spaces",
                                           "tessedit_do_invert"};
            // The Korean model keeps the spaces it measures between words: none between the
            // syllables of a word, one or more between words. The reading collapses runs. A
            // line on a dark ground is turned light before it is read (bandAlone).
            std::vector<std::string> values{"/dev/null", "1", "0"};
            // Language correction is the engine's word lists; without it they are not loaded.
            if (!correction) {
                for (const char* n : {"load_system_dawg", "load_freq_dawg"}) {
                    names.push_back(n);
                    values.push_back("0");
                }
            }
            if (api->Init(nullptr, language.c_str(), tesseract::OEM_LSTM_ONLY, nullptr, 0, &names,
                          &values, false) != 0)
                return nullptr;
            models->languages.push_back(language);
            models->apis.push_back(std::move(api));
        }
        return models;
    }

    std::mutex mutex_;  // guards the fields below
    std::string key_;
    std::shared_future<ModelsPtr> models_;
    int loads_ = 0;
    std::optional<std::thread::id> loadThread_;
};

struct PixDeleter {
    void operator()(Pix* pix) const { pixDestroy(&pix); }
};
using PixPtr = std::unique_ptr<Pix, PixDeleter>;

// Grey levels, transparent parts (off every screen) as white paper.
PixPtr greyPix(const PixelImage& image) {
    PixPtr pix(pixCreate(image.width, image.height, 8));
    if (!pix) return nullptr;
    l_uint32* data = pixGetData(pix.get());
    const int wpl = pixGetWpl(pix.get());
    for (int y = 0; y < image.height; ++y) {
        l_uint32* line = data + std::ptrdiff_t(y) * wpl;
        for (int x = 0; x < image.width; ++x) {
            const std::uint8_t* p = &image.rgba[(std::size_t(y) * image.width + x) * 4];
            const double luma = 0.299 * p[0] + 0.587 * p[1] + 0.114 * p[2];
            const double a = p[3] / 255.0;
            SET_DATA_BYTE(line, x, int(std::lround(luma * a + 255 * (1 - a))));
        }
    }
    return pix;
}

// Pixel boxes, top-left origin.
struct Box {
    int left = 0, top = 0, right = 0, bottom = 0;
    int height() const { return bottom - top; }
    void unite(const Box& o) {
        left = std::min(left, o.left);
        top = std::min(top, o.top);
        right = std::max(right, o.right);
        bottom = std::max(bottom, o.bottom);
    }
};

// The text lines the block layout finds, as horizontal bands. The layout now and then cuts
// one line of Korean in two overlapping rows; rows that share more than half of the lower
// one's height are one band.
std::vector<Box> lineBands(tesseract::TessBaseAPI& api) {
    std::vector<Box> rows;
    std::unique_ptr<tesseract::PageIterator> it(api.AnalyseLayout());
    if (!it) return rows;
    do {
        Box b;
        if (it->BoundingBox(tesseract::RIL_TEXTLINE, &b.left, &b.top, &b.right, &b.bottom))
            rows.push_back(b);
    } while (it->Next(tesseract::RIL_TEXTLINE));
    std::stable_sort(rows.begin(), rows.end(),
                     [](const Box& a, const Box& b) { return a.top < b.top; });
    std::vector<Box> bands;
    for (const Box& row : rows) {
        if (!bands.empty()) {
            Box& last = bands.back();
            const int shared = std::min(last.bottom, row.bottom) - std::max(last.top, row.top);
            if (shared * 2 > std::min(last.height(), row.height())) {
                last.unite(row);
                continue;
            }
        }
        bands.push_back(row);
    }
    return bands;
}

// A word of the merged line, and whether a space comes before it.
struct Word {
    std::string text;
    Box box;
    bool spaced = false;
};

// A character as one model read it, how sure the model is of it (0 to 100), and whether the
// model put a space before it.
struct Glyph {
    std::string text;
    Box box;
    float confidence = 0;
    bool spaced = false;
    std::size_t word = 0;  // which word of the reading, counted along the line
    bool inked = true;     // the box holds strokes of its own
    int centre() const { return (box.left + box.right) / 2; }
};

// A line as one model read it: its characters left to right, and how sure it is of each word.
struct Reading {
    std::vector<Glyph> glyphs;
    std::vector<float> wordConfidences;
};

// The band alone on white paper the page's size: the engine keeps the margins it reads best
// with, and no part of a neighbouring line. Light text on a dark ground (a dark window) is
// turned dark on light, as the models read it: the engine's own second try at every line it
// doubts, inverted, would cost the English model a second reading of every Korean line.
PixPtr bandAlone(Pix* page, const Box& band) {
    const int width = pixGetWidth(page), height = pixGetHeight(page);
    const int pad = std::max(2, band.height() / 8);
    const int top = std::max(0, band.top - pad), bottom = std::min(height, band.bottom + pad);
    PixPtr alone(pixCreate(width, height, 8));
    if (!alone) return nullptr;
    pixSetResolution(alone.get(), pixGetXRes(page), pixGetYRes(page));
    pixSetAll(alone.get());
    const bool darkGround = [&] {
        std::vector<int> levels(256, 0);
        const l_uint32* data = pixGetData(page);
        const int wpl = pixGetWpl(page);
        for (int y = top; y < bottom; ++y)
            for (int x = 0; x < width; ++x)
                ++levels[GET_DATA_BYTE(data + std::ptrdiff_t(y) * wpl, x)];
        int dark = 0;
        for (int level = 0; level < 128; ++level)
            dark += levels[std::size_t(level)];
        return dark * 2 > width * (bottom - top);
    }();
    pixRasterop(alone.get(), 0, top, width, bottom - top, darkGround ? PIX_NOT(PIX_SRC) : PIX_SRC,
                page, 0, top);
    return alone;
}

// Reads an image holding one line with one model, character by character. A word's box can
// run on over the words after it, so each is clipped to the next word, and each character's
// to its word and to the next character.
Reading readLine(tesseract::TessBaseAPI& api, Pix* line) {
    recogniseOnThisThreadOnly();
    Reading reading;
    api.SetPageSegMode(tesseract::PSM_SINGLE_LINE);
    api.SetImage(line);
    api.SetSourceResolution(pixGetXRes(line));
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

// Where a band's characters' strokes are: the stretches of columns with ink in the band.
using Stretches = std::vector<std::pair<int, int>>;

Stretches inkStretches(Pix* line, const Box& band) {
    const int width = pixGetWidth(line), height = pixGetHeight(line);
    const l_uint32* data = pixGetData(line);
    const int wpl = pixGetWpl(line);
    std::vector<bool> inked(std::size_t(width), false);
    for (int y = std::max(0, band.top); y < std::min(height, band.bottom); ++y) {
        const l_uint32* row = data + std::ptrdiff_t(y) * wpl;
        for (int x = 0; x < width; ++x)
            if (GET_DATA_BYTE(row, x) < 128) inked[std::size_t(x)] = true;
    }
    Stretches stretches;
    for (int x = 0; x < width; ++x) {
        if (!inked[std::size_t(x)]) continue;
        if (!stretches.empty() && stretches.back().second == x)
            ++stretches.back().second;
        else
            stretches.push_back({x, x + 1});
    }
    return stretches;
}

// The engine's character boxes split the line between characters, gaps included, and now
// and then reach into a neighbour's strokes. Fitted to the ink, each box holds the strokes it
// mostly covers: a stretch of ink goes to the boxes that cover at least half as much of it as
// the one covering most, the first of them from its start, the last to its end; a stretch no
// box reaches joins the nearest box. Boxes then tell gaps from strokes.
void fitToInk(Reading& reading, const Stretches& stretches, int lineHeight) {
    auto& glyphs = reading.glyphs;
    const auto overlap = [](const Box& b, const std::pair<int, int>& s) {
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
            int distance = lineHeight / 4 + 1;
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

// Marks that end a word or a sentence.
bool isTrailingMark(const std::string& text) {
    return text.size() == 1 && std::strchr(".,!?:;)'\"", text[0]) != nullptr;
}

// What a character is written in, as far as the merge cares.
enum class Script { hangul, jamo, latin, other };

Script scriptOf(const std::string& text) {
    std::int32_t i = 0;
    UChar32 c = 0;
    U8_NEXT(text.data(), i, std::int32_t(text.size()), c);
    if (c >= 0xAC00 && c <= 0xD7A3) return Script::hangul;
    if (c >= 0x3131 && c <= 0x318E) return Script::jamo;
    if (c >= 0 && c < 0x80 && std::isalnum(c)) return Script::latin;
    return Script::other;
}

// Whether a model read a whole line surely enough that the other need not read it: what the
// merge would then take from that model alone. The Korean model takes Latin words for Hangul
// now and then, but not surely; the English model takes Korean words for Latin scraps with a
// confidence up to the high 80s, so it must be surer.
bool readSurely(bool korean, const Reading& reading) {
    if (reading.glyphs.empty()) return false;
    const float least = korean ? 80 : 93;
    if (std::any_of(reading.wordConfidences.begin(), reading.wordConfidences.end(),
                    [&](float c) { return c < least; }))
        return false;
    if (!korean) return true;
    return std::all_of(reading.glyphs.begin(), reading.glyphs.end(), [](const Glyph& g) {
        const Script script = scriptOf(g.text);
        return script == Script::hangul || (script == Script::other && g.text.size() == 1);
    });
}

// A character of the merged line: which reading it came from, and where in it.
struct Taken {
    bool korean;
    std::size_t index;
};

bool isLetterOrDigit(const Glyph& g) {
    return scriptOf(g.text) == Script::latin;
}

// Whether a reading puts a space somewhere after its character `from` and up to `to`.
bool spacedBetween(const Reading& reading, std::size_t from, std::size_t to) {
    for (std::size_t i = from + 1; i <= to && i < reading.glyphs.size(); ++i)
        if (reading.glyphs[i].spaced) return true;
    return false;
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
            words.push_back(Word{g.text, g.box, space});
        } else {
            words.back().text += g.text;
            words.back().box.unite(g.box);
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

// Whether the Korean model, reading some columns of the line alone, reads Hangul there surer
// than the English model reads anything; none when that cannot be told.
using ReadAlone = std::function<std::optional<bool>(int left, int right)>;

// Merges the Korean and the English reading of one line by script: Hangul syllables from the
// Korean model, Latin letters, digits and symbols from the English one, each where its
// characters are. Each model reads the other's script as scraps of its own, now and then
// surely, so where the two claim the same place the clearly surer claim wins; where they are
// about as sure, the place read alone decides, or else the script the line mostly is.
class ScriptMerge {
public:
    ScriptMerge(const Reading& korean, const Reading& english, const Stretches& stretches,
                int lineHeight, ReadAlone readAlone)
        : korean_(korean),
          english_(english),
          stretches_(stretches),
          lineHeight_(lineHeight),
          readAlone_(std::move(readAlone)),
          dropped_(english.glyphs.size(), false) {}

    std::vector<Word> merge() {
        findRuns();
        judgeRuns();
        settleNearTies();
        dropScraps();
        return join();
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
    void findRuns() {
        const auto& glyphs = korean_.glyphs;
        for (std::size_t i = 0; i < glyphs.size(); ++i) {
            if (scriptOf(glyphs[i].text) != Script::hangul) continue;
            if (!runs_.empty() && runs_.back().last + 1 == i && !glyphs[i].spaced)
                runs_.back().last = i;
            else
                runs_.push_back(Run{i, i});
        }
        for (Run& run : runs_) {
            // The marks that end a Korean word or sentence are the Korean model's to read.
            while (run.last + 1 < glyphs.size() && !glyphs[run.last + 1].spaced &&
                   isTrailingMark(glyphs[run.last + 1].text))
                ++run.last;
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
                if (g.centre() < run.left || g.centre() >= run.right ||
                    g.box.left * 10 < run.left * 10 - lineHeight_)
                    continue;
                run.rivalsFrom = std::min(run.rivalsFrom, j);
                run.rivalsTo = j + 1;
            }
        }
    }

    // 2. Where the script of a run is clear: no Latin read over it makes it Hangul; Latin
    // letters of one English word on both sides of it, or after it in both readings, make it
    // a Latin word misread (Korean particles follow Latin words, they do not split or begin
    // them); otherwise the clearly surer model wins. The Korean model's sureness is of its
    // syllables (a word's confidence is its least sure character's, and one syllable it
    // doubts would sink the others); the English model's is of its words (it reads scraps
    // character by character as surely as letters, but not as words).
    void judgeRuns() {
        constexpr float kNearTie = 10;
        const auto letterOfSameWord = [&](std::size_t j, std::size_t neighbour) {
            return neighbour < english_.glyphs.size() &&
                   isLetterOrDigit(english_.glyphs[neighbour]) &&
                   english_.glyphs[neighbour].word == english_.glyphs[j].word;
        };
        for (Run& run : runs_) {
            bool letters = false;
            for (std::size_t j = run.rivalsFrom; j < run.rivalsTo; ++j)
                letters = letters || isLetterOrDigit(english_.glyphs[j]);
            if (!letters) {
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
            if (lettersAfter && (lettersBefore || koreanLatinAfter)) {
                run.verdict = -1;
                continue;
            }
            run.k = medianConfidence(korean_, run.first, run.last + 1);
            run.e = wordConfidence(english_, run.rivalsFrom, run.rivalsTo);
            if (run.k >= run.e + kNearTie)
                run.verdict = 1;
            else if (run.e >= run.k + kNearTie)
                run.verdict = -1;
        }
    }

    // 3. Where the two are about as sure, each model reads the run's place alone, out of the
    // line that led both astray; without that, the script the line surely is elsewhere
    // decides (by width: the judged runs, and the English letters and digits outside every
    // run, which the Korean model did not take for Hangul).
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
            if (const auto alone = readAlone_ ? readAlone_(run.left, run.right) : std::nullopt)
                run.verdict = *alone ? 1 : -1;
            else if (hangul != latin)
                run.verdict = hangul > latin ? 1 : -1;
            else
                run.verdict = run.k >= run.e ? 1 : -1;
        }
    }

    // 4. A Hangul run displaces the English characters read over it, and next to it those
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
    }

    // 5. The kept syllables and English characters, in order, spaced: between syllables as
    // the Korean reading has them; between English characters as the English one has them,
    // or the Korean one where there is room for a space; at a join of the two, at the English
    // word's edge or the Korean reading's space, with room for it.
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
        const auto koreanSpaceBetween = [&](const Glyph& a, const Glyph& b) {
            return std::any_of(korean_.glyphs.begin(), korean_.glyphs.end(), [&](const Glyph& g) {
                return g.spaced && g.box.left > a.centre() && g.box.left <= b.centre();
            });
        };
        const auto roomForSpace = [&](const Glyph& a, const Glyph& b) {
            return (b.box.left - a.box.right) * 5 >= lineHeight_;
        };
        std::vector<const Glyph*> glyphs;
        for (const Taken& t : taken)
            glyphs.push_back(&glyphOf(t));
        return joined(glyphs, [&](std::size_t at, std::size_t next) {
            const Taken& a = taken[at];
            const Taken& b = taken[next];
            const Glyph& before = glyphOf(a);
            const Glyph& after = glyphOf(b);
            if (a.korean && b.korean)
                return a.index < b.index ? spacedBetween(korean_, a.index, b.index)
                                         : koreanSpaceBetween(before, after);
            if (!a.korean && !b.korean)
                return spacedBetween(english_, a.index, b.index) ||
                       (koreanSpaceBetween(before, after) && roomForSpace(before, after));
            const bool englishEdge = !a.korean ? a.index + 1 >= english_.glyphs.size() ||
                                                     english_.glyphs[a.index + 1].spaced
                                               : b.index == 0 || english_.glyphs[b.index].spaced;
            return (englishEdge || koreanSpaceBetween(before, after)) &&
                   roomForSpace(before, after);
        });
    }

    const Reading& korean_;
    const Reading& english_;
    const Stretches& stretches_;
    const int lineHeight_;
    const ReadAlone readAlone_;
    std::vector<Run> runs_;
    std::vector<bool> dropped_;  // English characters displaced by syllables
};

// The line as the models read it: merged by script when both read it, else as the one did.
std::vector<Word> mergeByScript(const std::optional<Reading>& korean,
                                const std::optional<Reading>& english, const Stretches& stretches,
                                int lineHeight, ReadAlone readAlone = {}) {
    if (korean && english)
        return ScriptMerge(*korean, *english, stretches, lineHeight, std::move(readAlone)).merge();
    if (korean) return wordsOf(*korean);
    if (english) return wordsOf(*english);
    return {};
}

// Whether the Korean model, reading some columns of a line alone, reads only Hangul there, and
// more surely than the English model reads anything; none when they cannot read it.
std::optional<bool> readsHangulAlone(tesseract::TessBaseAPI& korean,
                                     tesseract::TessBaseAPI& english, Pix* line, const Box& band,
                                     int left, int right) {
    const int pad = band.height() / 4;
    const int top = std::max(0, band.top - pad);
    const int bottom = std::min(pixGetHeight(line), band.bottom + pad);
    left = std::max(0, left);
    right = std::min(pixGetWidth(line), right);
    if (right <= left || bottom <= top) return std::nullopt;
    BOX* area = boxCreate(left, top, right - left, bottom - top);
    PixPtr place(area ? pixClipRectangle(line, area, nullptr) : nullptr);
    boxDestroy(&area);
    if (!place) return std::nullopt;
    PixPtr padded(pixAddBorderGeneral(place.get(), pad, pad, 0, 0, 255));
    if (!padded) return std::nullopt;
    pixSetResolution(padded.get(), pixGetXRes(line), pixGetYRes(line));
    int confidence[2] = {0, 0};
    std::string text;
    for (const int which : {0, 1}) {
        tesseract::TessBaseAPI& api = which == 0 ? korean : english;
        api.SetPageSegMode(tesseract::PSM_SINGLE_WORD);
        api.SetImage(padded.get());
        api.SetSourceResolution(pixGetXRes(line));
        if (api.Recognize(nullptr) != 0) return std::nullopt;
        confidence[which] = api.MeanTextConf();
        if (which == 0) {
            std::unique_ptr<char[]> read(api.GetUTF8Text());
            text = read ? read.get() : "";
        }
    }
    bool hangul = false;
    for (std::int32_t i = 0; i < std::int32_t(text.size());) {
        const std::int32_t start = i;
        UChar32 c = 0;
        U8_NEXT(text.data(), i, std::int32_t(text.size()), c);
        if (u_isspace(c)) continue;
        if (scriptOf(text.substr(std::size_t(start), std::size_t(i - start))) != Script::hangul)
            return false;
        hangul = true;
    }
    return hangul && confidence[0] >= confidence[1];
}

// A line's words as text, spaced as they are.
std::string textOf(const std::vector<Word>& words) {
    std::string text;
    for (const Word& word : words)
        text += (word.spaced ? " " : "") + word.text;
    return text;
}

// Reads one band with the Korean and the English model and merges them. When one model alone
// read the last line surely, it reads this one alone first, and the other only when it is not
// sure of this one too; otherwise the two read at once, each on its own thread.
std::vector<Word> readBand(Models& models, Pix* page, const Box& band,
                           std::optional<std::size_t> hangulModel,
                           std::optional<std::size_t> latinModel) {
    const PixPtr alone = bandAlone(page, band);
    if (!alone) return {};
    Pix* line = alone.get();
    std::optional<Reading> readings[2];  // [0]: Korean, [1]: English
    const std::optional<std::size_t> model[2] = {hangulModel, latinModel};
    const auto read = [&](int which) {
        readings[which] = readLine(*models.apis[*model[which]], line);
    };
    if (!hangulModel || !latinModel) {
        read(hangulModel ? 0 : 1);
    } else if (models.alone) {
        const int first = models.alone == hangulModel ? 0 : 1;
        read(first);
        if (!readSurely(first == 0, *readings[first])) {
            read(1 - first);
            models.alone.reset();
        }
    } else {
        auto other = std::async(std::launch::async, [&] { read(1); });
        read(0);
        other.get();
    }
    const Stretches stretches = inkStretches(line, band);
    for (auto& reading : readings)
        if (reading) fitToInk(*reading, stretches, band.height());
    const ReadAlone readAlone = [&](int left, int right) -> std::optional<bool> {
        if (!readings[0] || !readings[1]) return std::nullopt;
        return readsHangulAlone(*models.apis[*hangulModel], *models.apis[*latinModel], line, band,
                                left, right);
    };
    std::vector<Word> words =
        mergeByScript(readings[0], readings[1], stretches, band.height(), readAlone);
    // A model that read the line surely, and alone would have read it as the two did, reads
    // the next line alone first.
    if (readings[0] && readings[1] && !models.alone) {
        for (const int which : {0, 1}) {
            if (!readSurely(which == 0, *readings[which])) continue;
            std::optional<Reading> only[2];
            only[which] = readings[which];
            if (textOf(mergeByScript(only[0], only[1], stretches, band.height())) == textOf(words))
                models.alone = model[which];
        }
    }
    return words;
}

// One piece of a line: words that follow each other closely, and their box.
struct Piece {
    std::string text;
    Box box;
};

// Words whose gap is wider than one and a half times the line's height belong to different
// pieces (columns, cells); within a piece the words are joined as the model spaced them, a run
// of spaces counting as one.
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

}  // namespace

int SimCapture::modelLoads() {
    return Engine::shared().loads();
}

std::optional<std::thread::id> SimCapture::modelLoadThread() {
    return Engine::shared().loadThread();
}

namespace {

// The engine's names for the request's languages; none when one has no model.
std::optional<std::vector<std::string>> tesseractLanguages(const TextRecognitionRequest& request) {
    std::vector<std::string> languages;
    for (const auto& tag : request.recognitionLanguages) {
        const auto name = SimCapture::tesseractLanguage(tag);
        if (!name) return std::nullopt;
        languages.push_back(*name);
    }
    if (languages.empty()) languages.push_back("eng");
    return languages;
}

}  // namespace

void SimCapture::prepareTextRecognition(const TextRecognitionRequest& request) {
    if (recognitionFails.load()) return;  // nothing to load for a recognition that fails
    if (const auto languages = tesseractLanguages(request))
        Engine::shared().prepare(*languages, request.usesLanguageCorrection);
}

std::optional<std::vector<RecognizedTextObservation>> SimCapture::recognizeText(
    const PixelImage& image, const TextRecognitionRequest& request) {
    ++recognitions;
    if (recognitionFails.load()) return std::nullopt;
    if (image.width <= 0 || image.height <= 0 || !(image.scale > 0) ||
        image.rgba.size() != std::size_t(image.width) * std::size_t(image.height) * 4)
        return std::nullopt;
    const auto languages = tesseractLanguages(request);
    if (!languages) return std::nullopt;  // an unsupported language fails the request
    PixPtr pix = greyPix(image);
    if (!pix) return std::nullopt;
    // Text drawn at one pixel a point is too small for the engine's line finder: it reads
    // screen text best at twice that.
    double factor = 1;
    if (image.scale < 2) {
        factor = 2 / image.scale;
        pix.reset(pixScale(pix.get(), float(factor), float(factor)));
        if (!pix) return std::nullopt;
    }
    const int width = pixGetWidth(pix.get()), height = pixGetHeight(pix.get());
    const int dpi = int(std::lround(72 * image.scale * factor));

    return Engine::shared().run(
        *languages, request.usesLanguageCorrection,
        [&](Models* models) -> std::optional<std::vector<RecognizedTextObservation>> {
            if (!models || models->apis.empty()) return std::nullopt;
            // The Korean model reads Hangul, the English one the rest; with only one of them,
            // that one reads everything.
            const auto find = [&](const char* name) -> std::optional<std::size_t> {
                const auto at = std::find(models->languages.begin(), models->languages.end(), name);
                if (at == models->languages.end()) return std::nullopt;
                return std::size_t(at - models->languages.begin());
            };
            const std::optional<std::size_t> hangulModel = find("kor");
            std::optional<std::size_t> latinModel = find("eng");
            if (!hangulModel && !latinModel) latinModel = 0;
            recogniseOnThisThreadOnly();
            // A dragged area is read as a block of lines, each line on its own: the automatic
            // page layout takes lines of Korean for pictures and drops them.
            tesseract::TessBaseAPI& layout = *models->apis.front();
            layout.SetPageSegMode(tesseract::PSM_SINGLE_BLOCK);
            pixSetResolution(pix.get(), dpi, dpi);
            layout.SetImage(pix.get());
            layout.SetSourceResolution(dpi);
            const auto bands = lineBands(layout);
            std::vector<RecognizedTextObservation> out;
            for (const Box& band : bands) {
                for (auto& piece :
                     pieces(readBand(*models, pix.get(), band, hangulModel, latinModel), band)) {
                    RecognizedTextObservation o;
                    const double w = width, h = height;
                    const Box& b = piece.box;
                    o.boundingBox =
                        Rect(b.left / w, 1 - b.bottom / h, (b.right - b.left) / w, b.height() / h);
                    if (request.maximumCandidates > 0)
                        o.topCandidates.push_back(std::move(piece.text));
                    out.push_back(std::move(o));
                }
            }
            for (const auto& api : models->apis)
                api->Clear();
            return out;
        });
}

// ---------------------------------------------------------------------------------------------
// Cursors

void SimCapture::push(Cursor c) {
    cursorStack.push_back(c);
    cursor = c;
}

void SimCapture::pop() {
    if (cursorStack.empty()) return;
    cursorStack.pop_back();
    cursor = cursorStack.empty() ? Cursor::arrow : cursorStack.back();
}

void SimCapture::set(Cursor c) {
    cursor = c;
}

void SimCapture::setCursorRect(const platform::View& view, Rect rect, Cursor c) {
    cursorRects_[&view] = {rect, c};
}

void SimCapture::invalidateCursorRects(const platform::Window& window, const platform::View& view) {
    ++cursorRectInvalidations;
    if (!window.isVisible() || !window.isKeyWindow()) return;
    const auto it = cursorRects_.find(&view);
    if (it == cursorRects_.end()) return;
    // The pointer in the window's coordinates (y up from its bottom-left corner).
    const auto screens = desktop_.services().screens->screens();
    const double primaryMaxY = screens.empty() ? 0 : screens.front().frame.maxY();
    const Rect frame = window.frame();
    const Point inWindow{desktop_.mouseLocation.x - frame.minX(),
                         primaryMaxY - desktop_.mouseLocation.y - frame.minY()};
    if (it->second.first.contains(inWindow)) cursor = it->second.second;
}

}  // namespace lv::sim
