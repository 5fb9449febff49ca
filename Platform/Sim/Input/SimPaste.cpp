#include "Platform/Sim/Desktop/SimDesktop.hpp"
#include "Platform/Sim/Text/Unicode.hpp"

namespace lv::sim {

std::shared_ptr<SimElement> SimApp::keyTarget() const {
    std::shared_ptr<SimElement> target = focusedElement();
    if (auto it = element->values.find("AXFocusedUIElement"); it != element->values.end())
        if (auto handle = it->second.asElement()) target = simElement(*handle);
    return target;
}

// A posted Command-V reaches the frontmost application, which pastes by itself: the
// pasteboard's text replaces the selection of its focused field. Nothing focused, nothing
// editable or an empty pasteboard: the key does nothing, and nobody is told.
void SimDesktop::pasteIntoFrontmost() {
    if (!frontmostPid) return;
    SimApp* front = app(*frontmostPid);
    if (!front || front->terminated) return;
    auto target = front->keyTarget();
    const auto text = pasteboardString();
    if (!target || !text || text->empty()) return;
    target->paste(toUtf16(*text));
}

void SimDesktop::notifyActivation(std::optional<pid_t> pid) {
    std::vector<platform::Workspace::ActivationObserver> observers;
    {
        std::lock_guard lock(activationMutex_);
        for (auto& [token, observer] : activationObservers_)
            observers.push_back(observer);
    }
    if (observers.empty()) return;
    std::optional<platform::RunningApplication> named;
    // Called as the application comes to the front, so the front names it (this program too).
    if (pid && !activationWithoutApplication) named = services().workspace->frontmostApplication();
    dispatch_->mainQueue().async([observers = std::move(observers), named] {
        for (auto& observer : observers)
            observer(named);
    });
}

}  // namespace lv::sim
