#include "Platform/Sim/Screen/SimCapture.hpp"

#include <leptonica/allheaders.h>
#include <tesseract/baseapi.h>

#include <algorithm>
#include <cmath>

#include "Platform/Sim/Desktop/SimDesktop.hpp"
#include "Platform/Sim/Screen/LineImage.hpp"
#include "Platform/Sim/Screen/LineReading.hpp"
#include "Platform/Sim/Screen/RecognitionEngine.hpp"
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
        const auto space = ScreenSpace::ofPrimary(screens);
        double scale = 0;
        for (const auto& s : screens)
            if (!space.flipped(s.frame).intersection(area).isEmpty())
                scale = std::max(scale, s.backingScaleFactor);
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

}  // namespace lv::sim
