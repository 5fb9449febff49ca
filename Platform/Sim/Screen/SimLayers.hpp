/*
 * Holds the layer and view classes of the simulated screen as thin implementations of the platform
 * interfaces. Two templates carry the operations shared by the kinds, joining a platform interface
 * to a common base that keeps the state and the tree; the final classes add what is particular to
 * their kind. Some layer setters hand the field, the new value and the property's name to assign,
 * while others write the field directly. A view owns a backing layer and passes its hidden state
 * and alpha on to it, so those two values live in both places.
 */
#pragma once

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Sim/Screen/SimWindows.hpp"
#include "Platform/Windows.hpp"

namespace lv::sim {

// The layer operations shared by every kind, on top of the kind's interface.
template <class Interface>
class SimLayerImpl : public Interface, public SimLayerBase {
public:
    // The frame has no field here: it is read through frameValue and written through
    // setFrameValue, which is why setFrame cannot use assign as its neighbours do.
    Rect frame() const override { return frameValue(); }
    // The old frame is taken before the write and compared with what frameValue gives back
    // afterwards, not with the argument. Setting the same frame twice therefore reports "frame" at
    // most once, and changed runs when the new value is already in place.
    void setFrame(Rect frame) override {
        const Rect old = frameValue();
        setFrameValue(frame);
        if (frameValue() != old) changed("frame");
    }
    Rect bounds() const override { return boundsRect; }
    // The string is the property's name and travels with the value. A new property set this way
    // needs its own name, spelled as the platform spells it, since the compiler cannot catch a
    // wrong one.
    void setBounds(Rect bounds) override { assign(boundsRect, bounds, "bounds"); }
    Point position() const override { return positionPoint; }
    void setPosition(Point position) override { assign(positionPoint, position, "position"); }
    double zPosition() const override { return z; }
    void setZPosition(double value) override { assign(z, value, "zPosition"); }
    bool isHidden() const override { return hidden; }
    // Showing and hiding is discrete: it never animates.
    void setHidden(bool value) override { hidden = value; }
    double opacity() const override { return opacityValue; }
    void setOpacity(double value) override { assign(opacityValue, value, "opacity"); }
    std::optional<platform::Color> backgroundColor() const override { return background; }
    // No colour is a value of its own, distinct from a transparent one, and goes through assign
    // like any other.
    void setBackgroundColor(std::optional<platform::Color> color) override {
        assign(background, color, "backgroundColor");
    }
    double cornerRadius() const override { return corner; }
    void setCornerRadius(double radius) override { assign(corner, radius, "cornerRadius"); }
    bool masksToBounds() const override { return masks; }
    // Written directly, without assign: like hiding, clipping is on or off with nothing in
    // between.
    void setMasksToBounds(bool value) override { masks = value; }
    double borderWidth() const override { return borderWidthValue; }
    void setBorderWidth(double width) override { assign(borderWidthValue, width, "borderWidth"); }
    std::optional<platform::Color> borderColor() const override { return borderColorValue; }
    void setBorderColor(std::optional<platform::Color> color) override {
        assign(borderColorValue, color, "borderColor");
    }
    std::optional<platform::Color> shadowColor() const override { return shadowColorValue; }
    void setShadowColor(std::optional<platform::Color> color) override {
        assign(shadowColorValue, color, "shadowColor");
    }
    double shadowOpacity() const override { return shadowOpacityValue; }
    void setShadowOpacity(double value) override {
        assign(shadowOpacityValue, value, "shadowOpacity");
    }
    double shadowRadius() const override { return shadowRadiusValue; }
    void setShadowRadius(double value) override {
        assign(shadowRadiusValue, value, "shadowRadius");
    }
    Size shadowOffset() const override { return shadowOffsetValue; }
    void setShadowOffset(Size value) override { assign(shadowOffsetValue, value, "shadowOffset"); }
    std::vector<platform::Filter> filters() const override { return filterList; }
    // Replaces the whole list; there is no call that changes a single filter in place.
    void setFilters(std::vector<platform::Filter> value) override { filterList = std::move(value); }
    double contentsScale() const override { return scale; }
    void setContentsScale(double value) override { scale = value; }
    std::shared_ptr<platform::Layer> mask() const override { return maskLayer; }
    // The layer shares ownership of its mask, so the caller may drop its own pointer. Passing null
    // takes the mask away.
    void setMask(std::shared_ptr<platform::Layer> value) override { maskLayer = std::move(value); }

    // Returns a copy of the list, so a caller can add or remove sublayers while walking the
    // result. The copy also keeps those layers alive for as long as it exists.
    std::vector<std::shared_ptr<platform::Layer>> sublayers() const override { return children; }
    // A plain pointer that owns nothing: a child does not keep its parent alive through it.
    platform::Layer* superlayer() const override { return parent; }
    // Shares adopt with insertSublayer; the empty optional says that no index was asked for, which
    // differs from index 0.
    void addSublayer(std::shared_ptr<platform::Layer> child) override {
        adopt(child, std::nullopt);
    }
    void insertSublayer(std::shared_ptr<platform::Layer> child, std::size_t index) override {
        adopt(child, index);
    }
    // SimLayerBase does not depend on the template parameter, so its members can be named here
    // without "this->". A member inherited from Interface alone would need that prefix.
    void removeFromSuperlayer() override { detach(); }

