#pragma once

#include <memory>

#include "Core/Localization.hpp"
#include "Platform/DeclarativeViews.hpp"

namespace lv {

// The address for support, shown, linked and copied on the About page.
inline constexpr const char* kSupportEmail = "support@lumivane.app";

// The About page: the program, its version and its support contact.
class AboutTabContent : public std::enable_shared_from_this<AboutTabContent> {
public:
    explicit AboutTabContent(AppLanguage language) : language(language) {}

    AppLanguage language;
    bool emailCopied = false;

    static constexpr double copiedConfirmationSeconds = 2.0;

    platform::ui::View body();
    void copyEmail();
};

}  // namespace lv
