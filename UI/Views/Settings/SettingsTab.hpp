#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace lv {

// The settings pages in sidebar order. The raw values are what "--tab" names on the command line.
enum class SettingsTab { general, shortcuts, appearance, excluded, accessibility, about };

inline constexpr std::array<SettingsTab, 6> allSettingsTabs{
    SettingsTab::general,  SettingsTab::shortcuts,     SettingsTab::appearance,
    SettingsTab::excluded, SettingsTab::accessibility, SettingsTab::about,
};

constexpr std::string_view rawValue(SettingsTab tab) {
    switch (tab) {
        case SettingsTab::general:
            return "General";
        case SettingsTab::shortcuts:
            return "Shortcuts";
        case SettingsTab::appearance:
            return "Appearance";
        case SettingsTab::excluded:
            return "Excluded";
        case SettingsTab::accessibility:
            return "Accessibility";
        case SettingsTab::about:
            return "About";
    }
    return "General";
}

// Exact, case-sensitive match of a raw value; anything else names no page.
constexpr std::optional<SettingsTab> settingsTabFromRawValue(std::string_view raw) {
    for (SettingsTab tab : allSettingsTabs)
        if (rawValue(tab) == raw) return tab;
    return std::nullopt;
}

}  // namespace lv
