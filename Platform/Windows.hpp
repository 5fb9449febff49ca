#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Geometry.hpp"

namespace lv::platform {

namespace ui {
class View;
}

// ---------------------------------------------------------------------------------------------
// Values

// An sRGB colour, components 0 to 1, not premultiplied.
struct Color {
    double red = 0, green = 0, blue = 0, alpha = 0;

    static constexpr Color sRGB(double r, double g, double b, double a = 1) {
        return Color{r, g, b, a};
    }
    static constexpr Color clear() { return Color{0, 0, 0, 0}; }
    static constexpr Color white() { return Color{1, 1, 1, 1}; }
    static constexpr Color black() { return Color{0, 0, 0, 1}; }
    // The same colour with another alpha (colorWithAlphaComponent:).
    constexpr Color withAlpha(double a) const { return Color{red, green, blue, a}; }
    friend bool operator==(const Color&, const Color&) = default;
};

// A path of straight and curved segments in the coordinates of the layer that draws it (y up).
class Path {
public:
    struct Element {
        enum class Kind { move, line, curve, arc, close };
        Kind kind = Kind::move;
        Point point;               // end point (move, line, curve); centre (arc)
        Point control1, control2;  // curve
        double radius = 0, startAngle = 0, endAngle = 0;  // arc, radians
        bool clockwise = false;                           // arc, as seen with y up
        friend bool operator==(const Element&, const Element&) = default;
    };

    void moveTo(Point p) { elements_.push_back({Element::Kind::move, p}); }
    void lineTo(Point p) { elements_.push_back({Element::Kind::line, p}); }
    void curveTo(Point c1, Point c2, Point end) {
        elements_.push_back({Element::Kind::curve, end, c1, c2});
    }
    // An arc around `center`; a line joins it to the current point, as the system's paths do.
    void addArc(Point center, double radius, double startAngle, double endAngle, bool clockwise) {
        Element e;
        e.kind = Element::Kind::arc;
        e.point = center;
        e.radius = radius;
        e.startAngle = startAngle;
        e.endAngle = endAngle;
        e.clockwise = clockwise;
        elements_.push_back(e);
    }
    void closeSubpath() { elements_.push_back({Element::Kind::close, {}}); }

    void addRect(Rect r);
    // A rectangle with elliptical corners. Like the system's, it refuses (adds nothing and answers
    // false) corner sizes that are negative or larger than half the sides.
    bool addRoundedRect(Rect r, double cornerWidth, double cornerHeight);
    void addPath(const Path& other);

    static Path rect(Rect r) {
        Path p;
        p.addRect(r);
        return p;
    }
    static Path roundedRect(Rect r, double cornerWidth, double cornerHeight) {
        Path p;
        p.addRoundedRect(r, cornerWidth, cornerHeight);
        return p;
    }

    const std::vector<Element>& elements() const { return elements_; }
    bool isEmpty() const { return elements_.empty(); }
    friend bool operator==(const Path&, const Path&) = default;

private:
    std::vector<Element> elements_;
};

enum class FontWeight { regular, medium, semibold, bold };

// The system font at a size and weight.
struct Font {
    double size = 13;
    FontWeight weight = FontWeight::regular;
    friend bool operator==(const Font&, const Font&) = default;
};

// A Core Image filter with its inputs; made by Windows::makeFilter.
struct Filter {
    std::string name;
    std::map<std::string, double> inputs;
    friend bool operator==(const Filter&, const Filter&) = default;
};

enum class TimingFunction { linear, easeIn, easeOut, easeInEaseOut };

// An animation of one numeric key path of a layer ("opacity", "transform.scale",
// "transform.rotation.z"), from one value to another, repeated `repeatCount` times.
struct BasicAnimation {
    std::string keyPath;
    double fromValue = 0;
    double toValue = 0;
    double duration = 0.25;
    double repeatCount = 1;  // infinity: without end
    bool removedOnCompletion = true;
    TimingFunction timing = TimingFunction::linear;

    static constexpr double forever = std::numeric_limits<double>::infinity();
};

// ---------------------------------------------------------------------------------------------
// Layers

enum class LayerKind { plain, gradient, shape };
enum class LineCap { butt, round, square };
enum class FillRule { nonZero, evenOdd };

// A Core Animation layer. Geometry is in the superlayer's coordinates with y up; `frame` is
// derived from the bounds size and the position (the anchor point is the centre).
class Layer {
public:
    virtual ~Layer() = default;
    virtual LayerKind kind() const = 0;

    virtual Rect frame() const = 0;
    virtual void setFrame(Rect frame) = 0;
    virtual Rect bounds() const = 0;
    virtual void setBounds(Rect bounds) = 0;
    virtual Point position() const = 0;
    virtual void setPosition(Point position) = 0;
    virtual double zPosition() const = 0;
    virtual void setZPosition(double z) = 0;

