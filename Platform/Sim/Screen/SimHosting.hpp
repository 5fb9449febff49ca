#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Platform/DeclarativeViews.hpp"
#include "Platform/Geometry.hpp"

typedef struct _cairo cairo_t;

namespace lv::sim {

// What a view inherits from the views around it.
struct ViewEnvironment {
    platform::ui::Font font;
    platform::ui::Color color = platform::ui::Color::primary();
    bool enabled = true;
    double lineSpacing = 0;
    platform::ui::HAlign multilineAlignment = platform::ui::HAlign::leading;
    std::optional<int> lineLimit;
    double opacity = 1;      // the product of the enclosing opacities
    bool grayscale = false;  // inside a desaturated view
    std::string language;    // the texts' language; empty: the system's
    bool dark = false;       // the dark appearance
    bool reduceMotion = false;
    platform::ui::ToggleStyle toggleStyle;  // none: the system's switch
    bool wordsWhole = false;  // inside a button: its label never breaks inside a word
};

// The system's look that declared views read, shared by the window server and its hosts.
struct SystemAppearance {
    bool dark = false;
    bool reduceMotion = false;  // the accessibility preference
};

// What an animation moves between: the values of one animatable view, colours resolved.
struct Animatable {
    std::optional<double> amount;  // opacity, grayscale
    std::optional<Size> offset;
    std::optional<double> width, height;  // a fixed frame
    std::optional<platform::Color> fill, stroke, color;
    friend bool operator==(const Animatable&, const Animatable&) = default;
};

// The animations of a host, on the session's clock: each animation view's watched value, the
// runs in flight (by the animation view's path) with what their views showed when they began,
// and what every animatable view showed at the last redraw.
struct HostedAnimations {
    struct Run {
        double start = 0;
        platform::ui::Animation animation;
        std::map<std::string, Animatable> from;
    };
    std::map<std::string, double> watched;
    std::map<std::string, Run> runs;
    std::map<std::string, Animatable> presented;
    // Filled by a redraw's build, then taking the place of the ones above.
    std::map<std::string, double> nextWatched;
    std::map<std::string, Animatable> nextPresented;
};

enum class StackAxis { none, horizontal, vertical };

// One view of the laid-out tree: its node, where it lies in the hosting view (top-left points),
// its identity path, and what it inherited.
struct LaidOutView {
    const platform::ui::Node* node = nullptr;
    platform::ui::NodePtr keep;  // a subtree built for this redraw
    std::string path;
    ViewEnvironment env;
    StackAxis parentAxis = StackAxis::none;
    bool decoration = false;  // a background or overlay
    Rect frame;
    std::vector<LaidOutView> children;
    // A scroll view: how far its content is scrolled up, and the content's height.
    double scrollOffset = 0;
    double contentHeight = 0;

    // Measurements of this redraw, by proposal.
    std::map<std::pair<double, double>, Size> sizes;
};

// The declarative view framework of the simulated platform: asks the body for the tree at
// every redraw, lays it out by the stack rules, runs the lifecycle hooks, draws it with Cairo
// and takes clicks, hovers, menus and slider moves by label as a person's pointer would.
class SimHosting {
public:
    SimHosting(std::function<platform::ui::View()> body, Size size,
               std::shared_ptr<const SystemAppearance> appearance = nullptr);
    ~SimHosting();
    SimHosting(const SimHosting&) = delete;
    SimHosting& operator=(const SimHosting&) = delete;

    void setSize(Size size);
    // The view that shows the tree: its bounds are the size laid out.
    void setView(std::weak_ptr<platform::View> view) { view_ = std::move(view); }
    Size size() const { return size_; }

    // A redraw: builds the tree afresh, lays it out and runs the hooks of views that appeared,
    // disappeared or saw their watched value change.
    const LaidOutView& update();
    // The tree as last laid out, without a redraw (none before the first).
    const LaidOutView* laidOut() const { return tree_.get(); }
    // The views disappear (the window closed).
    void tearDown();

