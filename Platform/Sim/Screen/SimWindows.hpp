#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Screens.hpp"
#include "Platform/Sim/Desktop/SimDispatch.hpp"
#include "Platform/Sim/Screen/SimHosting.hpp"
#include "Platform/Windows.hpp"

namespace lv::sim {

class SimWindows;
class SimWindow;

// An animation a layer runs, with the time it began (uptime seconds).
struct RunningAnimation {
    platform::BasicAnimation animation;
    double beginTime = 0;
};

// The state every simulated layer keeps, whatever its kind; the compositor reads it.
class SimLayerBase {
public:
    virtual ~SimLayerBase() = default;

    platform::Layer& layer() { return *self; }
    const platform::Layer& layer() const { return *self; }

    SimWindows* system = nullptr;
    platform::Layer* self = nullptr;
    std::weak_ptr<platform::Layer> weakSelf;

    Rect boundsRect;
    Point positionPoint;
    double z = 0;
    bool hidden = false;
    double opacityValue = 1;
    std::optional<platform::Color> background;
    double corner = 0;
    bool masks = false;
    double borderWidthValue = 0;
    std::optional<platform::Color> borderColorValue = platform::Color::black();
    std::optional<platform::Color> shadowColorValue = platform::Color::black();
    double shadowOpacityValue = 0;
    double shadowRadiusValue = 3;
    Size shadowOffsetValue{0, -3};
    std::vector<platform::Filter> filterList;
    double scale = 1;
    std::shared_ptr<platform::Layer> maskLayer;
    std::vector<std::shared_ptr<platform::Layer>> children;
    platform::Layer* parent = nullptr;
    std::vector<std::pair<std::string, RunningAnimation>> animations;  // in the order added

    // A view's own layer: the view drives it, and its changes never animate.
    bool viewBacking = false;
    // The label whose text this layer draws (a text field's own layer).
    const class SimTextField* label = nullptr;
    // The declared view tree this layer shows (a hosting view's own layer).
    std::shared_ptr<class SimHosting> hosting;

    // Property changes that would have animated (made outside a transaction with actions
    // disabled, on a layer that no view owns), by key path.
    std::vector<std::string> implicitAnimations;

    // The value of an animated key path at `time`, or the fallback when nothing animates it.
    double presentationValue(const std::string& keyPath, double modelValue, double time) const;

protected:
    void changed(const char* keyPath);
    // Sets a property; a change of value is what may animate.
    template <class T, class V>
    void assign(T& field, V&& value, const char* keyPath) {
        if (field == value) return;
        field = std::forward<V>(value);
        changed(keyPath);
    }
    void setFrameValue(Rect frame);
    Rect frameValue() const;
    void adopt(const std::shared_ptr<platform::Layer>& child, std::optional<std::size_t> index);
    void detach();
};

SimLayerBase* simLayer(const platform::Layer* layer);

// The simulated state of every view.
class SimViewBase {
public:
    virtual ~SimViewBase() = default;

    platform::View& view() { return *self; }
    const platform::View& view() const { return *self; }

    SimWindows* system = nullptr;
    platform::View* self = nullptr;
    std::weak_ptr<platform::View> weakSelf;
    Rect frameRect;
    bool hidden = false;
    double alpha = 1;
    bool wants = false;
    std::shared_ptr<platform::Layer> backing;
    std::vector<std::shared_ptr<platform::View>> children;
    platform::View* parent = nullptr;
    SimWindow* hostWindow = nullptr;  // set on a window's content view only
    std::function<void()> layoutHandler;
    std::function<void()> windowChangeHandler;
    bool layoutNeeded = false;
    int layoutPasses = 0;

    platform::Window* windowOfView() const;
    void runLayout();
    // Tells this view and its subviews that their window or its backing scale changed.
    void notifyWindowChange();

protected:
    void setFrameValue(Rect frame);
    void addChild(std::shared_ptr<platform::View> child);
    void detach();
    void markNeedsLayout();
};

SimViewBase* simView(const platform::View* view);

class SimTextField;

// A panel of the program, as the window server keeps it.
class SimWindow final : public platform::Window {
public:
    SimWindow(SimWindows& system, Rect contentRect, std::uint64_t styleMask,
              platform::BackingStore backing, bool defer, platform::PanelTraits traits, int number);