    virtual bool isHidden() const = 0;
    virtual void setHidden(bool hidden) = 0;
    virtual double opacity() const = 0;
    virtual void setOpacity(double opacity) = 0;
    virtual std::optional<Color> backgroundColor() const = 0;
    virtual void setBackgroundColor(std::optional<Color> color) = 0;
    virtual double cornerRadius() const = 0;
    virtual void setCornerRadius(double radius) = 0;
    virtual bool masksToBounds() const = 0;
    virtual void setMasksToBounds(bool masks) = 0;
    virtual double borderWidth() const = 0;
    virtual void setBorderWidth(double width) = 0;
    virtual std::optional<Color> borderColor() const = 0;
    virtual void setBorderColor(std::optional<Color> color) = 0;

    virtual std::optional<Color> shadowColor() const = 0;
    virtual void setShadowColor(std::optional<Color> color) = 0;
    virtual double shadowOpacity() const = 0;
    virtual void setShadowOpacity(double opacity) = 0;
    virtual double shadowRadius() const = 0;
    virtual void setShadowRadius(double radius) = 0;
    virtual Size shadowOffset() const = 0;
    virtual void setShadowOffset(Size offset) = 0;

    virtual std::vector<Filter> filters() const = 0;
    virtual void setFilters(std::vector<Filter> filters) = 0;
    virtual double contentsScale() const = 0;
    virtual void setContentsScale(double scale) = 0;

    // The mask's alpha decides where this layer shows; the mask lies in this layer's coordinates.
    virtual std::shared_ptr<Layer> mask() const = 0;
    virtual void setMask(std::shared_ptr<Layer> mask) = 0;

    // Sublayers are drawn in array order (ordered first by z position), later ones on top.
    virtual std::vector<std::shared_ptr<Layer>> sublayers() const = 0;
    virtual Layer* superlayer() const = 0;
    // Adding a layer that has a superlayer moves it.
    virtual void addSublayer(std::shared_ptr<Layer> layer) = 0;
    virtual void insertSublayer(std::shared_ptr<Layer> layer, std::size_t index) = 0;
    virtual void removeFromSuperlayer() = 0;

    virtual void addAnimation(BasicAnimation animation, std::string key) = 0;
    virtual std::optional<BasicAnimation> animation(const std::string& key) const = 0;
    virtual std::vector<std::string> animationKeys() const = 0;
    virtual void removeAnimation(const std::string& key) = 0;
};

// A layer filled with a linear gradient. Points are in the unit square of its bounds (y up).
class GradientLayer : public Layer {
public:
    virtual std::vector<Color> colors() const = 0;
    virtual void setColors(std::vector<Color> colors) = 0;
    // None: the colours are spread evenly.
    virtual std::optional<std::vector<double>> locations() const = 0;
    virtual void setLocations(std::optional<std::vector<double>> locations) = 0;
    virtual Point startPoint() const = 0;
    virtual void setStartPoint(Point p) = 0;
    virtual Point endPoint() const = 0;
    virtual void setEndPoint(Point p) = 0;
};

// A layer that fills and strokes a path. A new one fills black and strokes nothing.
class ShapeLayer : public Layer {
public:
    virtual std::optional<Path> path() const = 0;
    virtual void setPath(std::optional<Path> path) = 0;
    virtual std::optional<Color> fillColor() const = 0;
    virtual void setFillColor(std::optional<Color> color) = 0;
    virtual FillRule fillRule() const = 0;
    virtual void setFillRule(FillRule rule) = 0;
    virtual std::optional<Color> strokeColor() const = 0;
    virtual void setStrokeColor(std::optional<Color> color) = 0;
    virtual double lineWidth() const = 0;
    virtual void setLineWidth(double width) = 0;
    virtual LineCap lineCap() const = 0;
    virtual void setLineCap(LineCap cap) = 0;
    // The stroked part of the path, as fractions of its length.
    virtual double strokeStart() const = 0;
    virtual void setStrokeStart(double fraction) = 0;
    virtual double strokeEnd() const = 0;
    virtual void setStrokeEnd(double fraction) = 0;
    virtual std::vector<double> lineDashPattern() const = 0;
    virtual void setLineDashPattern(std::vector<double> pattern) = 0;
    virtual double lineDashPhase() const = 0;
    virtual void setLineDashPhase(double phase) = 0;
};

// ---------------------------------------------------------------------------------------------
// Views and windows

class Window;

// A view. Every view here is layer-backed: its layer follows its frame, hidden state and alpha,
// and the layers of its subviews are sublayers of its layer, in subview order.
class View {
public:
    virtual ~View() = default;

