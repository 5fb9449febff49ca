#include "Platform/Sim/Session/ProgramScreen.hpp"

#include <functional>

#include "Platform/Sim/Screen/SimHosting.hpp"
#include "Platform/Sim/Screen/SimWindows.hpp"

namespace lv::sim {

namespace {

using platform::Color;

bool shown(const platform::View& view) {
    return !view.isHidden() && view.alphaValue() > 0.01;
}

// The first label of a view tree that shows, hidden labels included: a pill that spins hides
// its label.
const platform::TextField* labelIn(const platform::View& view) {
    if (auto* label = dynamic_cast<const platform::TextField*>(&view)) return label;
    for (const auto& child : view.subviews())
        if (auto* label = labelIn(*child)) return label;
    return nullptr;
}

// Blue glass or red glass: the tint of the colours a highlight's layers paint with (white
// highlights and clear colours say nothing).
std::optional<std::string> tint(const platform::Layer& layer) {
    double redness = 0;
    std::function<void(const platform::Layer&)> visit = [&](const platform::Layer& l) {
        auto weigh = [&](const Color& c) {
            if (c.alpha <= 0 || (c.red > 0.95 && c.green > 0.95 && c.blue > 0.95)) return;
            redness += c.red - c.blue;
        };
        if (auto* gradient = dynamic_cast<const platform::GradientLayer*>(&l))
            for (const auto& c : gradient->colors())
                weigh(c);
        if (auto c = l.backgroundColor()) weigh(*c);
        if (auto c = l.borderColor()) weigh(*c);
        for (const auto& child : l.sublayers())
            visit(*child);
    };
    visit(layer);
    if (redness > 0) return "cut";
    if (redness < 0) return "copy";
    return std::nullopt;
}

// A layer that paints a translucent fill over its bounds: the capture's dim.
bool dims(const platform::Layer& layer) {
    for (const auto& child : layer.sublayers()) {
        if (child->isHidden() || child->opacity() <= 0.01) continue;
        if (auto* shape = dynamic_cast<const platform::ShapeLayer*>(child.get());
            shape && shape->fillColor() && shape->fillColor()->alpha > 0)
            return true;
    }
    return false;
}

// The body of a pill or preview panel: the painted layers of its view, without the clear margin
// its glow spreads into; the whole view when nothing paints.
Rect bodyOf(const platform::View& view) {
    std::optional<Rect> body;
    if (auto layer = view.layer())
        for (const auto& child : layer->sublayers()) {
            if (child->isHidden() || child->opacity() <= 0.01) continue;
            const auto fill = child->backgroundColor();
            if (!fill || fill->alpha <= 0) continue;
            body = body ? body->unionWith(child->frame()) : child->frame();
        }
    return body.value_or(view.bounds());
}

// The heading of the page a hosted view tree shows: its first text in the title style.
std::optional<std::string> pageHeading(const platform::View& content) {
    const SimLayerBase* layer = simLayer(content.layer().get());
    if (!layer || !layer->hosting) return std::nullopt;
    const LaidOutView* tree = layer->hosting->laidOut();
    if (!tree) tree = &layer->hosting->update();
    std::optional<std::string> heading;
    std::function<void(const LaidOutView&)> visit = [&](const LaidOutView& v) {
        if (heading) return;
        if (v.node && v.node->kind == platform::ui::Node::Kind::text &&
            v.env.font.style == platform::ui::TextStyle::title2) {
            heading = v.node->text;
            return;
        }
        for (const auto& child : v.children)
            visit(child);
    };
    visit(*tree);
    return heading;
}

}  // namespace

ProgramScreen ProgramScreen::read(SimWindows& windows, const ScreenSpace& space) {
    ProgramScreen screen;
    for (const auto& window : windows.windows())
        if (window->isMiniaturized()) screen.minimized.push_back(window->title());
    for (const auto& window : windows.visibleWindowsBackToFront()) {
        if (window->alphaValue() <= 0.01) continue;
        auto content = window->contentView();
        if (!content || !shown(*content)) continue;
        ++screen.windowsShown;
        const Rect frame = window->frame();
        auto global = [&](Rect r) {
            return space.flipped(
                Rect(frame.minX() + r.minX(), frame.minY() + r.minY(), r.width(), r.height()));
        };
        if (!window->title().empty() || (window->styleMask() & platform::WindowStyle::titled)) {
            screen.windows.push_back({window->title(), pageHeading(*content)});
            continue;
        }
        if (!window->ignoresMouseEvents()) {
            // The capture panel: the dim over its screen, a hole where the selection crosses it.
            if (!content->layer() || !dims(*content->layer())) continue;
            screen.captureDim = true;
            for (const auto& view : content->subviews()) {
                if (!shown(*view)) continue;
                const Rect r = global(view->frame());
                screen.captureSelection =
                    screen.captureSelection ? screen.captureSelection->unionWith(r) : r;
            }
            continue;
        }
        if (auto* label = labelIn(*content)) {
            const std::string text = shown(*label) ? label->stringValue() : "";
            const Rect where = global(bodyOf(*content));
            if (text.rfind("Paste: ", 0) == 0) {
                screen.pastePreview = text.substr(7);
                screen.pastePreviewFrame = where;
            } else {
                screen.pill = text;
                screen.pillFrame = where;
            }
            continue;
        }
        for (const auto& view : content->subviews()) {
            if (!shown(*view)) continue;
            screen.highlight.push_back(global(view->frame()));
            if (!screen.mode)
                if (auto layer = view->layer()) screen.mode = tint(*layer);
        }
    }
    return screen;
}

}  // namespace lv::sim
