/*
 * Hosts a declarative view tree: builds it from the body, lays it out, and lets input, queries and
 * drawing work on the result. update() is the centre: it builds and places a fresh tree, swaps it
 * in, and runs the appear and change hooks on the difference from the old one. Every update
 * replaces the tree and ends pointers into it, so what must last between redraws (the pressed,
 * hovered and dragged views, scroll offsets) is kept by path. The window system's part at the end
 * creates views that own such a host, places their menus on the screen and redraws them when the
 * appearance changes.
 */
#include "Platform/Sim/Screen/SimHosting.hpp"

#include "Platform/Sim/Screen/HostingSteps.hpp"

#include <cairo.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <mutex>
#include <sstream>
#include <tuple>
#include <utility>

#include "Platform/Platform.hpp"
#include "Platform/Sim/Screen/Compositor.hpp"
#include "Platform/Sim/Screen/ScreenSpace.hpp"
#include "Platform/Sim/Screen/SimWindows.hpp"
#include "Platform/Sim/Text/LabelText.hpp"

namespace lv::sim {

namespace {

// Parents come before their children and siblings in order, so callers that keep the first match
// get the outermost, earliest one.
template <class F>
void walk(const LaidOutView& v, F&& f) {
    f(v);
    for (const auto& c : v.children)
        walk(c, f);
}

// A disabled control does not count, so hit() passes over it and the click may go to an enabled
// control around or behind it.
bool takesClicks(const LaidOutView& v) {
    switch (v.node->kind) {
        case Kind::button:
        case Kind::link:
        case Kind::menu:
        case Kind::tap:
        case Kind::slider:
            return v.env.enabled;
        default:
            return false;
    }
}

// Children are asked before their parent and the last child first, so the innermost control wins,
// and the later sibling where two overlap. Only a scroll view cuts its children off; elsewhere a
// child may lie outside its parent's frame and still be hit.
const LaidOutView* hit(const LaidOutView& v, Point p) {
    // What a scroll view has scrolled out of sight takes no clicks.
    if (v.node->kind == Kind::scroll && !v.frame.contains(p)) return nullptr;
    for (auto it = v.children.rbegin(); it != v.children.rend(); ++it)
        if (const LaidOutView* h = hit(*it, p)) return h;
    if (takesClicks(v) && v.frame.contains(p)) return &v;
    return nullptr;
}

// Visits each view with the part of the host its scroll views leave in sight.
template <class F>
void walkVisible(const LaidOutView& v, Rect visible, F&& f) {
    if (v.node->kind == Kind::scroll) visible = visible.intersection(v.frame);
    f(v, visible);
    for (const auto& c : v.children)
        walkVisible(c, visible, f);
}

bool sameValue(double a, double b) {
    return a == b || (std::isnan(a) && std::isnan(b));
}

std::string joinedTexts(const LaidOutView& v) {
    std::string s;
    walk(v, [&](const LaidOutView& x) {
        if (x.node->kind == Kind::text) s += (s.empty() ? "" : " ") + x.node->text;
    });
    return s;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The host

SimHosting::SimHosting(std::function<platform::ui::View()> body, Size size,
                       std::shared_ptr<const SystemAppearance> appearance)
    : body_(std::move(body)),
      size_(size),
      alive_(std::make_shared<bool>(true)),
      appearance_(appearance ? std::move(appearance) : std::make_shared<SystemAppearance>()) {
    // The callbacks below hold a bare `this` and may be called after the host is gone. They test
    // this token first and do nothing once it has expired.
    std::weak_ptr<bool> alive = alive_;
    auto queued = std::make_shared<std::atomic<bool>>(false);
    // A write by any writer redraws at once: the notification may come from any thread, the
    // redraw runs on the main queue.
    defaultsToken_ = platform::defaults().addChangeObserver([this, alive, queued] {
        // Several writes before the main queue gets its turn make one redraw: the first sets the
        // flag, the others find it set and return.
        if (queued->exchange(true)) return;
        platform::dispatch().mainQueue().async([this, alive, queued] {
            // Cleared before the redraw, so that a write made during it queues another one and is
            // not lost.
            queued->store(false);
            if (!alive.lock()) return;
            ++redraws_;
            update();
        });
    });
    activationToken_ = platform::workspace().addActivationObserver(
        [this, alive](const std::optional<platform::RunningApplication>& app) {
            if (!alive.lock() || !app) return;
            if (app->processIdentifier == platform::workspace().currentProcessIdentifier())
                post(platform::ui::didBecomeActiveNotification);
        });
}

SimHosting::~SimHosting() {
    // The token goes first, so a redraw still waiting in the main queue finds it expired.
    // tearDown() then runs the closing hooks while the members are still there.
    alive_.reset();
    tearDown();
}

void SimHosting::setSize(Size size) {
    // Takes effect at the next update(), where the bounds of an attached view replace it.
    size_ = size;
}

platform::ui::Interaction SimHosting::interactionAt(const std::string& path) const {
    return {hovered_.count(path) > 0, pressed_ == path};
}

// Matches the appear and change nodes of two trees by path. An appear node found only in the old
// tree runs its second action, one found only in the new tree its first; a change node runs its
// handler when its value differs. The node is tested for null because an empty tree is passed to
// mean that there is none.
void SimHosting::runHooks(const LaidOutView& old, const LaidOutView& now) {
    std::map<std::string, const Node*> before, after;
    walk(old, [&](const LaidOutView& v) {
        if (v.node && (v.node->kind == Kind::appear || v.node->kind == Kind::change))
            before[v.path] = v.node;
    });
    walk(now, [&](const LaidOutView& v) {
        if (v.node && (v.node->kind == Kind::appear || v.node->kind == Kind::change))
            after[v.path] = v.node;
    });
    // The handlers are copied out before the first one runs: a handler may cause a redraw, which
    // frees nodes of the trees being compared. Those for views that went away run before those for
    // views that came or changed.
    std::vector<std::function<void()>> calls;
    for (const auto& [path, node] : before)
        if (!after.count(path) && node->kind == Kind::appear && node->secondAction)
            calls.push_back(node->secondAction);
    for (const auto& [path, node] : after) {
        auto it = before.find(path);
        // A change node that is new has no earlier value to differ from, so its handler is not
        // called.
        if (it == before.end()) {
            if (node->kind == Kind::appear && node->action) calls.push_back(node->action);
        } else if (node->kind == Kind::change && it->second->kind == Kind::change &&
                   !sameValue(it->second->changeValue, node->changeValue) && node->onChange) {
            // Two NaNs are one unchanged value: a stored NaN must not call the handler at
            // every redraw.
            const double value = node->changeValue;
            calls.push_back([handler = node->onChange, value] { handler(value); });
        }
    }
    for (auto& call : calls)
        call();
    // Tells update() whether the state may have changed and another round is needed.
    hooksRan_ = !calls.empty();
}

ViewEnvironment SimHosting::rootEnvironment() const {
    ViewEnvironment env;
    env.dark = appearance_->dark;
    env.reduceMotion = appearance_->reduceMotion;
    return env;
}

const LaidOutView& SimHosting::update() {
    // A hook that asks for an update gets the tree as it stands; the loop below draws its changes
    // in the next round.
    if (updating_ && tree_) return *tree_;
    updating_ = true;
    // Bounded, because hooks that change state at each redraw would otherwise keep this going for
    // ever. If the fourth round still runs hooks, what they changed waits for the next update.
    for (int round = 0; round < 4; ++round) {
        auto fresh = std::make_unique<LaidOutView>();
        HostedBuild context;
        context.interaction = [this](const std::string& path) { return interactionAt(path); };
        context.now = platform::dispatch().uptime();
        context.animations = &animations_;
        context.scrollOffsets = &scrollOffsets_;
        // What is watched and presented is gathered anew by each build and then replaces the
        // previous set, so entries of views that are gone drop out.
        animations_.nextWatched.clear();
        animations_.nextPresented.clear();
        buildHostedTree(*fresh, body_().node(), rootEnvironment(), context);
        animations_.watched = std::move(animations_.nextWatched);
        animations_.presented = std::move(animations_.nextPresented);
        // A run ends when its view is no longer watched or when the time since its start has used
        // up the animation.
        std::erase_if(animations_.runs, [&](const auto& entry) {
            return !animations_.watched.count(entry.first) ||
                   entry.second.animation.finished(context.now - entry.second.start);
        });
        // An attached view decides the size, so a resized window is followed without a call to
        // setSize().
        if (auto view = view_.lock()) size_ = view->bounds().size;
        placeHostedTree(*fresh, size_);
        // Offsets as placed (kept within the content); a scroll view gone from the tree forgets
        // its own, so a page shown again starts at the top.
        std::map<std::string, double> offsets;
        walk(*fresh, [&](const LaidOutView& v) {
            if (v.node->kind == Kind::scroll && v.scrollOffset > 0)
                offsets[v.path] = v.scrollOffset;
        });
        scrollOffsets_ = std::move(offsets);
        // The old tree must live until runHooks() has read its nodes, while the new one is already
        // in place for hooks that look at the host.
        auto old = std::move(tree_);
        tree_ = std::move(fresh);
        // After the teardown the tree can still be drawn, but its views have had their closing
        // hooks and must not appear again.
        if (tornDown_) break;
        LaidOutView nothing;
        runHooks(old ? *old : nothing, *tree_);
        // Hooks change state: draw what they made.
        if (!hooksRan_) break;
    }
    updating_ = false;
    return *tree_;
}

void SimHosting::tearDown() {
    if (tornDown_) return;
    // Set before the hooks run, so that an update from one of them runs no further hooks and the
    // destructor's call does nothing after an earlier teardown.
    tornDown_ = true;
    // Done while the platform still stands: a closed window may outlive the session.
    platform::defaults().removeChangeObserver(defaultsToken_);
    platform::workspace().removeActivationObserver(activationToken_);
    if (!tree_) return;
    LaidOutView nothing;
    // Compared with an empty tree, each appear node counts as gone and runs its second action.
    runHooks(*tree_, nothing);
}

std::string SimHosting::dump() {
    std::ostringstream out;
    dumpView(out, update(), 0);
    return out.str();
}

std::vector<std::string> SimHosting::texts() {
    std::vector<std::string> out;
    walk(update(), [&](const LaidOutView& v) {
        if (v.node->kind == Kind::text) out.push_back(v.node->text);
    });
    return out;
}

std::optional<LaidOutView> SimHosting::findText(const std::string& text) {
    std::optional<LaidOutView> found;
    walk(update(), [&](const LaidOutView& v) {
        if (!found && (v.node->kind == Kind::text || v.node->kind == Kind::symbol) &&
            v.node->text == text) {
            // A copy without its subtree, which the caller can keep after the next update has
            // replaced the tree.
            found = v;
            found->children.clear();
        }
    });
    return found;
}

// For each text or symbol in sight, gives its visible part and that of the nearest enabled control
// around it; without such a control both are the text's own.
std::vector<SimHosting::Place> SimHosting::placesOf(const std::string& text) {
    std::vector<Place> out;
    // The ancestors of the view being visited, innermost last; a view is added only after its own
    // check, so it is not its own surroundings.
    std::vector<const LaidOutView*> around;
    const auto inSight = [](Rect r, Rect visible) -> std::optional<Rect> {
        const Rect part = r.intersection(visible);
        // A part without width or height, as when a frame only touches the edge of the visible
        // area, counts as out of sight.
        if (part.isNull() || part.width() <= 0 || part.height() <= 0) return std::nullopt;
        return part;
    };
    std::function<void(const LaidOutView&, Rect)> visit = [&](const LaidOutView& v, Rect visible) {
        if (v.node->kind == Kind::scroll) visible = visible.intersection(v.frame);
        if ((v.node->kind == Kind::text || v.node->kind == Kind::symbol) && v.node->text == text) {
            if (const auto shown = inSight(v.frame, visible)) {
                Place place{*shown, *shown};
                for (auto it = around.rbegin(); it != around.rend(); ++it)
                    if (takesClicks(**it)) {
                        // Cut by the area visible at the text, so scroll views between the control
                        // and the text narrow the control as well.
                        place.control = inSight((*it)->frame, visible).value_or(*shown);
                        break;
                    }
                out.push_back(place);
            }
        }
        around.push_back(&v);
        for (const auto& child : v.children)
            visit(child, visible);
        around.pop_back();
    };
    const LaidOutView& root = update();  // which may take the view's new size
    visit(root, Rect(0, 0, size_.width, size_.height));
    return out;
}

std::vector<LaidOutView> SimHosting::findAll(Node::Kind kind) {
    std::vector<LaidOutView> out;
    walk(update(), [&](const LaidOutView& v) {
        // Copies each match with its whole subtree, unlike findText().
        if (v.node->kind == kind) out.push_back(v);
    });
    return out;
}

std::optional<Rect> SimHosting::frameOfText(const std::string& text) {
    if (auto v = findText(text)) return v->frame;
    return std::nullopt;
}

// Looks at the tree as last drawn, without updating it. The pointer holds only until the next
// update().
const LaidOutView* SimHosting::hitTarget(Point point) const {
    return tree_ ? hit(*tree_, point) : nullptr;
}

std::optional<Rect> SimHosting::visibleFrameOfText(const std::string& text) {
    std::optional<Rect> found;
    bool seen = false;
    const LaidOutView& root = update();
    walkVisible(root, Rect(0, 0, size_.width, size_.height),
                [&](const LaidOutView& v, Rect visible) {
                    if (seen || (v.node->kind != Kind::text && v.node->kind != Kind::symbol) ||
                        v.node->text != text)
                        return;
                    // The first match decides: if it is scrolled out of sight the answer is none,
                    // even when a later one shows. placesOf() gives them all.
                    seen = true;
                    const Rect part = v.frame.intersection(visible);
                    if (!part.isNull() && part.width() > 0 && part.height() > 0) found = part;
                });
    return found;
}

bool SimHosting::click(const std::string& text) {
    const auto f = visibleFrameOfText(text);
    // Aims at the middle of the part in sight. Of a text from y 0 to 100 that a scroll view shows
    // down to 40, it clicks at y 20, not at the hidden 50.
    return f && clickAt({f->midX(), f->midY()});
}

bool SimHosting::clickAt(Point point) {
    return pressAt(point) && releaseAt(point);
}

namespace {

const LaidOutView* viewAtPath(const LaidOutView& root, const std::string& path) {
    const LaidOutView* found = nullptr;
    walk(root, [&](const LaidOutView& v) {
        if (!found && v.path == path) found = &v;
    });
    return found;
}

}  // namespace

// Answers whether an enabled control lies under the point. Links and tap areas count too, though
// they act only on release.
bool SimHosting::pressAt(Point point) {
    update();
    const LaidOutView* target = hitTarget(point);
    if (!target) return false;
    switch (target->node->kind) {
        case Kind::button:
            pressed_ = target->path;
            // Redraws so that the button is built as pressed. The target belonged to the tree this
            // replaces, so it is not used afterwards.
            update();
            break;
        case Kind::menu:
            // A pop-up control opens its menu as the button goes down, under the control; a
            // release elsewhere in the view acts on nothing.
            pressed_ = target->path;
            if (menuOpener_)
                menuOpener_({target->node->entries, target->frame, target->env.language});
            break;
        case Kind::slider: {
            // Taken by the knob, the knob keeps its place under the pointer; anywhere else on
            // the track, the knob jumps there.
            const double value = target->node->value.get ? target->node->value.get() : 0;
            // With the pointer 3 to the right of the knob's middle and still on the knob, grab_ is
            // 3, and dragTo() subtracts it again, so the value does not jump. Off the knob it is 0
            // and the middle goes to the pointer.
            const double knobX = sliderKnobX(*target, value);
            grab_ = std::abs(point.x - knobX) <= kSliderKnob / 2 ? point.x - knobX : 0;
            // Must be set before dragTo(), which does nothing without it and finds the slider by
            // this path.
            sliding_ = target->path;
            dragTo(point);
            break;
        }
        default:
            break;
    }
    return true;
}

// The answer tells whether a slider is being dragged, not whether its value changed: it stays true
// when that slider has been disabled or has left the tree.
bool SimHosting::dragTo(Point point) {
    if (!sliding_) return false;
    const LaidOutView* s = viewAtPath(update(), *sliding_);
    if (!s || !s->env.enabled || !s->node->value.get || !s->node->value.set) return true;
    // Holds the node through the calls below, as setting the value may redraw and drop the tree it
    // came from.
    const NodePtr keep = s->keep;
    const double value = sliderValueAt(*s, point.x - grab_);
    // A drag reports a value only when the knob reaches another stop.
    if (value != snapSliderValue(*keep, keep->value.get())) {
        keep->value.set(value);
        update();
    }
    return true;
}

bool SimHosting::releaseAt(Point point) {
    // A drag ends wherever the button comes up, even off the slider: the last position is taken
    // first, then the slider is let go.
    if (sliding_) {
        dragTo(point);
        sliding_.reset();
        return true;
    }
    update();
    const LaidOutView* target = hitTarget(point);
    // Taken out before the action and the redraws, so that none of them still shows the control as
    // pressed.
    const std::optional<std::string> pressed = std::exchange(pressed_, std::nullopt);
    // Buttons and menus are remembered on the way down, and a release acts only on the same path;
    // pressing one and sliding off it cancels the click.
    if (!target || (pressed && target->path != *pressed)) {
        update();
        return false;
    }
    // A copy, because the action may redraw the host and free the node that holds it. A menu has
    // none: its press already opened it, and the release only ends the press.
    std::function<void()> action;
    if (target->node->kind == Kind::button || target->node->kind == Kind::tap)
        action = target->node->action;
    else if (target->node->kind == Kind::link) {
        const std::string url = target->node->text;
        action = [url] { platform::workspace().openURL(url); };
    }
    if (action) action();
    update();
    return true;
}

// No point means that the pointer has left the host.
void SimHosting::hoverAt(std::optional<Point> point) {
    if (!point && hovered_.empty()) return;  // still away: no redraw
    update();
    // Several paths can be hovered at once, such as an interactive area and the button within it.
    // Disabled controls are included.
    std::set<std::string> now;
    if (point)
        walkVisible(*tree_, Rect(0, 0, size_.width, size_.height),
                    [&](const LaidOutView& v, Rect visible) {
                        const Kind k = v.node->kind;
                        if ((k == Kind::interactive || k == Kind::button || k == Kind::menu) &&
                            v.frame.contains(*point) && visible.contains(*point))
                            now.insert(v.path);
                    });
    // Moving within the same views costs no further redraw.
    if (now == hovered_) return;
    hovered_ = std::move(now);
    update();
}

bool SimHosting::hover(const std::string& text) {
    const auto f = visibleFrameOfText(text);
    if (!f) return false;
    hoverAt(Point{f->midX(), f->midY()});
    return true;
}

namespace {

// The label may be any part of the menu's texts joined with spaces: for the texts "Font" and
// "Size", both "Size" and "Font Size" find it. The first match in tree order wins.
const LaidOutView* menuWithLabel(const LaidOutView& root, const std::string& label) {
    const LaidOutView* found = nullptr;
    walk(root, [&](const LaidOutView& v) {
        if (!found && v.node->kind == Kind::menu && joinedTexts(v).find(label) != std::string::npos)
            found = &v;
    });
    return found;
}

}  // namespace

std::vector<std::string> SimHosting::menuEntries(const std::string& label) {
    std::vector<std::string> out;
    // A checked entry carries a mark before its title here; chooseMenuItem() compares the bare
    // title.
    if (const LaidOutView* m = menuWithLabel(update(), label))
        for (const auto& e : m->node->entries)
            out.push_back((e.checked ? "✓ " : "") + e.title);
    return out;
}

std::vector<platform::ui::MenuEntry> SimHosting::menuItems(const std::string& label) {
    if (const LaidOutView* m = menuWithLabel(update(), label)) return m->node->entries;
    return {};
}

bool SimHosting::chooseMenuItem(const std::string& label, const std::string& entry) {
    const LaidOutView* m = menuWithLabel(update(), label);
    if (!m || !m->env.enabled) return false;
    for (const auto& e : m->node->entries)
        if (e.title == entry) {
            // Copied because the action may redraw and free the entry. An entry without an action
            // still counts as chosen.
            const auto action = e.action;
            if (action) action();
            update();
            return true;
        }
    return false;
}

// Moves the first slider in the tree to the stop for this value, setting every stop on the way.
bool SimHosting::dragSlider(double value) {
    const LaidOutView* s = nullptr;
    walk(update(), [&](const LaidOutView& v) {
        if (!s && v.node->kind == Kind::slider) s = &v;
    });
    if (!s || !s->env.enabled || !s->node->value.get) return false;
    // Each update() in the loop replaces the tree, so the node is held here and its getter and
    // setter serve the whole drag.
    const NodePtr keep = s->keep;
    const Node& n = *keep;
    const auto snap = [&](double x) { return snapSliderValue(n, x); };
    const double target = snap(value);
    // With step 1, from 2 to 5, the loop sets 3, 4 and 5 and redraws after each. Without a step
    // the whole distance is one step and the target is set once. Already at the target, nothing is
    // set.
    double current = snap(n.value.get());
    // Each stop the knob passes is reported, as a drag reports it.
    const double step = n.step > 0 ? n.step : std::abs(target - current);
    // Compared with a tolerance, since repeated steps in floating point may miss the target by a
    // rounding error; the min and max below keep the last step from passing it.
    while (std::abs(current - target) > 1e-9) {
        current = target > current ? std::min(target, snap(current + step))
                                   : std::max(target, snap(current - step));
        n.value.set(current);
        update();
    }
    return true;
}

bool SimHosting::scrollWheel(Point point, double deltaY) {
    update();
    const LaidOutView* target = nullptr;
    walkVisible(*tree_, Rect(0, 0, size_.width, size_.height),
                [&](const LaidOutView& v, Rect visible) {
                    // Later matches replace earlier ones and children come after parents, so of
                    // nested scroll views the innermost under the point scrolls.
                    if (v.node->kind == Kind::scroll && visible.contains(point)) target = &v;
                });
    if (!target) return false;
    // Content shorter than the frame gives 0, not a negative bound, which std::clamp must not get
    // as its upper limit.
    const double most = std::max(0.0, target->contentHeight - target->frame.height());
    // A positive delta goes back towards the top. With content 500 high in a frame of 200 the
    // offset ends at 300: from 290, a delta of -40 gives 300 and a delta of 10 gives 280.
    scrollOffsets_[target->path] = std::clamp(target->scrollOffset - deltaY, 0.0, most);
    update();
    return true;
}

double SimHosting::scrollOffset(std::size_t index) {
    std::size_t seen = 0;
    double offset = 0;
    walk(update(), [&](const LaidOutView& v) {
        // Scroll views are counted from 0 in tree order; an index beyond the last gives 0.
        if (v.node->kind == Kind::scroll && seen++ == index) offset = v.scrollOffset;
    });
    return offset;
}

Size SimHosting::idealSize() {
    update();
    return idealHostedSize(*tree_);
}

void SimHosting::post(const std::string& notification) {
    // Collected first and run after the walk, since an action may redraw and replace the tree
    // being walked.
    std::vector<std::function<void()>> actions;
    walk(update(), [&](const LaidOutView& v) {
        if (v.node->kind == Kind::receive && v.node->text == notification && v.node->action)
            actions.push_back(v.node->action);
    });
    for (auto& a : actions)
        a();
    update();
}

void SimHosting::draw(cairo_t* cr, Size size) {
    // Only a size for hosts without an attached view: update() takes the bounds of the view when
    // there is one.
    if (size.width != size_.width || size.height != size_.height) size_ = size;
    drawView(cr, update());
}

// Null for no view and for a view that hosts nothing. The layer owns the host, so the pointer must
// not outlive it.
SimHosting* simHosting(const platform::View* view) {
    if (!view) return nullptr;
    const auto layer = view->layer();
    const SimLayerBase* base = simLayer(layer.get());
    return base ? base->hosting.get() : nullptr;
}

// ---------------------------------------------------------------------------------------------
// The window system's side

std::shared_ptr<platform::View> SimWindows::makeHostingView(
    Rect frame, std::function<platform::ui::View()> body) {
    auto view = makeView(frame);
    SimLayerBase* layer = simLayer(view->layer().get());
    // The appearance is shared, not handed over as values: a later change to it reaches this host
    // at its next update.
    layer->hosting = std::make_shared<SimHosting>(std::move(body), frame.size, appearance_);
    layer->hosting->setView(view);
    // Weak, because the view's layer owns the host and the host owns the opener: a strong pointer
    // here would close a circle and keep the view alive for ever.
    std::weak_ptr<platform::View> weakView = view;
    layer->hosting->setMenuOpener([this, weakView](const SimHosting::MenuRequest& request) {
        const auto shown = weakView.lock();
        const auto* window =
            shown ? dynamic_cast<const SimWindow*>(simView(shown.get())->windowOfView()) : nullptr;
        if (!window) return;
        // From the content's top-left corner to the screen's.
        const Point origin = ScreenSpace::ofPrimary(screens_.screens())
                                 .contentTopLeft(window->frame(), window->contentHeight());
        const Rect r = request.control;
        // The control's frame counts from the content's top-left corner. With that corner at (100,
        // 50) on the screen, a control at (20, 30) puts the menu's anchor at (120, 80).
        openMenu(request, Rect(origin.x + r.minX(), origin.y + r.minY(), r.width(), r.height()));
    });
    return view;
}

// Reaches only visible windows whose content view is itself a host. Others pick up the shared
// appearance when they next update.
void SimWindows::redrawHostedViews() {
    for (const auto& window : visibleWindowsBackToFront())
        if (const auto content = window->contentView())
            if (SimHosting* host = simHosting(content.get())) host->update();
}

void SimWindows::setDarkAppearance(bool dark) {
    if (appearance_->dark == dark) return;
    appearance_->dark = dark;
    redrawHostedViews();
}

void SimWindows::setReduceMotion(bool reduce) {
    appearance_->reduceMotion = reduce;
    redrawHostedViews();
}

platform::OpenPanelResult SimWindows::runOpenPanel(const platform::OpenPanelOptions& options) {
    // Without a handler the panel answers a default result. Either way a notice is left, with the
    // path as its text only when a file was chosen.
    const auto answer = openPanelHandler ? openPanelHandler(options) : platform::OpenPanelResult{};
    MenuNotice notice{MenuNotice::Kind::openPanel, {}, {}};
    if (answer.ok && answer.url) notice.text = answer.url->string();
    notices_.push_back(std::move(notice));
    return answer;
}

bool SimWindows::canLoadImage(const std::filesystem::path& file) {
    cairo_surface_t* png = cairo_image_surface_create_from_png(file.c_str());
    // Cairo answers a surface even when reading fails, with the error in its status, so the status
    // is what tells and the surface is destroyed in both cases.
    const bool ok = cairo_surface_status(png) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(png);
    return ok;
}

}  // namespace lv::sim
