#include "Platform/Sim/Screen/SimCapture.hpp"

#include <dlfcn.h>
#include <leptonica/allheaders.h>
#include <omp.h>
#include <tesseract/baseapi.h>
#include <unicode/uscript.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cmath>
#include <future>
#include <memory>
#include <mutex>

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

// Tesseract keeps its parameters in process-wide variables that loading a model writes and its
// printing reads, so every call into it, on whichever thread, goes under this one lock.
std::recursive_mutex& tesseractMutex() {
    static std::recursive_mutex mutex;
    return mutex;
}

struct EngineDeleter {
    void operator()(tesseract::TessBaseAPI* api) const {
        const std::lock_guard<std::recursive_mutex> lock(tesseractMutex());
        api->End();
        delete api;
    }
};
using EnginePtr = std::unique_ptr<tesseract::TessBaseAPI, EngineDeleter>;

// One network per language, in the request's order of preference.
struct Models {
    std::vector<std::string> languages;  // the engine's names ("kor")
    std::vector<EnginePtr> apis;
    // The model whose reading won the last line: lines of one language come in runs, so it
    // reads the next line first. Only the running job touches it.
    std::size_t lastWinner = 0;
};
using ModelsPtr = std::shared_ptr<Models>;

// The one engine of the process. Loading the models takes far longer than a screen area's
// recognition, so they load once, on a thread of their own, when a capture starts; the engine
// serves one recognition at a time.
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
                const std::lock_guard<std::recursive_mutex> lock(tesseractMutex());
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
        const std::lock_guard<std::recursive_mutex> oneJob(tesseractMutex());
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
        const std::lock_guard<std::recursive_mutex> lock(tesseractMutex());
        recogniseOnThisThreadOnly();
        auto models = std::make_shared<Models>();
        for (const auto& language : languages) {
            EnginePtr api(new tesseract::TessBaseAPI);
            std::vector<std::string> names{"debug_file", "preserve_interword_spaces"};
            // The Korean model keeps the spaces it measures between words: none between the
            // syllables of a word, one or more between words. The reading collapses runs.
            std::vector<std::string> values{"/dev/null", "1"};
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

// A word as one model read it, whether the model put a space before it, how sure it is of it
// (0 to 100), and which model it was.
struct Word {
    std::string text;
    Box box;
    bool spaced = false;
    float confidence = 0;
    std::size_t model = 0;
};

// The band alone on white paper the page's size: the engine keeps the margins it reads best
// with, and no part of a neighbouring line.
PixPtr bandAlone(Pix* page, const Box& band) {
    const int width = pixGetWidth(page), height = pixGetHeight(page);
    const int pad = std::max(2, band.height() / 8);
    const int top = std::max(0, band.top - pad), bottom = std::min(height, band.bottom + pad);
    PixPtr alone(pixCreate(width, height, 8));
    if (!alone) return nullptr;
    pixSetResolution(alone.get(), pixGetXRes(page), pixGetYRes(page));
    pixSetAll(alone.get());
    pixRasterop(alone.get(), 0, top, width, bottom - top, PIX_SRC, page, 0, top);
    return alone;
}

// Reads an image holding one line with one model, word by word.
std::vector<Word> readWords(const Models& models, std::size_t model, Pix* line) {
    tesseract::TessBaseAPI& api = *models.apis[model];
    std::vector<Word> words;
    api.SetPageSegMode(tesseract::PSM_SINGLE_LINE);
    api.SetImage(line);
    api.SetSourceResolution(pixGetXRes(line));
    if (api.Recognize(nullptr) != 0) return words;
    std::unique_ptr<char[]> lineText(api.GetUTF8Text());
    const std::string text = lineText ? lineText.get() : "";
    std::size_t at = 0;  // where the next word is looked for in the line's text
    std::unique_ptr<tesseract::ResultIterator> it(api.GetIterator());
    if (!it || it->Empty(tesseract::RIL_WORD)) return words;
    do {
        std::unique_ptr<char[]> wordText(it->GetUTF8Text(tesseract::RIL_WORD));
        Word word;
        if (!wordText || !*wordText.get() ||
            !it->BoundingBox(tesseract::RIL_WORD, &word.box.left, &word.box.top, &word.box.right,
                             &word.box.bottom))
            continue;
        word.text = wordText.get();
        word.confidence = it->Confidence(tesseract::RIL_WORD);
        word.model = model;
        const std::size_t found = text.find(word.text, at);
        word.spaced = found == std::string::npos || found > at;
        if (found != std::string::npos) at = found + word.text.size();
        words.push_back(std::move(word));
    } while (it->Next(tesseract::RIL_WORD));
    return words;
}

// Whether a text holds a Hangul syllable or a Chinese character.
bool isKoreanScript(const std::string& text) {
    for (std::int32_t i = 0; i < std::int32_t(text.size());) {
        UChar32 c = 0;
        U8_NEXT(text.data(), i, std::int32_t(text.size()), c);
        UErrorCode error = U_ZERO_ERROR;
        const UScriptCode script = uscript_getScript(c, &error);
        if (U_SUCCESS(error) && (script == USCRIPT_HANGUL || script == USCRIPT_HAN)) return true;
    }
    return false;
}

// Whether a model read a whole line surely enough that no other model need read it. The
// Korean model takes English words for digits and Latin scraps, sometimes confidently, so its
// reading must be Korean too; the English model takes Korean words for Latin scraps with a
// confidence up to the high 80s, so it must be surer.
bool readSurely(const std::string& language, const std::vector<Word>& words) {
    return std::all_of(words.begin(), words.end(), [&](const Word& w) {
        if (language == "kor") return w.confidence >= 80 && isKoreanScript(w.text);
        if (language == "eng") return w.confidence >= 93 && !isKoreanScript(w.text);
        return w.confidence >= 80;
    });
}

// Where two models read the same place of a line, the reading they are surer of wins, place
// by place; a place is a run of words, of either reading, whose boxes overlap. On a tie the
// first reading stays. (The engine's own mixing of languages lets the English model win Korean
// words with Latin scraps: "겨울은" read as "ASS".)
void takeSurer(std::vector<Word>& first, const std::vector<Word>& second) {
    struct Item {
        const Word* word;
        bool first;
    };
    std::vector<Item> items;
    for (const Word& w : first)
        items.push_back({&w, true});
    for (const Word& w : second)
        items.push_back({&w, false});
    std::stable_sort(items.begin(), items.end(), [](const Item& a, const Item& b) {
        return a.word->box.left < b.word->box.left;
    });
    std::vector<Word> out;
    for (std::size_t start = 0; start < items.size();) {
        std::size_t end = start;
        int right = items[start].word->box.right;
        double sum[2] = {0, 0};  // [0]: second reading, [1]: first
        int count[2] = {0, 0};
        while (end < items.size() && (end == start || items[end].word->box.left < right)) {
            right = std::max(right, items[end].word->box.right);
            sum[items[end].first] += items[end].word->confidence;
            ++count[items[end].first];
            ++end;
        }
        const bool keepFirst =
            count[0] == 0 || (count[1] > 0 && sum[1] / count[1] >= sum[0] / count[0]);
        for (std::size_t i = start; i < end; ++i)
            if (items[i].first == keepFirst) out.push_back(*items[i].word);
        start = end;
    }
    first = std::move(out);
}

// Reads one band: the model that won the last line first; unless it read the line surely,
// the others too, in the request's order, keeping the surer reading of each place.
std::vector<Word> readBand(Models& models, Pix* page, const Box& band) {
    const PixPtr alone = bandAlone(page, band);
    if (!alone) return {};
    std::vector<std::size_t> order{models.lastWinner};
    for (std::size_t m = 0; m < models.apis.size(); ++m)
        if (m != models.lastWinner) order.push_back(m);
    std::vector<Word> words = readWords(models, order.front(), alone.get());
    for (std::size_t k = 1; k < order.size(); ++k) {
        if (readSurely(models.languages[order[k - 1]], words)) break;
        takeSurer(words, readWords(models, order[k], alone.get()));
    }
    std::vector<std::size_t> won(models.apis.size(), 0);
    for (const Word& word : words)
        ++won[word.model];
    if (!words.empty())
        models.lastWinner = std::size_t(std::max_element(won.begin(), won.end()) - won.begin());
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
                for (auto& piece : pieces(readBand(*models, pix.get(), band), band)) {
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
