#include "Platform/DeclarativeViews.hpp"

#include <cmath>

#include "Platform/Platform.hpp"

namespace lv::platform::ui {

namespace {

View make(Node node) {
    return View(std::make_shared<const Node>(std::move(node)));
}

std::vector<NodePtr> nodes(const std::vector<View>& views) {
    std::vector<NodePtr> out;
    out.reserve(views.size());
    for (const View& v : views)
        out.push_back(v.node());
    return out;
}

}  // namespace

Binding<bool> storedBool(std::string key, bool fallback) {
    return {[key, fallback] {
                const auto v = platform::defaults().object(key);
                return v ? v->boolValue() : fallback;
            },
            [key](bool v) { platform::defaults().set(key, v); }};
}

Binding<double> storedDouble(std::string key, double fallback) {
    return {[key, fallback] {
                const auto v = platform::defaults().object(key);
                return v ? v->doubleValue() : fallback;
            },
            [key](double v) { platform::defaults().set(key, v); }};
}

Binding<std::string> storedString(std::string key, std::string fallback) {
    return {[key, fallback] {
                const auto v = platform::defaults().object(key);
                if (!v) return fallback;
                return v->stringValue().value_or(fallback);
            },
            [key](std::string v) { platform::defaults().set(key, std::move(v)); }};
}

View::View() : node_(std::make_shared<const Node>()) {}

View View::wrap(Node node) const {
    node.children.insert(node.children.begin(), node_);
    return make(std::move(node));
}

View View::padding(Insets insets) const {
    Node n;
    n.kind = Node::Kind::padding;
    n.insets = insets;
    return wrap(std::move(n));
}

View View::frame(std::optional<double> width, std::optional<double> height,
                 Alignment alignment) const {
    Node n;
    n.kind = Node::Kind::frame;
    n.width = width;
    n.height = height;
    n.alignment = alignment;
    return wrap(std::move(n));
}

View View::frame(std::optional<double> minWidth, std::optional<double> maxWidth,
                 std::optional<double> minHeight, std::optional<double> maxHeight,
                 Alignment alignment) const {
    Node n;
    n.kind = Node::Kind::frame;
    n.minWidth = minWidth;
    n.maxWidth = maxWidth;
    n.minHeight = minHeight;
    n.maxHeight = maxHeight;
    n.alignment = alignment;
    return wrap(std::move(n));
}

View View::maxWidth(Alignment alignment) const {
    return frame(std::nullopt, INFINITY, std::nullopt, std::nullopt, alignment);
}

View View::background(View decoration, Alignment alignment) const {
    Node n;
    n.kind = Node::Kind::background;
    n.alignment = alignment;
    n.children.push_back(decoration.node());
    return wrap(std::move(n));
}

View View::background(Color color) const {
    Node shape;
    shape.kind = Node::Kind::shape;
    shape.fill = color;
    return background(make(std::move(shape)));
}

View View::overlay(View decoration, Alignment alignment) const {
    Node n;
    n.kind = Node::Kind::overlay;
    n.alignment = alignment;
    n.children.push_back(decoration.node());
    return wrap(std::move(n));
}

View View::font(Font font) const {
    Node n;
    n.kind = Node::Kind::environment;
    n.font = font;
    return wrap(std::move(n));
}

View View::foregroundColor(Color color) const {
    Node n;
    n.kind = Node::Kind::environment;
    n.color = color;
    return wrap(std::move(n));
}

View View::disabled(bool disabled) const {
    Node n;
    n.kind = Node::Kind::environment;
    if (disabled) n.enabled = false;
    return wrap(std::move(n));
}

View View::lineSpacing(double spacing) const {
    Node n;
    n.kind = Node::Kind::environment;
    n.lineSpacing = spacing;
    return wrap(std::move(n));
}

View View::multilineTextAlignment(HAlign alignment) const {
    Node n;
    n.kind = Node::Kind::environment;
    n.multilineAlignment = alignment;
    return wrap(std::move(n));
}

View View::lineLimit(int lines) const {
    Node n;
    n.kind = Node::Kind::environment;
    n.lineLimit = lines;
    return wrap(std::move(n));
}

View View::opacity(double opacity) const {
    Node n;
    n.kind = Node::Kind::opacity;
    n.amount = opacity;
    return wrap(std::move(n));
}

View View::grayscale(double amount) const {
    Node n;
    n.kind = Node::Kind::grayscale;
    n.amount = amount;
    return wrap(std::move(n));
}

View View::clipRounded(double radius) const {
    Node n;
    n.kind = Node::Kind::clip;
    n.radius = radius;
    return wrap(std::move(n));
}

View View::offset(double x, double y) const {
    Node n;
    n.kind = Node::Kind::offset;
    n.offset = {x, y};
    return wrap(std::move(n));
}

View View::shadow(Color color, double radius, double x, double y) const {
    Node n;
    n.kind = Node::Kind::shadow;
    n.color = color;
    n.radius = radius;
    n.offset = {x, y};
    return wrap(std::move(n));
}

View View::fixedSize(bool horizontal, bool vertical) const {
    Node n;
    n.kind = Node::Kind::fixedSize;
    n.fixedHorizontal = horizontal;
    n.fixedVertical = vertical;
    return wrap(std::move(n));
}

View View::contentShape() const {
    Node n;
    n.kind = Node::Kind::contentShape;
    return wrap(std::move(n));
}

View View::onTapGesture(std::function<void()> action) const {
    Node n;
    n.kind = Node::Kind::tap;
    n.action = std::move(action);
    return wrap(std::move(n));
}

View View::onAppear(std::function<void()> action) const {
    Node n;
    n.kind = Node::Kind::appear;
    n.action = std::move(action);
    return wrap(std::move(n));
}

View View::onDisappear(std::function<void()> action) const {
    Node n;
    n.kind = Node::Kind::appear;
    n.secondAction = std::move(action);
    return wrap(std::move(n));
}

View View::onChange(double value, std::function<void(double)> handler) const {
    Node n;
    n.kind = Node::Kind::change;
    n.changeValue = value;
    n.onChange = std::move(handler);
    return wrap(std::move(n));
}

View View::onReceive(std::string notification, std::function<void()> action) const {
    Node n;
    n.kind = Node::Kind::receive;
    n.text = std::move(notification);
    n.action = std::move(action);
    return wrap(std::move(n));
}

View View::id(std::string identity) const {
    Node n;
    n.kind = Node::Kind::identity;
    n.text = std::move(identity);
    return wrap(std::move(n));
}

View View::accessibility(std::string role, std::string label) const {
    Node n;
    n.kind = Node::Kind::accessibility;
    n.text = std::move(role);
    n.label = std::move(label);
    return wrap(std::move(n));
}

View vstack(HAlign alignment, double spacing, std::vector<View> children) {
    Node n;
    n.kind = Node::Kind::vstack;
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

View slider(Binding<double> value, double lower, double upper, double step) {
    Node n;
    n.kind = Node::Kind::slider;
    n.value = std::move(value);
    n.lower = lower;
    n.upper = upper;
    n.step = step;
    return make(std::move(n));
}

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

View empty() {
    return View();
}

}  // namespace lv::platform::ui
