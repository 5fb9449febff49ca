/*
 * Runs a screen capture from the first press to the recognised text. A capture starts from the
 * shortcut or straight from a drag, and the release closes the panels, grabs the picture and sends
 * it to a background queue for recognition. The text comes back on the main queue, where it is
 * dropped if its capture is no longer the current one. `isCapturing` stays true until the result
 * is delivered or the capture ends without one, and both endings clear the state before they call
 * the completion.
 */
#include "Features/AreaCapture/AreaCaptureManager.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>

#include "Core/LVLog.hpp"
#include "Core/SharedInstance.hpp"
#include "Platform/Platform.hpp"

namespace lv {

namespace {

// The height that flips between global top-left and bottom-left coordinates: the first screen's.
double primaryHeight() {
    const auto screens = platform::screens().screens();
    return screens.empty() ? 0 : screens.front().frame.height();
}

// The corners may come in either order, so a drag up or to the left also gives positive sides:
// (300, 200) to (100, 260) is a rectangle at (100, 200), 200 wide and 60 high.
Rect spanned(Point a, Point b) {
    return Rect(std::min(a.x, b.x), std::min(a.y, b.y), std::abs(a.x - b.x), std::abs(a.y - b.y));
}

// Which capture a recognition belongs to: a result that comes back after its capture was
// cancelled must not be handed to a capture started since.
std::uint64_t gCaptureSerial = 0;

}  // namespace

AreaCaptureManager& AreaCaptureManager::shared() {
    return SharedInstance<AreaCaptureManager, std::shared_ptr<AreaCaptureManager>>::get();
}

void AreaCaptureManager::resetSharedForTesting() {
    SharedInstance<AreaCaptureManager, std::shared_ptr<AreaCaptureManager>>::reset();
}

// ---------------------------------------------------------------------------------------------
// Starting and the drag

void AreaCaptureManager::startInteractive(Completion completion) {
    // A request made during a capture is dropped together with its completion, which is then never
    // called.
    if (isCapturing) return;
    isCapturing = true;
    isDragging = false;
    ++gCaptureSerial;
    onComplete = std::move(completion);
    // The recognition's models load while the person drags.
    platform::capture().prepareTextRecognition(recognitionRequest());
    const Point pointer = platform::screens().mouseLocation();
    // The mouse location counts up from the bottom, Quartz points count down from the top: with a
    // primary screen 900 high, y = 700 becomes 200.
    startQuartz = currentQuartz = Point{pointer.x, primaryHeight() - pointer.y};
    setupPanelsIfNeeded();
    showPanels();
    for (const auto& panel : panels)
        panel->captureView->showDim();
}

void AreaCaptureManager::startDrag(Point quartz, Completion completion) {
    // After startInteractive the panels are already up and the serial already counted, so only the
    // drag itself begins. Without it, this press has to do that work first.
    if (!isCapturing) {
        isCapturing = true;
        ++gCaptureSerial;
        // Without a completion argument, one assigned to `onComplete` beforehand stays in force.
        if (completion) onComplete = std::move(completion);
        platform::capture().prepareTextRecognition(recognitionRequest());
        setupPanelsIfNeeded();
        showPanels();
    } else if (completion && !onComplete) {
        // The first completion keeps its claim; a later one is taken only when none is waiting.
        onComplete = std::move(completion);
    }
    isDragging = true;
    startQuartz = currentQuartz = quartz;
    for (const auto& panel : panels)
        panel->captureView->showFullDim();
}

void AreaCaptureManager::updateDrag(Point quartz) {
    if (!isCapturing) return;
    isDragging = true;
    currentQuartz = quartz;
    for (const auto& panel : panels)
        panel->captureView->updateDrag(startQuartz, currentQuartz);
}

void AreaCaptureManager::finishDrag(Point quartz) {
    if (!isCapturing) return;
    currentQuartz = quartz;
    const Rect rect = spanned(startQuartz, quartz);
    // One short side is enough to reject the drag: 200 by 7 ends the capture with no result, just
    // as a plain click does.
    if (rect.width() < smallestCapturedSide || rect.height() < smallestCapturedSide) {
        closePanels();
        finish(std::nullopt);
        return;
    }
    // The panels go before the grab, or their dim would be in the picture.
    const int windowNumber = panels.empty() ? 0 : panels.front()->window()->windowNumber();
    closePanels();
    auto& capture = platform::capture();
    using namespace platform::WindowListOption;
    const auto best = platform::WindowImageOption::bestResolution;
    // With a panel's window number, the grab asks only for windows below that panel. The number 0
    // means that there was no panel, and the whole screen content is taken.
    auto image = windowNumber != 0
                     ? capture.windowListImage(rect, onScreenBelowWindow, windowNumber, best)
                     : capture.windowListImage(rect, onScreenOnly, 0, best);
    // A second attempt without the window limit, in case the first gave no picture.
    if (!image) image = capture.windowListImage(rect, onScreenOnly, 0, best);
    if (!image) {
        finish(std::nullopt);
        return;
    }
    if (onProcessing) onProcessing(rect, quartz);

    // Shared ownership keeps the pixels alive for the worker after this method has returned.
    auto pixels = std::make_shared<const platform::PixelImage>(std::move(*image));
    // A weak reference, so that a running recognition does not keep a dropped manager alive.
    std::weak_ptr<AreaCaptureManager> weak = weak_from_this();
    const std::uint64_t serial = gCaptureSerial;
    platform::dispatch()
        .globalQueue(platform::QualityOfService::userInitiated)
        .async([weak, pixels, rect, quartz, serial] {
            std::string error;
            auto observations =
                platform::capture().recognizeText(*pixels, recognitionRequest(), &error);
            if (!observations)
                LVLog::write([&error] { return "[AreaCapture] Text recognition failed: " + error; });
            // A failed recognition gives empty text rather than no result, so the completion still
            // receives the rectangle and the release point.
            std::string text = observations ? joinedText(std::move(*observations)) : "";
            platform::dispatch().mainQueue().async(
                [weak, text = std::move(text), rect, quartz, serial]() mutable {
                    auto self = weak.lock();
                    // `isCapturing` alone would not do: if capture 4 is cancelled and capture 5
                    // has started, the flag is true again, and only the serial shows that this
                    // text belongs to 4.
                    if (!self || serial != gCaptureSerial) return;
                    self->deliver(std::move(text), rect, quartz);
                });
        });
}

void AreaCaptureManager::updateScreenFocus(Point quartz) {
    const Point point{quartz.x, primaryHeight() - quartz.y};
    for (const auto& panel : panels) {
        const auto& window = panel->window();
        if (!panel->captureView->screen.frame.contains(point)) continue;
        // The key window and cursor areas are touched only when the pointer reaches another
        // screen, not at each move within one.
        if (!window->isKeyWindow()) {
            window->makeKeyWindow();
            platform::cursors().invalidateCursorRects(*window, *panel->captureView->view());
        }
        break;
    }
    platform::cursors().set(platform::Cursor::crosshair);
}

// With no capture running, finish does nothing and no completion is called, but the panels are
// still closed and the cursor is set back to the arrow.
void AreaCaptureManager::cancel() {
    closePanels();
    finish(std::nullopt);
}

// ---------------------------------------------------------------------------------------------
// The end

void AreaCaptureManager::deliver(std::string text, Rect rect, Point point) {
    if (!isCapturing) return;  // cancelled meanwhile: the cancel won
    isCapturing = false;
    isDragging = false;
    closePanels();
    // The completion is moved out and the state cleared before the call, so that it can start a
    // new capture from inside without having the new completion wiped afterwards.
    Completion completion = std::move(onComplete);
    onComplete = nullptr;
    if (completion) completion(AreaCaptureResult{std::move(text), rect, point});
}

void AreaCaptureManager::finish(std::optional<AreaCaptureResult> result) {
    // Whichever ending comes first clears the flag, so a capture's completion runs at most once.
    if (!isCapturing) return;
    isCapturing = false;
    isDragging = false;
    closePanels();
    Completion completion = std::move(onComplete);
    onComplete = nullptr;
    if (completion) completion(std::move(result));
}

// ---------------------------------------------------------------------------------------------
// Panels

void AreaCaptureManager::setupPanelsIfNeeded() {
    const auto screens = platform::screens().screens();
    bool reuse = panels.size() == screens.size();
    for (std::size_t i = 0; reuse && i < panels.size(); ++i) {
        const auto& window = panels[i]->window();
        // Panels are kept only if number, order and frames still match the screens. Plugging in a
        // display or changing its resolution rebuilds them all.
        reuse = window->screenIndex() == i && window->frame() == screens[i].frame;
    }
    if (reuse) return;
    for (const auto& panel : panels)
        panel->window()->orderOut();
    panels.clear();
    for (const auto& screen : screens)
        panels.push_back(AreaCapturePanel::make(screen));
}

void AreaCaptureManager::showPanels() {
    setupPanelsIfNeeded();
    // Has to be read before the activation below, which can make this program the frontmost one.
    previousApp = platform::workspace().frontmostApplication();
    platform::application().activateIgnoringOtherApps();
    const Point pointer = platform::screens().mouseLocation();
    for (const auto& panel : panels) {
        const auto& window = panel->window();
        window->orderFrontRegardless();
        // Both the pointer and the screen frames count from the bottom left here, so no flip is
        // needed, unlike in updateScreenFocus.
        if (panel->captureView->screen.frame.contains(pointer)) window->makeKeyWindow();
        platform::cursors().invalidateCursorRects(*window, *panel->captureView->view());
    }
    // The flag pairs each push with one pop, however often the panels are shown or closed.
    if (!isCursorPushed) {
        platform::cursors().push(platform::Cursor::crosshair);
        isCursorPushed = true;
    }
    platform::cursors().set(platform::Cursor::crosshair);
}

// Runs twice in one capture when finishDrag closes the panels and finish or deliver does so again.
// The cursor flag and the emptied `previousApp` keep the second run from popping another cursor or
// activating the application again.
void AreaCaptureManager::closePanels() {
    for (const auto& panel : panels) {
        panel->captureView->reset();
        panel->window()->orderOut();
    }
    if (isCursorPushed) {
        platform::cursors().pop();
        isCursorPushed = false;
    }
    platform::cursors().set(platform::Cursor::arrow);
    auto previous = std::exchange(previousApp, std::nullopt);
    if (previous && previous->bundleIdentifier != platform::application().bundleIdentifier())
        platform::workspace().activate(previous->processIdentifier);
}

// ---------------------------------------------------------------------------------------------
// Geometry and recognition

Point AreaCaptureManager::quartzToScreenViewPoint(Point quartz, const platform::Screen& screen) {
    // Flips first, then subtracts the screen's origin. With a primary height of 900 and a screen
    // at (1440, 100), Quartz (1500, 300) becomes (60, 500).
    return Point{quartz.x - screen.frame.minX(),
                 (primaryHeight() - quartz.y) - screen.frame.minY()};
}

platform::TextRecognitionRequest AreaCaptureManager::recognitionRequest() {
    platform::TextRecognitionRequest request;
    request.recognitionLevel = platform::TextRecognitionLevel::accurate;
    request.recognitionLanguages = {"ko-KR", "en-US"};
    request.usesLanguageCorrection = true;
    // One is enough, as joinedText uses only the first candidate.
    request.maximumCandidates = 1;
    return request;
}

std::string AreaCaptureManager::joinedText(
    std::vector<platform::RecognizedTextObservation> observations) {
    // Rows top to bottom, each left to right. A pairwise rule with a tolerance ("centres closer
    // than 0.02 share a row") is not transitive, and any sort over it, even an insertion sort,
    // then reads the same boxes differently in different input orders. Rows are formed once
    // instead: a box joins the current row while its centre lies within the tolerance below
    // that row's first (highest) box.
    std::stable_sort(observations.begin(), observations.end(),
                     [](const platform::RecognizedTextObservation& a,
                        const platform::RecognizedTextObservation& b) {
                         // The boxes' y axis points up, so the larger centre is the higher line
                         // and comes first.
                         return a.boundingBox.midY() > b.boundingBox.midY();
                     });
    const auto byLeftEdge = [](const platform::RecognizedTextObservation& a,
                               const platform::RecognizedTextObservation& b) {
        return a.boundingBox.minX() < b.boundingBox.minX();
    };
    for (auto row = observations.begin(); row != observations.end();) {
        const double rowCentre = row->boundingBox.midY();
        // Distance is measured from the row's first box, not from the previous one: centres 0.90,
        // 0.885 and 0.87 give a row of two and a new row, since 0.87 lies 0.03 below 0.90. The
        // first box is at distance 0 from itself, so a row is never empty and the loop advances.
        auto end = std::find_if(row, observations.end(), [&](const auto& o) {
            return rowCentre - o.boundingBox.midY() > lineOrderTolerance;
        });
        std::stable_sort(row, end, byLeftEdge);
        row = end;
    }
    std::string text;
    bool first = true;
    for (const auto& o : observations) {
        // A box without candidates is skipped before the separator is added, so it leaves no blank
        // line.
        if (o.topCandidates.empty()) continue;
        if (!first) text += '\n';
        text += o.topCandidates.front();
        first = false;
    }
    return text;
}

}  // namespace lv
