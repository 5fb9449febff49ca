#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Core/Localization.hpp"
#include "Platform/DeclarativeViews.hpp"
#include "Platform/Workspace.hpp"

namespace lv {

// The Excluded Apps page: the applications in which the program stays idle.
class ExcludedAppsTabContent : public std::enable_shared_from_this<ExcludedAppsTabContent> {
public:
    explicit ExcludedAppsTabContent(AppLanguage language) : language(language) {}

    AppLanguage language;
    // The page's working copy of the stored list, in insertion order.
    std::vector<std::string> excludedBundleIDs;

    platform::ui::View body();
    void loadExcludedApps();
    void addApp(const std::string& bundleID);
    void removeApp(const std::string& bundleID);
    // The applications the add menu offers: Dock applications other than this program, by name.
    static std::vector<platform::RunningApplication> runningApps();
    void chooseCustomApp();

private:
    void store();
};

// One excluded application: its name and icon, and a remove button.
struct ExcludedAppRow {
    std::string bundleID;
    std::function<void()> onRemove;

    // The display name, and the application's location when it is installed (its icon).
    std::pair<std::string, std::optional<std::filesystem::path>> appInfo() const;
    platform::ui::View body() const;
};

}  // namespace lv
