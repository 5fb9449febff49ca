#pragma once

#include <optional>
#include <string>

#include "Platform/DeclarativeViews.hpp"

// The controls every settings page is built from, and the gesture pictures of the Shortcuts page.
namespace lv {

namespace ui = platform::ui;

// A titled card.
ui::View FormGroup(const std::string& title, double verticalPadding, ui::View content);

// A title, an optional explanation under it, and a control on the right.
ui::View SettingRow(const std::string& title, const std::optional<std::string>& detail,
                    double height, ui::View control);

// A setting row whose control is a switch; a click anywhere in the row flips the value, unless
// the part of the page that holds the row is disabled.
ui::View SettingToggleRow(const std::string& title, const std::optional<std::string>& detail,
                          ui::Binding<bool> isOn);

// The compact switch: a button drawn by ToggleSwitchButtonStyle, dimmed where disabled.
ui::View ToggleSwitchControl(ui::Binding<bool> isOn);

// Where the knob lies and how the track shows for a switch state.
struct SwitchKnob {
    double width = 16;
    double leadingOffset = 2;
    double onTrackOpacity = 0;
};
SwitchKnob switchKnob(bool isOn, bool pressed);

// The switch picture, 34 x 20 pt; its changes spring into place unless motion is reduced.
ui::View ToggleSwitchButtonStyle(bool isOn, bool pressed, bool reduceMotion);

// A plain toggle's label with the switch on the right.
ui::View CompactSwitchStyle(ui::View label, ui::Binding<bool> isOn);

// A quiet button for secondary actions.
ui::View SubtleHoverButton(const std::string& title, std::function<void()> action);

// The interface-language pull-down; writes the chosen language's code.
ui::View LanguageSelector(ui::Binding<std::string> appLanguage);

// What the mouse picture highlights.
enum class MouseHighlight { normal, left, right, scroll, repeated, drag };

ui::View KeycapBadge(const std::string& text);
ui::View MouseBadge(MouseHighlight highlight);

// A gesture (keycap, optionally "+" and a mouse) with the action's name and explanation.
ui::View StepActionRow(const std::string& keycap, MouseHighlight mouseIcon,
                       const std::string& actionDesc, const std::optional<std::string>& detail,
                       bool showsMouse, double shortcutWidth, bool alignRight, double rowHeight);

}  // namespace lv
