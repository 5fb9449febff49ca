#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Geometry.hpp"
#include "Platform/Windows.hpp"

// The declarative view framework: a page declares its content as a tree of values (stacks,
// texts, images, shapes, controls and modifiers); the platform lays the tree out, draws it,
// delivers the clicks, and asks for the tree again on every redraw. Coordinates inside a tree
// are points with the origin at the top left, y growing downwards.
namespace lv::platform::ui {

enum class HAlign { leading, center, trailing };
enum class VAlign { top, center, bottom };

struct Alignment {
    HAlign horizontal = HAlign::center;
    VAlign vertical = VAlign::center;
    static constexpr Alignment center() { return {}; }
    static constexpr Alignment leading() { return {HAlign::leading, VAlign::center}; }
    static constexpr Alignment trailing() { return {HAlign::trailing, VAlign::center}; }
    static constexpr Alignment topLeading() { return {HAlign::leading, VAlign::top}; }
    friend bool operator==(const Alignment&, const Alignment&) = default;
};

// The platform's named colours; `custom` carries its own components.
enum class NamedColor {
    custom,
    primaryLabel,
    secondaryLabel,
    accent,
    white,
    black,
    controlBackground,
    windowBackground,
    green,
    orange,
    red,
    blue,
};

struct Color {
    NamedColor name = NamedColor::custom;
    platform::Color rgba;  // custom only
    double opacity = 1;    // applied on top of the named colour's own alpha

    static Color named(NamedColor n) { return Color{n, {}, 1}; }
    static Color primary() { return named(NamedColor::primaryLabel); }
    static Color secondary() { return named(NamedColor::secondaryLabel); }
    static Color accent() { return named(NamedColor::accent); }
    static Color clear() { return Color{NamedColor::custom, platform::Color::clear(), 1}; }
    Color withOpacity(double o) const { return Color{name, rgba, opacity * o}; }
    friend bool operator==(const Color&, const Color&) = default;
};

enum class TextStyle { none, caption, caption2, title2 };

// The system font at a size and weight, or one of the text styles.
struct Font {
    double size = 13;
    FontWeight weight = FontWeight::regular;
    bool rounded = false;
    TextStyle style = TextStyle::none;

    static Font system(double size, FontWeight weight = FontWeight::regular) {
        return Font{size, weight, false, TextStyle::none};
    }
    static Font caption() { return Font{10, FontWeight::regular, false, TextStyle::caption}; }
    static Font caption2() { return Font{10, FontWeight::regular, false, TextStyle::caption2}; }
    static Font title2() { return Font{17, FontWeight::regular, false, TextStyle::title2}; }
    Font weighted(FontWeight w) const {
        Font f = *this;
        f.weight = w;
        return f;
    }
    friend bool operator==(const Font&, const Font&) = default;
};

struct Insets {
    double top = 0, leading = 0, bottom = 0, trailing = 0;
    static Insets all(double v) { return {v, v, v, v}; }
    static Insets horizontal(double v) { return {0, v, 0, v}; }
    static Insets vertical(double v) { return {v, 0, v, 0}; }
    static Insets hv(double h, double v) { return {v, h, v, h}; }
};

// A value read and written by a control; reading gives the current value at every redraw.
template <class T>
struct Binding {
    std::function<T()> get;
    std::function<void(T)> set;
};

// A value bound to the standard user defaults: reading gives the stored value or `fallback`,
// writing stores it at once. Any writer's change redraws the views that read it.
Binding<bool> storedBool(std::string key, bool fallback);
Binding<double> storedDouble(std::string key, double fallback);
Binding<std::string> storedString(std::string key, std::string fallback);

// What the platform tells a view builder about the pointer: over it, and holding the button
// down on it.
struct Interaction {
    bool hovered = false;
    bool pressed = false;
};

struct MenuEntry {
    std::string title;
    bool checked = false;
    std::function<void()> action;
    // Shown before the title: the icon of the file (an application bundle) at this path.
    std::optional<std::filesystem::path> icon;
};

// How a change is animated: an ease-in-out curve over a duration, or a spring.
struct Animation {
    enum class Curve { easeInOut, spring };
    Curve curve = Curve::easeInOut;
    double duration = 0.35;                                              // easeInOut
    double response = 0.55, dampingFraction = 0.825, blendDuration = 0;  // spring

