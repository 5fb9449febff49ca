#pragma once

#include <sys/types.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Features/AreaCapture/AreaCapturePanel.hpp"
#include "Features/AreaCapture/AreaCaptureResult.hpp"
#include "Platform/Capture.hpp"
#include "Platform/Geometry.hpp"
#include "Platform/Screens.hpp"
#include "Platform/Workspace.hpp"

namespace lv {

// The drag-to-capture mode: dims every screen, shows the dragged rectangle as a clear hole with
// the glass highlight around it, grabs the screen image of the rectangle when the button comes
// up and hands the recognised text back on the main queue. The panels take no mouse events:
// while `isCapturing` holds, the event tap routes presses, drags, releases and moves here.
// Points whose names end in Quartz are global with the origin at the top left of the primary
// screen. Main thread only, except the recognition, which touches only the image.
class AreaCaptureManager : public std::enable_shared_from_this<AreaCaptureManager> {
public:
    using Completion = std::function<void(std::optional<AreaCaptureResult>)>;

    static constexpr double smallestDrawnSide = 2;
    static constexpr double smallestCapturedSide = 8;
    // A line whose vertical centre lies no more than this (a fraction of the image height)
    // below the centre of its row's highest line belongs to that row, read left to right.
    static constexpr double lineOrderTolerance = 0.02;

    static AreaCaptureManager& shared();
    // Drops the process-wide instance with its panels; a recognition still running then
    // delivers nothing. The next shared() makes a new one on the platform then installed.
    static void resetSharedForTesting();

    AreaCaptureManager() = default;
    AreaCaptureManager(const AreaCaptureManager&) = delete;
    AreaCaptureManager& operator=(const AreaCaptureManager&) = delete;

    bool isCapturing = false;
    bool isDragging = false;
    Point startQuartz{0, 0};
    Point currentQuartz{0, 0};
    std::vector<std::shared_ptr<AreaCapturePanel>> panels;
    Completion onComplete;
    // Called after a successful screen grab, before recognition starts: the rectangle and the
    // release point.
    std::function<void(Rect, Point)> onProcessing;
    bool isCursorPushed = false;
    // The application that was frontmost when the panels came up.
    std::optional<platform::RunningApplication> previousApp;

    // The shortcut: dims the screens and waits for a drag. Ignored while a capture runs.
    void startInteractive(Completion completion);
    // A left-button press; starts a capture when none runs.
    void startDrag(Point quartz, Completion completion = {});
    void updateDrag(Point quartz);
    void finishDrag(Point quartz);
    // A pointer move during the capture: the screen under it gets the key panel.
    void updateScreenFocus(Point quartz);
    // Ends the running capture with no result.
    void cancel();

    // A global point in the coordinates of a view that covers `screen`.
    static Point quartzToScreenViewPoint(Point quartz, const platform::Screen& screen);
    // The recognised lines in reading order (top to bottom, rows left to right), joined by "\n".
    static std::string joinedText(std::vector<platform::RecognizedTextObservation> observations);
    static platform::TextRecognitionRequest recognitionRequest();

private:
    void setupPanelsIfNeeded();
    void showPanels();
    void closePanels();
    void finish(std::optional<AreaCaptureResult> result);
    void deliver(std::string text, Rect rect, Point point);
};

}  // namespace lv
