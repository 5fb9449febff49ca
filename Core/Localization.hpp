#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "Platform/Application.hpp"
#include "UI/Views/Settings/SettingsTab.hpp"

namespace lv {

// The interface languages. Every text written out for all five languages lists them in this order.
enum class AppLanguage { korean, english, japanese, simplifiedChinese, german };

inline constexpr std::array<AppLanguage, 5> allAppLanguages{
    AppLanguage::korean,   AppLanguage::english,
    AppLanguage::japanese, AppLanguage::simplifiedChinese,
    AppLanguage::german,
};

// The language code stored under "appLanguage"; also the language's identity.
constexpr std::string_view rawValue(AppLanguage language) {
    switch (language) {
        case AppLanguage::korean:
            return "ko";
        case AppLanguage::english:
            return "en";
        case AppLanguage::japanese:
            return "ja";
        case AppLanguage::simplifiedChinese:
            return "zh-Hans";
        case AppLanguage::german:
            return "de";
    }
    return "en";
}

// Exact, case-sensitive match of a language code; "zh" or "zh-hans" name no language.
constexpr std::optional<AppLanguage> appLanguageFromRawValue(std::string_view raw) {
    for (AppLanguage language : allAppLanguages)
        if (rawValue(language) == raw) return language;
    return std::nullopt;
}

// The current interface language and the texts that more than one part of the program shows.
namespace L10n {

// One text per language, in the order of AppLanguage, and the one for a language.
using Texts = std::array<const char*, allAppLanguages.size()>;
inline std::string pick(const Texts& texts, AppLanguage lang) {
    const auto i = static_cast<std::size_t>(lang);
    return i < texts.size() ? texts[i] : texts[static_cast<std::size_t>(AppLanguage::english)];
}

// Read from the user defaults at every call, so a new "appLanguage" shows at the next text built.
// A stored code that names no language falls back to the system's first preferred language.
AppLanguage current();

// The switch that turns the program on and off: the status menu, the Dock menu and the General
// settings page all show it.
inline std::string enableLumivane(AppLanguage lang) {
    return pick({"Lumivane 활성화", "Enable Lumivane", "Lumivane 機能を有効化",
                 "启用 Lumivane 功能", "Lumivane aktivieren"},
                lang);
}

// That switch as a menu item in the current language, checked while the program is on.
inline platform::MenuItem enableToggleItem(bool isEnabled, std::function<void()> action) {
    platform::MenuItem toggle;
    toggle.title = enableLumivane(current());
    toggle.state = isEnabled ? platform::MenuItemState::on : platform::MenuItemState::off;
    toggle.action = std::move(action);
    return toggle;
}

// The pill that confirms how many sentences the collection holds.
std::string pillCollected(std::int64_t count, AppLanguage lang);

// The settings page's title, for the sidebar and the page heading.
std::string tabTitle(SettingsTab tab, AppLanguage lang);

}  // namespace L10n

}  // namespace lv
