/*
 * Turns a declared node tree into placed rectangles in three passes. The build pass makes one
 * LaidOutView per node, working out its path, inherited environment and animated values; the size
 * pass answers proposals recursively and keeps each answer in the view; placement walks down again
 * with the same proposals and sets the frames. A tree therefore has to be built before it can be
 * sized or placed, and since kept sizes are not cleared here, it should be built into a fresh
 * LaidOutView. Text measurements are shared by the whole process, while animation state reaches
 * the build through its context.
 */
#include "Platform/Sim/Screen/HostingSteps.hpp"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <tuple>
#include <utility>

#include "Platform/Sim/Text/LabelText.hpp"

namespace lv::sim {

// Carries over just size and weight, which is why the measurement caches below need no other font
// attribute in their keys.
platform::Font hostingSystemFont(const platform::ui::Font& f) {
    return platform::Font{f.size, f.weight};
}

namespace {

constexpr double inf = INFINITY;

// A size proposed to a view; none in an axis asks for the view's ideal size there.
struct Proposal {
    // The extremes have meaning too: zero asks for the least a view takes and infinity for the
    // most.
    std::optional<double> width, height;
};

// An absent axis becomes -1, which cannot be confused with zero, the lowest value that shrink and
// the stack shares can yield. The pair is the key of the sizes kept in each view.
std::pair<double, double> key(const Proposal& p) {
    return {p.width.value_or(-1), p.height.value_or(-1)};
}

// Text measurements outlive a redraw: the same texts are measured at every one.
Size measureText(const std::string& text, const ViewEnvironment& env, std::optional<double> width) {
    using Key = std::tuple<std::string, double, int, double, double, int, std::string>;
    static std::mutex mutex;
    static std::map<Key, Size> cache;
    const int lines = env.lineLimit.value_or(0);
    // Holds every input of the measurement, with -1 for no width and 0 lines for no limit. An
    // entry is never refreshed, so a new argument to measureParagraphText has to join the key as
    // well.
    const Key k{text,  env.font.size, int(env.font.weight), width.value_or(-1), env.lineSpacing,
                lines, env.language};
    {
        std::lock_guard lock(mutex);
        if (auto it = cache.find(k); it != cache.end()) return it->second;
    }
    const Size s = measureParagraphText(text, hostingSystemFont(env.font), width, env.lineSpacing,
                                        lines, env.language);
    // The lock is not held while measuring, so two threads may measure the same text at once. The
    // first result is kept, and emplace ignores the second.
    std::lock_guard lock(mutex);
    cache.emplace(k, s);
    return s;
}

// Gives text inside a button the width below which it may not be squeezed. It caches like
// measureText, but width, line spacing and line limit stay out of the key because they play no
// part in the call.
double longestWord(const std::string& text, const ViewEnvironment& env) {
    using Key = std::tuple<std::string, double, int, std::string>;
    static std::mutex mutex;
    static std::map<Key, double> cache;
    const Key k{text, env.font.size, int(env.font.weight), env.language};
    {
        std::lock_guard lock(mutex);
        if (auto it = cache.find(k); it != cache.end()) return it->second;
    }
    const double w = longestWordWidth(text, hostingSystemFont(env.font), env.language);
    std::lock_guard lock(mutex);
    cache.emplace(k, w);
    return w;
}

// Such a stack is left out of its parent stack altogether, so it adds no spacing either. The test
// looks one level deep: a stack that holds only empty stacks does not count as empty.
bool isEmptyView(const LaidOutView& v) {
    return (v.node->kind == Kind::vstack || v.node->kind == Kind::hstack ||
            v.node->kind == Kind::zstack) &&
           v.children.empty();
}

double alignFraction(HAlign a) {
    return a == HAlign::leading ? 0 : a == HAlign::center ? 0.5 : 1;
}
double alignFraction(VAlign a) {
    return a == VAlign::top ? 0 : a == VAlign::center ? 0.5 : 1;
}
// Puts a fraction of the free space before the inner box: 40 centred in 100 starts 30 in. When the
// inner box is the larger one the space is negative, so 100 centred in 40 starts at -30 and sticks
// out equally on both sides.
Point aligned(Point origin, Size outer, Size inner, Alignment a) {
    return {origin.x + (outer.width - inner.width) * alignFraction(a.horizontal),
            origin.y + (outer.height - inner.height) * alignFraction(a.vertical)};
}

// An absent length stays absent, so a request for the ideal size passes through padding unchanged.
// Infinity also stays infinity.
std::optional<double> shrink(std::optional<double> v, double by) {
    if (!v) return v;
    return std::max(0.0, *v - by);
}

// ---------------------------------------------------------------------------------------------
// Step 1: build the tree of this redraw, with identities and inherited values.

bool sameValue(double a, double b) {
    // NaN never equals itself, so without the second test a NaN change value would start a new run
    // at every redraw.
    return a == b || (std::isnan(a) && std::isnan(b));
}

// Has to agree with valuesOf: a kind accepted here needs its values collected there. A frame with
// only minimum or maximum lengths is not animated, nor is an environment node that sets no colour.
bool animatable(const Node& n) {
    switch (n.kind) {
        case Kind::opacity:
        case Kind::grayscale:
        case Kind::offset:
        case Kind::shape:
            return true;
        case Kind::frame:
            return n.width || n.height;
        case Kind::environment:
            return n.color.has_value();
        default:
            return false;
    }
}

// Colours are resolved for light or dark here because mixing works on components, not on names.
Animatable valuesOf(const Node& n, bool dark) {
    Animatable a;
    switch (n.kind) {
        case Kind::opacity:
        case Kind::grayscale:
            a.amount = n.amount;
            break;
        case Kind::offset:
            a.offset = n.offset;
            break;
        case Kind::frame:
            a.width = n.width;
            a.height = n.height;
            break;
        case Kind::shape:
            if (n.fill) a.fill = resolveHostedColor(*n.fill, dark);
            if (n.stroke) a.stroke = resolveHostedColor(*n.stroke, dark);
            break;
        case Kind::environment:
            if (n.color) a.color = resolveHostedColor(*n.color, dark);
            break;
        default:
            break;
    }
    return a;
}

// A t above 1 runs past the target: from 10 to 20 at 1.1 gives 21. Callers clamp where that is not
// allowed.
double mix(double a, double b, double t) {
    return a + (b - a) * t;
}

std::optional<platform::Color> mix(const std::optional<platform::Color>& a,
                                   const std::optional<platform::Color>& b, double t) {
    // With a colour missing at either end there is nothing to blend, so the target shows at once,
    // even if that means no colour.
    if (!a || !b) return b;
    // A spring's overshoot must not take a colour out of range.
    const auto c = [t](double x, double y) { return std::clamp(mix(x, y, t), 0.0, 1.0); };
    return platform::Color::sRGB(c(a->red, b->red), c(a->green, b->green), c(a->blue, b->blue),
                                 c(a->alpha, b->alpha));
}

template <class T>
std::optional<T> mixed(const std::optional<T>& a, const std::optional<T>& b, double t) {
    if (!a || !b) return b;
    return T(mix(*a, *b, t));
}

// Starts from the target, so a value that has no counterpart in the old state jumps straight to
// its new one. The amount is held within 0 and 1, while offsets and lengths may overshoot.
Animatable mix(const Animatable& from, const Animatable& to, double t) {
    Animatable out = to;
    if (from.amount && to.amount)
        out.amount = std::clamp(mix(*from.amount, *to.amount, t), 0.0, 1.0);
    if (from.offset && to.offset)
        out.offset = Size{mix(from.offset->width, to.offset->width, t),
                          mix(from.offset->height, to.offset->height, t)};
    out.width = mixed(from.width, to.width, t);
    out.height = mixed(from.height, to.height, t);
    out.fill = mix(from.fill, to.fill, t);
    out.stroke = mix(from.stroke, to.stroke, t);
    out.color = mix(from.color, to.color, t);
    return out;
}

platform::ui::Color customColor(const platform::Color& c) {
    return platform::ui::Color{NamedColor::custom, c, 1};
}

// The node as it shows now: the declared one, or a copy with the values of the animation that
// moves it.
NodePtr presented(const NodePtr& node, const std::string& path, const ViewEnvironment& env,
                  const HostedBuild& context) {
    // Earlier values are read from watched and presented, and new ones go to nextWatched and
    // nextPresented, so what this build records cannot disturb what it still has to read. The runs
    // are changed in place: build visits an animation node before its descendants, so a run
    // started here already moves them in the same pass.
    HostedAnimations& a = *context.animations;
    const Node& n = *node;
    if (n.kind == Kind::animation) {
        a.nextWatched[path] = n.changeValue;
        const auto before = a.watched.find(path);
        // A path with no earlier value has just appeared, and appearing starts no run.
        if (before != a.watched.end() && !sameValue(before->second, n.changeValue)) {
            if (n.animation) {
                // From what shows now, also when an earlier run is still under way.
                HostedAnimations::Run run{context.now, *n.animation, {}};
                // The closing slash keeps siblings apart: a run at "/0/1" must not collect
                // "/0/10". Keys that share a prefix are adjacent in the ordered map, so the walk
                // can stop at the first one that differs.
                const std::string prefix = path + "/";
                for (auto it = a.presented.lower_bound(prefix);
                     it != a.presented.end() && it->first.compare(0, prefix.size(), prefix) == 0;
                     ++it)
                    run.from.insert(*it);
                a.runs[path] = std::move(run);
            } else {
                // A change without an animation also ends a run under way, so the views below jump
                // to their new values.
                a.runs.erase(path);
            }
        }
        return node;
    }
    if (!animatable(n)) return node;
    const Animatable target = valuesOf(n, env.dark);
    Animatable shown = target;
    // The innermost run that moves this view.
    std::size_t depth = 0;
    // For the view "/0/1/0", runs at "" and "/0" both match, and the longer path wins. Depth rises
    // only for a run that is unfinished and has a start value for this view, so a finished inner
    // run gives way to an outer one that is still going. A view that was not there when the run
    // started shows its target.
    for (const auto& [runPath, run] : a.runs) {
        if (runPath.size() < depth || path.compare(0, runPath.size() + 1, runPath + "/") != 0)
            continue;
        const auto from = run.from.find(path);
        const double elapsed = context.now - run.start;
        if (from == run.from.end() || run.animation.finished(elapsed)) continue;
        depth = runPath.size();
        // The start is fixed but the target is read anew at each redraw, so a target that changes
        // during the run is still reached at its end.
        shown = mix(from->second, target, run.animation.progress(elapsed));
    }
    // Recorded even when nothing moves, because the next run takes its start values from here.
    a.nextPresented[path] = shown;
    if (shown == target) return node;
    // The declared node may be shared, so the animated values go into a copy. The view's keep
    // pointer then holds that copy alive.
    auto copy = std::make_shared<Node>(n);
    if (shown.amount) copy->amount = *shown.amount;
    if (shown.offset) copy->offset = *shown.offset;
    if (n.width) copy->width = shown.width;
    if (n.height) copy->height = shown.height;
    if (shown.fill) copy->fill = customColor(*shown.fill);
    if (shown.stroke) copy->stroke = customColor(*shown.stroke);
    if (shown.color) copy->color = customColor(*shown.color);
    return copy;
}

platform::ui::EnvironmentValues environmentValues(const ViewEnvironment& env) {
    platform::ui::EnvironmentValues values;
    values.isEnabled = env.enabled;
    values.reduceMotion = env.reduceMotion;
    values.colorScheme =
        env.dark ? platform::ui::ColorScheme::dark : platform::ui::ColorScheme::light;
    return values;
}

// A toggle as the style around it draws it; without one, the label beside the system's switch.
platform::ui::View toggleView(platform::ui::View label, const platform::ui::Binding<bool>& isOn,
                              const ViewEnvironment& env) {
    namespace ui = platform::ui;
    // A style replaces the whole row and receives the label and binding to arrange as it likes.
    if (env.toggleStyle) return env.toggleStyle(std::move(label), isOn);
    const bool on = isOn.get ? isOn.get() : false;
    return ui::hstack(
        VAlign::center, 8,
        {std::move(label), ui::spacer(),
         ui::button(
             [isOn] {
                 // Reads the binding at the press instead of using the state captured at build
                 // time, which may be out of date by then. Without both a getter and a setter the
                 // press does nothing.
                 if (isOn.get && isOn.set) isOn.set(!isOn.get());
             },
             [on](const ui::Interaction&) {
                 return ui::capsule(on ? Color::accent() : Color::primary().withOpacity(0.2))
                     .frame(38, 22);
             })
             .accessibility("switch", {}, on ? "on" : "off")});
}

// Path and environment are taken by value, so what a node changes reaches its own subtree and
// never its siblings.
void build(LaidOutView& out, NodePtr node, std::string path, ViewEnvironment env, StackAxis axis,
           bool decoration, const HostedBuild& context) {
    // Comes first so that everything below, such as the opacity multiplied into the environment,
    // uses the value showing now and not the final one.
    if (context.animations) node = presented(node, path, env, context);
    out.node = node.get();
    out.keep = node;
    out.parentAxis = axis;
    out.decoration = decoration;
    const Node& n = *node;
    switch (n.kind) {
        case Kind::environment:
            if (n.font) env.font = *n.font;
            if (n.color) env.color = *n.color;
            if (n.enabled) env.enabled = *n.enabled;
            if (n.lineSpacing) env.lineSpacing = *n.lineSpacing;
            if (n.multilineAlignment) env.multilineAlignment = *n.multilineAlignment;
            if (n.lineLimit) env.lineLimit = *n.lineLimit;
            if (n.locale) env.language = *n.locale;
            if (n.toggleStyle) env.toggleStyle = n.toggleStyle;
            break;
        case Kind::opacity:
            // Nested opacities multiply: 0.5 inside 0.5 leaves 0.25.
            env.opacity *= n.amount;
            break;
        case Kind::grayscale:
            // Any amount above zero switches the flag on for the subtree, and an inner node with
            // amount zero does not switch it off again.
            if (n.amount > 0) env.grayscale = true;
            break;
        case Kind::identity:
            // The text becomes part of every path below, so scroll offsets, interaction state and
            // animation values found by path start afresh when it changes.
            path += "#" + n.text;
            break;
        case Kind::button:
            env.wordsWhole = true;
            break;
        case Kind::scroll:
            // Restored as stored; the content height is not known yet, so placement clamps it.
            if (context.scrollOffsets)
                if (auto it = context.scrollOffsets->find(path); it != context.scrollOffsets->end())
                    out.scrollOffset = it->second;
            break;
        default:
            break;
    }
    out.path = path;
    out.env = env;

    std::vector<NodePtr> children = n.children;
    // A builder's result takes the place of any declared children. The new nodes are owned by this
    // local vector only until the recursive call stores each in its view's keep.
    if (n.kind == Kind::interactive || n.kind == Kind::button || n.kind == Kind::menu)
        if (n.builder) children = {n.builder(context.interaction(path)).node()};
    if (n.kind == Kind::reader && n.environmentBuilder)
        children = {n.environmentBuilder(environmentValues(env)).node()};
    if (n.kind == Kind::toggle && !n.children.empty())
        children = {toggleView(platform::ui::View(n.children[0]), n.isOn, env).node()};
    const StackAxis childAxis = n.kind == Kind::hstack   ? StackAxis::horizontal
                                : n.kind == Kind::vstack ? StackAxis::vertical
                                                         : StackAxis::none;
    // Sized once before the loop, because the references handed to build, and later the child
    // pointers in the stack slots, need elements that do not move.
    out.children.resize(children.size());
    for (std::size_t i = 0; i < children.size(); ++i) {
        // The second child is the decoration; the first is the content that decides the size.
        const bool isDecoration = (n.kind == Kind::background || n.kind == Kind::overlay) && i == 1;
        // The index in the path ties a child's state to its position, so inserting a sibling
        // before it shifts that state unless an identity node tells them apart.
        build(out.children[i], children[i], path + "/" + std::to_string(i), env, childAxis,
              isDecoration, context);
    }
}

// ---------------------------------------------------------------------------------------------
// Step 2: sizes. Each view answers the size it takes for a proposal; stacks divide their main
// axis among their children, least flexible first.

Size sizeOf(LaidOutView& v, Proposal p);

// Keeps the proposal beside the size it produced, so that placement can hand the child exactly the
// same one. The child pointer refers into the parent's children.
struct Slot {
    LaidOutView* child;
    Proposal proposal;
    Size size;
};

// Divides a stack's length for both computeSize and place. The result depends only on the view and
// the proposal, so the two passes agree on every slot.
std::vector<Slot> stackSlots(LaidOutView& v, Proposal p) {
    const bool horizontal = v.node->kind == Kind::hstack;
    std::vector<LaidOutView*> kids;
    for (auto& c : v.children)
        if (!isEmptyView(c)) kids.push_back(&c);
    const std::size_t n = kids.size();
    std::vector<Slot> slots(n);
    if (n == 0) return slots;
    const std::optional<double> main = horizontal ? p.width : p.height;
    const auto along = [&](std::optional<double> m) {
        return horizontal ? Proposal{m, p.height} : Proposal{p.width, m};
    };
    const auto mainOf = [&](Size s) { return horizontal ? s.width : s.height; };
    // Without a finite length there is nothing to divide, so each child gets the same open
    // proposal and answers with its ideal or its greatest size.
    if (!main || std::isinf(*main)) {
        for (std::size_t i = 0; i < n; ++i)
            slots[i] = {kids[i], along(main), sizeOf(*kids[i], along(main))};
        return slots;
    }
    // Measure each child: the least it takes and how much it can grow. A child that grows
    // without end (a spacer, a stretched frame) is greedy: it takes what the others leave.
    // A button is sized before everything else in a row, as the system's layout gives a button
    // its ideal width before the flexible text beside it.
    std::vector<double> least(n), flexibility(n);
    std::vector<bool> greedy(n), button(n);
    for (std::size_t i = 0; i < n; ++i) {
        least[i] = mainOf(sizeOf(*kids[i], along(0)));
        const double most = mainOf(sizeOf(*kids[i], along(inf)));
        button[i] = horizontal && kids[i]->node->kind == Kind::button;
        // The -1 sorts a button ahead of children that cannot stretch at all, whose flexibility is
        // 0. Endless growth gives infinity and sorts last.
        flexibility[i] = button[i] ? -1 : most - least[i];
        greedy[i] = std::isinf(most);
    }
    std::vector<std::size_t> order(n);
    for (std::size_t i = 0; i < n; ++i)
        order[i] = i;
    // Being stable, the sort serves equally flexible children in their declared order.
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return flexibility[a] < flexibility[b]; });
    // There is at least one child here, so n - 1 cannot wrap around. Wide spacing can make the
    // rest negative, which the shares below turn into zero.
    double remaining = *main - v.node->spacing * double(n - 1);
    // When every child fits at its ideal length (the greedy ones at their least), each takes
    // it: a text stays on one line while the stack has room for it.
    std::vector<double> ideal(n);
    double wanted = 0;
    for (std::size_t i = 0; i < n; ++i) {
        ideal[i] = greedy[i] ? least[i] : mainOf(sizeOf(*kids[i], along(std::nullopt)));
        wanted += ideal[i];
    }
    // Take a row of 300 with spacing 8, texts of 100 and 60 and a spacer of at least 8. After two
    // gaps 284 remain and 168 are wanted, so the texts get 100 and 60 and the spacer grows to the
    // other 124.
    const bool allFit = wanted <= remaining;
    // Otherwise resolve the flexible lengths: each child in turn gets an equal share of what is
    // left among the children of its kind, after the least the greedy ones still need.
    for (std::size_t k = 0; k < n; ++k) {
        const std::size_t i = order[k];
        if (allFit && !greedy[i]) {
            const Proposal q = along(ideal[i]);
            slots[i] = {kids[i], q, sizeOf(*kids[i], q)};
            remaining -= mainOf(slots[i].size);
            continue;
        }
        // With 200 left for single-line texts of 40 and 300 and a spacer of at least 8, the first
        // text is offered (200 - 8) / 2 = 96 and takes 40. The second then gets 160 - 8 = 152 and
        // the spacer its 8. Counting from k includes the child itself, so peers is never zero.
        double reserved = 0;
        std::size_t peers = 0;
        for (std::size_t j = k; j < n; ++j) {
            if (greedy[order[j]] != greedy[i]) {
                if (greedy[order[j]]) reserved += least[order[j]];
            } else {
                ++peers;
            }
        }
        double share = std::max(0.0, remaining - reserved) / double(peers);
        if (button[i]) {
            // Its ideal width, as long as the others keep the least they take.
            double others = 0;
            for (std::size_t j = k + 1; j < n; ++j)
                others += least[order[j]];
            // With 100 left, a button of ideal width 70 beside one text that can shrink to 0 gets
            // 70 instead of the equal 50. If the text needed at least 40, the button would get 60.
            share = std::max(share, std::min(ideal[i], remaining - others));
        }
        const Proposal q = along(share);
        slots[i] = {kids[i], q, sizeOf(*kids[i], q)};
        // Subtracts what the child took, not what it was offered, so unused room passes to the
        // more flexible children after it.
        remaining -= mainOf(slots[i].size);
    }
    return slots;
}

