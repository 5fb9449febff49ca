#include <benchmark/benchmark.h>

#include "App/SettingsWindowManager.hpp"
#include "Core/PreferencesManager.hpp"
#include "Platform/Platform.hpp"
#include "Platform/Sim/Desktop/SimDesktop.hpp"
#include "Platform/Sim/Screen/Compositor.hpp"

namespace lv {
namespace {

// A session of its own with the settings window open at a page.
struct SettingsSession {
    explicit SettingsSession(SettingsTab tab) {
        desktop.addScreen(Rect(0, 0, 1440, 900), Rect(0, 0, 1440, 875));
        desktop.install();
        platform::defaults().set(DefaultsKey::appLanguage, std::string("en"));
        SettingsWindowManager::shared().show(tab);
        desktop.dispatch().runUntilIdle();
    }
    ~SettingsSession() { SettingsWindowManager::resetSharedForTesting(); }
    platform::Window& window() { return *SettingsWindowManager::shared().window(); }
    sim::SimDesktop desktop;
};

// The Shortcuts page laid out afresh and drawn at the backing scale of a Retina display, as
// every frame of the window is.
void ShortcutsPageLayoutAndDrawAtScale2(benchmark::State& state) {
    SettingsSession session(SettingsTab::shortcuts);
    for (auto _ : state) {
        auto image = sim::Compositor(session.desktop).drawWindow(session.window(), 2);
        benchmark::DoNotOptimize(image.rgba.data());
    }
}
BENCHMARK(ShortcutsPageLayoutAndDrawAtScale2)->Unit(benchmark::kMillisecond);

// One switch flipped on the General page: the write to the user defaults, the redraw it asks
// for, and the queue settling again.
void OneBindingWrite(benchmark::State& state) {
    SettingsSession session(SettingsTab::general);
    bool on = true;
    for (auto _ : state) {
        on = !on;
        platform::defaults().set(DefaultsKey::showInDock, on);
        session.desktop.dispatch().runUntilIdle();
    }
}
BENCHMARK(OneBindingWrite)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace lv
