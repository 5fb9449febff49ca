#pragma once

#include <memory>

#include "Core/Localization.hpp"
#include "Platform/DeclarativeViews.hpp"

namespace lv {

// The Feedback and Sound page: pills, paste preview, haptics, sounds and their volume.
class AppearanceTabContent : public std::enable_shared_from_this<AppearanceTabContent> {
public:
    explicit AppearanceTabContent(AppLanguage language);

    AppLanguage language;
    platform::ui::Binding<bool> feedback;
    platform::ui::Binding<bool> pastePreview;
    platform::ui::Binding<bool> hapticFeedback;
    platform::ui::Binding<bool> soundFeedback;
    platform::ui::Binding<double> soundVolume;

    platform::ui::View body();
    // Stores the new volume and plays the copy sound at it, without a haptic.
    void volumeChanged(double volume);
};

// The volume as the page shows it: the whole percent, truncated, then "%".
std::string volumePercentText(double volume);

}  // namespace lv