// Shared by sizing and placement so that both offer the child the same. One fixed length makes the
// limits on both axes irrelevant; otherwise the minimum is applied last and wins over a smaller
// maximum.
Proposal frameProposal(const Node& n, Proposal p) {
    if (n.width || n.height) return {n.width ? n.width : p.width, n.height ? n.height : p.height};
    const auto clampAxis = [](std::optional<double> v, std::optional<double> lo,
                              std::optional<double> hi) -> std::optional<double> {
        if (!v) return v;
        double x = *v;
        if (hi) x = std::min(x, *hi);
        if (lo) x = std::max(x, *lo);
        return x;
    };
    return {clampAxis(p.width, n.minWidth, n.maxWidth),
            clampAxis(p.height, n.minHeight, n.maxHeight)};
}

// A limit left out falls back to the child's length. For a child of 50 offered 300, a maximum of
// 200 gives 200 and an infinite one gives 300, while a minimum of 100 alone gives 100. Raising
// high to at least low keeps the range valid for std::clamp.
double flexibleAxis(std::optional<double> proposed, double child, std::optional<double> lo,
                    std::optional<double> hi) {
    if (!lo && !hi) return child;
    if (!proposed) {
        double x = child;
        if (hi) x = std::min(x, *hi);
        if (lo) x = std::max(x, *lo);
        return x;
    }
    const double low = lo.value_or(child);
    const double high = std::max(low, hi.value_or(child));
    return std::clamp(*proposed, low, high);
}

