/*
 * Builds view trees as plain data and works out how far an animation has come; nothing here lays
 * out, draws or calls the handlers it stores. Free functions such as vstack and text fill one Node
 * and freeze it with make, while modifiers go through modified, which wraps the existing tree in a
 * new node. Call order is therefore nesting order: padding followed by background puts the
 * background outside the padding. Frozen nodes are shared between trees by pointer, and the stored
 * bindings go back to the user defaults at each read.
 */
#include "Platform/DeclarativeViews.hpp"

#include <algorithm>
#include <cmath>

#include "Platform/Platform.hpp"

namespace lv::platform::ui {

namespace {

// After this the node is const, which is what lets several trees hold the same subtree. All fields
// must be set before the call.
View make(Node node) {
    return View(std::make_shared<const Node>(std::move(node)));
}

// Copies pointers, not nodes, and keeps the order given, which becomes the order of the children.
std::vector<NodePtr> nodes(const std::vector<View>& views) {
    std::vector<NodePtr> out;
    out.reserve(views.size());
    for (const View& v : views)
        out.push_back(v.node());
    return out;
}

}  // namespace

// Both closures own a copy of the key, so the binding may outlive the caller's string. The
// fallback covers only a missing key: a stored value of another type goes through boolValue, so
// the string "yes" reads as true and an array as false.
Binding<bool> storedBool(std::string key, bool fallback) {
    return {[key, fallback] {
                const auto v = platform::defaults().object(key);
                return v ? v->boolValue() : fallback;
            },
            [key](bool v) { platform::defaults().set(key, v); }};
}

// As with storedBool, only a missing key gives the fallback; stored text that holds no number
// reads as 0.
Binding<double> storedDouble(std::string key, double fallback) {
    return {[key, fallback] {
                const auto v = platform::defaults().object(key);
                return v ? v->doubleValue() : fallback;
            },
            [key](double v) { platform::defaults().set(key, v); }};
}

// Here the fallback serves twice: for a missing key, and for a value with no text form, such as an
// array. A stored number reads as its text.
Binding<std::string> storedString(std::string key, std::string fallback) {
    return {[key, fallback] {
                const auto v = platform::defaults().object(key);
                if (!v) return fallback;
                return v->stringValue().value_or(fallback);
            },
            [key](std::string v) { platform::defaults().set(key, std::move(v)); }};
}

// The default Node is a vstack without children, which is also what empty() returns.
View::View() : node_(std::make_shared<const Node>()) {}

// Runs `set` exactly once, before returning. That is why the modifiers below can capture their
// parameters by reference and move out of them.
template <class Set>
View View::modified(Node::Kind kind, Set&& set) const {
    Node node;
    node.kind = kind;
    set(node);
    // The wrapped view goes in front of whatever `set` added. A background's `set` pushes its
    // decoration, giving [decoration], and this makes it [this view, decoration], the order Node
    // promises.
    node.children.insert(node.children.begin(), node_);
    return make(std::move(node));
}

View View::padding(Insets insets) const {
    return modified(Node::Kind::padding, [&](Node& n) { n.insets = insets; });
}

// An axis passed as nullopt stays unset in the node, so only the other one is fixed.
View View::frame(std::optional<double> width, std::optional<double> height,
                 Alignment alignment) const {
    return modified(Node::Kind::frame, [&](Node& n) {
        n.width = width;
        n.height = height;
        n.alignment = alignment;
    });
}

View View::frame(std::optional<double> minWidth, std::optional<double> maxWidth,
                 std::optional<double> minHeight, std::optional<double> maxHeight,
                 Alignment alignment) const {
    return modified(Node::Kind::frame, [&](Node& n) {
        n.minWidth = minWidth;
        n.maxWidth = maxWidth;
        n.minHeight = minHeight;
        n.maxHeight = maxHeight;
        n.alignment = alignment;
    });
}

// Only the upper width bound is set, to infinity; the height stays free.
View View::maxWidth(Alignment alignment) const {
    return frame(std::nullopt, INFINITY, std::nullopt, std::nullopt, alignment);
}

View View::background(View decoration, Alignment alignment) const {
    return modified(Node::Kind::background, [&](Node& n) {
        n.alignment = alignment;
        n.children.push_back(decoration.node());
    });
}

// The shape kind is left at the Node default, a plain rectangle, and the fill is its only paint.
View View::background(Color color) const {
    Node shape;
    shape.kind = Node::Kind::shape;
    shape.fill = color;
    return background(make(std::move(shape)));
}

View View::overlay(View decoration, Alignment alignment) const {
    return modified(Node::Kind::overlay, [&](Node& n) {
        n.alignment = alignment;
        n.children.push_back(decoration.node());
    });
}

// An environment node carries just the value set here; its other optional fields stay empty,
// meaning nothing is said about them. Chained calls give nested nodes, not one merged node.
View View::font(Font font) const {
    return modified(Node::Kind::environment, [&](Node& n) { n.font = font; });
}

View View::foregroundColor(Color color) const {
    return modified(Node::Kind::environment, [&](Node& n) { n.color = color; });
}

View View::disabled(bool disabled) const {
    return modified(Node::Kind::environment, [&](Node& n) {
        // disabled(false) leaves the flag empty instead of storing true, so it makes no claim
        // against an outer disabled(true).
        if (disabled) n.enabled = false;
    });
}

View View::lineSpacing(double spacing) const {
    return modified(Node::Kind::environment, [&](Node& n) { n.lineSpacing = spacing; });
}

View View::multilineTextAlignment(HAlign alignment) const {
    return modified(Node::Kind::environment, [&](Node& n) { n.multilineAlignment = alignment; });
}

View View::lineLimit(int lines) const {
    return modified(Node::Kind::environment, [&](Node& n) { n.lineLimit = lines; });
}

View View::opacity(double opacity) const {
    return modified(Node::Kind::opacity, [&](Node& n) { n.amount = opacity; });
}

View View::grayscale(double amount) const {
    return modified(Node::Kind::grayscale, [&](Node& n) { n.amount = amount; });
}

View View::clipRounded(double radius) const {
    return modified(Node::Kind::clip, [&](Node& n) { n.radius = radius; });
}

View View::offset(double x, double y) const {
    return modified(Node::Kind::offset, [&](Node& n) { n.offset = {x, y}; });
}

// Colour, radius and offset are the same fields that foregroundColor, clipRounded and offset use;
// the kind tells which meaning applies.
View View::shadow(Color color, double radius, double x, double y) const {
    return modified(Node::Kind::shadow, [&](Node& n) {
        n.color = color;
        n.radius = radius;
        n.offset = {x, y};
    });
}

View View::fixedSize(bool horizontal, bool vertical) const {
    return modified(Node::Kind::fixedSize, [&](Node& n) {
        n.fixedHorizontal = horizontal;
        n.fixedVertical = vertical;
    });
}

View View::contentShape() const {
    // The kind alone carries the meaning, so there is nothing to fill in.
    return modified(Node::Kind::contentShape, [](Node&) {});
}

View View::onTapGesture(std::function<void()> action) const {
    return modified(Node::Kind::tap, [&](Node& n) { n.action = std::move(action); });
}

View View::onAppear(std::function<void()> action) const {
    return modified(Node::Kind::appear, [&](Node& n) { n.action = std::move(action); });
}

// Shares its kind with onAppear but fills the other action. A view using both gets two nested
// nodes, each with one empty function, so a reader of the tree must test a function before calling
// it.
View View::onDisappear(std::function<void()> action) const {
    return modified(Node::Kind::appear, [&](Node& n) { n.secondAction = std::move(action); });
}

// The node holds only the value of this build of the tree; comparing it with the previous one is
// left to whoever keeps state between redraws.
View View::onChange(double value, std::function<void(double)> handler) const {
    return modified(Node::Kind::change, [&](Node& n) {
        n.changeValue = value;
        n.onChange = std::move(handler);
    });
}

View View::onReceive(std::string notification, std::function<void()> action) const {
    return modified(Node::Kind::receive, [&](Node& n) {
        n.text = std::move(notification);
        n.action = std::move(action);
    });
}

View View::id(std::string identity) const {
    return modified(Node::Kind::identity, [&](Node& n) { n.text = std::move(identity); });
}

// The role travels in `text`, since `label` and the value have fields of their own.
View View::accessibility(std::string role, std::string label, std::string value,
                         bool labelHidden) const {
    return modified(Node::Kind::accessibility, [&](Node& n) {
        n.text = std::move(role);
        n.label = std::move(label);
        n.accessibilityValue = std::move(value);
        n.labelHidden = labelHidden;
    });
}

View View::animation(std::optional<Animation> animation, double value) const {
    return modified(Node::Kind::animation, [&](Node& n) {
        n.animation = animation;
        n.changeValue = value;
    });
}

View View::toggleStyle(ToggleStyle style) const {
    // Not an optional like most environment fields: an empty function stands for no style set.
    return modified(Node::Kind::environment, [&](Node& n) { n.toggleStyle = std::move(style); });
}

View View::locale(std::string language) const {
    return modified(Node::Kind::environment, [&](Node& n) { n.locale = std::move(language); });
}

namespace {

// The cubic Bezier timing curve through (0, 0), p1, p2 and (1, 1): y at x.
double bezier(double x1, double y1, double x2, double y2, double x) {
    // One coordinate of the curve at parameter t. The end points are 0 and 1, so the first
    // Bernstein term vanishes and the last is t cubed.
    const auto at = [](double a, double b, double t) {
        return 3 * a * (1 - t) * (1 - t) * t + 3 * b * (1 - t) * t * t + t * t * t;
    };
    // The curve gives x and y by t, so the t belonging to x is found first, by bisection. That
    // needs x to rise with t, which holds for x1 and x2 within 0 to 1. Forty halvings bring t
    // within about 1e-12. For the ease-in-out points, x = 0.5 gives t = 0.5 and y = 0.5.
    double lo = 0, hi = 1, t = x;
    for (int i = 0; i < 40; ++i) {
        t = (lo + hi) / 2;
        (at(x1, x2, t) < x ? lo : hi) = t;
    }
    return at(y1, y2, t);
}

constexpr double kSpringRest = 0.001;  // a spring rests once its swing stays within this

}  // namespace

double Animation::progress(double elapsed) const {
    if (elapsed <= 0) return 0;
    if (curve == Curve::easeInOut) {
        // Past this line the duration is positive and longer than `elapsed`, so the fraction
        // handed to bezier lies strictly between 0 and 1.
        if (duration <= 0 || elapsed >= duration) return 1;
        return bezier(0.42, 0, 0.58, 1, elapsed / duration);
    }
    // A damped spring from rest: its angular frequency follows from the response, its decay
    // from the damping fraction.
    const double omega = 2 * M_PI / std::max(response, 1e-6);
    // Fractions above 1 count as 1, since the square root below would otherwise take a negative
    // number.
    const double zeta = std::clamp(dampingFraction, 0.0, 1.0);
    const double decay = std::exp(-zeta * omega * elapsed);
    // Critical damping needs its own formula: `damped` would be 0 here and the general one divides
    // by it.
    if (zeta >= 1) return 1 - decay * (1 + omega * elapsed);
    // With response 0.55 and fraction 0.825, omega is about 11.42 and `damped` about 6.46. The
    // peak comes at pi / 6.46, about 0.49 s, where progress is roughly 1.01 before it settles.
    const double damped = omega * std::sqrt(1 - zeta * zeta);
    return 1 - decay * (std::cos(damped * elapsed) +
                        zeta * omega / damped * std::sin(damped * elapsed));
}

// Solves exp(-zeta * omega * t) = kSpringRest for t. The default spring gives 6.91 / (0.825 *
// 11.42), about 0.73 s.
bool Animation::finished(double elapsed) const {
    if (curve == Curve::easeInOut) return elapsed >= duration;
    const double omega = 2 * M_PI / std::max(response, 1e-6);
    // The floor differs from the 0 in progress on purpose of termination: an undamped spring
    // swings forever, and dividing by a zero fraction would give no finite end.
    const double zeta = std::clamp(dampingFraction, 0.05, 1.0);
    return elapsed >= -std::log(kSpringRest) / (zeta * omega);
}

View vstack(HAlign alignment, double spacing, std::vector<View> children) {
    Node n;
    n.kind = Node::Kind::vstack;
    // A column aligns its children only across, so the vertical half is just filled with the
    // centre; hstack mirrors this.
    n.alignment = {alignment, VAlign::center};
    n.spacing = spacing;
    n.children = nodes(children);
    return make(std::move(n));
}

View hstack(VAlign alignment, double spacing, std::vector<View> children) {
    Node n;
    n.kind = Node::Kind::hstack;
    n.alignment = {HAlign::center, alignment};
    n.spacing = spacing;
    n.children = nodes(children);
    return make(std::move(n));
}

View zstack(Alignment alignment, std::vector<View> children) {
    Node n;
    n.kind = Node::Kind::zstack;
    n.alignment = alignment;
    n.children = nodes(children);
    return make(std::move(n));
}

View text(std::string string) {
    Node n;
    n.kind = Node::Kind::text;
    n.text = std::move(string);
    return make(std::move(n));
}

View symbol(std::string name) {
    Node n;
    n.kind = Node::Kind::symbol;
    n.text = std::move(name);
    return make(std::move(n));
}

View imageFile(std::filesystem::path file, bool resizable) {
    Node n;
    n.kind = Node::Kind::image;
    n.file = std::move(file);
    n.resizable = resizable;
    return make(std::move(n));
}

View fileIcon(std::filesystem::path file) {
    Node n;
    n.kind = Node::Kind::image;
    n.file = std::move(file);
    // Same kind as imageFile; this flag makes `file` the item whose icon shows, not a picture to
    // load.
    n.fileIcon = true;
    n.resizable = true;
    return make(std::move(n));
}

View spacer(std::optional<double> minLength) {
    Node n;
    n.kind = Node::Kind::spacer;
    n.minLength = minLength;
    return make(std::move(n));
}

View divider() {
    Node n;
    n.kind = Node::Kind::divider;
    return make(std::move(n));
}

View roundedRectangle(double radius, std::optional<Color> fill, std::optional<Color> stroke,
                      double lineWidth) {
    Node n;
    n.kind = Node::Kind::shape;
    n.shape = ShapeKind::roundedRectangle;
    n.radius = radius;
    n.fill = fill;
    n.stroke = stroke;
    n.lineWidth = lineWidth;
    return make(std::move(n));
}

View capsule(Color fill) {
    Node n;
    n.kind = Node::Kind::shape;
    n.shape = ShapeKind::capsule;
    n.fill = fill;
    return make(std::move(n));
}

View pathShape(platform::Path path, std::optional<Color> fill, std::optional<Color> stroke,
               double lineWidth) {
    Node n;
    n.kind = Node::Kind::shape;
    n.shape = ShapeKind::path;
    n.path = std::move(path);
    n.fill = fill;
    n.stroke = stroke;
    n.lineWidth = lineWidth;
    return make(std::move(n));
}

// Bounds, step and bound value are stored as given, with no ordering or range check.
View slider(Binding<double> value, double lower, double upper, double step) {
    Node n;
    n.kind = Node::Kind::slider;
    n.value = std::move(value);
    n.lower = lower;
    n.upper = upper;
    n.step = step;
    return make(std::move(n));
}

// The label is kept as a builder and not run here, because it depends on hover and press state
// known only later. The node has no children until then.
View button(std::function<void()> action, ViewBuilder label) {
    Node n;
    n.kind = Node::Kind::button;
    n.action = std::move(action);
    n.builder = std::move(label);
    return make(std::move(n));
}

View menu(std::vector<MenuEntry> entries, ViewBuilder label) {
    Node n;
    n.kind = Node::Kind::menu;
    n.entries = std::move(entries);
    n.builder = std::move(label);
    return make(std::move(n));
}

// The address goes in `text` and the label becomes children[0].
View link(std::string url, View label) {
    Node n;
    n.kind = Node::Kind::link;
    n.text = std::move(url);
    n.children.push_back(label.node());
    return make(std::move(n));
}

View scrollView(View content) {
    Node n;
    n.kind = Node::Kind::scroll;
    n.children.push_back(content.node());
    return make(std::move(n));
}

View interactive(ViewBuilder builder) {
    Node n;
    n.kind = Node::Kind::interactive;
    n.builder = std::move(builder);
    return make(std::move(n));
}

// Holds only the label, as children[0], and the binding; the look comes from a toggleStyle further
// out.
View toggle(View label, Binding<bool> isOn) {
    Node n;
    n.kind = Node::Kind::toggle;
    n.isOn = std::move(isOn);
    n.children.push_back(label.node());
    return make(std::move(n));
}

View environmentReader(EnvironmentBuilder builder) {
    Node n;
    n.kind = Node::Kind::reader;
    n.environmentBuilder = std::move(builder);
    return make(std::move(n));
}

View empty() {
    return View();
}

}  // namespace lv::platform::ui
