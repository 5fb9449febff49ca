#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Geometry.hpp"
#include "Platform/Windows.hpp"

namespace lv::platform {

// ---------------------------------------------------------------------------------------------
// Screen images and text recognition

// A bitmap: straight (not premultiplied) RGBA, 8 bits a channel, rows top to bottom.
struct PixelImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;
    // Pixels per point, as the screens drew them (their backing scale).
    double scale = 1;
};

// Which windows a window-list image shows.
namespace WindowListOption {
inline constexpr std::uint32_t onScreenOnly = 1;
inline constexpr std::uint32_t onScreenBelowWindow = 4;
}  // namespace WindowListOption

namespace WindowImageOption {
inline constexpr std::uint32_t bestResolution = 8;
}  // namespace WindowImageOption

enum class TextRecognitionLevel { fast, accurate };

struct TextRecognitionRequest {
    TextRecognitionLevel recognitionLevel = TextRecognitionLevel::accurate;
    // BCP 47 tags, in order of preference ("en-US").
    std::vector<std::string> recognitionLanguages;
    bool usesLanguageCorrection = true;
    // How many candidates each observation carries at most.
    int maximumCandidates = 1;
};

// One piece of recognised text, usually a line.
struct RecognizedTextObservation {
    // Normalised image coordinates (0 to 1), origin at the bottom left.
    Rect boundingBox;
    // The best candidate strings, best first; may be empty.
    std::vector<std::string> topCandidates;
};

class Capture {
public:
    virtual ~Capture() = default;

    // The picture of a part of the screens, in global top-left points, made from the windows the
    // list option names (below `windowNumber`, or everything on screen). Main thread. None when
    // the system gives no image.
    virtual std::optional<PixelImage> windowListImage(Rect quartzRect, std::uint32_t listOption,
                                                      int windowNumber,
                                                      std::uint32_t imageOption) = 0;

    // Readies recognition for a request that will soon come (its models load in the background
    // meanwhile). Answers at once; any thread.
    virtual void prepareTextRecognition(const TextRecognitionRequest& request) = 0;

    // Performs a text-recognition request on an image; any thread, and slow. None when
    // performing fails, and then the system's reason in `error` where one is given.
    virtual std::optional<std::vector<RecognizedTextObservation>> recognizeText(
        const PixelImage& image, const TextRecognitionRequest& request, std::string* error) = 0;
    std::optional<std::vector<RecognizedTextObservation>> recognizeText(
        const PixelImage& image, const TextRecognitionRequest& request) {
        return recognizeText(image, request, nullptr);
    }
};

// ---------------------------------------------------------------------------------------------
// Cursors

enum class Cursor { arrow, crosshair };

// The pointer's shape. Main thread.
class Cursors {
public:
    virtual ~Cursors() = default;

    // The cursor stack: a push shows the cursor and a pop shows the one under it again.
    virtual void push(Cursor cursor) = 0;
    virtual void pop() = 0;
    // Shows a cursor now; the stack stays as it is.
    virtual void set(Cursor cursor) = 0;

    // A view's cursor rectangle (in its own coordinates): the cursor shown while the pointer is
    // over it in a key window. Replaces the view's earlier one.
    virtual void setCursorRect(const View& view, Rect rect, Cursor cursor) = 0;
    // Has the window ask its view for its cursor rectangles again.
    virtual void invalidateCursorRects(const Window& window, const View& view) = 0;
};

}  // namespace lv::platform
