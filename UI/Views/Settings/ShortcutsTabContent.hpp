#pragma once

#include <memory>

#include "Core/Localization.hpp"
#include "Platform/DeclarativeViews.hpp"

namespace lv {

// The Shortcuts page: a read-only card of every gesture the program understands.
class ShortcutsTabContent {
public:
    explicit ShortcutsTabContent(AppLanguage language);

    AppLanguage language;
    platform::ui::Binding<bool> rightClickPaste;  // read only: dims the right-click alternative

    platform::ui::View body() const;
};

}  // namespace lv
