#include "Platform/Sim/Session/ProgramScreen.hpp"

#include <functional>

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

}  // namespace

ProgramScreen ProgramScreen::read(SimWindows& windows, double primaryHeight) {
    ProgramScreen screen;
    for (const auto& window : windows.visibleWindowsBackToFront()) {
        if (window->alphaValue() <= 0.01) continue;
        auto content = window->contentView();
        if (!content || !shown(*content)) continue;
        ++screen.windowsShown;
        if (auto* label = labelIn(*content)) {
            const std::string text = shown(*label) ? label->stringValue() : "";
            if (text.rfind("Paste: ", 0) == 0)
                screen.pastePreview = text.substr(7);
            else
                screen.pill = text;
            continue;
        }
        const Rect frame = window->frame();
        for (const auto& view : content->subviews()) {
            if (!shown(*view)) continue;
            const Rect r = view->frame();
            screen.highlight.push_back(Rect(frame.minX() + r.minX(),
                                            primaryHeight - (frame.minY() + r.maxY()), r.width(),
                                            r.height()));
            if (!screen.mode)
                if (auto layer = view->layer()) screen.mode = tint(*layer);
        }
    }
    return screen;
}

}  // namespace lv::sim
