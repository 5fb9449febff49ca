#pragma once

#include <memory>
#include <string>

#include "Core/Localization.hpp"
#include "Platform/DeclarativeViews.hpp"
#include "UI/Views/Settings/SettingsTab.hpp"

namespace lv {

class GeneralTabContent;
class ShortcutsTabContent;
class AppearanceTabContent;
class ExcludedAppsTabContent;
class AccessibilityTabContent;
class AboutTabContent;

// The settings window's content: the sidebar of pages and the selected page beside it, in the
// language stored under "appLanguage".
class SettingsView : public std::enable_shared_from_this<SettingsView> {
public:
    // `languageDefault` is what "appLanguage" reads while the key is absent.
    SettingsView(SettingsTab selectedTab, std::string languageDefault);
    ~SettingsView();

    SettingsTab selectedTab;
    platform::ui::Binding<std::string> appLanguageRaw;

    static constexpr double width = 700;
    static constexpr double height = 500;
    static constexpr double sidebarWidth = 220;

    // The window's language: a stored code that names no language shows Korean.
    AppLanguage language() const;
    platform::ui::View body();
    // A sidebar click; the page shown starts afresh when the tab changes.
    void select(SettingsTab tab);

    // The window's layout around a sidebar and a detail pane, with the window's toggle style.
    static platform::ui::View frame(platform::ui::View sidebar, platform::ui::View detail);
    // A page under its title, in the pane's scroll view; `identity` names the page.
    static platform::ui::View detailPane(const std::string& title, platform::ui::View page,
                                         const std::string& identity);

private:
    platform::ui::View sidebar(AppLanguage language);
    platform::ui::View sidebarItem(SettingsTab tab, AppLanguage language);
    platform::ui::View detail(AppLanguage language);
    platform::ui::View page(AppLanguage language);

    // The page of the selected tab, with its own state; one at a time.
    std::shared_ptr<GeneralTabContent> general_;
    std::shared_ptr<ShortcutsTabContent> shortcuts_;
    std::shared_ptr<AppearanceTabContent> appearance_;
    std::shared_ptr<ExcludedAppsTabContent> excluded_;
    std::shared_ptr<AccessibilityTabContent> accessibility_;
    std::shared_ptr<AboutTabContent> about_;
};

}  // namespace lv
