/*
 * Keeps the menu-bar item in step with the program's state and passes menu choices on to callbacks
 * set by the owner. The item is created once by the setup; after that, each rebuild redraws the
 * icon and replaces the whole menu, so language and checkmark are never patched in place. Without
 * a status item or its button, the drawing steps do nothing.
 */
#include "App/MenuBarController.hpp"

#include <array>
#include <string>

#include "Core/Localization.hpp"
#include "Platform/Platform.hpp"

namespace lv {

namespace {

using L10n::pick;

std::string settingsTitle(AppLanguage lang) {
    return pick({"설정…", "Settings…", "設定…", "设置…", "Einstellungen…"}, lang);
}

std::string quitTitle(AppLanguage lang) {
    return pick(
        {"Lumivane 종료", "Quit Lumivane", "Lumivane を終了", "退出 Lumivane", "Lumivane beenden"},
        lang);
}

// Opacity of a bar that is not lit. The outer two bars have it in both states.
constexpr double faintBar = 0.35;

}  // namespace

MenuBarController::~MenuBarController() {
    // The menu's actions point back at this controller; the item must not outlive them.
    if (statusItem) statusItem->setMenu(std::nullopt);
}

void MenuBarController::setup() {
    statusItem = platform::application().statusItem(platform::variableStatusItemLength);
    if (!statusItem) return;
    if (auto* button = statusItem->button()) {
        button->setTitle("");
        button->setAttributedTitle("");
        button->setImagePosition(platform::ImagePosition::imageOnly);
    }
}

// The two flags stay apart on purpose: enabled without a tap gives a checked menu item under a
// dimmed icon.
void MenuBarController::rebuildMenu(bool isEnabled, bool isTapActive) {
    updateIcon(isEnabled && isTapActive);

    const AppLanguage lang = L10n::current();
    platform::Menu menu;

    // The checkmark shows the setting; a missing tap shows in the icon only.
    menu.items.push_back(L10n::enableToggleItem(isEnabled, [this] { toggleAction(); }));

    menu.items.push_back(platform::MenuItem::separator());

    platform::MenuItem settings;
    settings.title = settingsTitle(lang);
    settings.keyEquivalent = ",";
    // The closure goes through the method, which looks up the callback at the moment of the click,
    // so a callback assigned after this rebuild still takes effect.
    settings.action = [this] { openSettingsAction(); };
    menu.items.push_back(std::move(settings));

    menu.items.push_back(platform::MenuItem::separator());

    platform::MenuItem quit;
    quit.title = quitTitle(lang);
    quit.keyEquivalent = "q";
    quit.action = [this] { quitAction(); };
    menu.items.push_back(std::move(quit));

    if (statusItem) statusItem->setMenu(std::move(menu));
}

// Three bars 5.5 points apart on an 18 by 14 canvas; the long ones run from x = 1 to 17, leaving a
// point on each side. As a template image it is coloured by the system, so only the opacity
// carries the state.
platform::Image MenuBarController::iconImage(bool isEnabled) {
    platform::Image image;
    image.size = Size{18, 14};
    image.isTemplate = true;
    auto bar = [&image](double y, double width, double alpha) {
        platform::ImageShape shape;
        shape.kind = platform::ImageShape::Kind::roundedRect;
        shape.rect = Rect(1, y, width, 2.2);
        // Half of the 2.2 height, which makes the ends fully round.
        shape.cornerRadius = 1.1;
        shape.alpha = alpha;
        image.shapes.push_back(shape);
    };
    bar(11.5, 16, faintBar);
    bar(6, 16, isEnabled ? 1.0 : faintBar);
    bar(0.5, 10, faintBar);
    return image;
}

void MenuBarController::updateIcon(bool isEnabled) {
    if (!statusItem) return;
    auto* button = statusItem->button();
    if (!button) return;
    button->setImage(iconImage(isEnabled));
    button->setAppearsDisabled(!isEnabled);
}

void MenuBarController::toggleAction() {
    if (onToggleEnabled) onToggleEnabled();
}

void MenuBarController::openSettingsAction() {
    if (onOpenSettings) onOpenSettings();
}

void MenuBarController::quitAction() {
    if (onQuit) {
        onQuit();
        return;
    }
    platform::application().terminate();
}

}  // namespace lv
