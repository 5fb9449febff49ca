#pragma once

#include <memory>
#include <optional>
#include <string>

#include "Core/Localization.hpp"
#include "Platform/DeclarativeViews.hpp"

namespace lv {

// The General page: language, on/off, Dock icon, launch at login, right-click paste.
class GeneralTabContent : public std::enable_shared_from_this<GeneralTabContent> {
public:
    explicit GeneralTabContent(AppLanguage language);

    AppLanguage language;
    platform::ui::Binding<std::string> appLanguage;
    platform::ui::Binding<bool> rightClickPaste;
    platform::ui::Binding<bool> enabled;
    platform::ui::Binding<bool> showInDock;
    // Mirrors the login item's status; never stored by the program.
    bool launchAtLogin = false;
    std::optional<std::string> loginMessage;

    platform::ui::View body();
    // The login switch's setter: asks the system, then shows what it reports.
    void updateLaunchAtLogin(bool on);
};

}  // namespace lv
