// How the simulated applications take the events that come through the stream.

#include <algorithm>
#include <utility>

#include "Platform/KeyCodes.hpp"
#include "Platform/Sim/Apps/SimWebArea.hpp"
#include "Platform/Sim/Desktop/SimDesktop.hpp"
#include "Platform/Sim/Input/SimKeys.hpp"
#include "Platform/Sim/Screen/ScreenSpace.hpp"
#include "Platform/Sim/Screen/SimHosting.hpp"
#include "Platform/Sim/Text/Unicode.hpp"

namespace lv::sim {

using platform::Event;
using platform::EventType;
using platform::EventFlags::alternate;
using platform::EventFlags::command;
using platform::EventFlags::control;

namespace {

std::int64_t caretIndexAt(SimTextElement& text, Point p) {
    return text.indexAt(p);
}

// The editable element of a page that holds `element`, or nothing.
std::shared_ptr<SimWebElement> editableWebAncestor(const std::shared_ptr<SimElement>& element) {
    // The walk starts at the element itself and stops at the nearest match. The web area is passed
    // over even if it takes text, so a click on plain page content finds nothing.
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
    // With the caret at 5 and nothing selected, the range becomes {4, 1}, and pasting an empty
    // string over it removes that unit. At location 0 the range stays empty.
    if (selection->length == 0 && selection->location > 0)
        *selection = Range{selection->location - 1, 1};
    element->paste(u"");
}

}  // namespace

namespace {

// A point in a window's content, top-left origin, from a global one.
Point inContent(const SimWindow& window, Point global, const ScreenSpace& space) {
    const Point origin = space.contentTopLeft(window.frame(), window.contentHeight());
    return Point{global.x - origin.x, global.y - origin.y};
}

// A point from a window's top-left corner (its title bar's), from a global one.
Point fromWindowTopLeft(const SimWindow& window, Point global, const ScreenSpace& space) {
    const Point origin = space.flipped(window.frame()).origin;
    return Point{global.x - origin.x, global.y - origin.y};
}

// Gives null for a window without content, or with content that has no hosting, so callers must
// test the result.
SimHosting* hostingOf(const SimWindow& window) {
    const auto content = window.contentView();
    return content ? simHosting(content.get()) : nullptr;
}

// The item of a menu tree with this key equivalent and exactly these modifiers.
const platform::MenuItem* itemForKey(const platform::Menu& menu, char16_t key,
                                     std::uint64_t modifiers) {
    // The search goes depth first and the first match wins. A submenu is searched before its own
    // item is tested, even when that item is disabled.
    for (const auto& item : menu.items) {
        if (item.submenu)
            if (auto* found = itemForKey(*item.submenu, key, modifiers)) return found;
        if (item.isSeparator || !item.enabled || item.keyEquivalent.size() != 1) continue;
        char16_t wanted = char16_t(item.keyEquivalent[0]);
        std::uint64_t mask = item.keyEquivalentModifierMask;
        // An upper-case key equivalent asks for Shift.
        if (wanted >= u'A' && wanted <= u'Z') {
            // "Z" with a command mask thus becomes z with command and shift, which is the form the
            // pressed key arrives in.
            wanted = char16_t(wanted - u'A' + u'a');
            mask |= platform::EventFlags::shift;
        }
        if (wanted == key && mask == modifiers) return &item;
    }
    return nullptr;
}

}  // namespace

// Walks the windows from front to back and returns the first that holds the point. Windows that
// ignore the mouse or are nearly transparent let the click through to what lies behind. Frames are
// flipped first, because the point is measured from the top left.
std::shared_ptr<SimWindow> SimDesktop::programWindowAt(Point point) {
    const auto space = ScreenSpace::ofPrimary(screens_);
    const auto shown = windows().visibleWindowsBackToFront();
    for (auto it = shown.rbegin(); it != shown.rend(); ++it) {
        const SimWindow& w = **it;
        if (w.ignoresMouseEvents() || w.alphaValue() <= 0.01) continue;
        if (space.flipped(w.frame()).contains(point)) return *it;
    }
    return nullptr;
}

// True means that a menu item matched, even if its selector does nothing here; false means that no
// enabled item has this key with exactly these modifiers.
bool SimDesktop::performKeyEquivalent(const Event& event) {
    if (!mainMenu) return false;
    const auto code = std::uint16_t(event.field(platform::EventField::keyboardEventKeycode));
    const auto key = keyWithCode(code);
    if (!key || !key->character) return false;
    // Other flag bits are masked off, since itemForKey compares modifiers for equality and one
    // extra bit would prevent a match.
    const std::uint64_t modifiers =
        event.flags & (command | alternate | control | platform::EventFlags::shift);
    const platform::MenuItem* item = itemForKey(*mainMenu, key->character, modifiers);
    if (!item) return false;
    if (item->action) {
        // The copy keeps the callable alive if running it replaces the menu that owns the item.
        auto action = item->action;
        action();
    } else if (item->selector == "terminate:") {
        services().application->terminate();
    } else if (item->selector == "performClose:") {
        // The key window closes when it has a close button; without one, or without a key
        // window, the item is disabled and the system beeps.
        std::shared_ptr<SimWindow> key;
        // This key is a window and hides the keystroke of the same name above.
        for (const auto& w : windows().visibleWindowsBackToFront())
            if (w->isKeyWindow()) key = w;
        if (key && (key->styleMask() & platform::WindowStyle::closable))
            key->close();
        else
            services().sound->beep();
    }
    // Other selectors find no responder that takes them in this program's windows.
    return true;
}

// Each window with hosting is told either the pointer's place in its content or nothing, so the
// window the pointer has left drops its hover. While a menu is open only the menu is told, which
// is why receive calls this again after closing one.
void SimDesktop::pointerMoved(Point point) {
    const auto space = ScreenSpace::ofPrimary(screens_);
    const auto under = programWindowAt(point);
    const auto menu = windows().menuWindow();
    for (const auto& window : windows().visibleWindowsBackToFront()) {
        if (menu && window != menu) continue;
        if (auto* hosting = hostingOf(*window))
            hosting->hoverAt(window == under
                                 ? std::optional<Point>(inContent(*window, point, space))
                                 : std::nullopt);
    }
}

// Works in two stages. The first switch serves the program's own windows and returns once it has
// handled the event; a break there passes the event on to the second switch, which plays the part
// of the other applications. Moves and keys for the program itself depend on that order.
void SimDesktop::receive(const Event& event) {
    // The program's own windows take the button where they lie; the click brings it forward.
    const auto space = ScreenSpace::ofPrimary(screens_);
    const auto menu = windows().menuWindow();
    switch (event.type) {
        case EventType::mouseMoved:
            pointerMoved(event.location);
            break;
        case EventType::leftMouseDown:
            // A click where the program has no window also counts as outside, because null differs
            // from the menu.
            if (menu && programWindowAt(event.location) != menu) {
                // A click outside an open menu closes it and goes no further.
                windows().closeMenu();
                pointerMoved(event.location);
                return;
            }
            if (auto window = programWindowAt(event.location)) {
                // Forgets a press in another application's text field, so that a later drag cannot
                // go on changing its selection.
                pressed_.reset();
                // Later drags and the release go to this window even when the pointer has left it.
                // It is held weakly: if it is gone by then, those events fall through to the
                // second switch.
                programPressed_ = window;
                if (frontmostPid != ownPid) activate(ownPid);
                // Windows without a title bar, such as pop-ups, take the press but do not become
                // the key window.
                if (window->styleMask() & platform::WindowStyle::titled) window->makeKeyWindow();
                // The title bar's buttons act when the button comes up over the one pressed.
                titleButtonPressed_ =
                    window->titleButtonAt(fromWindowTopLeft(*window, event.location, space));
                if (titleButtonPressed_) return;
                if (auto* hosting = hostingOf(*window))
                    hosting->pressAt(inContent(*window, event.location, space));
                return;
            }
            break;
        case EventType::leftMouseDragged:
        case EventType::leftMouseUp:
            if (auto window = programPressed_.lock()) {
                const Point at = inContent(*window, event.location, space);
                if (event.type == EventType::leftMouseDragged) {
                    if (titleButtonPressed_) return;
                    if (auto* hosting = hostingOf(*window)) hosting->dragTo(at);
                    // With a menu open, dragging also moves the hover over its items, since the
                    // press itself belongs to the control that opened it.
                    if (menu) pointerMoved(event.location);
                    return;
                }
                programPressed_.reset();
                // The exchange clears the pressed button and hands back the old one, so the state
                // is already reset when the window closes or miniaturizes.
                if (const auto button = std::exchange(titleButtonPressed_, std::nullopt)) {
                    const Point up = fromWindowTopLeft(*window, event.location, space);
                    // Off the buttons titleButtonAt gives no value, which never equals the pressed
                    // one, so sliding away before letting go cancels the action.
                    if (window->titleButtonAt(up) == button) {
                        if (*button == SimWindow::TitleButton::close)
                            window->close();
                        else
                            window->miniaturize();
                    }
                    pointerMoved(event.location);
                    return;
                }
                if (menu && window != menu && programWindowAt(event.location) == menu) {
                    // Pressed on a pop-up control and let go over its menu: the item there is
                    // chosen.
                    if (auto* items = hostingOf(*menu))
                        items->clickAt(inContent(*menu, event.location, space));
                } else if (auto* hosting = hostingOf(*window)) {
                    hosting->releaseAt(at);
                }
                pointerMoved(event.location);
                return;
            }
            break;
        case EventType::keyDown:
            // While the program is frontmost its keys end here, whether or not a menu item
            // matched, so none are typed into another application.
            if (frontmostPid == ownPid) {
                if (menu) {
                    // An open menu takes the keys; Esc closes it.
                    if (event.field(platform::EventField::keyboardEventKeycode) ==
                        platform::keyCode::escape) {
                        windows().closeMenu();
                        pointerMoved(event.location);
                    }
                    return;
                }
                performKeyEquivalent(event);
                return;
            }
            break;
        default:
            break;
    }
    switch (event.type) {
        case EventType::leftMouseDown: {
            pressed_.reset();
            auto hit = hitTest(event.location);
            // A click on empty desktop leaves the frontmost application and its focus as they
            // were.
            if (!hit) return;
            // A click on another application's window brings that application forward.
            if (app(hit->pid) && frontmostPid != hit->pid) activate(hit->pid);
            SimApp* owner = app(hit->pid);
            if (auto text = std::dynamic_pointer_cast<SimTextElement>(hit)) {
                if (owner) owner->focus(text);
                // pressIndex_ is the fixed end of the selection: drags move the other end and
                // measure from here.
                pressIndex_ = caretIndexAt(*text, event.location);
                text->selectedRange = Range{pressIndex_, 0};
                pressed_ = text;
            } else if (auto web = editableWebAncestor(hit)) {
                // A page's field gets focus through its web area; pressed_ stays empty, so a drag
                // from it selects nothing.
                if (auto area = web->webArea()) area->focus(web);
            }
            return;
        }
        case EventType::leftMouseDragged:
        case EventType::leftMouseUp: {
            // A drag from a press in a field selects what lies between.
            if (auto text = std::dynamic_pointer_cast<SimTextElement>(pressed_)) {
                const std::int64_t at = caretIndexAt(*text, event.location);
                // The smaller index comes first so that the length is not negative. A press at 7
                // dragged to 3 gives {3, 4}; dragged on to 9 it gives {7, 2}.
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
            // Shift is left out of held, so command with shift and v pastes as well, and shifted
            // letters still reach the typing code below.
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
            // Keys without a character, and codes that keyWithCode does not know, type nothing.
            if (auto key = keyWithCode(code); key && key->character) {
                std::u16string typed(1, key->character);
                if (event.flags & platform::EventFlags::shift)
                    std::transform(typed.begin(), typed.end(), typed.begin(), [](char16_t c) {
                        // Only a to z change with Shift; other characters are typed as they are.
                        return c >= u'a' && c <= u'z' ? char16_t(c - u'a' + u'A') : c;
                    });
                focused->paste(typed);
            }
            return;
        }
        case EventType::scrollWheel: {
            // The program's own window under the pointer takes the wheel: its scroll views
            // move by the event's point delta.
            if (auto window = programWindowAt(event.location)) {
                if (auto* hosting = hostingOf(*window))
                    hosting->scrollWheel(
                        inContent(*window, event.location, space),
                        double(event.field(platform::EventField::scrollWheelEventPointDeltaAxis1)));
                return;
            }
            auto hit = hitTest(event.location);
            if (!hit) return;
            SimApp* owner = app(hit->pid);
            if (!owner) return;
            const bool continuous =
                event.field(platform::EventField::scrollWheelEventIsContinuous) != 0;
            // A continuous device reports points, and ten of them make a line. The division drops
            // the remainder toward zero, so 25 gives 2 and -9 gives 0. A wheel with steps already
            // reports lines.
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

// The pointers are borrowed from apps_ and hold only while their entries stay there.
std::vector<SimApp*> SimDesktop::applications() {
    std::vector<SimApp*> out;
    for (auto& a : apps_)
        out.push_back(a.get());
    return out;
}

// The frontmost application leads and the rest follow in the order of apps_. The search keeps it
// from being listed twice: with A, B, C and B in front, the result is B, A, C.
std::vector<SimApp*> SimDesktop::applicationsFrontFirst() {
    std::vector<SimApp*> out;
    if (frontmostPid)
        if (SimApp* a = app(*frontmostPid)) out.push_back(a);
    for (auto& a : apps_)
        if (std::find(out.begin(), out.end(), a.get()) == out.end()) out.push_back(a.get());
    return out;
}

// The setting may be stored as a boolean or as an integer, where nonzero means on. A missing value
// or one of another type counts as on.
bool SimDesktop::naturalScrolling() {
    auto value = services().defaults->globalObject("com.apple.swipescrolldirection");
    if (!value) return true;
    if (const bool* b = value->template get<bool>()) return *b;
    if (const std::int64_t* n = value->template get<std::int64_t>()) return *n != 0;
    return true;
}

}  // namespace lv::sim
