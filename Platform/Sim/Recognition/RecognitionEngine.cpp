#include "Platform/Sim/Recognition/RecognitionEngine.hpp"

#include <dlfcn.h>
#include <omp.h>

#include <algorithm>
#include <chrono>
#include <numeric>

#include "Platform/Sim/Recognition/SyllableShapes.hpp"

namespace lv::sim::recognition {

void recogniseOnThisThreadOnly() {
    omp_set_max_active_levels(0);
}

std::shared_mutex& parametersMutex() {
    static std::shared_mutex mutex;
    return mutex;
}

void EngineDeleter::operator()(tesseract::TessBaseAPI* api) const {
    const std::unique_lock<std::shared_mutex> lock(parametersMutex());
    api->End();
    delete api;
}

Engine& Engine::shared() {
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

std::shared_future<Loaded> Engine::loading(const std::vector<std::string>& languages,
                                           bool correction, const std::string& dataFolder) {
    std::string key = dataFolder + "|" + (correction ? "dict" : "");
    for (const auto& language : languages)
        key += "+" + language;
    std::shared_future<Loaded> replaced;  // waits for its load as it goes, unlocked
    const std::lock_guard<std::mutex> lock(mutex_);
    if (key_ != key || !models_.valid()) {
        key_ = key;
        ++loads_;
        replaced = std::move(models_);
        models_ = std::async(std::launch::async, [this, languages, correction, dataFolder] {
                      {
                          const std::lock_guard<std::mutex> lock(mutex_);
                          loadThread_ = std::this_thread::get_id();
                      }
                      Loaded loaded;
                      loaded.models = loadModels(languages, correction, dataFolder, &loaded.error);
                      return loaded;
                  }).share();
    }
    return models_;
}

ModelsPtr loadModels(const std::vector<std::string>& languages, bool correction,
                     const std::string& dataFolder, std::string* error) {
    auto models = std::make_shared<Models>();
    // The Korean model loads first: the syllables it cannot write are drawn on a thread of their
    // own while the others load, not after them. The models stay in the request's order.
    std::vector<std::size_t> order(languages.size());
    std::iota(order.begin(), order.end(), std::size_t(0));
    std::stable_partition(order.begin(), order.end(),
                          [&](std::size_t i) { return languages[i] == "kor"; });
    std::vector<EnginePtr> apis(languages.size());
    std::future<void> drawing;
    // Ending a model takes the parameters' lock itself (EngineDeleter): one that failed to load
    // is ended after the lock below is let go, as are the models loaded before it.
    EnginePtr failed;
    std::optional<std::size_t> failedAt;  // the first in the request's order that failed
    {
        const std::unique_lock<std::shared_mutex> lock(parametersMutex());
        recogniseOnThisThreadOnly();
        for (const std::size_t at : order) {
            // After a failure only a model the request names earlier is tried, so the one
            // named is the first of the request that cannot be loaded.
            if (failedAt && at > *failedAt) continue;
            const std::string& language = languages[at];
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
            if (api->Init(dataFolder.empty() ? nullptr : dataFolder.c_str(), language.c_str(),
                          tesseract::OEM_LSTM_ONLY, nullptr, 0, &names, &values, false) != 0) {
                if (error)
                    *error = "the text recognition model \"" + language + "\" could not be loaded" +
                             (dataFolder.empty() ? "" : " from " + dataFolder);
                failed = std::move(api);
                failedAt = at;
                continue;
            }
            if (language == "kor" && !drawing.valid()) {
                for (const std::string& syllable : commonSyllables())
                    if (!api->IsValidCharacter(syllable.c_str()))
                        models->unwritable.push_back(syllable);
                // Drawn ahead, while the person still drags, not at the first capture; the
                // drawing takes Pango's lock only, never the parameters'.
                drawing = std::async(std::launch::async,
                                     [unwritable = &models->unwritable] { drawAhead(*unwritable); });
            }
            apis[at] = std::move(api);
        }
        if (!failed) {
            for (std::size_t at = 0; at < languages.size(); ++at) {
                models->languages.push_back(languages[at]);
                models->apis.push_back(std::move(apis[at]));
            }
            // The engine's printing opens its debug file (named above) the first time it prints,
            // with no lock of its own: two models warning at once would both open it. It opens
            // here instead, under this lock, and later prints only write to it.
            if (auto print = reinterpret_cast<void (*)(const char*, ...)>(
                    dlsym(RTLD_DEFAULT, "_ZN9tesseract7tprintfEPKcz")))
                print("%s", "");
        }
    }
    if (drawing.valid()) drawing.wait();
    if (failed) return nullptr;
    return models;
}

ModelsPtr Engine::loadedModels() {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (!models_.valid() || models_.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
        return nullptr;
    return models_.get().models;
}

int Engine::linesReadTogether() {
    const ModelsPtr models = loadedModels();
    if (!models) return 0;
    const std::lock_guard<std::mutex> busy(models->busy);
    return models->linesReadTogether;
}

int Engine::readingThreads() {
    const ModelsPtr models = loadedModels();
    if (!models) return 0;
    const std::lock_guard<std::mutex> busy(models->busy);
    return int(models->readers.size());
}

}  // namespace lv::sim::recognition
