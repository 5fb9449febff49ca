/*
 * Builds the shared pieces of the settings pages as free functions that take values and bindings
 * and return views, keeping no changing state of their own. A toggle row is a SettingRow around
 * ToggleSwitchControl, which reads its binding while drawing and hands the on and pressed flags to
 * ToggleSwitchButtonStyle; that in turn gets its geometry from switchKnob. Clicks on the switch
 * and on the row write through the same binding. The gesture pictures are put together from shapes
 * and paths, and StepActionRow sets them beside an action's text. Dark mode, reduced motion and
 * the disabled state are read from the environment inside readers, not passed in by callers.
 */
#include "UI/Views/Settings/SettingsComponents.hpp"

#include <cmath>

#include "Core/Localization.hpp"

namespace lv {

using platform::FontWeight;
using ui::Color;
using ui::Font;
using ui::HAlign;
using ui::Insets;
using ui::VAlign;

namespace {

// Given as a frame's maximum width, it lets a row take all the width it is offered.
constexpr double kInfinity = INFINITY;

Color primaryAt(double opacity) {
    return Color::primary().withOpacity(opacity);
}

}  // namespace

// The order of the modifiers matters: padding and stretching come first, so the fill, the rounded
// clip and the border all enclose the padded, full-width card and not just its content.
ui::View FormGroup(const std::string& title, double verticalPadding, ui::View content) {
    const ui::View card = ui::vstack(HAlign::leading, 0, {content})
                              .padding(Insets{verticalPadding, 16, verticalPadding, 16})
                              .maxWidth(ui::Alignment::leading())
                              .background(Color::named(ui::NamedColor::controlBackground))
                              .clipRounded(8)
                              .overlay(ui::roundedRectangle(8, std::nullopt, primaryAt(0.06), 1));
    return ui::vstack(HAlign::leading, 10,
                      {ui::text(title)
                           .font(Font::system(14, FontWeight::semibold))
                           .foregroundColor(Color::primary()),
                       card})
        .maxWidth(ui::Alignment::leading());
}

// Whether there is a detail picks one of two layouts. With one, the title is medium weight, the
// row is padded by 11 pt above and below and its minimum height is 62, whatever height says.
// Without one, the title is regular and height is the minimum.
ui::View SettingRow(const std::string& title, const std::optional<std::string>& detail,
                    double height, ui::View control) {
    std::vector<ui::View> texts{
        ui::text(title)
            .font(Font::system(13, detail ? FontWeight::medium : FontWeight::regular))
            .foregroundColor(Color::primary())};
    // Fixed in the vertical direction only: a long explanation wraps to the width it has and makes
    // the row taller instead of being cut off.
    if (detail)
        texts.push_back(ui::text(*detail)
                            .font(Font::system(11.5))
                            .foregroundColor(Color::secondary())
                            .lineSpacing(2.5)
                            .fixedSize(false, true));
    // The spacer takes up the free width, which pushes the control to the right edge however short
    // the title is.
    return ui::hstack(VAlign::center, 12,
                      {ui::vstack(HAlign::leading, 4, std::move(texts)), ui::spacer(16), control})
        .padding(Insets::vertical(detail ? 11 : 0))
        .frame(std::nullopt, kInfinity, detail ? 62 : height, std::nullopt,
               ui::Alignment::leading());
}

ui::View SettingToggleRow(const std::string& title, const std::optional<std::string>& detail,
                          ui::Binding<bool> isOn) {
    // Enabled as the part of the page that holds the row is.
    return ui::environmentReader([title, detail, isOn](const ui::EnvironmentValues& env) {
        // Copied out because the tap handler runs after this drawing, when the environment passed
        // by reference may be gone.
        const bool isEnabled = env.isEnabled;
        // The content shape has to come before the gesture: it makes the empty stretch between
        // title and switch take clicks too.
        return SettingRow(title, detail, 46, ToggleSwitchControl(isOn))
            .contentShape()
            .onTapGesture([isOn, isEnabled] {
                // The value is read at the moment of the tap, not when the row was drawn, so two
                // quick taps bring it back to where it was.
                if (isEnabled) isOn.set(!isOn.get());
            });
    });
}

// In all four cases the knob stays within 2 to 32 of the 34 pt track. Off, it covers 2 to 18, and
// pressed 2 to 21; on, it covers 16 to 32, and pressed 13 to 32. Widths and offsets therefore have
// to be changed together: a pressed width of 20 would need an offset of 12 when on.
SwitchKnob switchKnob(bool isOn, bool pressed) {
    // The knob keeps 2 pt to the track's ends; pressed, it stretches away from its end.
    SwitchKnob k;
    k.width = pressed ? 19 : 16;
    k.leadingOffset = isOn ? (pressed ? 13 : 16) : 2;
    // The accent track lies over the grey one and is only faded, so switching on or off is a
    // change of opacity that can be animated.
    k.onTrackOpacity = isOn ? 1 : 0;
    return k;
}

std::optional<ui::Animation> switchAnimation(bool reduceMotion) {
    // No animation at all means that the new state is shown at once.
    if (reduceMotion) return std::nullopt;
    return ui::Animation::spring(0.28, 0.72, 0);
}

ui::View ToggleSwitchButtonStyle(bool isOn, bool pressed, bool reduceMotion) {
    const SwitchKnob k = switchKnob(isOn, pressed);
    const Color black = Color::named(ui::NamedColor::black);
    // Back to front: grey track, accent track, knob. The leading alignment is what makes the
    // knob's offset count from the track's left end, as switchKnob assumes. The two animations at
    // the end are keyed to isOn and pressed separately, so a change of either one moves the knob.
    return ui::zstack(ui::Alignment::leading(),
                      {ui::capsule(primaryAt(0.18)).frame(34, 20),
                       ui::capsule(Color::accent()).opacity(k.onTrackOpacity).frame(34, 20),
                       ui::capsule(Color::named(ui::NamedColor::white))
                           .frame(k.width, 16)
                           .shadow(black.withOpacity(0.18), 1.5, 0, 1)
                           .shadow(black.withOpacity(0.06), 0.5, 0, 0.5)
                           .offset(k.leadingOffset, 0)})
        .frame(34, 20, ui::Alignment::leading())
        .animation(switchAnimation(reduceMotion), isOn ? 1 : 0)
        .animation(switchAnimation(reduceMotion), pressed ? 1 : 0);
}

ui::View ToggleSwitchControl(ui::Binding<bool> isOn) {
    return ui::environmentReader([isOn](const ui::EnvironmentValues& env) {
        const bool reduceMotion = env.reduceMotion;
        // Assistive technologies see the system's switch on the same value, with no label.
        return ui::button([isOn] { isOn.set(!isOn.get()); },
                          [isOn, reduceMotion](const ui::Interaction& i) {
                              // Reads the binding again at each drawing of the button, so the
                              // picture shows the current value and not one captured when the
                              // control was built.
                              return ToggleSwitchButtonStyle(isOn.get(), i.pressed, reduceMotion);
                          })
            .accessibility("switch", "", isOn.get() ? "on" : "off", true)
            .opacity(env.isEnabled ? 1 : 0.45);
    });
}

// Its parameters are those of a toggle style: SettingsView sets it for the whole window, so plain
// toggles on the pages come out as this row. Minimum and maximum height are both 46, which fixes
// the height.
ui::View CompactSwitchStyle(ui::View label, ui::Binding<bool> isOn) {
    return ui::hstack(VAlign::center, 12, {label, ui::spacer(8), ToggleSwitchControl(isOn)})
        .frame(std::nullopt, kInfinity, 46, 46, ui::Alignment::leading());
}

ui::View SubtleHoverButton(const std::string& title, std::function<void()> action) {
    return ui::button(std::move(action), [title](const ui::Interaction& i) {
        // Pressed is tested before hovered because a pressed button normally has the pointer over
        // it as well.
        const double fill = i.pressed ? 0.14 : i.hovered ? 0.09 : 0.04;
        return ui::text(title)
            .font(Font::system(12, FontWeight::medium))
            .foregroundColor(Color::primary())
            .padding(Insets::hv(10, 5))
            .background(ui::roundedRectangle(6, primaryAt(fill)))
            .animation(ui::Animation::easeInOut(0.12), i.hovered ? 1 : 0)
            .animation(ui::Animation::easeInOut(0.1), i.pressed ? 1 : 0);
    });
}

namespace {

// The enumerator's number is the index, so the names must stand in the order AppLanguage declares,
// and a language added there needs an entry here. Each name is in its own language, so users can
// find theirs whatever the interface shows.
const char* languageName(AppLanguage language) {
    static constexpr L10n::Texts names{"한국어", "English", "日本語", "简体中文", "Deutsch"};
    return names[static_cast<std::size_t>(language)];
}

}  // namespace

ui::View LanguageSelector(ui::Binding<std::string> appLanguage) {
    const std::string current = appLanguage.get();
    std::vector<ui::MenuEntry> entries;
    for (AppLanguage language : allAppLanguages) {
        const std::string code(rawValue(language));
        // The tick goes to the entry whose code equals the stored one. The action keeps its own
        // copies of the binding and the code, since it runs long after the loop has ended.
        entries.push_back({languageName(language), code == current,
                           [appLanguage, code] { appLanguage.set(code); }});
    }
    // A stored code that is not recognised is shown as Korean, the same fallback as in
    // SettingsView::language(), so the label agrees with the language of the pages.
    const std::string shown =
        languageName(appLanguageFromRawValue(current).value_or(AppLanguage::korean));
    return ui::menu(std::move(entries), [shown](const ui::Interaction& i) {
        return ui::hstack(VAlign::center, 5,
                          {ui::text(shown).font(Font::system(12.5, FontWeight::medium)),
                           ui::symbol("chevron.down")
                               .font(Font::system(9, FontWeight::semibold))
                               .foregroundColor(i.hovered ? Color::primary() : Color::secondary())})
            .padding(Insets::hv(8, 4))
            .background(ui::roundedRectangle(6, primaryAt(i.hovered ? 0.08 : 0.04)))
            .foregroundColor(Color::primary())
            .animation(ui::Animation::easeInOut(0.12), i.hovered ? 1 : 0);
    });
}

// ---------------------------------------------------------------------------------------------
// Gesture pictures

ui::View KeycapBadge(const std::string& text) {
    return ui::environmentReader([text](const ui::EnvironmentValues& env) {
        const bool dark = env.colorScheme == ui::ColorScheme::dark;
        Font font = Font::system(11.5, FontWeight::medium);
        font.rounded = true;
        const Color white = Color::named(ui::NamedColor::white);
        const Color black = Color::named(ui::NamedColor::black);
        // The shadow is put on the background shape and not on the finished badge, so the letters
        // cast none. The fixed size keeps the key's text whole when the row is tight.
        return ui::text(text)
            .font(font)
            .foregroundColor(Color::primary())
            .fixedSize()
            .padding(Insets::hv(7, 3))
            .background(ui::roundedRectangle(5, dark ? white.withOpacity(0.14) : white)
                            .shadow(black.withOpacity(dark ? 0.25 : 0.08), 1.5, 0, 1))
            .overlay(ui::roundedRectangle(
                5, std::nullopt, dark ? white.withOpacity(0.15) : black.withOpacity(0.12), 1));
    });
}

namespace {

// The dark fill is translucent, so whatever lies behind the mouse shows through it;
// mouseWithBacking makes up for that.
Color mouseFill(bool dark) {
    const Color white = Color::named(ui::NamedColor::white);
    return dark ? white.withOpacity(0.14) : white;
}

// The mouse picture, 14 x 20 pt, with the part the gesture uses lit in the accent colour.
ui::View mouseBody(MouseHighlight highlight, bool dark) {
    const Color accent = Color::accent();
    const Color outline = primaryAt(0.35);
    std::vector<ui::View> layers{
        ui::roundedRectangle(4, mouseFill(dark)).frame(14, 20),
        ui::roundedRectangle(4, std::nullopt, outline, 1.2).frame(14, 20),
    };
    // The line between the two buttons: x 7 is the middle of the 14 pt body, and y 8 is where the
    // lit button shapes end.
    platform::Path split;
    split.moveTo({7, 0});
    split.lineTo({7, 8});
    layers.push_back(ui::pathShape(split, std::nullopt, outline, 1).frame(14, 20));
    // The wheel starts out centred and moves up 3 pt, so it covers y 3.5 to 10.5. The arrows are
    // centred 15 pt to the right of the middle, which is 8 pt beyond the body's edge.
    if (highlight == MouseHighlight::scroll) {
        layers.push_back(ui::capsule(accent).frame(3, 7).offset(0, -3));
        layers.push_back(ui::symbol("arrow.up.arrow.down")
                             .font(Font::system(9, FontWeight::semibold))
                             .foregroundColor(accent)
                             .offset(15, 0));
    }
    if (highlight == MouseHighlight::left || highlight == MouseHighlight::repeated ||
        highlight == MouseHighlight::drag) {
        // The left button, 1 pt inside the body's edge. The arc around (4, 4) with radius 3 runs
        // from (1, 4) to (4, 1) and so follows the rounded corner; the right side stops at 6.5,
        // half a point short of the dividing line.
        platform::Path left;
        left.moveTo({1, 4});
        left.addArc({4, 4}, 3, M_PI, 1.5 * M_PI, false);
        left.lineTo({6.5, 1});
        left.lineTo({6.5, 8});
        left.lineTo({1, 8});
        left.closeSubpath();
        layers.push_back(ui::pathShape(left, accent).frame(14, 20));
    }
    if (highlight == MouseHighlight::right) {
        // The left button mirrored, with each x replaced by 14 - x: it starts at 7.5, and the arc
        // around (10, 4) runs from (10, 1) to (13, 4).
        platform::Path right;
        right.moveTo({7.5, 1});
        right.lineTo({10, 1});
        right.addArc({10, 4}, 3, 1.5 * M_PI, 2 * M_PI, false);
        right.lineTo({13, 8});
        right.lineTo({7.5, 8});
        right.closeSubpath();
        layers.push_back(ui::pathShape(right, accent).frame(14, 20));
    }
    return ui::zstack(ui::Alignment::center(), std::move(layers));
}

// Puts a second fill under the body for pictures that overlap something. In dark mode two layers
// of 0.14 cover about 0.26 of what is behind (1 - 0.86 x 0.86); in light mode the fill is already
// opaque.
ui::View mouseWithBacking(bool dark) {
    return mouseBody(MouseHighlight::left, dark)
        .background(ui::roundedRectangle(4, mouseFill(dark)));
}

}  // namespace

ui::View MouseBadge(MouseHighlight highlight) {
    return ui::environmentReader([highlight](const ui::EnvironmentValues& env) {
        const bool dark = env.colorScheme == ui::ColorScheme::dark;
        // The frame is exactly the extent of the two shifted mice: 7 + 14 = 21 wide and 4 + 20 =
        // 24 high.
        if (highlight == MouseHighlight::repeated) {
            // The back mouse first, the front one lower and to the left over it.
            return ui::zstack(ui::Alignment::topLeading(), {mouseWithBacking(dark).offset(7, 0),
                                                            mouseWithBacking(dark).offset(0, 4)})
                .frame(21, 24)
                .accessibility("hidden");
        }
        if (highlight == MouseHighlight::drag) {
            const Color blue = Color::named(ui::NamedColor::blue);
            // The outline glows: two soft blue shadows around it.
            const ui::View outline = ui::roundedRectangle(4, std::nullopt, blue.withOpacity(0.7), 1)
                                         .shadow(blue.withOpacity(0.4), 3, 0, 0)
                                         .shadow(blue.withOpacity(0.18), 6, 0, 0);
            // The selected area covers x 0 to 31 and y 2 to 21. The mouse, shifted by (25, 14),
            // covers x 25 to 39 and y 14 to 34, so it overlaps the area's lower right corner like
            // a pointer ending a drag. Both fit the 44 x 36 frame, which has to grow if either is
            // moved outwards.
            return ui::zstack(ui::Alignment::topLeading(),
                              {ui::roundedRectangle(4, blue.withOpacity(0.08))
                                   .overlay(outline)
                                   .frame(31, 19)
                                   .offset(0, 2),
                               mouseWithBacking(dark).offset(25, 14)})
                .frame(44, 36)
                .accessibility("hidden");
        }
        return mouseBody(highlight, dark);
    });
}

ui::View StepActionRow(const std::string& keycap, MouseHighlight mouseIcon,
                       const std::string& actionDesc, const std::optional<std::string>& detail,
                       bool showsMouse, double shortcutWidth, bool alignRight, double rowHeight) {
    std::vector<ui::View> clusterParts{KeycapBadge(keycap)};
    if (showsMouse) {
        clusterParts.push_back(
            ui::text("+").font(Font::system(11)).foregroundColor(Color::secondary()));
        clusterParts.push_back(MouseBadge(mouseIcon));
    }
    ui::View cluster = ui::hstack(VAlign::center, 8, std::move(clusterParts));
    std::vector<ui::View> texts{ui::text(actionDesc)
                                    .font(Font::system(12.5, FontWeight::semibold))
                                    .foregroundColor(Color::primary())};
    if (detail)
        texts.push_back(
            ui::text(*detail).font(Font::caption()).foregroundColor(Color::secondary()));
    ui::View row;
    // Right-aligned, the gesture and the text are pushed to opposite edges. Otherwise the gesture
    // gets the fixed shortcutWidth, so that the texts of rows below each other start at the same
    // x; the width matters in that layout only.
    if (alignRight) {
        row = ui::hstack(VAlign::center, 12,
                         {cluster, ui::spacer(16),
                          ui::vstack(HAlign::trailing, 3, std::move(texts))
                              .multilineTextAlignment(HAlign::trailing)});
    } else {
        // Lets the title and the detail wrap to more lines instead of being shortened.
        for (auto& t : texts)
            t = t.fixedSize(false, true);
        row = ui::hstack(VAlign::center, 12,
                         {cluster.frame(shortcutWidth, std::nullopt, ui::Alignment::leading()),
                          ui::vstack(HAlign::leading, 3, std::move(texts)), ui::spacer(0)});
    }
    // rowHeight is a minimum, so wrapped text can still make the row taller.
    return row.frame(std::nullopt, std::nullopt, rowHeight, std::nullopt, ui::Alignment::center());
}

}  // namespace lv
