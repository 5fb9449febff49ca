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

namespace lv::test {

// A settings page shown in a hosting view as wide as the window's detail pane.
class SettingsPageTest : public SimTest {
protected:
    static constexpr double kPaneWidth = 431;

    SettingsPageTest() { FeedbackManager::resetSharedForTesting(); }
    ~SettingsPageTest() override {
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
    sim::SimHosting& host() { return *sim::simHosting(view.get()); }

    // The switches' states, top to bottom.
    std::vector<std::string> switches() {
        std::vector<std::string> out;
        for (const auto& v : host().findAll(platform::ui::Node::Kind::accessibility))
            if (v.node->text == "switch") out.push_back(v.node->label);
        return out;
    }
    bool hasText(const std::string& text) { return host().frameOfText(text).has_value(); }

    // A picture of the page on the control background, for a person to look at.
    void writePicture(const std::string& name) {
        auto window = platform::windows().makePanel(
            Rect(100, 100, view->frame().width(), view->frame().height()), 0,
            platform::BackingStore::buffered, false, {});
        window->setBackgroundColor(platform::Color::white());
        window->setContentView(view);
        window->orderFrontRegardless();
        const auto folder = std::filesystem::path(LV_BUILD_DIR) / "pictures";
        std::filesystem::create_directories(folder);
        sim::Compositor(sim()).drawWindow(*window, 2).writePng(folder / name);
        window->orderOut();
    }

    std::shared_ptr<platform::View> view;
};

}  // namespace lv::test
