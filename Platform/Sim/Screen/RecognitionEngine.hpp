#pragma once

#include <tesseract/baseapi.h>

#include <cstddef>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>
#include <thread>
#include <vector>

namespace lv::sim::recognition {

// Tesseract's networks ask OpenMP for a team of threads per line. On a busy machine those
// threads spin against every other process and a recognition takes seconds instead of tens of
// milliseconds, so each recognising thread turns parallel regions off for itself, whatever
// OMP_THREAD_LIMIT says.
void recogniseOnThisThreadOnly();

// Tesseract keeps its parameters in process-wide variables: loading a model, ending one and
// setting a parameter write them, recognition reads them. Writers take this lock alone;
// recognitions share it, so the models of one capture read side by side.
std::shared_mutex& parametersMutex();

struct EngineDeleter {
    void operator()(tesseract::TessBaseAPI* api) const;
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
    static Engine& shared();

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
                                          bool correction);
    static ModelsPtr load(const std::vector<std::string>& languages, bool correction);

    std::mutex mutex_;  // guards the fields below
    std::string key_;
    std::shared_future<ModelsPtr> models_;
    int loads_ = 0;
    std::optional<std::thread::id> loadThread_;
};

}  // namespace lv::sim::recognition