// Called through sizeOf only, and asks children through it too, so repeated proposals are answered
// from the kept sizes. Scroll, padding, frame and fixedSize read their first child unchecked and
// must have one.
Size computeSize(LaidOutView& v, Proposal p) {
    const Node& n = *v.node;
    switch (n.kind) {
        case Kind::vstack:
        case Kind::hstack: {
            const bool horizontal = n.kind == Kind::hstack;
            const auto slots = stackSlots(v, p);
            double main = 0, cross = 0;
            for (const Slot& s : slots) {
                main += horizontal ? s.size.width : s.size.height;
                cross = std::max(cross, horizontal ? s.size.height : s.size.width);
            }
            if (!slots.empty()) main += n.spacing * double(slots.size() - 1);
            return horizontal ? Size{main, cross} : Size{cross, main};
        }
        case Kind::zstack: {
            Size s;
            for (auto& c : v.children) {
                const Size cs = sizeOf(c, p);
                s = {std::max(s.width, cs.width), std::max(s.height, cs.height)};
            }
            return s;
        }
        case Kind::text: {
            if (!p.width || std::isinf(*p.width)) return measureText(n.text, v.env, std::nullopt);
            // A single line never wraps, so a narrow offer cuts its width and leaves the height
            // alone.
            if (v.env.lineLimit == 1) {
                const Size ideal = measureText(n.text, v.env, std::nullopt);
                return {std::min(ideal.width, *p.width), ideal.height};
            }
            // A button's label takes the width of its longest word even when offered less.
            const double width =
                v.env.wordsWhole ? std::max(*p.width, longestWord(n.text, v.env)) : *p.width;
            return measureText(n.text, v.env, width);
        }
        case Kind::symbol: {
            // Rounded to a tenth: a font size of 12.3 gives 14.76, hence 14.8. The proposal plays
            // no part.
            const double side = std::round(v.env.font.size * 1.2 * 10) / 10;
            return {std::round(side * symbolWidthFactor(n.text) * 10) / 10, side};
        }
        case Kind::image: {
            const double intrinsic = 32;
            if (!n.resizable) return {intrinsic, intrinsic};
            // An infinite offer falls back to the intrinsic side, so even a resizable image never
            // counts as greedy in a stack.
            const auto axis = [&](std::optional<double> x) {
                return x && std::isfinite(*x) ? *x : intrinsic;
            };
            return {axis(p.width), axis(p.height)};
        }
        case Kind::spacer: {
            const double minimum = n.minLength.value_or(8);
            // Passing infinity through is what marks a spacer as greedy in stackSlots. It grows
            // only along the axis of its direct parent, so one wrapped in another node inside a
            // stack simply takes its proposal.
            const auto grow = [&](std::optional<double> x) {
                return std::max(minimum, x.value_or(0));
            };
            if (v.parentAxis == StackAxis::horizontal) return {grow(p.width), 0};
            if (v.parentAxis == StackAxis::vertical) return {0, grow(p.height)};
            return {p.width.value_or(0), p.height.value_or(0)};
        }
        case Kind::divider:
            if (v.parentAxis == StackAxis::horizontal) return {1, p.height.value_or(0)};
            return {p.width.value_or(0), 1};
        case Kind::shape:
            // Accepts an infinite offer, so a shape is greedy in a stack and shares the leftover
            // room with the spacers.
            return {p.width.value_or(10), p.height.value_or(10)};
        case Kind::slider:
            return {p.width.value_or(200), 20};
        case Kind::scroll: {
            // Leaving the height open gives the content's full length, while the scroll view
            // itself takes the height it is offered.
            const Size content = sizeOf(v.children[0], {p.width, std::nullopt});
            return {p.width.value_or(content.width), p.height.value_or(content.height)};
        }
        case Kind::padding: {
            const auto& in = n.insets;
            // Insets are added back in full even when the child is offered nothing: 16 on each
            // side of a width of 20 still makes at least 32.
            const Size cs = sizeOf(v.children[0], {shrink(p.width, in.leading + in.trailing),
                                                   shrink(p.height, in.top + in.bottom)});
            return {cs.width + in.leading + in.trailing, cs.height + in.top + in.bottom};
        }
        case Kind::frame: {
            const Size cs = sizeOf(v.children[0], frameProposal(n, p));
            // A fixed length holds whatever the child answers; a larger child sticks out of the
            // frame.
            if (n.width || n.height)
                return {n.width.value_or(cs.width), n.height.value_or(cs.height)};
            return {flexibleAxis(p.width, cs.width, n.minWidth, n.maxWidth),
                    flexibleAxis(p.height, cs.height, n.minHeight, n.maxHeight)};
        }
        case Kind::fixedSize:
            return sizeOf(v.children[0], {n.fixedHorizontal ? std::nullopt : p.width,
                                          n.fixedVertical ? std::nullopt : p.height});
        default:
            // Here the first child alone decides: a background or overlay adds nothing to the
            // size, and an offset does not change it. A node without children takes no room.
            return v.children.empty() ? Size{} : sizeOf(v.children[0], p);
    }
}