    // Keeps at most one animation for a key: the earlier one goes first, then the new one joins
    // the end. With "a" and "b" running, adding "a" again leaves the order "b", "a". The removal
    // must come before the key is moved into the list, as it still reads it.
    void addAnimation(platform::BasicAnimation animation, std::string key) override {
        removeAnimation(key);
        animations.emplace_back(std::move(key), RunningAnimation{std::move(animation), 0});
        // The start time is the system's clock at the moment of adding, replacing the placeholder
        // 0, so a replaced animation starts over. The layer must have its system set by then.
        animations.back().second.beginTime = system->now();
    }
    // Gives back a copy, without the start time; changing it leaves the running animation as it
    // is. An unknown key yields none.
    std::optional<platform::BasicAnimation> animation(const std::string& key) const override {
        for (const auto& [k, a] : animations)
            if (k == key) return a.animation;
        return std::nullopt;
    }
    // The keys come in the order the animations were added.
    std::vector<std::string> animationKeys() const override {
        std::vector<std::string> keys;
        for (const auto& [k, a] : animations)
            keys.push_back(k);
        return keys;
    }
    // A key that is not present is no error: nothing is erased.
    void removeAnimation(const std::string& key) override {
        std::erase_if(animations, [&](const auto& entry) { return entry.first == key; });
    }
};

// Adds nothing but its kind to the shared operations.
class SimLayer final : public SimLayerImpl<platform::Layer> {
public:
    platform::LayerKind kind() const override { return platform::LayerKind::plain; }
};

// The fields of this class are public, so code that writes them directly bypasses assign; changes
// that should be noticed go through the setters.
class SimGradientLayer final : public SimLayerImpl<platform::GradientLayer> {
public:
    platform::LayerKind kind() const override { return platform::LayerKind::gradient; }
    std::vector<platform::Color> colors() const override { return colorList; }
    void setColors(std::vector<platform::Color> value) override {
        assign(colorList, std::move(value), "colors");
    }
    // None and an empty list are different values here, and both are kept as given.
    std::optional<std::vector<double>> locations() const override { return locationList; }
    void setLocations(std::optional<std::vector<double>> value) override {
        assign(locationList, std::move(value), "locations");
    }
    Point startPoint() const override { return start; }
    void setStartPoint(Point p) override { assign(start, p, "startPoint"); }
    Point endPoint() const override { return end; }
    void setEndPoint(Point p) override { assign(end, p, "endPoint"); }

    std::vector<platform::Color> colorList;
    std::optional<std::vector<double>> locationList;
    // With these defaults x stays at 0.5 while y goes from 0 to 1, so the gradient runs along the
    // vertical axis until a caller sets other points.
    Point start{0.5, 0};
    Point end{0.5, 1};
};

// Numbers, colours and the path go through assign; the fill rule, the line cap and the dash
// pattern are stored directly.
class SimShapeLayer final : public SimLayerImpl<platform::ShapeLayer> {
public:
    platform::LayerKind kind() const override { return platform::LayerKind::shape; }
    std::optional<platform::Path> path() const override { return pathValue; }
    void setPath(std::optional<platform::Path> value) override {
        assign(pathValue, std::move(value), "path");
    }
    std::optional<platform::Color> fillColor() const override { return fill; }
    void setFillColor(std::optional<platform::Color> value) override {
        assign(fill, value, "fillColor");
    }
    platform::FillRule fillRule() const override { return rule; }
    void setFillRule(platform::FillRule value) override { rule = value; }
    std::optional<platform::Color> strokeColor() const override { return stroke; }
    void setStrokeColor(std::optional<platform::Color> value) override {
        assign(stroke, value, "strokeColor");
    }
    double lineWidth() const override { return width; }
    void setLineWidth(double value) override { assign(width, value, "lineWidth"); }
    platform::LineCap lineCap() const override { return cap; }
    void setLineCap(platform::LineCap value) override { cap = value; }
    // Start and end are fractions of the path's length: 0 and 1, the defaults, stroke it whole,
    // while 0 and 0.5 stroke its first half. The values are stored without clamping or ordering
    // them.
    double strokeStart() const override { return strokeFrom; }
    void setStrokeStart(double value) override { assign(strokeFrom, value, "strokeStart"); }
    double strokeEnd() const override { return strokeTo; }
    void setStrokeEnd(double value) override { assign(strokeTo, value, "strokeEnd"); }
    std::vector<double> lineDashPattern() const override { return dash; }
    // Unlike the dash phase below, which is a single number, the pattern is a list and is swapped
    // at once.
    void setLineDashPattern(std::vector<double> value) override { dash = std::move(value); }
    double lineDashPhase() const override { return dashPhase; }
    void setLineDashPhase(double value) override { assign(dashPhase, value, "lineDashPhase"); }

