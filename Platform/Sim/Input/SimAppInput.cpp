// How the simulated applications take the events that come through the stream.

#include <algorithm>

#include "Platform/KeyCodes.hpp"
#include "Platform/Sim/Apps/SimWebArea.hpp"
#include "Platform/Sim/Desktop/SimDesktop.hpp"
#include "Platform/Sim/Input/SimKeys.hpp"
#include "Platform/Sim/Text/Unicode.hpp"

namespace lv::sim {

using platform::Event;
using platform::EventType;
using platform::EventFlags::alternate;
using platform::EventFlags::command;
using platform::EventFlags::control;

namespace {

std::int64_t caretIndexAt(SimTextElement& text, Point p) {
    return text.layout().indexAt(Point{p.x - text.frame.origin.x, p.y - text.frame.origin.y});
}

// The editable element of a page that holds `element`, or nothing.
std::shared_ptr<SimWebElement> editableWebAncestor(const std::shared_ptr<SimElement>& element) {
    for (auto up = element; up; up = up->parentElement())
        if (auto web = std::dynamic_pointer_cast<SimWebElement>(up);
            web && !std::dynamic_pointer_cast<SimWebArea>(up) && web->isTextEntry())
            return web;
    return nullptr;
}

// Backspace: the selection goes, or the character before the caret.
void deleteBackward(const std::shared_ptr<SimElement>& element) {
    Range* selection = nullptr;
    if (auto* native = dynamic_cast<SimTextElement*>(element.get()))
        selection = &native->selectedRange;
    else if (auto* web = dynamic_cast<SimWebElement*>(element.get()))
        selection = &web->selectedRange;
    if (!selection) return;
    if (selection->length == 0 && selection->location > 0)
        *selection = Range{selection->location - 1, 1};
    element->paste(u"");
}

}  // namespace

void SimDesktop::receive(const Event& event) {
    switch (event.type) {
        case EventType::leftMouseDown: {
            pressed_.reset();
            auto hit = hitTest(event.location);
            if (!hit) return;
            // A click on another application's window brings that application forward.
            if (app(hit->pid) && frontmostPid != hit->pid) activate(hit->pid);
            SimApp* owner = app(hit->pid);
            if (auto text = std::dynamic_pointer_cast<SimTextElement>(hit)) {
                if (owner) owner->focus(text);
                pressIndex_ = caretIndexAt(*text, event.location);
                text->selectedRange = Range{pressIndex_, 0};
                pressed_ = text;
            } else if (auto web = editableWebAncestor(hit)) {
                if (auto area = web->webArea()) area->focus(web);
            }
            return;
        }
        case EventType::leftMouseDragged:
        case EventType::leftMouseUp: {
            // A drag from a press in a field selects what lies between.
            if (auto text = std::dynamic_pointer_cast<SimTextElement>(pressed_)) {
                const std::int64_t at = caretIndexAt(*text, event.location);
                text->selectedRange = Range{std::min(pressIndex_, at),
                                            std::max(pressIndex_, at) - std::min(pressIndex_, at)};
            }
            if (event.type == EventType::leftMouseUp) pressed_.reset();
            return;
        }
        case EventType::keyDown: {
            if (!frontmostPid) return;
            SimApp* front = app(*frontmostPid);
            if (!front || front->terminated) return;
            auto focused = front->keyTarget();
            if (!focused) return;
            const auto code =
                std::uint16_t(event.field(platform::EventField::keyboardEventKeycode));
            const auto held = event.flags & (command | control | alternate);
            if (held == command && code == platform::keyCode::v) {
                pasteIntoFrontmost();
                return;
            }
            if (held) return;  // shortcuts this application does not know
            if (code == platform::keyCode::deleteKey) {
                deleteBackward(focused);
                return;
            }
            if (auto key = keyWithCode(code); key && key->character) {
                std::u16string typed(1, key->character);
                if (event.flags & platform::EventFlags::shift)
                    std::transform(typed.begin(), typed.end(), typed.begin(), [](char16_t c) {
                        return c >= u'a' && c <= u'z' ? char16_t(c - u'a' + u'A') : c;
                    });
                focused->paste(typed);
            }
            return;
        }
        case EventType::scrollWheel: {
            auto hit = hitTest(event.location);
            if (!hit) return;
            SimApp* owner = app(hit->pid);
            if (!owner) return;
            const bool continuous =
                event.field(platform::EventField::scrollWheelEventIsContinuous) != 0;
            const std::int64_t lines =
                continuous ? event.field(platform::EventField::scrollWheelEventPointDeltaAxis1) / 10
                           : event.field(platform::EventField::scrollWheelEventDeltaAxis1);
            owner->scrolledLines += lines;
            return;
        }
        default:
            return;
    }
}

std::vector<SimApp*> SimDesktop::applications() {
    std::vector<SimApp*> out;
    for (auto& a : apps_)
        out.push_back(a.get());
    return out;
}

std::vector<SimApp*> SimDesktop::applicationsFrontFirst() {
    std::vector<SimApp*> out;
    if (frontmostPid)
        if (SimApp* a = app(*frontmostPid)) out.push_back(a);
    for (auto& a : apps_)
        if (std::find(out.begin(), out.end(), a.get()) == out.end()) out.push_back(a.get());
    return out;
}

bool SimDesktop::naturalScrolling() {
    auto value = services().defaults->globalObject("com.apple.swipescrolldirection");
    if (!value) return true;
    if (const bool* b = value->template get<bool>()) return *b;
    if (const std::int64_t* n = value->template get<std::int64_t>()) return *n != 0;
    return true;
}

}  // namespace lv::sim
