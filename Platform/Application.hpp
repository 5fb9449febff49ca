#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Events.hpp"
#include "Platform/Geometry.hpp"

namespace lv::platform {

enum class ActivationPolicy { regular, accessory, prohibited };

// An image described by what its drawing routine paints, so it can be drawn by any backend and
// compared in a test. Coordinates in points, origin at the bottom left.
struct ImageShape {
    enum class Kind { roundedRect };
    Kind kind = Kind::roundedRect;
    Rect rect;
    double cornerRadius = 0;
    // Fill colour, components 0 to 1.
    double red = 0, green = 0, blue = 0, alpha = 1;
    friend bool operator==(const ImageShape&, const ImageShape&) = default;
};

struct Image {
    Size size;
    std::vector<ImageShape> shapes;  // painted in order
    // A template image is a mask the system tints for light and dark backgrounds.
    bool isTemplate = false;
    friend bool operator==(const Image&, const Image&) = default;
};

enum class MenuItemState { off, on, mixed };

struct Menu;

struct MenuItem {
    std::string title;
    // The key that triggers the item with the modifiers below; empty: none.
    std::string keyEquivalent;
    std::uint64_t keyEquivalentModifierMask = EventFlags::command;  // the system default
    MenuItemState state = MenuItemState::off;
    bool enabled = true;
    bool isSeparator = false;
    std::function<void()> action;  // runs on the main thread when the item is chosen
    // Without an action: the message sent along the responder chain, e.g. "terminate:".
    std::string selector;
    std::shared_ptr<Menu> submenu;

    static MenuItem separator() {
        MenuItem item;
        item.isSeparator = true;
        return item;
    }
};

struct Menu {
    std::string title;
    std::vector<MenuItem> items;
};

enum class ImagePosition { noImage, imageOnly, imageLeft, imageRight, imageAbove, imageBelow };

// The button a status item shows in the menu bar.
class StatusBarButton {
public:
    virtual ~StatusBarButton() = default;
    virtual void setTitle(std::string title) = 0;
    virtual void setAttributedTitle(std::string title) = 0;
    virtual void setImagePosition(ImagePosition position) = 0;
    virtual void setImage(std::optional<Image> image) = 0;
    virtual void setAppearsDisabled(bool disabled) = 0;
};

// An item in the system status bar; it stays in the bar as long as the program holds it.
class StatusItem {
public:
    virtual ~StatusItem() = default;
    // None when the system gave the item no button.
    virtual StatusBarButton* button() = 0;
    // Replaces the menu shown on a click; the previous one is dropped.
    virtual void setMenu(std::optional<Menu> menu) = 0;
};

// The length of a status item that fits its content.
inline constexpr double variableStatusItemLength = -1;

// What the application tells the program about its own life.
class ApplicationDelegate {
public:
    virtual ~ApplicationDelegate() = default;
    // Once, on the main thread, when the run loop starts.
    virtual void applicationDidFinishLaunching() {}
    // The user activated the running program again (its Dock icon); true: the program handled it.
    virtual bool applicationShouldHandleReopen(bool /*hasVisibleWindows*/) { return false; }
    // The menu of the program's Dock icon, asked for each time it opens; none: the system's own.
    virtual std::optional<Menu> applicationDockMenu() { return std::nullopt; }
};

// The shared application object of this process.
class Application {
public:
    virtual ~Application() = default;
    virtual ActivationPolicy activationPolicy() = 0;
    virtual bool setActivationPolicy(ActivationPolicy policy) = 0;
    // Brings this application to the front, ignoring other applications.
    virtual void activateIgnoringOtherApps() = 0;
    // The main bundle's identifier; none for a program outside a bundle.
    virtual std::optional<std::string> bundleIdentifier() = 0;

    // The application does not own its delegate; the program keeps it alive.
    virtual void setDelegate(ApplicationDelegate* delegate) = 0;

    virtual std::vector<std::string> arguments() = 0;
    // Runs the main run loop until stop() is called; answers the status given to stop().
    virtual int run() = 0;
    virtual void stop(int status) = 0;
    // Ends the application at once, as the system's own Quit does.
    virtual void terminate() = 0;

    // The menu bar's menus while the program is active: each item of `menu` carries one submenu.
    virtual void setMainMenu(Menu menu) = 0;
    // Keeps the system from ending the process on its own while it looks idle.
    virtual void disableAutomaticTermination(const std::string& reason) = 0;

    // A new item in the system status bar; none when the bar refuses one.
    virtual std::shared_ptr<StatusItem> statusItem(double length) = 0;
};

// Starts the backend this executable was built with and installs its services. Called once by
// the entry point before anything else touches the platform.
void bootstrap(int argc, char** argv);

}  // namespace lv::platform