    // In the superview's coordinates (y up).
    virtual Rect frame() const = 0;
    virtual void setFrame(Rect frame) = 0;
    virtual void setFrameSize(Size size) = 0;
    virtual Rect bounds() const = 0;

    virtual bool isHidden() const = 0;
    virtual void setHidden(bool hidden) = 0;
    virtual double alphaValue() const = 0;
    virtual void setAlphaValue(double alpha) = 0;
    virtual bool wantsLayer() const = 0;
    virtual void setWantsLayer(bool wants) = 0;
    virtual std::shared_ptr<Layer> layer() const = 0;

    virtual std::vector<std::shared_ptr<View>> subviews() const = 0;
    virtual View* superview() const = 0;
    virtual void addSubview(std::shared_ptr<View> view) = 0;
    virtual void removeFromSuperview() = 0;
    // The window that shows this view, through its superviews; null when none does.
    virtual Window* window() const = 0;

    // The layout pass: the system runs the handler on the main queue after the view's size
    // changed or setNeedsLayout, and before the view is drawn.
    virtual void setLayoutHandler(std::function<void()> handler) = 0;
    virtual void setNeedsLayout() = 0;
    virtual bool needsLayout() const = 0;
    // Called after the view moved into or out of a window, and when its window's backing scale
    // changed.
    virtual void setWindowChangeHandler(std::function<void()> handler) = 0;
};

enum class TextAlignment { left, center, right };
enum class LineBreakMode { wordWrapping, clipping, truncatingTail };

// A text label (a non-editable text field). It draws its text inside its bounds, vertically
// centred, cut at the end with an ellipsis when truncating.
class TextField : public View {
public:
    virtual std::string stringValue() const = 0;
    virtual void setStringValue(std::string text) = 0;
    virtual std::optional<Font> font() const = 0;
    virtual void setFont(std::optional<Font> font) = 0;
    virtual Color textColor() const = 0;
    virtual void setTextColor(Color color) = 0;
    virtual TextAlignment alignment() const = 0;
    virtual void setAlignment(TextAlignment alignment) = 0;
    virtual LineBreakMode lineBreakMode() const = 0;
    virtual void setLineBreakMode(LineBreakMode mode) = 0;
    virtual int maximumNumberOfLines() const = 0;
    virtual void setMaximumNumberOfLines(int lines) = 0;
    virtual void setEditable(bool editable) = 0;
    virtual void setSelectable(bool selectable) = 0;
    virtual void setBordered(bool bordered) = 0;
    virtual void setDrawsBackground(bool draws) = 0;
};

namespace WindowStyle {
inline constexpr std::uint64_t borderless = 0;
inline constexpr std::uint64_t titled = 1;
inline constexpr std::uint64_t closable = 2;
inline constexpr std::uint64_t miniaturizable = 4;
inline constexpr std::uint64_t nonactivatingPanel = 128;
}  // namespace WindowStyle

enum class BackingStore { retained = 0, nonretained = 1, buffered = 2 };

namespace WindowLevel {
inline constexpr int normal = 0;
inline constexpr int floating = 3;
inline constexpr int statusBar = 25;
inline constexpr int screenSaver = 1000;
}  // namespace WindowLevel

namespace CollectionBehavior {
inline constexpr std::uint64_t canJoinAllSpaces = 1;
inline constexpr std::uint64_t fullScreenAuxiliary = 256;
}  // namespace CollectionBehavior

enum class WindowAnimationBehavior { automatic = 0, none = 2, documentWindow = 3 };
enum class WindowSharingType { none = 0, readOnly = 1, readWrite = 2 };

// How a panel answers the system's questions that a subclass overrides.
struct PanelTraits {
    bool canBecomeKey = true;
    bool canBecomeMain = true;
};

// A window or panel. Frames are global, bottom-left origin (y up).
class Window {
public:
    virtual ~Window() = default;

    virtual Rect frame() const = 0;
    virtual void setFrame(Rect frame, bool display) = 0;
    virtual std::uint64_t styleMask() const = 0;
    virtual bool isOpaque() const = 0;
    virtual void setOpaque(bool opaque) = 0;
    virtual Color backgroundColor() const = 0;
    virtual void setBackgroundColor(Color color) = 0;
    virtual int level() const = 0;
    virtual void setLevel(int level) = 0;
    virtual std::uint64_t collectionBehavior() const = 0;
    virtual void setCollectionBehavior(std::uint64_t behavior) = 0;
    virtual bool ignoresMouseEvents() const = 0;
    virtual void setIgnoresMouseEvents(bool ignores) = 0;
    virtual bool hasShadow() const = 0;
    virtual void setHasShadow(bool shadow) = 0;
    virtual WindowAnimationBehavior animationBehavior() const = 0;
    virtual void setAnimationBehavior(WindowAnimationBehavior behavior) = 0;
    virtual bool hidesOnDeactivate() const = 0;
    virtual void setHidesOnDeactivate(bool hides) = 0;
    virtual bool isReleasedWhenClosed() const = 0;
    virtual void setReleasedWhenClosed(bool released) = 0;
    virtual WindowSharingType sharingType() const = 0;
    virtual void setSharingType(WindowSharingType type) = 0;
    virtual bool isAccessibilityElement() const = 0;
    virtual void setAccessibilityElement(bool element) = 0;

