#pragma once

#include <functional>
#include <memory>

#include "Platform/Application.hpp"

namespace lv {

// The program's item in the menu bar: a three-bar icon that shows whether the program is
// working, and a menu to switch it on and off, open the settings and quit.
class MenuBarController {
public:
    MenuBarController() = default;
    ~MenuBarController();
    MenuBarController(const MenuBarController&) = delete;
    MenuBarController& operator=(const MenuBarController&) = delete;

    std::shared_ptr<platform::StatusItem> statusItem;
    std::function<void()> onToggleEnabled;
    std::function<void()> onOpenSettings;
    // None: Quit terminates the application.
    std::function<void()> onQuit;

    // Puts the item in the status bar, without image or menu until the first rebuild.
    void setup();
    // Rebuilds the icon and the whole menu in the current interface language.
    void rebuildMenu(bool isEnabled, bool isTapActive);
    void updateIcon(bool isEnabled);

    void toggleAction();
    void openSettingsAction();
    void quitAction();

    // The icon for the menu bar; its middle bar is solid only when `isEnabled`.
    static platform::Image iconImage(bool isEnabled);
};

}  // namespace lv