    Rect frame() const override { return frame_; }
    void setFrame(Rect frame, bool display) override;
    std::uint64_t styleMask() const override { return styleMask_; }
    bool isOpaque() const override { return opaque_; }
    void setOpaque(bool opaque) override { opaque_ = opaque; }
    platform::Color backgroundColor() const override { return background_; }
    void setBackgroundColor(platform::Color color) override { background_ = color; }
    int level() const override { return level_; }
    void setLevel(int level) override { level_ = level; }
    std::uint64_t collectionBehavior() const override { return collection_; }
    void setCollectionBehavior(std::uint64_t behavior) override { collection_ = behavior; }
    bool ignoresMouseEvents() const override { return ignoresMouse_; }
    void setIgnoresMouseEvents(bool ignores) override { ignoresMouse_ = ignores; }
    bool hasShadow() const override { return shadow_; }
    void setHasShadow(bool shadow) override { shadow_ = shadow; }
    platform::WindowAnimationBehavior animationBehavior() const override { return animation_; }
    void setAnimationBehavior(platform::WindowAnimationBehavior b) override { animation_ = b; }
    bool hidesOnDeactivate() const override { return hidesOnDeactivate_; }
    void setHidesOnDeactivate(bool hides) override { hidesOnDeactivate_ = hides; }
    bool isReleasedWhenClosed() const override { return releasedWhenClosed_; }
    void setReleasedWhenClosed(bool released) override { releasedWhenClosed_ = released; }
    platform::WindowSharingType sharingType() const override { return sharing_; }
    void setSharingType(platform::WindowSharingType type) override { sharing_ = type; }
    bool isAccessibilityElement() const override { return accessibilityElement_; }
    void setAccessibilityElement(bool element) override { accessibilityElement_ = element; }

    double alphaValue() const override;
    void setAlphaValue(double alpha) override;
    void animateAlphaValue(double alpha) override;

    std::shared_ptr<platform::View> contentView() const override { return content_; }
    void setContentView(std::shared_ptr<platform::View> view) override;

    void orderFrontRegardless() override;
    void orderOut() override;
    bool isVisible() const override { return visible_; }
    void makeKeyWindow() override;
    bool isKeyWindow() const override { return key_; }
    void close() override;
    void setWillCloseHandler(std::function<void()> handler) override {
        willClose_ = std::move(handler);
    }
    std::string title() const override { return title_; }
    void setTitle(std::string title) override { title_ = std::move(title); }
    void center() override;

    std::optional<std::size_t> screenIndex() const override;

    // The height of a titled window's title bar, above its content.
    static constexpr double titleBarHeight = 28;
    // The title bar's buttons from the left (close, minimise, zoom): where each is drawn and
    // takes a click, its centre from the window's top-left corner.
    enum class TitleButton { close, minimize, zoom };
    static constexpr double titleButtonRadius = 6;
    static Point titleButtonCentre(TitleButton button) {
        return Point{13 + 20 * double(int(button)), titleBarHeight / 2};
    }
    // The title bar's button under a point given from the window's top-left corner; only a
    // button the style mask offers.
    std::optional<TitleButton> titleButtonAt(Point fromTopLeft) const;
    // The minimise button: the window leaves the screen for the Dock; ordering it front again
    // (the program showing it, or the system when the Dock icon is clicked) brings it back.
    void miniaturize();
    bool isMiniaturized() const { return miniaturized_; }
    double contentHeight() const;
    double backingScaleFactor() const override;
    int windowNumber() const override { return number_; }

    // For tests and the compositor.
    platform::BackingStore backing() const { return backing_; }
    bool deferred() const { return defer_; }
    platform::PanelTraits traits() const { return traits_; }
    bool isClosed() const { return closed_; }
    std::uint64_t stackOrder() const { return stackOrder_; }
    // A running alpha animation, if any.
    struct AlphaAnimation {
        double from = 1, to = 1, beginTime = 0, duration = 0;
        platform::TimingFunction timing = platform::TimingFunction::linear;
    };
    const std::optional<AlphaAnimation>& alphaAnimation() const { return alphaAnimation_; }
    void setKey(bool key) { key_ = key; }
    // The window server's own menus: what lies behind the window is drawn blurred under it,
    // within its rounded shape, as a menu's material does.
    struct Backdrop {
        double blurRadius = 0, cornerRadius = 0;
    };
    std::optional<Backdrop> backdrop;

private:
    SimWindows& system_;
    Rect frame_;
    std::uint64_t styleMask_;
    platform::BackingStore backing_;
    bool defer_;
    platform::PanelTraits traits_;
    int number_;
    bool opaque_ = true;
    platform::Color background_ = platform::Color::sRGB(0.93, 0.93, 0.93);
    int level_ = platform::WindowLevel::normal;
    std::uint64_t collection_ = 0;
    bool ignoresMouse_ = false;
    bool shadow_ = true;
    platform::WindowAnimationBehavior animation_ = platform::WindowAnimationBehavior::automatic;
    bool hidesOnDeactivate_ = true;  // a panel's default
    bool releasedWhenClosed_ = true;
    platform::WindowSharingType sharing_ = platform::WindowSharingType::readOnly;
    bool accessibilityElement_ = true;
    double alpha_ = 1;
    std::optional<AlphaAnimation> alphaAnimation_;
    std::shared_ptr<platform::View> content_;
    bool visible_ = false;
    bool key_ = false;
    bool closed_ = false;
    bool miniaturized_ = false;
    std::uint64_t stackOrder_ = 0;
    std::function<void()> willClose_;
    std::string title_;
};

// The window server and Core Animation of the simulated session. Windows, views and layers are
// plain data that tests read and the compositor draws.
class SimWindows final : public platform::Windows {
public:
    SimWindows(SimDispatch& dispatch, platform::Screens& screens);
    ~SimWindows() override;