    static Animation easeInOut(double duration) {
        return Animation{Curve::easeInOut, duration, 0.55, 0.825, 0};
    }
    static Animation spring(double response, double dampingFraction, double blendDuration = 0) {
        return Animation{Curve::spring, 0, response, dampingFraction, blendDuration};
    }
    // How far the change has come `elapsed` seconds after it began: 0 to 1 (a spring may pass 1
    // on its way); finished once it rests.
    double progress(double elapsed) const;
    bool finished(double elapsed) const;
    friend bool operator==(const Animation&, const Animation&) = default;
};

enum class ColorScheme { light, dark };

// What a view can read from around it: the enabled flag of the part of the page that holds it,
// and the system's reduce-motion preference and appearance.
struct EnvironmentValues {
    bool isEnabled = true;
    bool reduceMotion = false;
    ColorScheme colorScheme = ColorScheme::light;
};

enum class ShapeKind { rectangle, roundedRectangle, capsule, path };

struct Node;
class View;
using ViewBuilder = std::function<View(const Interaction&)>;
using EnvironmentBuilder = std::function<View(const EnvironmentValues&)>;
// How a plain toggle is drawn: from its label and its value.
using ToggleStyle = std::function<View(View label, Binding<bool> isOn)>;

// One node of a view tree. Modifiers are nodes too: each wraps the view it modifies
// (children[0]); a background or overlay holds the decoration as children[1].
struct Node {
    enum class Kind {
        vstack,
        hstack,
        zstack,
        text,
        symbol,  // a system symbol by name
        image,   // an image file, or the icon of the file at a path
        spacer,
        divider,
        shape,
        slider,
        button,
        menu,
        link,
        scroll,
        interactive,  // built from the pointer's state over it
        padding,
        frame,
        background,
        overlay,
        environment,
        opacity,
        grayscale,
        clip,
        offset,
        shadow,
        fixedSize,
        contentShape,  // the whole frame takes the tap
        tap,
        appear,
        change,
        receive,
        identity,
        accessibility,
        animation,  // animates the changes inside it while its watched value changes
        reader,     // built from the environment's values
        toggle,     // drawn by the toggle style around it
    };
    Kind kind = Kind::vstack;
    std::vector<std::shared_ptr<const Node>> children;

    double spacing = 8;
    Alignment alignment;
    std::string text;   // text, symbol name, link URL, identity, notification, role
    std::string label;  // accessibility label
    std::string accessibilityValue;
    bool labelHidden = false;
    std::optional<std::string> locale;  // the language of the texts inside
    std::optional<std::filesystem::path> file;
    bool fileIcon = false;  // `file` is a file whose icon shows
    bool resizable = false;

    ShapeKind shape = ShapeKind::rectangle;
    double radius = 0;
    platform::Path path;  // ShapeKind::path, y down
    std::optional<Color> fill;
    std::optional<Color> stroke;
    double lineWidth = 1;

    Insets insets;
    std::optional<double> width, height, minWidth, maxWidth, minHeight, maxHeight;
    std::optional<double> minLength;  // spacer

    std::optional<Font> font;
    std::optional<Color> color;
    std::optional<bool> enabled;
    std::optional<double> lineSpacing;
    std::optional<HAlign> multilineAlignment;
    std::optional<int> lineLimit;

    double amount = 1;  // opacity, grayscale
    Size offset;        // offset, shadow offset
    bool fixedHorizontal = false, fixedVertical = false;

    std::function<void()> action;        // button, tap, appear
    std::function<void()> secondAction;  // disappear
    ViewBuilder builder;                 // interactive, button label
    std::vector<MenuEntry> entries;      // menu
    Binding<double> value;               // slider
    double lower = 0, upper = 1, step = 0;
    double changeValue = 0;  // change, animation: the value watched
    std::function<void(double)> onChange;
    std::optional<Animation> animation;     // none: changes show at once
    EnvironmentBuilder environmentBuilder;  // reader
    Binding<bool> isOn;                     // toggle
    ToggleStyle toggleStyle;                // environment: for the toggles inside
};

using NodePtr = std::shared_ptr<const Node>;

// A view: an immutable node tree. Modifiers return a new view that wraps this one.
class View {
public:
    View();
    explicit View(NodePtr node) : node_(std::move(node)) {}
    const NodePtr& node() const { return node_; }

