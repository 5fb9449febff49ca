#pragma once

#include <sys/types.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Platform.hpp"
#include "Platform/Sim/Apps/SimElement.hpp"
#include "Platform/Sim/Desktop/SimDispatch.hpp"
#include "Platform/Sim/Input/SimEventStream.hpp"
#include "Platform/Sim/Screen/SimCapture.hpp"
#include "Platform/Sim/Screen/SimWindows.hpp"
#include "Platform/Sim/Text/IcuText.hpp"

namespace lv::sim {

class SimDesktop;

// One running application of the simulated session.
struct SimApp {
    pid_t pid = 0;
    std::optional<std::string> bundleIdentifier;
    std::string name;
    std::shared_ptr<SimElement> element;  // the application element, parent of its windows
    // Accessory and background-only applications have no Dock icon.
    platform::ActivationPolicy activationPolicy = platform::ActivationPolicy::regular;

    std::shared_ptr<SimElement> addWindow(const std::string& title, Rect frame);
    std::vector<std::shared_ptr<SimElement>> windows() const { return element->children; }

    // How the application handles a Command-X posted to it; the defaults behave like a real
    // editor: the focused field's selection goes to the pasteboard and is removed at once.
    struct CutBehaviour {
        bool ignoreKey = false;          // the key press is lost
        double deleteDelay = 0;          // seconds until the text is removed
        bool deleteOtherText = false;    // removes the first character instead of the selection
        bool moveFocusOnSelect = false;  // a selection write moves the focus to the window
    } cutBehaviour;

    // Wheel lines that reached the application and scrolled what lies under the pointer.
    std::int64_t scrolledLines = 0;

    // Gives an element the keyboard focus ("AXFocusedUIElement" of the application and its window).
    void focus(const std::shared_ptr<SimElement>& element);
    std::shared_ptr<SimElement> focusedElement() const { return focused_.lock(); }
    // The element the application answers as its "AXFocusedUIElement", however the focus got
    // there (a page moves it itself); the keys it receives go there.
    std::shared_ptr<SimElement> keyTarget() const;

    bool terminated = false;  // the process has ended (SimDesktop::terminate)

private:
    friend class SimDesktop;
    std::weak_ptr<SimElement> focused_;
};

// An event the program posted, and where to.
struct PostedEvent {
    std::optional<pid_t> pid;  // none: into the system's event stream
    platform::Event event;
};

// A sound the program played: the file, the volume and the position it started from.
struct PlayedSound {
    std::filesystem::path file;
    float volume = 0;
    double startTime = 0;
};

struct PerformedHaptic {
    platform::HapticPattern pattern;
    platform::HapticPerformanceTime time;
};

// One accessibility message the program sent, for tests that count or forbid calls.
struct AXCall {
    std::string element;  // SimElement::describe() of the receiver
    std::string name;     // attribute or parameterised attribute; "elementAtPosition", "set:<name>"
    const SimElement* receiver = nullptr;
};

// A status item the program made, with what its button and menu show.
class SimStatusItem : public platform::StatusItem, public platform::StatusBarButton {
public:
    double length = 0;
    bool hasButton = true;
    std::string title;
    std::string attributedTitle;
    platform::ImagePosition imagePosition = platform::ImagePosition::noImage;
    std::optional<platform::Image> image;
    bool appearsDisabled = false;
    std::optional<platform::Menu> menu;
    int menuChanges = 0;
    // The menu shows under the item (a person clicked the item); choosing closes it.
    bool menuOpen = false;

    // Chooses the enabled, non-separator item with this title, as a click would; false when the
    // menu has no such item.
    bool click(std::string_view itemTitle);

    platform::StatusBarButton* button() override { return hasButton ? this : nullptr; }
    void setMenu(std::optional<platform::Menu> newMenu) override;
    void setTitle(std::string text) override { title = std::move(text); }
    void setAttributedTitle(std::string text) override { attributedTitle = std::move(text); }
    void setImagePosition(platform::ImagePosition position) override { imagePosition = position; }
    void setImage(std::optional<platform::Image> newImage) override { image = std::move(newImage); }
    void setAppearsDisabled(bool disabled) override { appearsDisabled = disabled; }
};

// An in-memory macOS session: screens, running applications with their accessibility trees, the
// frontmost application, the permission, preferred languages, user defaults persisted in a folder,
// and a clock that tests step by hand.
class SimDesktop {
public:
    struct Options {
        SimDispatch::Mode mode = SimDispatch::Mode::virtualTime;
        std::filesystem::path defaultsFolder;  // empty: defaults live in memory only
    };
    SimDesktop();
    explicit SimDesktop(Options options);
    ~SimDesktop();
    SimDesktop(const SimDesktop&) = delete;
    SimDesktop& operator=(const SimDesktop&) = delete;

