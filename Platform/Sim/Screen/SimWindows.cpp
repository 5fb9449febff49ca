/*
 * Simulates a window server in memory: windows hold a content view, views hold subviews and a
 * backing layer, and layers hold sublayers. Parents own their children through shared pointers,
 * children point back with raw ones, and the system lists windows weakly, so the program decides
 * how long a window lives. No timer steps the animations; their values are worked out from the
 * clock when someone reads them. Layout requests gather in the system and run in one block on the
 * main queue, or earlier through layoutIfNeeded. Transactions and animation groups are stacks,
 * whose innermost entry governs changes made meanwhile.
 */
#include "Platform/Sim/Screen/SimWindows.hpp"

#include <algorithm>
#include <cmath>

#include "Platform/Sim/Screen/SimHosting.hpp"
#include "Platform/Sim/Screen/SimLayers.hpp"
#include "Platform/Sim/Text/LabelText.hpp"

namespace lv::sim {

using platform::TimingFunction;

// Time outside 0 to 1 is clamped, so every curve starts at 0 and ends at 1. At t = 0.25, easeIn
// gives 0.0625, easeOut 0.4375 and easeInEaseOut 0.15625.
double applyTiming(TimingFunction timing, double t) {
    t = std::clamp(t, 0.0, 1.0);
    switch (timing) {
        case TimingFunction::linear:
            return t;
        case TimingFunction::easeIn:
            return t * t;
        case TimingFunction::easeOut:
            return 1 - (1 - t) * (1 - t);
        case TimingFunction::easeInEaseOut:
            return t * t * (3 - 2 * t);
    }
    return t;
}

namespace {
// Whether a running animation has played all its repeats at `time`.
bool finishedAt(const RunningAnimation& running, double time) {
    const auto& a = running.animation;
    if (std::isinf(a.repeatCount)) return false;
    // A repeat count below 1 still plays once. With duration 2, count 3 and a start at 10, the
    // animation is finished from 16 on.
    return time - running.beginTime >= a.duration * std::max(a.repeatCount, 1.0);
}
}  // namespace

// ---------------------------------------------------------------------------------------------
// Layers

SimLayerBase* simLayer(const platform::Layer* layer) {
    // The cast goes sideways from the platform interface to the simulated state, and yields null
    // for a null pointer or a foreign layer. Constness is dropped so that callers can edit the
    // tree.
    return const_cast<SimLayerBase*>(dynamic_cast<const SimLayerBase*>(layer));
}

// Searches from the newest animation back, so the latest one added for a key path wins.
double SimLayerBase::presentationValue(const std::string& keyPath, double modelValue,
                                       double time) const {
    for (auto it = animations.rbegin(); it != animations.rend(); ++it) {
        const RunningAnimation& running = it->second;
        const auto& a = running.animation;
        if (a.keyPath != keyPath) continue;
        if (finishedAt(running, time)) {
            // A finished animation that is to be removed stays in the list but is passed over,
            // letting an older one or the model value show. One that is kept holds its end value
            // instead.
            if (a.removedOnCompletion) continue;
            return a.toValue;
        }
        const double elapsed = std::max(0.0, time - running.beginTime);
        // The remainder restarts the curve on each repeat: duration 2 and elapsed 3 give t = 0.5,
        // so a linear run from 0 to 10 reads 5. A zero duration jumps to the end value and avoids
        // dividing by zero.
        const double t = a.duration > 0 ? std::fmod(elapsed, a.duration) / a.duration : 1;
        return a.fromValue + (a.toValue - a.fromValue) * applyTiming(a.timing, t);
    }
    return modelValue;
}

void SimLayerBase::changed(const char* keyPath) {
    // Only a layer that is on display animates, and a view's own layer never does.
    if (viewBacking || !parent || system->actionsDisabled()) return;
    implicitAnimations.emplace_back(keyPath);
}

// The frame is not stored but derived from the centre and size, so moving either one moves the
// frame too.
Rect SimLayerBase::frameValue() const {
    return Rect(positionPoint.x - boundsRect.width() / 2, positionPoint.y - boundsRect.height() / 2,
                boundsRect.width(), boundsRect.height());
}

void SimLayerBase::setFrameValue(Rect frame) {
    frame = frame.standardized();
    boundsRect.size = frame.size;
    // The position is the frame's centre: a frame at (10, 20) sized 100 by 40 gives (60, 40), and
    // frameValue subtracts half the size to get (10, 20) back.
    positionPoint = Point{frame.midX(), frame.midY()};
}

void SimLayerBase::adopt(const std::shared_ptr<platform::Layer>& child,
                         std::optional<std::size_t> index) {
    SimLayerBase* c = simLayer(child.get());
    if (!c || c == this) return;
    // The reference may point into the old parent's child list, where detach erases it; this copy
    // keeps both the pointer and the layer alive.
    std::shared_ptr<platform::Layer> keep = child;
    c->detach();
    c->parent = self;
    // Computed after the detach, since a move within the same parent shortens the list. Moving one
    // of three children to index 3 thus lands at 2, the end; no index also means the end.
    const std::size_t at = std::min(index.value_or(children.size()), children.size());
    children.insert(children.begin() + static_cast<std::ptrdiff_t>(at), keep);
}

void SimLayerBase::detach() {
    if (!parent) return;
    // The parent's list may hold the last owning pointer; without this one, the erase could
    // destroy the layer before its parent field is cleared.
    std::shared_ptr<platform::Layer> keep = weakSelf.lock();
    if (SimLayerBase* p = simLayer(parent))
        std::erase_if(p->children, [&](const auto& l) { return l.get() == self; });
    parent = nullptr;
}

// ---------------------------------------------------------------------------------------------
// Views

SimViewBase* simView(const platform::View* view) {
    return const_cast<SimViewBase*>(dynamic_cast<const SimViewBase*>(view));
}

// Climbs to the root of the tree, since the window is recorded on its content view alone. A view
// outside any window gives null.
platform::Window* SimViewBase::windowOfView() const {
    const SimViewBase* v = this;
    while (v) {
        if (v->hostWindow) return v->hostWindow;
        v = v->parent ? simView(v->parent) : nullptr;
    }
    return nullptr;
}

void SimViewBase::setFrameValue(Rect frame) {
    const Size old = frameRect.size;
    frameRect = frame;
    backing->setFrame(frame);
    // A move without a change of size leaves the subviews' arrangement valid, so it asks for no
    // layout.
    if (old != frame.size) markNeedsLayout();
}

// Repeated requests may queue the view several times; the flag makes the first run do the work and
// the others return at once.
void SimViewBase::markNeedsLayout() {
    layoutNeeded = true;
    if (auto me = weakSelf.lock()) system->scheduleLayout(me);
}

void SimViewBase::runLayout() {
    if (!layoutNeeded) return;
    // Cleared before the handler runs, so a request made inside it counts as a new one and is not
    // lost.
    layoutNeeded = false;
    ++layoutPasses;
    // Called through a copy, because the handler may replace or clear the stored one while it
    // runs.
    auto handler = layoutHandler;
    if (handler) handler();
}

void SimViewBase::notifyWindowChange() {
    auto handler = windowChangeHandler;
    if (handler) handler();
    // Iterates over a copy that also keeps the subviews alive, as a handler may add or remove
    // views.
    for (const auto& child : std::vector(children))
        if (SimViewBase* c = simView(child.get())) c->notifyWindowChange();
}

void SimViewBase::addChild(std::shared_ptr<platform::View> child) {
    SimViewBase* c = simView(child.get());
    if (!c || c == this) return;
    // Leaving the old parent comes first, so a view that was in a window hears of that departure
    // before it joins the new tree.
    c->detach();
    c->parent = self;
    children.push_back(child);
    backing->addSublayer(c->backing);
    // In a tree without a window nobody is told yet; setContentView notifies the whole tree once
    // it is installed.
    if (windowOfView()) {
        c->notifyWindowChange();
        c->markNeedsLayout();
    }
}

void SimViewBase::detach() {
    if (!parent) return;
    std::shared_ptr<platform::View> keep = weakSelf.lock();
    // Must be read while the parent link is intact, for the window is found through it. The notice
    // goes out after the link is cleared, so handlers see no window.
    const bool hadWindow = windowOfView() != nullptr;
    if (SimViewBase* p = simView(parent))
        std::erase_if(p->children, [&](const auto& v) { return v.get() == self; });
    backing->removeFromSuperlayer();
    parent = nullptr;
    if (hadWindow) notifyWindowChange();
}

// ---------------------------------------------------------------------------------------------
// Windows

SimWindow::SimWindow(SimWindows& system, Rect contentRect, std::uint64_t styleMask,
                     platform::BackingStore backing, bool defer, platform::PanelTraits traits,
                     int number)
    : system_(system),
      frame_(contentRect),
      styleMask_(styleMask),
      backing_(backing),
      defer_(defer),
      traits_(traits),
      number_(number) {
    // The rectangle given here is the whole frame, title bar included; contentHeight takes the bar
    // off and relies on the frame and style mask set above.
    content_ = system.makeView(Rect(0, 0, contentRect.width(), contentHeight()));
    simView(content_.get())->hostWindow = this;
}

void SimWindow::setFrame(Rect frame, bool) {
    // Read before the frame changes, as the scale depends on which screen the window overlaps
    // most. Views hear of a new scale after they have their new size.
    const double oldScale = backingScaleFactor();
    frame_ = frame.standardized();
    if (content_) content_->setFrame(Rect(0, 0, frame_.width(), contentHeight()));
    if (content_ && backingScaleFactor() != oldScale) simView(content_.get())->notifyWindowChange();
}

// The stored alpha already holds the target, so an animation that has run out needs no cleanup:
// reading falls through to it. The division is sound because animateAlphaValue stores no animation
// without a positive duration.
double SimWindow::alphaValue() const {
    if (alphaAnimation_) {
        const auto& a = *alphaAnimation_;
        const double t = (system_.now() - a.beginTime) / a.duration;
        if (t < 1) return a.from + (a.to - a.from) * applyTiming(a.timing, t);
    }
    return alpha_;
}

void SimWindow::setAlphaValue(double alpha) {
    // A fade left running would hide the new value until it ended.
    alphaAnimation_.reset();
    alpha_ = std::clamp(alpha, 0.0, 1.0);
}

void SimWindow::animateAlphaValue(double alpha) {
    const auto group = system_.currentGroup();
    // Outside a group the animator uses the context's default duration.
    const double duration = group ? group->duration : 0.25;
    const auto timing = group ? group->timing : TimingFunction::easeInEaseOut;
    // Taken before the target is stored, so a fade turned round midway starts from what is
    // showing. Halfway through a default fade from 1 to 0 it reads 0.5, and a fade back to 1
    // begins there.
    const double from = alphaValue();
    alpha_ = std::clamp(alpha, 0.0, 1.0);
    alphaAnimation_.reset();
    if (duration > 0 && from != alpha_)
        alphaAnimation_ = AlphaAnimation{from, alpha_, system_.now(), duration, timing};
}

void SimWindow::setContentView(std::shared_ptr<platform::View> view) {
    if (view == content_) return;
    if (content_) {
        SimViewBase* old = simView(content_.get());
        // Cleared before the notice, so the outgoing views find no window when they look for one.
        old->hostWindow = nullptr;
        old->notifyWindowChange();
    }
    content_ = std::move(view);
    if (!content_) return;
    SimViewBase* v = simView(content_.get());
    if (!v) return;
    // A content view is the root of its tree, so it leaves any superview before the window claims
    // it.
    v->view().removeFromSuperview();
    v->hostWindow = this;
    content_->setFrame(Rect(0, 0, frame_.width(), contentHeight()));
    v->notifyWindowChange();
    // Asked for explicitly, since setting a frame of unchanged size requests no layout.
    v->view().setNeedsLayout();
}

// Also brings back a closed or miniaturised window. It takes a fresh stacking number, which puts
// it above others of its level, but does not make it key.
void SimWindow::orderFrontRegardless() {
    visible_ = true;
    closed_ = false;
    miniaturized_ = false;
    stackOrder_ = system_.nextStackOrder();
}

void SimWindow::orderOut() {
    visible_ = false;
    key_ = false;
}

void SimWindow::makeKeyWindow() {
    if (!traits_.canBecomeKey || !visible_) return;
    // The key state is taken from every listed window before this one gets it, so two are not key
    // at once.
    for (const auto& w : system_.windows())
        w->setKey(false);
    key_ = true;
}

std::optional<SimWindow::TitleButton> SimWindow::titleButtonAt(Point p) const {
    if (!(styleMask_ & platform::WindowStyle::titled)) return std::nullopt;
    for (TitleButton button : {TitleButton::close, TitleButton::minimize}) {
        const std::uint64_t needs = button == TitleButton::close
                                        ? platform::WindowStyle::closable
                                        : platform::WindowStyle::miniaturizable;
        // The centres lie at (13, 14) and (33, 14) and the reach is 7, so a click at (19, 14) hits
        // close, while (23, 14) is 10 from both and hits neither.
        const Point c = titleButtonCentre(button);
        // The button takes a click a point beyond its drawn edge, as the system's do.
        const double reach = titleButtonRadius + 1;
        if ((styleMask_ & needs) && std::hypot(p.x - c.x, p.y - c.y) <= reach) return button;
    }
    return std::nullopt;
}

void SimWindow::miniaturize() {
    if (!visible_ || !(styleMask_ & platform::WindowStyle::miniaturizable)) return;
    visible_ = false;
    key_ = false;
    miniaturized_ = true;
}

void SimWindow::close() {
    if (closed_) return;
    miniaturized_ = false;
    // Whoever is told of the close may let go of the window: it lives until the close is done.
    std::shared_ptr<SimWindow> keep;
    // The window keeps no pointer to itself, so its owning pointer is looked up in the system's
    // list.
    for (const auto& w : system_.windows())
        if (w.get() == this) keep = w;
    // The handler runs before the state changes, so it still sees the window as visible and not
    // yet closed.
    if (willClose_) willClose_();
    visible_ = false;
    key_ = false;
    closed_ = true;
    // Declared views leave the screen with their window.
    if (content_)
        if (const SimLayerBase* layer = simLayer(content_->layer().get()); layer && layer->hosting)
            layer->hosting->tearDown();
}

void SimWindow::center() {
    const auto screens = system_.screens().screens();
    if (screens.empty()) return;
    const Rect area = screens.front().visibleFrame;
    // Horizontally centred, a third of the free height above the window.
    const double x = area.minX() + (area.width() - frame_.width()) / 2;
    // With a 900-high area at 0 and a 300-high window, 600 is free: y becomes 400, leaving 200
    // above and 400 below.
    const double y = area.minY() + (area.height() - frame_.height()) * 2 / 3;
    setFrame(Rect(std::round(x), std::round(y), frame_.width(), frame_.height()), true);
}

std::optional<std::size_t> SimWindow::screenIndex() const {
    const auto screens = system_.screens().screens();
    std::optional<std::size_t> best;
    double bestArea = 0;
    for (std::size_t i = 0; i < screens.size(); ++i) {
        const Rect overlap = screens[i].frame.intersection(frame_);
        const double area = overlap.isNull() ? 0 : overlap.width() * overlap.height();
        // The strict comparison gives a tie to the earlier screen and leaves a window with no
        // overlap without an index.
        if (area > bestArea) bestArea = area, best = i;
    }
    return best;
}

// A window off every screen falls back to the main screen's scale, then the first screen's, then
// 1.
double SimWindow::backingScaleFactor() const {
    const auto screens = system_.screens().screens();
    if (auto index = screenIndex()) return screens[*index].backingScaleFactor;
    if (auto main = system_.screens().mainScreen()) return main->backingScaleFactor;
    return screens.empty() ? 1.0 : screens.front().backingScaleFactor;
}

// ---------------------------------------------------------------------------------------------
// The window system

SimWindows::SimWindows(SimDispatch& dispatch, platform::Screens& screens)
    : dispatch_(dispatch), screens_(screens), alive_(std::make_shared<bool>(true)) {}

// Releasing the alive flag makes the weak copies in queued blocks expire, so those blocks return
// without touching the destroyed system.
SimWindows::~SimWindows() = default;

namespace {
template <class T>
std::shared_ptr<T> makeLayerOf(SimWindows& system) {
    auto layer = std::make_shared<T>();
    layer->system = &system;
    // The self pointers are filled in here because a weak pointer to the object needs the shared
    // pointer that owns it, which does not exist during construction.
    layer->self = layer.get();
    layer->weakSelf = layer;
    return layer;
}

template <class T>
std::shared_ptr<T> makeViewOf(SimWindows& system, Rect frame) {
    auto view = std::make_shared<T>();
    view->system = &system;
    view->self = view.get();
    view->weakSelf = view;
    auto layer = makeLayerOf<SimLayer>(system);
    layer->viewBacking = true;
    view->backing = layer;
    // Written directly instead of through setFrameValue, so the starting size does not count as a
    // change that needs layout.
    view->frameRect = frame;
    layer->setFrame(frame);
    return view;
}
}  // namespace

std::shared_ptr<platform::Window> SimWindows::makePanel(Rect contentRect, std::uint64_t styleMask,
                                                        platform::BackingStore backing, bool defer,
                                                        platform::PanelTraits traits) {
    auto window = std::make_shared<SimWindow>(*this, contentRect.standardized(), styleMask, backing,
                                              defer, traits, nextNumber_++);
    // Entries of windows already gone are dropped here; windows() skips those that expire in
    // between.
    std::erase_if(windows_, [](const auto& w) { return w.expired(); });
    windows_.push_back(window);
    return window;
}

double SimWindow::contentHeight() const {
    const bool titled = (styleMask_ & platform::WindowStyle::titled) != 0;
    // A titled frame 228 high leaves 200 for content; one lower than the bar leaves 0 rather than
    // a negative height.
    return std::max(0.0, frame_.height() - (titled ? titleBarHeight : 0));
}

std::shared_ptr<platform::Window> SimWindows::makeWindow(Rect contentRect,
                                                         std::uint64_t styleMask) {
    Rect frame = contentRect.standardized();
    // The caller gives the content size but makePanel takes a whole frame: 300 by 200 becomes 300
    // by 228, and contentHeight returns the 200.
    if (styleMask & platform::WindowStyle::titled) frame.size.height += SimWindow::titleBarHeight;
    auto window = makePanel(frame, styleMask, platform::BackingStore::buffered, false, {});
    window->setHidesOnDeactivate(false);  // a window's default, unlike a panel's
    return window;
}

std::shared_ptr<platform::View> SimWindows::makeView(Rect frame) {
    return makeViewOf<SimView>(*this, frame);
}

std::shared_ptr<platform::TextField> SimWindows::makeLabel(std::string text) {
    auto label = makeViewOf<SimTextField>(*this, Rect());
    label->text = std::move(text);
    // A plain pointer back to the label, which owns this layer, so that the layer can draw the
    // label's text.
    simLayer(label->backing.get())->label = label.get();
    return label;
}

std::shared_ptr<platform::Layer> SimWindows::makeLayer() {
    return makeLayerOf<SimLayer>(*this);
}

std::shared_ptr<platform::GradientLayer> SimWindows::makeGradientLayer() {
    return makeLayerOf<SimGradientLayer>(*this);
}

std::shared_ptr<platform::ShapeLayer> SimWindows::makeShapeLayer() {
    return makeLayerOf<SimShapeLayer>(*this);
}

std::optional<platform::Filter> SimWindows::makeFilter(const std::string& name) {
    if (name == "CIGaussianBlur" && providesGaussianBlur)
        return platform::Filter{name, {{"inputRadius", 10.0}}};
    return std::nullopt;
}

void SimWindows::beginTransaction() {
    // A nested transaction starts with the flag in force around it; committing it brings the outer
    // flag back, whatever was set inside.
    transactions_.push_back(actionsDisabled());
}

void SimWindows::setDisableActions(bool disable) {
    if (!transactions_.empty()) {
        transactions_.back() = disable;
        return;
    }
    // Outside an explicit transaction the flag holds for the implicit one, which the run loop
    // commits at the end of the current turn.
    implicitDisabled_ = disable;
    std::weak_ptr<bool> alive = alive_;
    dispatch_.mainQueue().async([this, alive] {
        if (alive.lock()) implicitDisabled_ = false;
    });
}

void SimWindows::commitTransaction() {
    // A commit without a matching begin is ignored and not counted.
    if (transactions_.empty()) return;
    transactions_.pop_back();
    ++committed_;
}

bool SimWindows::actionsDisabled() const {
    return transactions_.empty() ? implicitDisabled_ : transactions_.back();
}

void SimWindows::runAnimationGroup(double duration, TimingFunction timing,
                                   const std::function<void()>& changes,
                                   std::function<void()> completion) {
    groups_.push_back(Group{duration, timing});
    // The changes run at once, while the group is on the stack, so animateAlphaValue picks up its
    // duration and timing. The completion waits by the clock, whether or not anything was
    // animated.
    if (changes) changes();
    groups_.pop_back();
    if (completion) dispatch_.mainQueue().asyncAfter(duration, std::move(completion));
}

std::optional<SimWindows::Group> SimWindows::currentGroup() const {
    if (groups_.empty()) return std::nullopt;
    return groups_.back();
}

Size SimWindows::measureText(const std::string& text, const platform::Font& font) {
    return measureLabelText(text, font);
}

// The returned pointers own their windows, so none can vanish while a caller works through the
// list.
std::vector<std::shared_ptr<SimWindow>> SimWindows::windows() const {
    std::vector<std::shared_ptr<SimWindow>> out;
    for (const auto& weak : windows_)
        if (auto w = weak.lock()) out.push_back(std::move(w));
    return out;
}

std::vector<std::shared_ptr<SimWindow>> SimWindows::visibleWindowsBackToFront() const {
    auto out = windows();
    std::erase_if(out, [](const auto& w) { return !w->isVisible(); });
    std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) {
        // The level outranks the order: a window at level 0 with order 9 lies behind one at level
        // 3 with order 2.
        if (a->level() != b->level()) return a->level() < b->level();
        return a->stackOrder() < b->stackOrder();
    });
    return out;
}

void SimWindows::scheduleLayout(const std::shared_ptr<platform::View>& view) {
    pendingLayout_.push_back(view);
    // One queued block serves all requests made before it runs.
    if (layoutScheduled_) return;
    layoutScheduled_ = true;
    std::weak_ptr<bool> alive = alive_;
    dispatch_.mainQueue().async([this, alive] {
        if (alive.lock()) layoutIfNeeded();
    });
}

void SimWindows::layoutIfNeeded() {
    // Cleared first, so a request made during the passes queues another block. That block picks up
    // whatever is left after eight rounds, or finds nothing to do.
    layoutScheduled_ = false;
    // A layout pass may resize views and ask for more; a few rounds settle any sane tree.
    for (int round = 0; round < 8 && !pendingLayout_.empty(); ++round) {
        // Taking the list away lets handlers add requests without disturbing the loop below; these
        // wait for the next round. The clear is needed because a moved-from vector's contents are
        // unspecified.
        auto pending = std::move(pendingLayout_);
        pendingLayout_.clear();
        for (const auto& weak : pending)
            if (auto v = weak.lock())
                if (SimViewBase* sv = simView(v.get())) sv->runLayout();
    }
}

}  // namespace lv::sim
