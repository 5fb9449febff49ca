#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "App/AppDelegate.hpp"
#include "Core/FeedbackManager.hpp"
#include "Core/PreferencesManager.hpp"
#include "Core/Utf16.hpp"
#include "Platform/Sim/Apps/SimWebArea.hpp"
#include "Support/SimTest.hpp"
#include "UI/Overlay/Overlay.hpp"

namespace lv::test {

// A desktop with the self-check page open in Chrome (frontmost) and a native editor, and the
// application delegate running on it. Keys and the pointer are set on the session and the
// delegate is driven through its own entry points, as the event tap drives it.
class AppCoreTest : public SimTest {
protected:
    static constexpr std::uint64_t kCommand = platform::EventFlags::command;
    static constexpr std::uint64_t kShift = platform::EventFlags::shift;
    static constexpr std::uint64_t kOption = platform::EventFlags::alternate;
    static constexpr std::uint64_t kControl = platform::EventFlags::control;

    AppCoreTest() {
        auto& prefs = PreferencesManager::shared();
        prefs.registerDefaults();
        prefs.reload();
        FeedbackManager::resetSharedForTesting();

        chrome = &sim().addApplication("com.google.Chrome", "Google Chrome");
        page = sim::loadWebPage(*chrome,
                                std::filesystem::path(LV_SOURCE_DIR) / "Tests/Fixtures/chrome.html",
                                Rect(0, 25, 1440, 875));
        editor = &sim().addApplication("com.apple.TextEdit", "TextEdit");
        auto window = editor->addWindow("Notes", Rect(100, 100, 700, 400));
        field = window->add(sim::makeTextElement("AXTextArea", Rect(120, 140, 660, 200),
                                                 u"The quick brown fox jumps. A second sentence "
                                                 u"follows it. And a third."));
        field->settableAttributes = {"AXValue", "AXSelectedTextRange", "AXSelectedText",
                                     "AXFocused"};
        editor->focus(field);

        delegate = std::make_shared<AppDelegate>();
        delegate->observeApplicationActivation();
        front(*chrome);
    }
    ~AppCoreTest() override {
        delegate.reset();
        run();
        PreferencesManager::shared().onPreferencesChanged = nullptr;
        PreferencesManager::shared().reload();
    }

    void run() { sim().dispatch().runUntilIdle(); }
    void advance(double seconds) { sim().dispatch().advance(seconds); }
    void front(const sim::SimApp& app) {
        sim().activate(app.pid);
        run();
    }

    // Modifiers go down or up as the dispatcher reports them: the timer starts or stops.
    void hold(std::uint64_t flags) {
        sim().modifierFlags = flags;
        if (flags & ModifierMask::hover)
            delegate->startActiveTimer();
        else
            delegate->stopActiveTimer();
    }
    // A pointer move: one tick at the new location.
    void moveTo(Point p) {
        sim().mouseLocation = p;
        delegate->tick(p);
    }
    // Moves and lets the lookup finish.
    void hoverAt(Point p) {
        moveTo(p);
        run();
    }

    Point at(std::u16string_view text) {
        auto p = page->centerOfText(text);
        EXPECT_TRUE(p) << toUtf8(text);
        return p.value_or(Point{});
    }
    Point inField(std::int64_t index) {
        const Rect box = field->layout().boxOf(index);
        return Point{field->frame.minX() + box.midX(), field->frame.minY() + box.midY()};
    }

    const std::vector<Rect>& shown() { return delegate->overlay->visibleRects(); }
    std::string shownKey() { return delegate->overlay->selectionKey().value_or(""); }
    std::string keyOf(pid_t pid, const char* text) { return std::to_string(pid) + ":" + text; }
    std::u16string targetText() { return delegate->target ? delegate->target->text : u""; }

    // What the paste preview and the pill show now; nothing when they are not on screen.
    static std::optional<std::string> previewText(HighlightOverlayController& feedback) {
        const auto& window = feedback.pastePreviewWindow();
        if (!window || !window->isVisible() || !feedback.pastePreviewPill()) return std::nullopt;
        return feedback.pastePreviewPill()->textLabel()->stringValue();
    }
    std::optional<std::string> pillText() {
        auto& feedback = delegate->overlay->feedbackController();
        const auto& window = feedback.pillWindow();
        if (!window || !window->isVisible() || !feedback.copiedPill()) return std::nullopt;
        return feedback.copiedPill()->textLabel()->stringValue();
    }
    void clearPill() { delegate->overlay->feedbackController().hideCopiedPill(); }

    sim::SimApp* chrome = nullptr;
    sim::SimApp* editor = nullptr;
    std::shared_ptr<sim::SimWebArea> page;
    std::shared_ptr<sim::SimTextElement> field;
    std::shared_ptr<AppDelegate> delegate;
};

}  // namespace lv::test