    // Makes this desktop the platform the program talks to.
    void install();
    platform::Services services();

    SimDispatch& dispatch() { return *dispatch_; }

    // Screens, in window coordinates (origin bottom left of the first screen). Every change
    // posts the screen-parameters notification on the main queue, as the system does.
    void addScreen(Rect frame, std::optional<Rect> visibleFrame = std::nullopt,
                   double backingScaleFactor = 2);
    void removeScreen(std::size_t index);
    void setScreenFrame(std::size_t index, Rect frame, std::optional<Rect> visibleFrame = {});
    void clearScreens();
    std::optional<std::size_t> mainScreenIndex = 0;
    // The mouse pointer, in global top-left coordinates as events carry it.
    Point mouseLocation;

    // The window server: the windows, views and layers the program built.
    SimWindows& windows() { return *windows_; }
    // Screen images, text recognition and the cursor, with their fault knobs.
    SimCapture& capture() { return *capture_; }
    // Every application window, frontmost first (the frontmost application's windows lie over
    // the others; then applications in launch order).
    std::vector<std::shared_ptr<SimElement>> windowsFrontToBack();

    SimApp& addApplication(std::optional<std::string> bundleIdentifier, std::string name);
    SimApp* app(pid_t pid);
    // The running applications in launch order, and front first (the order their windows lie in).
    std::vector<SimApp*> applications();
    std::vector<SimApp*> applicationsFrontFirst();
    // Brings the application to the front and tells the observers of activations, on the main
    // queue, as the workspace does.
    void activate(pid_t pid);
    // Ends the process: it leaves the running applications and, when frontmost, the front.
    void terminate(pid_t pid);
    // The activation notification then names no application (a user info without the key).
    bool activationWithoutApplication = false;
    std::optional<pid_t> frontmostPid;
    pid_t ownPid = 4242;
    std::optional<std::string> ownBundleIdentifier = "com.lumivane.app";
    std::string ownName = "Lumivane";

    bool trusted = true;
    std::vector<std::string> arguments;
    std::vector<std::string> preferredLanguages{"en-US"};

    // Each accessibility call takes this many seconds, as a round trip to another process does:
    // on the virtual clock in tests, really slept in real time.
    double axLatency = 0;
    // Every call is counted; tests and benchmarks take the difference around one lookup. The
    // log of calls is kept only while recordCalls holds (a long-running session drops it).
    std::uint64_t callTotal() const { return callTotal_.load(); }
    bool recordCalls = true;
    std::vector<AXCall> calls() const;
    void clearCalls();
    std::size_t callCount(std::string_view name) const;
    float messagingTimeout(const AXElement& element) const;
    float systemWideTimeout() const;

    // A session script played by run() in place of a person; answers the run's status.
    std::function<int()> session;
    platform::ApplicationDelegate* delegate = nullptr;

    platform::ActivationPolicy activationPolicy = platform::ActivationPolicy::regular;
    int activationPolicyChanges = 0;
    int terminateCount = 0;

    // The menu bar's menus the program installed, and why it keeps the system from ending it.
    std::optional<platform::Menu> mainMenu;
    std::vector<std::string> automaticTerminationDisabledReasons;
    // The Dock exists for the program only under the regular policy: without it there is no
    // icon to click and no menu to open (none answered).
    std::optional<platform::Menu> openDockMenu();
    bool chooseDockMenuItem(std::string_view itemTitle);
    // A click on the Dock icon of the running program: the delegate's answer.
    std::optional<bool> clickDockIcon();

    // The status items the program holds, oldest first; an item it released has left the bar.
    std::vector<std::shared_ptr<SimStatusItem>> statusItems() const;
    bool refusesStatusItems = false;

    // Defaults stored in the application's own domain, as written by the program.
    std::optional<platform::PropertyValue> storedDefault(const std::string& key);