    // The alpha the window has now; while an animation of it runs, the value shown.
    virtual double alphaValue() const = 0;
    virtual void setAlphaValue(double alpha) = 0;
    // Through the window's animator: animated over the current animation group's duration.
    virtual void animateAlphaValue(double alpha) = 0;

    virtual std::shared_ptr<View> contentView() const = 0;
    virtual void setContentView(std::shared_ptr<View> view) = 0;

    virtual void orderFrontRegardless() = 0;
    virtual void orderOut() = 0;
    virtual bool isVisible() const = 0;
    virtual void makeKeyWindow() = 0;
    virtual bool isKeyWindow() const = 0;
    // Closing tells the will-close handler first (on the main thread, before the window goes).
    virtual void close() = 0;
    virtual void setWillCloseHandler(std::function<void()> handler) = 0;

    // A titled window's title.
    virtual std::string title() const = 0;
    virtual void setTitle(std::string title) = 0;
    // Places the window in the middle of its screen, a little above the centre.
    virtual void center() = 0;

    // The screen that holds most of the window, or none when it lies on no screen.
    virtual std::optional<std::size_t> screenIndex() const = 0;
    virtual double backingScaleFactor() const = 0;
    virtual int windowNumber() const = 0;
};

// The open panel's choices and its answer.
struct OpenPanelOptions {
    bool applicationsOnly = false;  // allowed content type: applications
    std::optional<std::filesystem::path> directory;
    bool allowsMultipleSelection = false;
    bool canChooseDirectories = true;
    bool canChooseFiles = true;
};
struct OpenPanelResult {
    bool ok = false;  // the user pressed OK
    std::optional<std::filesystem::path> url;
};

// The window system of this process: makes windows, views and layers, runs animation groups
// and layer transactions, and measures text.
class Windows {
public:
    virtual ~Windows() = default;

    virtual std::shared_ptr<Window> makePanel(Rect contentRect, std::uint64_t styleMask,
                                              BackingStore backing, bool defer,
                                              PanelTraits traits) = 0;
    // An ordinary window (not a panel) with its content of that size; a titled window's frame
    // holds the title bar as well.
    virtual std::shared_ptr<Window> makeWindow(Rect contentRect, std::uint64_t styleMask) = 0;
    virtual std::shared_ptr<View> makeView(Rect frame) = 0;
    virtual std::shared_ptr<TextField> makeLabel(std::string text) = 0;
    virtual std::shared_ptr<Layer> makeLayer() = 0;
    virtual std::shared_ptr<GradientLayer> makeGradientLayer() = 0;
    virtual std::shared_ptr<ShapeLayer> makeShapeLayer() = 0;
    // A filter by its Core Image name with its default inputs; none when the system lacks it.
    virtual std::optional<Filter> makeFilter(const std::string& name) = 0;

    // Layer transactions nest; actions disabled in an outer one stay disabled inside.
    virtual void beginTransaction() = 0;
    virtual void setDisableActions(bool disable) = 0;
    virtual void commitTransaction() = 0;

    // Runs `changes` in an animation group: window alphas set through the animator animate over
    // `duration`; `completion` runs on the main queue once they end.
    virtual void runAnimationGroup(double duration, TimingFunction timing,
                                   const std::function<void()>& changes,
                                   std::function<void()> completion) = 0;

    // The size of one line of text drawn in a font.
    virtual Size measureText(const std::string& text, const Font& font) = 0;

    // A view that shows a declared view tree (Platform/DeclarativeViews.hpp). `body` is asked
    // for the tree again at every redraw, on the main thread.
    virtual std::shared_ptr<View> makeHostingView(Rect frame, std::function<ui::View()> body) = 0;
    // Runs the open panel modally on the main thread.
    virtual OpenPanelResult runOpenPanel(const OpenPanelOptions& options) = 0;
    // Whether the file holds an image the system can read.
    virtual bool canLoadImage(const std::filesystem::path& file) = 0;
};

// A layer transaction for the duration of a scope.
class Transaction {
public:
    Transaction(Windows& windows, bool disableActions) : windows_(windows) {
        windows_.beginTransaction();
        if (disableActions) windows_.setDisableActions(true);
    }
    ~Transaction() { windows_.commitTransaction(); }
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

private:
    Windows& windows_;
};

}  // namespace lv::platform
