#include "Platform/Sim/Screen/SimCapture.hpp"

#include <tesseract/baseapi.h>

#include <algorithm>
#include <cmath>
#include <memory>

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
        return PixelImage{grab.image->width, grab.image->height, grab.image->rgba};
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

// One engine per thread and configuration: loading the models takes far longer than a screen
// area's recognition, and an engine must not be shared between threads.
struct Engine {
    std::string key;
    std::unique_ptr<tesseract::TessBaseAPI> api;
    ~Engine() {
        if (api) api->End();
    }
};

tesseract::TessBaseAPI* engineFor(const std::string& languages, bool correction) {
    thread_local Engine engine;
    const std::string key = languages + (correction ? "+dict" : "");
    if (engine.api && engine.key == key) return engine.api.get();
    engine.api.reset();
    auto api = std::make_unique<tesseract::TessBaseAPI>();
    // Language correction is the engine's word lists; without it they are not loaded.
    std::vector<std::string> names{"debug_file"};
    std::vector<std::string> values{"/dev/null"};
    if (!correction) {
        for (const char* n : {"load_system_dawg", "load_freq_dawg"}) {
            names.push_back(n);
            values.push_back("0");
        }
    }
    if (api->Init(nullptr, languages.c_str(), tesseract::OEM_LSTM_ONLY, nullptr, 0, &names, &values,
                  false) != 0)
        return nullptr;
    api->SetPageSegMode(tesseract::PSM_AUTO);
    engine.api = std::move(api);
    engine.key = key;
    return engine.api.get();
}

// Grey levels, transparent parts (off every screen) as white paper.
std::vector<unsigned char> grey(const PixelImage& image) {
    std::vector<unsigned char> out(std::size_t(image.width) * std::size_t(image.height));
    for (std::size_t i = 0; i < out.size(); ++i) {
        const std::uint8_t* p = &image.rgba[i * 4];
        const double luma = 0.299 * p[0] + 0.587 * p[1] + 0.114 * p[2];
        const double a = p[3] / 255.0;
        out[i] = static_cast<unsigned char>(std::lround(luma * a + 255 * (1 - a)));
    }
    return out;
}

}  // namespace

std::optional<std::vector<RecognizedTextObservation>> SimCapture::recognizeText(
    const PixelImage& image, const TextRecognitionRequest& request) {
    ++recognitions;
    if (recognitionFails.load()) return std::nullopt;
    if (image.width <= 0 || image.height <= 0 ||
        image.rgba.size() != std::size_t(image.width) * std::size_t(image.height) * 4)
        return std::nullopt;
    std::string languages;
    for (const auto& tag : request.recognitionLanguages) {
        const auto name = tesseractLanguage(tag);
        if (!name) return std::nullopt;  // an unsupported language fails the request
        if (!languages.empty()) languages += '+';
        languages += *name;
    }
    if (languages.empty()) languages = "eng";
    tesseract::TessBaseAPI* api = engineFor(languages, request.usesLanguageCorrection);
    if (!api) return std::nullopt;

    const auto pixels = grey(image);
    api->SetImage(pixels.data(), image.width, image.height, 1, image.width);
    // Screen pictures come at the screens' backing scale: twice 72 dots an inch.
    api->SetSourceResolution(144);
    if (api->Recognize(nullptr) != 0) {
        api->Clear();
        return std::nullopt;
    }
    std::vector<RecognizedTextObservation> out;
    std::unique_ptr<tesseract::ResultIterator> it(api->GetIterator());
    if (it) {
        do {
            std::unique_ptr<char[]> text(it->GetUTF8Text(tesseract::RIL_TEXTLINE));
            if (!text) continue;
            std::string line = text.get();
            while (!line.empty() && (line.back() == '\n' || line.back() == ' '))
                line.pop_back();
            if (line.empty()) continue;
            int left = 0, top = 0, right = 0, bottom = 0;
            if (!it->BoundingBox(tesseract::RIL_TEXTLINE, &left, &top, &right, &bottom)) continue;
            RecognizedTextObservation o;
            const double w = image.width, h = image.height;
            o.boundingBox = Rect(left / w, 1 - bottom / h, (right - left) / w, (bottom - top) / h);
            if (request.maximumCandidates > 0) o.topCandidates.push_back(std::move(line));
            out.push_back(std::move(o));
        } while (it->Next(tesseract::RIL_TEXTLINE));
    }
    api->Clear();
    return out;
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