    View padding(Insets insets) const;
    View padding(double all) const { return padding(Insets::all(all)); }
    // A fixed size in either axis; the content is placed by `alignment` inside.
    View frame(std::optional<double> width, std::optional<double> height,
               Alignment alignment = {}) const;
    // Flexible bounds; infinity stretches to what the container offers.
    View frame(std::optional<double> minWidth, std::optional<double> maxWidth,
               std::optional<double> minHeight, std::optional<double> maxHeight,
               Alignment alignment) const;
    View maxWidth(Alignment alignment = Alignment::leading()) const;
    View background(View decoration, Alignment alignment = {}) const;
    View background(Color color) const;
    View overlay(View decoration, Alignment alignment = {}) const;
    View font(Font font) const;
    View foregroundColor(Color color) const;
    View disabled(bool disabled) const;
    View lineSpacing(double spacing) const;
    View multilineTextAlignment(HAlign alignment) const;
    View lineLimit(int lines) const;
    View opacity(double opacity) const;
    View grayscale(double amount) const;
    View clipRounded(double radius) const;
    View offset(double x, double y) const;
    View shadow(Color color, double radius, double x, double y) const;
    View fixedSize(bool horizontal = true, bool vertical = true) const;
    View contentShape() const;
    View onTapGesture(std::function<void()> action) const;
    View onAppear(std::function<void()> action) const;
    View onDisappear(std::function<void()> action) const;
    // `handler` runs with the new value whenever `value` differs from the previous redraw's.
    View onChange(double value, std::function<void(double)> handler) const;
    // Runs `action` on each delivery of the named notification while the view is shown.
    View onReceive(std::string notification, std::function<void()> action) const;
    // A new identity: a view with another id is another view, with fresh state.
    View id(std::string identity) const;
    // How assistive technologies see the view: a role ("switch", "hidden"), its label (hidden
    // from them when `labelHidden`) and its value.
    View accessibility(std::string role, std::string label = {}, std::string value = {},
                       bool labelHidden = false) const;
    // Changes inside this view animate whenever `value` differs from the previous redraw's;
    // none: they show at once.
    View animation(std::optional<Animation> animation, double value) const;
    // How the plain toggles inside are drawn.
    View toggleStyle(ToggleStyle style) const;
    // The language of the texts inside, a code such as "ko" or "zh-Hans": it picks the faces.
    View locale(std::string language) const;

private:
    // This view wrapped in a modifier node of `kind` that `set` fills in.
    template <class Set>
    View modified(Node::Kind kind, Set&& set) const;
    NodePtr node_;
};

View vstack(HAlign alignment, double spacing, std::vector<View> children);
View hstack(VAlign alignment, double spacing, std::vector<View> children);
View zstack(Alignment alignment, std::vector<View> children);
View text(std::string string);
View symbol(std::string name);
View imageFile(std::filesystem::path file, bool resizable);
View fileIcon(std::filesystem::path file);
View spacer(std::optional<double> minLength = std::nullopt);
View divider();
View roundedRectangle(double radius, std::optional<Color> fill,
                      std::optional<Color> stroke = std::nullopt, double lineWidth = 1);
View capsule(Color fill);
View pathShape(platform::Path path, std::optional<Color> fill,
               std::optional<Color> stroke = std::nullopt, double lineWidth = 1);
View slider(Binding<double> value, double lower, double upper, double step);
// A plain button: its label is built with the pointer's state over it.
View button(std::function<void()> action, ViewBuilder label);
// A pull-down menu without the system bezel.
View menu(std::vector<MenuEntry> entries, ViewBuilder label);
// Opens `url` with the system's default handler.
View link(std::string url, View label);
View scrollView(View content);
View interactive(ViewBuilder builder);
// A plain toggle: its label and a switch bound to `isOn`, as the toggle style around it draws them.
View toggle(View label, Binding<bool> isOn);
// A view built from the environment's values where it is placed.
View environmentReader(EnvironmentBuilder builder);
// Nothing: a view that takes no space, for absent optional parts.
View empty();

// The notification an application receives when it becomes active.
inline constexpr const char* didBecomeActiveNotification =
    "NSApplicationDidBecomeActiveNotification";

}  // namespace lv::platform::ui
