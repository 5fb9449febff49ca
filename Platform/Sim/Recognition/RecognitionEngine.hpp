#pragma once

#include <tesseract/baseapi.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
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

// What the engine keeps process-wide: the parameters that live in globals (the debug file's
// name among them), the word lists' cache, and the debug file itself, which its printing opens
// on first use. Loading a model, ending one and that first print write them and take this lock
// alone; recognising reads them and shares it, so the models of one capture read side by side.
// A model's own state (its image, page mode and results) is not guarded here: only the job
// holding `Models::busy` touches it.
std::shared_mutex& parametersMutex();

struct EngineDeleter {
    void operator()(tesseract::TessBaseAPI* api) const;
};
using EnginePtr = std::unique_ptr<tesseract::TessBaseAPI, EngineDeleter>;

// One network per language, in the request's order of preference.
struct Models {
    std::vector<std::string> languages;  // the engine's names ("kor")
    std::vector<EnginePtr> apis;
    // The common syllables the Korean model's alphabet lacks; set when the models load.
    std::vector<std::string> unwritable;
    std::mutex busy;  // one recognition at a time uses the networks and their own state
    // The threads that read lines in the job running now or last, and how many of its lines both
    // models read at once (counted only while `readersMeet` is on); only the job touches them.
    std::set<std::thread::id> readers;
    int linesReadTogether = 0;
    std::mutex readersMutex;
};
using ModelsPtr = std::shared_ptr<Models>;

// Loads one model per language (the engine's names, "kor") from `dataFolder` (empty: the
// engine's own), with the engine's word lists when `correction`; null when one cannot be loaded,
// and then why in `error`.
ModelsPtr loadModels(const std::vector<std::string>& languages, bool correction,
                     const std::string& dataFolder = {}, std::string* error = nullptr);

// Models loaded, or why they are not.
struct Loaded {
    ModelsPtr models;
    std::string error;
};

// A recognition's hold on the process-wide parameters, for the calls that read them.
using SharedReading = std::shared_lock<std::shared_mutex>;
inline SharedReading sharedReading() {
    return SharedReading(parametersMutex());
}

// The one engine of the process. Loading the models takes far longer than a screen area's
// recognition, so they load once, on a thread of their own, when a capture starts; the engine
// serves one recognition at a time, its models side by side.
class Engine {
public:
    static Engine& shared();

    // Starts loading the models for this configuration unless they are loaded or loading.
    void prepare(const std::vector<std::string>& languages, bool correction,
                 const std::string& dataFolder) {
        loading(languages, correction, dataFolder);
    }

    // Waits for the models, then runs `job` with them and why they are not there (`job(models,
    // error)`) while no other job runs. The models are null when they could not be loaded.
    template <typename Job>
    auto run(const std::vector<std::string>& languages, bool correction,
             const std::string& dataFolder, Job&& job) {
        const Loaded loaded = loading(languages, correction, dataFolder).get();
        const ModelsPtr& models = loaded.models;
        std::unique_lock<std::mutex> oneJob;
        if (models) oneJob = std::unique_lock<std::mutex>(models->busy);
        if (models) {
            models->readers.clear();
            models->linesReadTogether = 0;
        }
        return job(models.get(), loaded.error);
    }

    int loads() {
        const std::lock_guard<std::mutex> lock(mutex_);
        return loads_;
    }
    std::optional<std::thread::id> loadThread() {
        const std::lock_guard<std::mutex> lock(mutex_);
        return loadThread_;
    }
    // How many threads read lines in the last recognition; 0 before the first.
    int readingThreads();
    // How many lines of the last recognition both models were reading at one time (while
    // `readersMeet` is on).
    int linesReadTogether();

    // For tests: the two readers of a line wait for each other before reading (for a while at
    // most), so a line they meet at is one both were reading at once.
    std::atomic<bool> readersMeet{false};
    // For the recognition report: the line stages each line skips, by their place in
    // `lineStages()` (LineReading.hpp, `leaveOut`), to measure what each earns...
    std::atomic<std::uint32_t> lineStagesLeftOut{0};
    // ... and the merge's rules (`MergeTuning::rulesLeftOut`).
    std::atomic<std::uint32_t> mergeRulesLeftOut{0};

private:
    std::shared_future<Loaded> loading(const std::vector<std::string>& languages, bool correction,
                                       const std::string& dataFolder);
    // The models of the last load when it has finished and succeeded; none otherwise.
    ModelsPtr loadedModels();

    std::mutex mutex_;  // guards the fields below
    std::string key_;
    std::shared_future<Loaded> models_;
    int loads_ = 0;
    std::optional<std::thread::id> loadThread_;
};

}  // namespace lv::sim::recognition
