/*
 * Keeps the cursor shown now, the stack of pushed ones and one cursor rectangle per view.
 * Registering a rectangle changes nothing on screen; the cursor follows when the rectangles are
 * invalidated with the pointer inside.
 */
#include "Platform/Sim/Desktop/SimDesktop.hpp"
#include "Platform/Sim/Screen/ScreenSpace.hpp"
#include "Platform/Sim/Screen/SimCapture.hpp"

namespace lv::sim {

using platform::Cursor;

void SimCapture::push(Cursor c) {
    cursorStack.push_back(c);
    cursor = c;
}

void SimCapture::pop() {
    if (cursorStack.empty()) return;
    cursorStack.pop_back();
    // After push A, push B and set C, a pop shows A: set() leaves the stack alone. With nothing
    // pushed, a pop keeps the cursor as it is.
    cursor = cursorStack.empty() ? Cursor::arrow : cursorStack.back();
}

void SimCapture::set(Cursor c) {
    cursor = c;
}

void SimCapture::setCursorRect(const platform::View& view, Rect rect, Cursor c) {
    // A second rectangle for the same view replaces the first.
    cursorRects_[&view] = {rect, c};
}

void SimCapture::invalidateCursorRects(const platform::Window& window, const platform::View& view) {
    ++cursorRectInvalidations;
    if (!window.isVisible() || !window.isKeyWindow()) return;
    const auto it = cursorRects_.find(&view);
    if (it == cursorRects_.end()) return;
    // The pointer in the window's coordinates (y up from its bottom-left corner).
    const Point pointer = ScreenSpace::ofPrimary(desktop_.services().screens->screens())
                              .flipped(desktop_.mouseLocation);
    const Rect frame = window.frame();
    const Point inWindow{pointer.x - frame.minX(), pointer.y - frame.minY()};
    if (it->second.first.contains(inWindow)) cursor = it->second.second;
}

}  // namespace lv::sim
