#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Core/FeedbackManager.hpp"
#include "Platform/Platform.hpp"
#include "Platform/Sim/Screen/Compositor.hpp"
#include "Platform/Sim/Screen/SimHosting.hpp"
#include "Support/SimTest.hpp"
#include "UI/Views/SettingsView.hpp"

namespace lv::test {

// Settings controls in a hosting view as wide as the window's detail pane, or a settings page
// where the window shows it: in the detail pane's scroll view of a titled 700 x 500 window.
class SettingsPageTest : public SimTest {
protected:
    static constexpr double kPaneWidth = 431;

    SettingsPageTest() { FeedbackManager::resetSharedForTesting(); }
    ~SettingsPageTest() override {
        if (window) window->close();
        view.reset();
        FeedbackManager::resetSharedForTesting();
    }

    // Shows what `body` declares; the hosting view asks for it at every redraw.
    sim::SimHosting& show(std::function<platform::ui::View()> body, double height = 900) {
        view = platform::windows().makeHostingView(Rect(0, 0, kPaneWidth, height), [body] {
            return platform::ui::vstack(platform::ui::HAlign::leading, 0, {body()})
                .frame(std::nullopt, INFINITY, std::nullopt, INFINITY,
                       platform::ui::Alignment::topLeading());
        });
        return host();
    }

    // Shows the page that `body` declares in a settings window of its own.
    sim::SimHosting& showPage(std::function<platform::ui::View()> body) {
        if (window) window->close();
        window = platform::windows().makeWindow(
            Rect(0, 0, SettingsView::width, SettingsView::height),
            platform::WindowStyle::titled | platform::WindowStyle::closable |
                platform::WindowStyle::miniaturizable);
        window->setTitle("Lumivane Settings");
        window->setBackgroundColor(platform::Color::white());
        view = platform::windows().makeHostingView(
            Rect(0, 0, SettingsView::width, SettingsView::height), [body] {
                return SettingsView::frame(platform::ui::empty(),
                                           SettingsView::detailPane("Page", body(), "page"));
            });
        window->setContentView(view);
        window->center();
        window->orderFrontRegardless();
        return host();
    }
    // Where the page lies in the window's content now (it moves as the pane scrolls).
    Rect pageFrame() {
        const auto scrolls = host().findAll(platform::ui::Node::Kind::scroll);
        if (scrolls.empty()) return Rect();
        return scrolls[0].children[0].frame.insetBy(24, 24);
    }
    sim::SimHosting& host() { return *sim::simHosting(view.get()); }

    // The switches' states, top to bottom.
    std::vector<std::string> switches() {
        std::vector<std::string> out;
        for (const auto& v : host().findAll(platform::ui::Node::Kind::accessibility))
            if (v.node->text == "switch") out.push_back(v.node->accessibilityValue);
        return out;
    }
    bool hasText(const std::string& text) { return host().frameOfText(text).has_value(); }

    // The window (or the controls on the control background) as drawn now, at scale 2.
    sim::ScreenImage picture() {
        if (window) return sim::Compositor(sim()).drawWindow(*window, 2);
        auto panel = platform::windows().makePanel(
            Rect(100, 100, view->frame().width(), view->frame().height()), 0,
            platform::BackingStore::buffered, false, {});
        panel->setBackgroundColor(platform::Color::white());
        panel->setContentView(view);
        panel->orderFrontRegardless();
        auto image = sim::Compositor(sim()).drawWindow(*panel, 2);
        panel->orderOut();
        return image;
    }
    // The same picture, for a person to look at, written where the build keeps its pictures.
    void writePicture(const std::string& name) {
        const auto folder = std::filesystem::path(LV_BUILD_DIR) / "pictures";
        std::filesystem::create_directories(folder);
        picture().writePng(folder / name);
    }

    std::shared_ptr<platform::Window> window;
    std::shared_ptr<platform::View> view;
};

}  // namespace lv::test
