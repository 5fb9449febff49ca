#pragma once

#include <functional>
#include <memory>
#include <string>

#include "Core/Localization.hpp"
#include "Platform/Windows.hpp"
#include "UI/Views/Settings/SettingsTab.hpp"

namespace lv {

class SettingsView;

// Hosts the settings pages in an ordinary titled window: opens it at a page, reuses it while it
// is open, and on its closing records the first run as seen and hides the Dock icon again when
// the user chose so. Main thread only.
class SettingsWindowManager {
public:
    static SettingsWindowManager& shared();
    // Drops the process-wide instance (its window belongs to the platform then installed).
    static void resetSharedForTesting();

    SettingsWindowManager();
    ~SettingsWindowManager();
    SettingsWindowManager(const SettingsWindowManager&) = delete;
    SettingsWindowManager& operator=(const SettingsWindowManager&) = delete;

    static constexpr double contentWidth = 700;
    static constexpr double contentHeight = 500;

    // Shows the window at `tab`. `onClose` runs when a window created by this call closes; a
    // window already open keeps the close handling it was created with.
    void show(SettingsTab tab, std::function<void()> onClose = {});

    // The open settings window, if any.
    std::shared_ptr<platform::Window> window() const { return window_; }
    std::shared_ptr<SettingsView> rootView() const { return view_; }

    static std::string windowTitle(AppLanguage language);

private:
    std::shared_ptr<platform::View> makeContent(SettingsTab tab);
    void windowWillClose(const std::function<void()>& onClose);

    std::shared_ptr<platform::Window> window_;
    std::shared_ptr<SettingsView> view_;
    std::shared_ptr<bool> alive_;
};

}  // namespace lv
