/*
 * Draws areas of the screen through the compositor and reads text out of images with the
 * process-wide recognition engine. A grab passes a forced failure, an empty area and an area on no
 * screen before anything is drawn, and it is recorded in grabs whatever the answer. A recognition
 * turns the request's language tags into model names, prepares the page and then reads it as a job
 * inside the engine's run, which waits for the models. prepareTextRecognition() starts that
 * loading early, with the same languages and settings, so that the later recognition waits less.
 */
#include "Platform/Sim/Screen/SimCapture.hpp"

#include <algorithm>

#include "Platform/Sim/Desktop/SimDesktop.hpp"
#include "Platform/Sim/Recognition/LineImage.hpp"
#include "Platform/Sim/Recognition/LineReading.hpp"
#include "Platform/Sim/Recognition/RecognitionEngine.hpp"
#include "Platform/Sim/Screen/ScreenSpace.hpp"

namespace lv::sim {

using platform::PixelImage;
using platform::RecognizedTextObservation;
using platform::TextRecognitionRequest;
using namespace recognition;

SimCapture::SimCapture(SimDesktop& desktop) : desktop_(desktop) {}

// ---------------------------------------------------------------------------------------------
// Screen images

std::optional<PixelImage> SimCapture::windowListImage(Rect quartzRect, std::uint32_t listOption,
                                                      int windowNumber, std::uint32_t imageOption) {
    Grab grab{quartzRect, listOption, windowNumber, imageOption, std::nullopt};
    // The checks sit in a lambda so that an early return still reaches the push below: a refused
    // grab leaves a record with its arguments and no image.
    const auto answer = [&]() -> std::optional<PixelImage> {
        const Rect area = quartzRect.standardized();
        // Counted down before the area is looked at, so a grab of an empty area uses up one of the
        // failures too.
        if (failingGrabs > 0) {
            --failingGrabs;
            return std::nullopt;
        }
        if (area.isEmpty() || area.isNull()) return std::nullopt;
        const auto screens = desktop_.services().screens->screens();
        if (screens.empty()) return std::nullopt;
        // The best resolution is that of the densest screen the area touches; otherwise points.
        const auto space = ScreenSpace::ofPrimary(screens);
        double scale = 0;
        // Screen frames grow upwards and the area downwards, so each frame is mirrored before the
        // two are intersected. An area across a 1x and a 2x screen gets scale 2.
        for (const auto& s : screens)
            if (!space.flipped(s.frame).intersection(area).isEmpty())
                scale = std::max(scale, s.backingScaleFactor);
        if (scale == 0) return std::nullopt;  // the area lies on no screen
        // Must follow the test for zero: otherwise an area on no screen would get scale 1 and be
        // drawn.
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
        // The tag itself or the tag with a subtag: "en-US" gives "eng", while "english" does not
        // match "en". "zh-Hans-CN" gives "chi_sim"; a bare "zh" names no script and gives none.
        if (bcp47 == p || bcp47.rfind(p + "-", 0) == 0) return std::string(name);
    }
    return std::nullopt;
}

int SimCapture::readingThreads() {
    return Engine::shared().readingThreads();
}

void SimCapture::setReadersMeet(bool meet) {
    Engine::shared().readersMeet = meet;
}

int SimCapture::linesReadTogether() {
    return Engine::shared().linesReadTogether();
}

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
    // A request that names no language is read as English.
    if (languages.empty()) languages.push_back("eng");
    return languages;
}

}  // namespace

void SimCapture::prepareTextRecognition(const TextRecognitionRequest& request) {
    if (recognitionFails.load()) return;  // nothing to load for a recognition that fails
    // An unsupported language is passed over silently here; recognizeText() reports it as an
    // error.
    if (const auto languages = tesseractLanguages(request))
        Engine::shared().prepare(*languages, request.usesLanguageCorrection, recognitionDataFolder);
}

std::optional<std::vector<RecognizedTextObservation>> SimCapture::recognizeText(
    const PixelImage& image, const TextRecognitionRequest& request, std::string* error) {
    // Counts attempts, so those that fail below are included.
    ++recognitions;
    const auto fail = [&](std::string why) {
        if (error) *error = std::move(why);
        return std::nullopt;
    };
    if (recognitionFails.load()) return fail("the request failed");
    const auto languages = tesseractLanguages(request);
    if (!languages) return fail("a recognition language is not supported");
    // Done before entering the engine, so an unreadable image is refused without waiting for
    // models or for another job.
    auto page = preparePage(image);
    if (!page) return fail("the image cannot be read");
    return Engine::shared().run(
        *languages, request.usesLanguageCorrection, recognitionDataFolder,
        [&](Models* models,
            const std::string& why) -> std::optional<std::vector<RecognizedTextObservation>> {
            if (!models || models->apis.empty()) return fail(why);
            return readPage(*models, *page, request.maximumCandidates > 0);
        });
}

}  // namespace lv::sim