    std::shared_ptr<platform::Window> makePanel(Rect contentRect, std::uint64_t styleMask,
                                                platform::BackingStore backing, bool defer,
                                                platform::PanelTraits traits) override;
    std::shared_ptr<platform::Window> makeWindow(Rect contentRect,
                                                 std::uint64_t styleMask) override;
    std::shared_ptr<platform::View> makeView(Rect frame) override;
    std::shared_ptr<platform::TextField> makeLabel(std::string text) override;
    std::shared_ptr<platform::Layer> makeLayer() override;
    std::shared_ptr<platform::GradientLayer> makeGradientLayer() override;
    std::shared_ptr<platform::ShapeLayer> makeShapeLayer() override;
    std::optional<platform::Filter> makeFilter(const std::string& name) override;

    void beginTransaction() override;
    void setDisableActions(bool disable) override;
    void commitTransaction() override;
    void runAnimationGroup(double duration, platform::TimingFunction timing,
                           const std::function<void()>& changes,
                           std::function<void()> completion) override;
    Size measureText(const std::string& text, const platform::Font& font) override;
    std::shared_ptr<platform::View> makeHostingView(
        Rect frame, std::function<platform::ui::View()> body) override;
    platform::OpenPanelResult runOpenPanel(const platform::OpenPanelOptions& options) override;
    bool canLoadImage(const std::filesystem::path& file) override;

    // The open panel's answers (set by the desktop).
    std::function<platform::OpenPanelResult(const platform::OpenPanelOptions&)> openPanelHandler;

    // Pop-up menus, one open at a time in a menu window over every other window. `control` is
    // the control's frame in global top-left points; the menu opens under it.
    void openMenu(const SimHosting::MenuRequest& request, Rect control);
    void chooseMenuItem(std::size_t index);
    void closeMenu();
    std::shared_ptr<SimWindow> menuWindow() const;

    // What the window server showed a person besides the program's windows, in order: menus
    // opening (their items, checked or not), an item chosen, menus closing, and the open
    // panel's answer (the bundle chosen, or none: cancelled).
    struct MenuNotice {
        enum class Kind { opened, chosen, closed, openPanel };
        Kind kind = Kind::opened;
        std::vector<std::pair<std::string, bool>> items;
        std::optional<std::string> text;
    };
    const std::vector<MenuNotice>& notices() const { return notices_; }

    // Fault knob: the system offers no Gaussian blur filter.
    bool providesGaussianBlur = true;

    // The system's appearance and reduce-motion preference as declared views read them; a
    // change redraws the declared views of the windows on screen at once.
    void setDarkAppearance(bool dark);
    void setReduceMotion(bool reduce);
    bool darkAppearance() const { return appearance_->dark; }
    bool reduceMotion() const { return appearance_->reduceMotion; }

    // Windows the program made and still holds, in creation order.
    std::vector<std::shared_ptr<SimWindow>> windows() const;
    // Windows ordered in, back to front (by level, then by ordering).
    std::vector<std::shared_ptr<SimWindow>> visibleWindowsBackToFront() const;
    // Runs every pending layout pass now, as the display cycle does before drawing.
    void layoutIfNeeded();

    double now() { return dispatch_.uptime(); }
    bool actionsDisabled() const;
    int transactionDepth() const { return int(transactions_.size()); }
    int transactionsCommitted() const { return committed_; }
    platform::Screens& screens() { return screens_; }
    SimDispatch& dispatch() { return dispatch_; }

    // Internal: a window ordered front takes the next stacking order; a view asks for layout.
    std::uint64_t nextStackOrder() { return ++stack_; }
    void scheduleLayout(const std::shared_ptr<platform::View>& view);
    // The animation group being built, if any.
    struct Group {
        double duration;
        platform::TimingFunction timing;
    };
    std::optional<Group> currentGroup() const;

private:
    SimDispatch& dispatch_;
    platform::Screens& screens_;
    std::shared_ptr<bool> alive_;  // queued blocks check it: the session may end before them
    std::shared_ptr<SystemAppearance> appearance_ = std::make_shared<SystemAppearance>();
    void redrawHostedViews();
    struct OpenMenu;
    std::shared_ptr<OpenMenu> menu_, retiredMenu_;
    std::vector<MenuNotice> notices_;
    std::vector<std::weak_ptr<SimWindow>> windows_;
    bool implicitDisabled_ = false;
    std::vector<bool> transactions_;  // disable-actions flag of each open transaction
    std::vector<Group> groups_;
    std::vector<std::weak_ptr<platform::View>> pendingLayout_;
    bool layoutScheduled_ = false;
    std::uint64_t stack_ = 0;
    int nextNumber_ = 1;
    int committed_ = 0;
};

// Eases a fraction of an animation's time into the fraction of its value change.
double applyTiming(platform::TimingFunction timing, double t);

}  // namespace lv::sim