    std::optional<platform::Path> pathValue;
    // A shape given only a path is filled black and has no outline, as the stroke colour starts
    // out as none. Setting the fill to none leaves just the stroke.
    std::optional<platform::Color> fill = platform::Color::black();
    platform::FillRule rule = platform::FillRule::nonZero;
    std::optional<platform::Color> stroke;
    double width = 1;
    platform::LineCap cap = platform::LineCap::butt;
    double strokeFrom = 0;
    double strokeTo = 1;
    std::vector<double> dash;
    double dashPhase = 0;
};

// The view operations shared by plain views and labels.
template <class Interface>
class SimViewImpl : public Interface, public SimViewBase {
public:
    Rect frame() const override { return frameRect; }
    void setFrame(Rect frame) override { setFrameValue(frame); }
    // Keeps the origin and takes the same route as setFrame, so both ways of resizing have the
    // same effects.
    void setFrameSize(Size size) override { setFrameValue(Rect(frameRect.origin, size)); }
    // Derived from the frame instead of stored, and its origin stays at zero: a frame of (10, 20,
    // 300, 40) gives bounds of (0, 0, 300, 40).
    Rect bounds() const override { return Rect(0, 0, frameRect.size.width, frameRect.size.height); }
    bool isHidden() const override { return hidden; }
    // The view's flag and its layer's must agree, so both are written here. The backing layer has
    // to exist, whatever wantsLayer says.
    void setHidden(bool value) override {
        hidden = value;
        backing->setHidden(value);
    }
    double alphaValue() const override { return alpha; }
    // The getter reads the view's own copy, so an opacity set straight on the layer does not show
    // up in alphaValue.
    void setAlphaValue(double value) override {
        alpha = value;
        backing->setOpacity(value);
    }
    bool wantsLayer() const override { return wants; }
    void setWantsLayer(bool value) override { wants = value; }
    // Returned even when wantsLayer is false: that flag is only remembered by its setter and does
    // not decide whether a layer is given out.
    std::shared_ptr<platform::Layer> layer() const override { return backing; }
    // A copy, as with sublayers, so the tree may change while a caller walks it.
    std::vector<std::shared_ptr<platform::View>> subviews() const override { return children; }
    platform::View* superview() const override { return parent; }
    void addSubview(std::shared_ptr<platform::View> view) override { addChild(std::move(view)); }
    void removeFromSuperview() override { detach(); }
    platform::Window* window() const override { return windowOfView(); }
    // There is one handler at a time: setting another replaces it, and an empty function clears
    // it.
    void setLayoutHandler(std::function<void()> handler) override {
        layoutHandler = std::move(handler);
    }
    void setNeedsLayout() override { markNeedsLayout(); }
    bool needsLayout() const override { return layoutNeeded; }
    void setWindowChangeHandler(std::function<void()> handler) override {
        windowChangeHandler = std::move(handler);
    }
};

// A plain view needs nothing beyond the shared operations.
class SimView final : public SimViewImpl<platform::View> {};

// A label: its setters store the value and do nothing else, so setting a text or font neither
// resizes the view nor marks it for layout. A caller that depends on the new size has to see to
// that itself.
class SimTextField final : public SimViewImpl<platform::TextField> {
public:
    std::string stringValue() const override { return text; }
    void setStringValue(std::string value) override { text = std::move(value); }
    std::optional<platform::Font> font() const override { return fontValue; }
    void setFont(std::optional<platform::Font> value) override { fontValue = value; }
    platform::Color textColor() const override { return color; }
    void setTextColor(platform::Color value) override { color = value; }
    platform::TextAlignment alignment() const override { return align; }
    void setAlignment(platform::TextAlignment value) override { align = value; }
    platform::LineBreakMode lineBreakMode() const override { return lineBreak; }
    void setLineBreakMode(platform::LineBreakMode value) override { lineBreak = value; }
    int maximumNumberOfLines() const override { return maxLines; }
    void setMaximumNumberOfLines(int value) override { maxLines = value; }
    void setEditable(bool value) override { editable = value; }
    void setSelectable(bool value) override { selectable = value; }
    void setBordered(bool value) override { bordered = value; }
    void setDrawsBackground(bool value) override { drawsBackground = value; }

    std::string text;
    // A new label has a font from the start; none is reached only by setting it.
    std::optional<platform::Font> fontValue = platform::Font{13, platform::FontWeight::regular};
    platform::Color color = platform::Color::sRGB(0, 0, 0, 0.85);
    platform::TextAlignment align = platform::TextAlignment::left;
    platform::LineBreakMode lineBreak = platform::LineBreakMode::clipping;
    int maxLines = 0;
    bool editable = false;
    bool selectable = false;
    bool bordered = false;
    bool drawsBackground = false;
};

}  // namespace lv::sim
