/*
 * Drives an area capture from key and mouse events through to the pill on the simulated screen.
 * The constructor puts one line of text in the active app and launches the delegate; `key` and
 * `mouse` feed its tap callback, `captureTheLine` joins them into one capture, and `pill` reads
 * the windows back. Preferences and defaults outlive a test, so the destructor sets them again for
 * the next one.
 */
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "App/AppDelegate.hpp"
#include "Core/FeedbackManager.hpp"
#include "Core/PreferencesManager.hpp"
#include "Features/AreaCapture/AreaCaptureManager.hpp"
#include "Platform/Sim/Session/ProgramScreen.hpp"
#include "Support/SimTest.hpp"
#include "Support/TapEvents.hpp"

namespace lv::test {

using platform::Event;
using platform::EventType;
using platform::EventFlags::command;
using platform::EventFlags::shift;
namespace Field = platform::EventField;

constexpr std::int64_t kKey2 = 19;
constexpr std::int64_t kKeypad2 = 84;
constexpr std::int64_t kEscape = 53;

// A launched program over an editor that shows one line in large type; events reach the tap
// callback as the system sends them.
class AreaCaptureTest : public SimTest {
protected:
    AreaCaptureTest() {
        auto& prefs = PreferencesManager::shared();
        prefs.registerDefaults();
        prefs.reload();
        FeedbackManager::resetSharedForTesting();
        auto& app = sim().addApplication("com.apple.Preview", "Preview");
        field =
            sim::makeTextElement("AXStaticText", Rect(120, 140, 760, 80), u"Recognise this line");
        field->setFont(sim::TextStyle{"Liberation Sans", 32});
        app.addWindow("Scan", Rect(100, 100, 800, 300))->add(field);
        sim().activate(app.pid);
        platform::defaults().set("hasSeenWelcome", platform::PropertyValue(true));
        delegate = std::make_shared<AppDelegate>();
        delegate->applicationDidFinishLaunching();
        run();
    }
    ~AreaCaptureTest() override {
        // The delegate goes first and the queue is drained, so that work still pending runs before
        // the shared preferences change.
        delegate.reset();
        run();
        PreferencesManager::shared().onPreferencesChanged = nullptr;
        // Written before the reload below, so a test that turned either switch off does not pass
        // that on.
        platform::defaults().set(DefaultsKey::feedback, true);
        platform::defaults().set(DefaultsKey::enabled, true);
        PreferencesManager::shared().reload();
    }

    void run() { sim().dispatch().runUntilIdle(); }
    bool capturing() { return AreaCaptureManager::shared().isCapturing; }

    // Answers whether the program consumed the event.
    bool send(Event e) { return deliverToTap(sim(), delegate.get(), std::move(e)); }
    // Three events: modifiers down, key down, modifiers up. No key-up is sent, and the answer is
    // the key-down's alone.
    bool key(std::int64_t code, std::uint64_t flags, bool autorepeat = false) {
        send(Event{EventType::flagsChanged, flags});
        Event e{EventType::keyDown};
        e.fields[Field::keyboardEventKeycode] = code;
        if (autorepeat) e.fields[Field::keyboardEventAutorepeat] = 1;
        const bool consumed = send(e);
        send(Event{EventType::flagsChanged, 0});
        return consumed;
    }
    bool mouse(EventType type, Point at) {
        // The event is built from its type alone, so the pointer must be in place before it is
        // sent.
        sim().eventStream().setPointer(at);
        return send(Event{type});
    }
    // Command-Shift-2, a drag over the field's first line, and the reading through to its end.
    void captureTheLine() {
        key(kKey2, platform::EventFlags::command | platform::EventFlags::shift);
        // Starts 10 points left of and 15 above the field's corner (120, 140), and ends 580 by 75
        // points inside it.
        mouse(EventType::leftMouseDown, {110, 125});
        mouse(EventType::leftMouseUp, {700, 215});
        run();
    }
    std::optional<std::string> pill() {
        return sim::ProgramScreen::read(sim().windows(), screenSpace()).pill;
    }

    std::shared_ptr<sim::SimTextElement> field;
    std::shared_ptr<AppDelegate> delegate;
};

}  // namespace lv::test
