#pragma once

#include <memory>

#include "Core/Localization.hpp"
#include "Platform/DeclarativeViews.hpp"
#include "Platform/Dispatch.hpp"

namespace lv {

// The Accessibility page: the two privacy permissions, re-checked while the page shows.
class AccessibilityTabContent : public std::enable_shared_from_this<AccessibilityTabContent> {
public:
    // Takes both permissions as they are now.
    explicit AccessibilityTabContent(AppLanguage language);

    AppLanguage language;
    bool isTrusted = false;
    bool hasScreenCapture = false;
    std::shared_ptr<platform::Timer> timer;

    static constexpr double recheckInterval = 0.8;

    platform::ui::View body();
    void openAccessibilitySettings();
    void requestScreenRecording();
    void recheck();
};

}  // namespace lv