    // One view per line, indented by depth, with its frame: stacks, texts, symbols, images,
    // shapes, controls.
    std::string dump();
    // Every text shown, in drawing order.
    std::vector<std::string> texts();
    std::optional<Rect> frameOfText(const std::string& text);
    // The part of the first view showing this text that lies within its scroll views, or none
    // when it is scrolled out of sight (or not shown).
    std::optional<Rect> visibleFrameOfText(const std::string& text);
    // The first view (drawing order) showing this text or symbol, with its environment.
    std::optional<LaidOutView> findText(const std::string& text);
    std::vector<LaidOutView> findAll(platform::ui::Node::Kind kind);

    // Where each text or symbol with this string shows in sight (drawing order; what scroll
    // views hide is left out, what they cut is cut), and the frame of the control it belongs to
    // (the nearest view around it that takes clicks; else its own).
    struct Place {
        Rect text;
        Rect control;
    };
    std::vector<Place> placesOf(const std::string& text);
    // A click at the centre of the visible part of the first text or symbol with this string;
    // false when none is in sight or nothing there takes clicks.
    bool click(const std::string& text);
    bool clickAt(Point point);
    // The mouse button goes down and up: the button under it shows pressed in between.
    bool pressAt(Point point);
    bool releaseAt(Point point);
    // The left button moves while held: a slider it went down on follows the pointer, stop by
    // stop; false when the press took no slider.
    bool dragTo(Point point);
    // The pointer over a point, or away from the view.
    void hoverAt(std::optional<Point> point);
    bool hover(const std::string& text);

    // The entries of the menu whose label shows `label` ("✓ " before a checked one).
    std::vector<std::string> menuEntries(const std::string& label);
    // The same entries as declared (title, check, icon).
    std::vector<platform::ui::MenuEntry> menuItems(const std::string& label);
    bool chooseMenuItem(const std::string& label, const std::string& entry);
    // Moves the first slider through every stop between its value and `value`, as a drag does;
    // false when no slider is shown.
    bool dragSlider(double value);

    // The wheel over a point: the innermost scroll view there moves its content by `deltaY`
    // points (positive: towards the content's top), never past either end; false when no scroll
    // view lies there.
    bool scrollWheel(Point point, double deltaY);
    // How far the n-th scroll view (drawing order) is scrolled from its top; 0 without one.
    double scrollOffset(std::size_t index = 0);

    // A pop-up menu the button opened on a menu control: its entries, the control's frame in
    // this view and the language of its texts. The window system shows it as a menu window.
    struct MenuRequest {
        std::vector<platform::ui::MenuEntry> entries;
        Rect control;
        std::string language;
    };
    void setMenuOpener(std::function<void(const MenuRequest&)> opener) {
        menuOpener_ = std::move(opener);
    }
    // The size the tree takes when offered no bounds.
    Size idealSize();

    // Delivers a notification to the views that listen for it.
    void post(const std::string& notification);

    void draw(cairo_t* cr, Size size);

    // Redraws requested by writes to the user defaults, so far.
    int redraws() const { return redraws_; }

private:
    struct Hooks;
    platform::ui::Interaction interactionAt(const std::string& path) const;
    void runHooks(const LaidOutView& old, const LaidOutView& now);
    const LaidOutView* hitTarget(Point point) const;
    ViewEnvironment rootEnvironment() const;

    std::function<platform::ui::View()> body_;
    Size size_;
    std::unique_ptr<LaidOutView> tree_;
    std::set<std::string> hovered_;
    std::optional<std::string> pressed_;
    // The slider the button went down on, and where on its knob it was taken.
    std::optional<std::string> sliding_;
    double grab_ = 0;
    std::function<void(const MenuRequest&)> menuOpener_;
    std::weak_ptr<platform::View> view_;
    bool hooksRan_ = false;
    bool updating_ = false;
    bool tornDown_ = false;
    int redraws_ = 0;
    std::shared_ptr<bool> alive_;
    std::shared_ptr<const SystemAppearance> appearance_;
    HostedAnimations animations_;
    std::map<std::string, double> scrollOffsets_;  // by scroll view path
    int defaultsToken_ = -1;
    int activationToken_ = -1;
};

SimHosting* simHosting(const platform::View* view);

// A named colour as the light or dark appearance shows it.
platform::Color resolveHostedColor(const platform::ui::Color& c, bool dark);

}  // namespace lv::sim