    void setGlobalDefault(const std::string& key, platform::PropertyValue value);

    std::shared_ptr<SimElement> systemWideElement() const { return systemWide_; }

    // The general pasteboard: its items of every type, or the plain text of the first item that
    // has some. Each write is another application's and moves the change count on.
    std::optional<std::string> pasteboardString() const;
    void setPasteboardString(std::optional<std::string> text);
    std::vector<platform::PasteboardItem> pasteboardItems() const;
    void setPasteboardItems(std::vector<platform::PasteboardItem> items);
    std::int64_t pasteboardChangeCount() const;
    bool pasteboardRefusesWrites = false;

    // Events the program posted, in order. A Command-V posted into the stream makes the
    // frontmost application paste the pasteboard's text into its focused field.
    std::vector<PostedEvent> postedEvents() const;
    bool keyboardEventsUnavailable = false;
    bool eventsUnavailable = false;  // no event of any kind can be made, nor the pointer read
    // The modifier flags held, as the system reports them for all sources combined.
    std::uint64_t modifierFlags = 0;

    // The event stream with its taps, the keys held and the pointer.
    SimEventStream& eventStream() { return *eventStream_; }
    // The application framework cannot make its event object from a scroll event.
    bool applicationScrollEventsUnavailable = false;
    // How the applications take an event that came through the stream: a click focuses and
    // places the caret, typing edits the focused field, the wheel scrolls.
    void receive(const platform::Event& event);
    // The program's window under a global point: its own windows lie over the applications'
    // (click-through panels and hidden windows are passed by).
    std::shared_ptr<SimWindow> programWindowAt(Point point);
    // A key press while the program is in front goes to its main menu's key equivalents, as a
    // real application's menu takes it: "performClose:" closes the key window, "terminate:"
    // quits; false when no item has that key.
    bool performKeyEquivalent(const platform::Event& event);
    // The pointer over the program's windows: the one under it shows its hover states, the
    // others lose theirs; while a menu is open, it alone follows the pointer.
    void pointerMoved(Point point);
    // Whether the wheel scrolls naturally: the global "com.apple.swipescrolldirection", on when
    // absent.
    bool naturalScrolling();

    // Sounds come from real folders. The bundle answers its resources from these folders (by
    // default the repository's Resources/ and Resources/sounds/, which a built bundle holds flat
    // in Contents/Resources/).
    std::vector<std::filesystem::path> bundleResourceFolders;
    std::optional<std::filesystem::path> bundleFolder;      // the bundle's own folder
    std::optional<std::filesystem::path> currentDirectory;  // none: the process's own
    std::filesystem::path systemSoundsFolder = "/System/Library/Sounds";
    std::vector<PlayedSound> playedSounds() const;
    std::vector<std::filesystem::path> openedSoundFiles() const;  // every player made, in order
    int beepCount() const;
    std::vector<PerformedHaptic> performedHaptics() const;

    // Applications installed on disk (what the open panel offers and the workspace finds by
    // bundle identifier), URLs opened, the login item and the screen-recording permission.
    struct InstalledApp {
        std::filesystem::path url;  // ".../Name.app"
        std::optional<std::string> bundleIdentifier;
        std::optional<std::string> localizedName;  // none: unreadable
    };
    std::vector<InstalledApp> installedApps;
    const InstalledApp* installedApp(const std::filesystem::path& url) const;
    bool openURL(const std::string& url);
    std::vector<std::string> openedURLs;
    int trustPrompts = 0;  // trust checks made with the prompt
    // The screen-recording permission itself is the capture's (capture().screenRecordingGranted).
    bool grantScreenCaptureOnRequest = false;  // the user allows it in the system's prompt
    int screenCaptureRequests = 0;
    platform::LoginItem::Status loginItemStatus = platform::LoginItem::Status::notRegistered;
    // What the system makes of a registration, and whether it refuses the calls.
    platform::LoginItem::Status loginItemRegistersAs = platform::LoginItem::Status::enabled;
    bool loginItemRefusesChanges = false;
    int loginItemRegistrations = 0;
    int loginItemUnregistrations = 0;
    int loginItemsSettingsOpened = 0;
    // The open panel: what the next one answers (none: the user cancels), and each one shown.
    std::optional<platform::OpenPanelResult> openPanelAnswer;
    std::vector<platform::OpenPanelOptions> openPanelsShown;

