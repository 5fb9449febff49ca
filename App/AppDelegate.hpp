#pragma once

#include <sys/types.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>

#include "Accessibility/AccessibilityReader.hpp"
#include "Accessibility/SelectionUnit.hpp"
#include "Accessibility/TextTarget.hpp"
#include "App/MenuBarController.hpp"
#include "Core/PreferencesManager.hpp"
#include "Features/AreaCapture/AreaCaptureResult.hpp"
#include "Features/Selection/ActionMode.hpp"
#include "Features/Selection/MultiCollectManager.hpp"
#include "Features/Selection/ScrollExpansionManager.hpp"
#include "Platform/Application.hpp"
#include "Platform/Dispatch.hpp"
#include "Platform/Events.hpp"
#include "Platform/Workspace.hpp"
#include "UI/Views/Settings/SettingsTab.hpp"

namespace lv {

class Overlay;

// Modifier masks of the event flags.
namespace ModifierMask {
// Shift, Option and Command: whether a selection modifier is held at all.
inline constexpr std::uint64_t hover = 0x1A0000;
// Shift, Control, Option and Command: exact combinations.
inline constexpr std::uint64_t all = 0x1E0000;
}  // namespace ModifierMask

enum class MouseButton { left, right };

// The buttons whose press the program took, each owing its release: a right press taken while a
// taken left press is still down keeps the two releases apart.
class OwedReleases {
public:
    void add(MouseButton button) { bits_ |= bit(button); }
    // Whether `button` owed its release; it owes none after.
    bool take(MouseButton button) {
        const bool owed = (bits_ & bit(button)) != 0;
        bits_ &= std::uint8_t(~bit(button));
        return owed;
    }

private:
    static std::uint8_t bit(MouseButton button) { return std::uint8_t(1u << int(button)); }
    std::uint8_t bits_ = 0;
};

// The application's whole state between events: the managers it owns, the hover timer, the
// worker queue, the highlighted target and the flags and times that the event dispatcher, the
// hover loop and the actions share. Lives for the whole process; everything runs on the main
// thread except the jobs on `worker`, which never hold the delegate: they get the reader and
// the counter they need.
class AppDelegate : public platform::ApplicationDelegate,
                    public std::enable_shared_from_this<AppDelegate> {
public:
    AppDelegate();
    ~AppDelegate();
    AppDelegate(const AppDelegate&) = delete;
    AppDelegate& operator=(const AppDelegate&) = delete;

    // --- State, in declaration order ---------------------------------------------------------

    // The session's event tap; none until the Accessibility permission allows one.
    std::shared_ptr<platform::EventTap> tap;

    std::shared_ptr<platform::Timer> timer;  // the hover timer, while a hover modifier is held
    MenuBarController menuBar;
    PreferencesManager& preferences;
    MultiCollectManager multiCollect;
    ScrollExpansionManager scrollExpansion;
    // Shared with the worker's jobs so that a job never has to keep the delegate alive.
    std::shared_ptr<AccessibilityReader> reader;
    std::shared_ptr<platform::DispatchQueue> worker;  // serial: hover lookups and cuts
    std::unique_ptr<Overlay> overlay;

    std::optional<TextTarget> target;
    Point lastPoint{-1, -1};
    std::optional<SelectionUnit> lastUnit;
    // Every reset, unit change, capture start and modifier release adds 1; a lookup result or
    // a cut applies only while the value taken when its work began still holds. Read by the
    // worker during a cut, hence atomic and shared.
    const std::shared_ptr<std::atomic<std::int64_t>> generation =
        std::make_shared<std::atomic<std::int64_t>>(0);
    bool busy = false;  // a hover lookup is in flight
    bool cutInProgress = false;
    Point resolvedPoint{-1, -1};
    double lastSelectionCheck = kDistantPast;
    double targetUpdatedAt = kDistantPast;
    // The buttons whose press was consumed: each one's next release is dropped with it.
    OwedReleases consumeUp;
    ActionMode currentMode = ActionMode::copy;
    double lastPasteTime = kDistantPast;
    bool pasteSuppressHover = false;
    bool copySuppressHover = false;
    double lastTypingTime = kDistantPast;
    Point lastTypingPoint{0, 0};
    std::optional<double> optionHoldStart;
    std::optional<platform::RunningApplication> cachedFrontmostApp;
    std::int64_t cachedClipboardChangeCount = -1;
    std::optional<std::string> cachedClipboardPreview;

    // --- Application ---------------------------------------------------------------------------

    // The launch: the main menu, settings, the status-bar item, the event tap and the activation
    // observer.
    void applicationDidFinishLaunching() override;
    // Built afresh each time the Dock icon's menu opens: the enable switch.
    std::optional<platform::Menu> applicationDockMenu() override;
    // A click on the Dock icon of the running program opens the settings at General.
    bool applicationShouldHandleReopen(bool hasVisibleWindows) override;
    // Opens the settings window at a page; its closing retries the tap and rebuilds the menu.
    void showSettings(SettingsTab tab);
    // The page "--tab NAME" names (any case); General without a name or for an unknown one.
    static SettingsTab requestedSettingsTab(const std::vector<std::string>& arguments);
    void handlePreferencesChanged();
    // Reloads the settings; switching the program off ends whatever selection it holds.
    void reloadPreferences();
    // The enable toggle of the status-bar and Dock menus.
    void toggleEnabled();
    // The menu bar's menus while the program is active (English only, as the system's own items).
    static platform::Menu mainMenu();
    void rebuildStatusMenu();

    // --- Event tap -----------------------------------------------------------------------------

    // Creates and installs the tap once the permission allows it; rebuilds the status menu.
    void startTap();
    static platform::EventMask tapMask();
    // The tap's callback; the user info is the delegate. Drops what the dispatcher consumes.
    static const platform::Event* tapCallback(platform::EventTapProxy* proxy,
                                              platform::EventType type,
                                              const platform::Event& event, void* userInfo);

    // Follows application switches: the cached frontmost application and a reset.
    void observeApplicationActivation();
    void didActivateApplication(const std::optional<platform::RunningApplication>& app);

    // --- Hover loop ----------------------------------------------------------------------------

    void startActiveTimer();
    void stopActiveTimer();
    // Ends whatever the held modifier had going: collection, expansion, target and highlight.
    void endHeldSelection();
    // One step of the loop; the point is the event's location, or none for the pointer now.
    void tick(std::optional<Point> point = std::nullopt);
    // The unit the held modifiers select (none for Option alone); sets currentMode.
    std::optional<SelectionUnit> unit(std::uint64_t flags, std::optional<Point> point);
    // The central reset; results in flight become stale.
    void invalidate();
    std::optional<std::string> currentClipboardPreviewText();
    // The frontmost application, cached between activations.
    std::optional<platform::RunningApplication> frontmostApp();

    // What a hover lookup found, with the values it was sent with.
    struct LookupResult {
        std::optional<TextTarget> target;
        std::int64_t generation = 0;
        pid_t pid = 0;
        Point point;
    };
    void finish(LookupResult result);

    // The colour a target shows in the current mode: cut only for an editable target.
    ActionMode displayMode(const TextTarget& target) const;
    // An expansion runs or a copied expanded selection stays on screen: the hover loop only
    // recolours.
    bool isSelectionFrozen() const;

    // --- Actions ---------------------------------------------------------------------------------

    // Option-click over an editable field: posts a tagged Command-V for the frontmost application
    // to paste at its caret, confirms it and keeps the highlight off for a moment. Consumes the
    // press (always answers true); the dispatcher drops its release with it.
    bool optionClickPaste(Point location, pid_t frontPID);

    // --- Screen capture --------------------------------------------------------------------------

    // Command-Shift-2: drops the hover state and starts an interactive capture.
    void startAreaCapture();
    // The capture's end: recognised text goes to the pasteboard with a pill and a sound.
    void handleAreaCaptureResult(const std::optional<AreaCaptureResult>& result);
    // The completion handed to the capture manager; it holds the delegate weakly.
    std::function<void(std::optional<AreaCaptureResult>)> areaCaptureCompletion();
    // Esc or a second Command-Shift-2 during a capture: ends it with no result.
    void cancelAreaCapture(Point location);

    // Clears the general pasteboard and writes plain text; false when the write failed.
    static bool writePasteboard(const std::u16string& text);

private:
    // The dispatcher: true consumes the event.
    bool handle(platform::EventType type, const platform::Event& event);
    bool handleKeyDown(const platform::Event& event);
    void handleModifiersChanged(const platform::Event& event);
    void handlePointerMoved(const platform::Event& event);
    bool handleScrollWheel(const platform::Event& event);
    // A button press after the gate; true consumes it (and the dispatcher its release).
    bool handleMouseDown(platform::EventType type, const platform::Event& event);
    bool handleLeftMouseDown(const platform::Event& event);
    bool handleRightMouseDown(const platform::Event& event);
    // The text a press acts on: the highlighted target when the press falls on it, otherwise
    // one looked up now. `suppressed`: a Shift-click that belongs to a native field.
    std::optional<TextTarget> clickTarget(Point location, const SelectionUnit& unit, pid_t frontPID,
                                          bool& suppressed);
    bool copyParagraph(const TextTarget& clicked, Point location);
    bool collect(const TextTarget& clicked, Point location);
    bool cutTarget(const TextTarget& clicked, Point location);

    int defaultsObserver_ = -1;
    // The clear step: drops the target and the highlight when either is there.
    void clearSelection();
    // Recolours a highlight of the frontmost application's target to the current mode.
    void recolour();
    void hidePastePreview();
    void sendLookup(Point point, const SelectionUnit& unit,
                    const platform::RunningApplication& app);
    bool pasteSuppressed(double now) const;

    int activationObserver_ = -1;
};

}  // namespace lv
