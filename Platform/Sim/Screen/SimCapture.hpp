#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "Platform/Capture.hpp"
#include "Platform/Sim/Screen/Compositor.hpp"

namespace lv::sim {

class SimDesktop;

// Screen images drawn by the compositor, text recognition by Tesseract over their pixels, and
// the cursor with its stack.
class SimCapture final : public platform::Capture, public platform::Cursors {
public:
    explicit SimCapture(SimDesktop& desktop);

    std::optional<platform::PixelImage> windowListImage(Rect quartzRect, std::uint32_t listOption,
                                                        int windowNumber,
                                                        std::uint32_t imageOption) override;
    void prepareTextRecognition(const platform::TextRecognitionRequest& request) override;
    using platform::Capture::recognizeText;
    std::optional<std::vector<platform::RecognizedTextObservation>> recognizeText(
        const platform::PixelImage& image, const platform::TextRecognitionRequest& request,
        std::string* error) override;

    void push(platform::Cursor cursor) override;
    void pop() override;
    void set(platform::Cursor cursor) override;
    void setCursorRect(const platform::View& view, Rect rect, platform::Cursor cursor) override;
    void invalidateCursorRects(const platform::Window& window, const platform::View& view) override;

    // --- Fault knobs ---------------------------------------------------------------------------

    // Without the screen-recording permission a picture shows the desktop and this program's own
    // windows, but no other application's.
    bool screenRecordingGranted = true;
    // The next this many window-list images answer nothing.
    int failingGrabs = 0;
    // Performing a recognition request fails; nothing is loaded for it.
    std::atomic<bool> recognitionFails{false};
    // The folder the recognition models are read from; empty: the engine's own. Set before the
    // first capture.
    std::string recognitionDataFolder;

    // --- What happened -------------------------------------------------------------------------

    struct Grab {
        Rect quartzRect;
        std::uint32_t listOption = 0;
        int windowNumber = 0;
        std::uint32_t imageOption = 0;
        std::optional<ScreenImage> image;  // none: the grab answered nothing
    };
    std::vector<Grab> grabs;
    std::atomic<int> recognitions{0};

    platform::Cursor cursor = platform::Cursor::arrow;  // shown now
    std::vector<platform::Cursor> cursorStack;          // pushed cursors, oldest first
    int cursorRectInvalidations = 0;

    // The traineddata names (Tesseract's) of a recognition language; none when there is no model
    // for it.
    static std::optional<std::string> tesseractLanguage(const std::string& bcp47);

    // The recognition engine is one per process, whatever the desktop: how many times loading
    // its models began, and the thread that loaded them last (none before the first load).
    static int modelLoads();
    static std::optional<std::thread::id> modelLoadThread();
    // How many threads read lines in the last recognition (each model reads on its own).
    static int readingThreads();
    // For tests: the two models' readers of each line wait for each other before reading, and
    // how many lines of the last recognition they met at (both were reading at once).
    static void setReadersMeet(bool meet);
    static int linesReadTogether();

private:
    SimDesktop& desktop_;
    std::map<const platform::View*, std::pair<Rect, platform::Cursor>> cursorRects_;
};

}  // namespace lv::sim
