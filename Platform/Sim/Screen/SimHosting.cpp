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
#include "Platform/Sim/Screen/SimWindows.hpp"
#include "Platform/Sim/Text/LabelText.hpp"

namespace lv::sim {

namespace {

template <class F>
void walk(const LaidOutView& v, F&& f) {
    f(v);
    for (const auto& c : v.children)
        walk(c, f);
}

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

const LaidOutView* hit(const LaidOutView& v, Point p) {
    for (auto it = v.children.rbegin(); it != v.children.rend(); ++it)
        if (const LaidOutView* h = hit(*it, p)) return h;
    if (takesClicks(v) && v.frame.contains(p)) return &v;
    return nullptr;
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

SimHosting::SimHosting(std::function<platform::ui::View()> body, Size size)
    : body_(std::move(body)), size_(size), alive_(std::make_shared<bool>(true)) {
    std::weak_ptr<bool> alive = alive_;
    auto queued = std::make_shared<std::atomic<bool>>(false);
    // A write by any writer redraws at once: the notification may come from any thread, the
    // redraw runs on the main queue.
    defaultsToken_ = platform::defaults().addChangeObserver([this, alive, queued] {
        if (queued->exchange(true)) return;
        platform::dispatch().mainQueue().async([this, alive, queued] {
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
    alive_.reset();
    tearDown();
}

void SimHosting::setSize(Size size) {
    size_ = size;
}

platform::ui::Interaction SimHosting::interactionAt(const std::string& path) const {
    return {hovered_.count(path) > 0, pressed_ == path};
}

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
    std::vector<std::function<void()>> calls;
    for (const auto& [path, node] : before)
        if (!after.count(path) && node->kind == Kind::appear && node->secondAction)
            calls.push_back(node->secondAction);
    for (const auto& [path, node] : after) {
        auto it = before.find(path);
        if (it == before.end()) {
            if (node->kind == Kind::appear && node->action) calls.push_back(node->action);
        } else if (node->kind == Kind::change && it->second->kind == Kind::change &&
                   it->second->changeValue != node->changeValue && node->onChange) {
            const double value = node->changeValue;
            calls.push_back([handler = node->onChange, value] { handler(value); });
        }
    }
    for (auto& call : calls)
        call();
    hooksRan_ = !calls.empty();
}

const LaidOutView& SimHosting::update() {
    if (updating_ && tree_) return *tree_;
    updating_ = true;
    for (int round = 0; round < 4; ++round) {
        auto fresh = std::make_unique<LaidOutView>();
        ViewEnvironment env;
        buildHostedTree(*fresh, body_().node(), env,
                        [this](const std::string& path) { return interactionAt(path); });
        if (auto view = view_.lock()) size_ = view->bounds().size;
        placeHostedTree(*fresh, size_);
        auto old = std::move(tree_);
        tree_ = std::move(fresh);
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
    tornDown_ = true;
    // Done while the platform still stands: a closed window may outlive the session.
    platform::defaults().removeChangeObserver(defaultsToken_);
    platform::workspace().removeActivationObserver(activationToken_);
    if (!tree_) return;
    LaidOutView nothing;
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
            found = v;
            found->children.clear();
        }
    });
    return found;
}

std::vector<SimHosting::Place> SimHosting::placesOf(const std::string& text) {
    std::vector<Place> out;
    std::vector<const LaidOutView*> around;
    std::function<void(const LaidOutView&)> visit = [&](const LaidOutView& v) {
        if ((v.node->kind == Kind::text || v.node->kind == Kind::symbol) && v.node->text == text) {
            Place place{v.frame, v.frame};
            for (auto it = around.rbegin(); it != around.rend(); ++it)
                if (takesClicks(**it)) {
                    place.control = (*it)->frame;
                    break;
                }
            out.push_back(place);
        }
        around.push_back(&v);
        for (const auto& child : v.children)
            visit(child);
        around.pop_back();
    };
    visit(update());
    return out;
}

std::vector<LaidOutView> SimHosting::findAll(Node::Kind kind) {
    std::vector<LaidOutView> out;
    walk(update(), [&](const LaidOutView& v) {
        if (v.node->kind == kind) out.push_back(v);
    });
    return out;
}

std::optional<Rect> SimHosting::frameOfText(const std::string& text) {
    if (auto v = findText(text)) return v->frame;
    return std::nullopt;
}

const LaidOutView* SimHosting::hitTarget(Point point) const {
    return tree_ ? hit(*tree_, point) : nullptr;
}

bool SimHosting::click(const std::string& text) {
    const auto f = frameOfText(text);
    return f && clickAt({f->midX(), f->midY()});
}

bool SimHosting::clickAt(Point point) {
    return pressAt(point) && releaseAt(point);
}

bool SimHosting::pressAt(Point point) {
    update();
    const LaidOutView* target = hitTarget(point);
    if (!target) return false;
    if (target->node->kind == Kind::button) {
        pressed_ = target->path;
        update();
    }
    return true;
}

bool SimHosting::releaseAt(Point point) {
    update();
    const LaidOutView* target = hitTarget(point);
    const std::optional<std::string> pressed = std::exchange(pressed_, std::nullopt);
    if (!target || (pressed && target->path != *pressed)) {
        update();
        return false;
    }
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

void SimHosting::hoverAt(std::optional<Point> point) {
    update();
    std::set<std::string> now;
    if (point)
        walk(*tree_, [&](const LaidOutView& v) {
            const Kind k = v.node->kind;
            if ((k == Kind::interactive || k == Kind::button || k == Kind::menu) &&
                v.frame.contains(*point))
                now.insert(v.path);
        });
    if (now == hovered_) return;
    hovered_ = std::move(now);
    update();
}

bool SimHosting::hover(const std::string& text) {
    const auto f = frameOfText(text);
    if (!f) return false;
    hoverAt(Point{f->midX(), f->midY()});
    return true;
}

namespace {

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
    if (const LaidOutView* m = menuWithLabel(update(), label))
        for (const auto& e : m->node->entries)
            out.push_back((e.checked ? "✓ " : "") + e.title);
    return out;
}

bool SimHosting::chooseMenuItem(const std::string& label, const std::string& entry) {
    const LaidOutView* m = menuWithLabel(update(), label);
    if (!m || !m->env.enabled) return false;
    for (const auto& e : m->node->entries)
        if (e.title == entry) {
            const auto action = e.action;
            if (action) action();
            update();
            return true;
        }
    return false;
}

bool SimHosting::dragSlider(double value) {
    const LaidOutView* s = nullptr;
    walk(update(), [&](const LaidOutView& v) {
        if (!s && v.node->kind == Kind::slider) s = &v;
    });
    if (!s || !s->env.enabled || !s->node->value.get) return false;
    const NodePtr keep = s->keep;
    const Node& n = *keep;
    const auto snap = [&](double x) {
        x = std::clamp(x, n.lower, n.upper);
        if (n.step > 0)
            x = std::clamp(n.lower + std::round((x - n.lower) / n.step) * n.step, n.lower, n.upper);
        return x;
    };
    const double target = snap(value);
    double current = snap(n.value.get());
    // Each stop the knob passes is reported, as a drag reports it.
    const double step = n.step > 0 ? n.step : std::abs(target - current);
    while (std::abs(current - target) > 1e-9) {
        current = target > current ? std::min(target, snap(current + step))
                                   : std::max(target, snap(current - step));
        n.value.set(current);
        update();
    }
    return true;
}

void SimHosting::post(const std::string& notification) {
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
    if (size.width != size_.width || size.height != size_.height) size_ = size;
    drawView(cr, update());
}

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
    layer->hosting = std::make_shared<SimHosting>(std::move(body), frame.size);
    layer->hosting->setView(view);
    return view;
}

platform::OpenPanelResult SimWindows::runOpenPanel(const platform::OpenPanelOptions& options) {
    return openPanelHandler ? openPanelHandler(options) : platform::OpenPanelResult{};
}

bool SimWindows::canLoadImage(const std::filesystem::path& file) {
    cairo_surface_t* png = cairo_image_surface_create_from_png(file.c_str());
    const bool ok = cairo_surface_status(png) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(png);
    return ok;
}

}  // namespace lv::sim