// A stack asks a child for up to four sizes (least, most, ideal and final), and each nested stack
// would multiply that work without the kept answers.
Size sizeOf(LaidOutView& v, Proposal p) {
    const auto k = key(p);
    if (auto it = v.sizes.find(k); it != v.sizes.end()) return it->second;
    const Size s = computeSize(v, p);
    v.sizes.emplace(k, s);
    return s;
}

// ---------------------------------------------------------------------------------------------
// Step 3: placement, top-down, with the proposals the sizes were measured with.

void place(LaidOutView& v, Point origin, Proposal p) {
    const Size s = sizeOf(v, p);
    v.frame = Rect(origin, s);
    const Node& n = *v.node;
    switch (n.kind) {
        case Kind::vstack:
        case Kind::hstack: {
            const bool horizontal = n.kind == Kind::hstack;
            double cursor = horizontal ? origin.x : origin.y;
            for (const Slot& slot : stackSlots(v, p)) {
                Point at;
                if (horizontal)
                    at = {cursor, origin.y + (s.height - slot.size.height) *
                                                 alignFraction(n.alignment.vertical)};
                else
                    at = {origin.x +
                              (s.width - slot.size.width) * alignFraction(n.alignment.horizontal),
                          cursor};
                place(*slot.child, at, slot.proposal);
                cursor += (horizontal ? slot.size.width : slot.size.height) + n.spacing;
            }
            // These got no slot, so they receive an empty frame at the stack's origin instead of
            // keeping an unset one.
            for (auto& c : v.children)
                if (isEmptyView(c)) c.frame = Rect(origin, Size{});
            return;
        }
        case Kind::zstack:
            for (auto& c : v.children)
                place(c, aligned(origin, s, sizeOf(c, p), n.alignment), p);
            return;
        case Kind::padding: {
            const auto& in = n.insets;
            place(
                v.children[0], {origin.x + in.leading, origin.y + in.top},
                {shrink(p.width, in.leading + in.trailing), shrink(p.height, in.top + in.bottom)});
            return;
        }
        case Kind::frame: {
            const Proposal q = frameProposal(n, p);
            place(v.children[0], aligned(origin, s, sizeOf(v.children[0], q), n.alignment), q);
            return;
        }
        case Kind::background:
        case Kind::overlay: {
            place(v.children[0], origin, p);
            // The decoration is offered the content's final size, not the original proposal, so it
            // adapts to the content and never the other way round.
            const Proposal q{s.width, s.height};
            place(v.children[1], aligned(origin, s, sizeOf(v.children[1], q), n.alignment), q);
            return;
        }
        case Kind::scroll: {
            // The content at its ideal height, moved up by the offset, which never passes
            // either end of it.
            const Size content = sizeOf(v.children[0], {s.width, std::nullopt});
            v.contentHeight = content.height;
            // Content of 500 in a height of 200 can move by 0 to 300, so a stored 350 becomes 300.
            // Content that fits is held at 0.
            v.scrollOffset =
                std::clamp(v.scrollOffset, 0.0, std::max(0.0, content.height - s.height));
            place(v.children[0], {origin.x, origin.y - v.scrollOffset}, {s.width, std::nullopt});
            return;
        }
        case Kind::fixedSize:
            place(v.children[0], origin,
                  {n.fixedHorizontal ? std::nullopt : p.width,
                   n.fixedVertical ? std::nullopt : p.height});
            return;
        case Kind::offset:
            // Only the child moves. This view's own frame stays where the parent put it, so the
            // siblings are laid out as if there were no offset.
            place(v.children[0], {origin.x + n.offset.width, origin.y + n.offset.height}, p);
            return;
        default:
            for (auto& c : v.children)
                place(c, origin, p);
            return;
    }
}

}  // namespace

void buildHostedTree(LaidOutView& out, const NodePtr& node, ViewEnvironment env,
                     const HostedBuild& context) {
    // The root's path is empty, so its first child is "/0" and an animation on the root covers
    // every path starting with a slash.
    build(out, node, "", std::move(env), StackAxis::none, false, context);
}

void placeHostedTree(LaidOutView& root, Size size) {
    // The size is a proposal, not an order: a root with a fixed frame keeps its own size, still
    // starting at the origin.
    place(root, {0, 0}, {size.width, size.height});
}

Size idealHostedSize(LaidOutView& root) {
    // With both axes open, each view answers with its ideal size. This sets no frames, so it can
    // run before or after placement.
    return sizeOf(root, {});
}

}  // namespace lv::sim