    // Runs `action` once the virtual clock reaches `delay` seconds from now (checked at every
    // accessibility call and every step of the dispatcher).
    void after(double delay, std::function<void()> action);
    void runDueActions();

private:
    class Accessibility;
    class Application;
    class Events;
    class Pasteboard;
    class Sound;
    class Haptics;
    class Defaults;
    class Screens;
    class Workspace;
    friend class Accessibility;
    friend class Application;
    friend class Events;
    friend class Pasteboard;
    friend struct SimApp;
    friend class Defaults;
    friend class Screens;
    friend class Workspace;

    // Each service lives in the file of its concern (SimDesktopAccessibility.cpp,
    // SimDesktopEvents.cpp, …).
    static std::unique_ptr<platform::Accessibility> makeAccessibility(SimDesktop& d);
    static std::unique_ptr<platform::Events> makeEvents(SimDesktop& d);
    static std::unique_ptr<platform::Pasteboard> makePasteboard(SimDesktop& d);
    static std::unique_ptr<platform::Application> makeApplication(SimDesktop& d);
    static std::unique_ptr<platform::Defaults> makeDefaults(SimDesktop& d,
                                                            std::filesystem::path folder);
    static std::unique_ptr<platform::Screens> makeScreens(SimDesktop& d);
    static std::unique_ptr<platform::Workspace> makeWorkspace(SimDesktop& d);
    static std::unique_ptr<platform::Sound> makeSound(SimDesktop& d);
    static std::unique_ptr<platform::Haptics> makeHaptics();

    void record(const SimElement* receiver, std::string name);
    void postScreenParametersChange();
    void pasteIntoFrontmost();
    void notifyActivation(std::optional<pid_t> pid);
    std::shared_ptr<SimElement> hitTest(Point point);

    std::unique_ptr<SimDispatch> dispatch_;
    std::vector<platform::Screen> screens_;
    std::vector<std::unique_ptr<SimApp>> apps_;
    std::vector<std::shared_ptr<SimElement>> zOrder_;  // windows, front first
    std::shared_ptr<SimElement> systemWide_;
    pid_t nextPid_ = 501;
    mutable std::mutex callsMutex_;
    std::vector<AXCall> calls_;
    std::atomic<std::uint64_t> callTotal_{0};
    std::map<const SimElement*, float> timeouts_;

    mutable std::mutex pasteboardMutex_;
    std::vector<platform::PasteboardItem> pasteboard_;
    std::int64_t pasteboardChangeCount_ = 0;
    mutable std::mutex eventsMutex_;
    std::vector<PostedEvent> posted_;
    std::mutex actionsMutex_;
    std::vector<std::pair<double, std::function<void()>>> actions_;
    std::vector<std::weak_ptr<SimStatusItem>> statusItems_;
    std::unique_ptr<SimEventStream> eventStream_;
    std::shared_ptr<SimElement> pressed_;      // where the left button went down
    std::weak_ptr<SimWindow> programPressed_;  // the program's window the button went down in
    std::optional<SimWindow::TitleButton> titleButtonPressed_;  // and the title-bar button
    std::int64_t pressIndex_ = 0;
    std::mutex activationMutex_;
    std::map<int, platform::Workspace::ActivationObserver> activationObservers_;
    int nextActivationToken_ = 0;

    std::unique_ptr<platform::Accessibility> accessibility_;
    std::unique_ptr<platform::Events> events_;
    std::unique_ptr<platform::Pasteboard> pasteboardService_;
    std::unique_ptr<platform::Application> application_;
    std::unique_ptr<platform::Defaults> defaults_;
    std::unique_ptr<platform::Screens> screensService_;
    std::unique_ptr<platform::Workspace> workspace_;
    IcuText text_;
    std::unique_ptr<platform::Sound> soundService_;
    std::unique_ptr<platform::Haptics> hapticsService_;
    std::unique_ptr<SimWindows> windows_;
    std::unique_ptr<SimCapture> capture_;
    std::unique_ptr<platform::LoginItem> loginItem_;
    std::unique_ptr<platform::Permissions> permissions_;
};

std::unique_ptr<platform::LoginItem> makeSimLoginItem(SimDesktop& desktop);
std::unique_ptr<platform::Permissions> makeSimPermissions(SimDesktop& desktop);

}  // namespace lv::sim
