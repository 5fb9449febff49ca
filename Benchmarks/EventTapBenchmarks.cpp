#include <benchmark/benchmark.h>

#include <memory>

#include "App/AppDelegate.hpp"
#include "App/SettingsWindowManager.hpp"
#include "Core/FeedbackManager.hpp"
#include "Features/AreaCapture/AreaCaptureManager.hpp"
#include "Platform/Sim/Desktop/SimDesktop.hpp"

namespace lv {
namespace {

using platform::Event;
using platform::EventType;

// A launched program on a text editor, its tap installed, in virtual time.
struct Session {
    std::unique_ptr<sim::SimDesktop> desktop = std::make_unique<sim::SimDesktop>();
    std::shared_ptr<AppDelegate> delegate;

    Session() {
        desktop->addScreen(Rect(0, 0, 1440, 900));
        auto& app = desktop->addApplication("com.apple.TextEdit", "TextEdit");
        app.addWindow("Notes", Rect(0, 25, 800, 600))
            ->add(sim::makeTextElement("AXTextArea", Rect(20, 80, 640, 200),
                                       u"The quick brown fox jumps. A second sentence follows."));
        desktop->activate(app.pid);
        desktop->install();
        delegate = std::make_shared<AppDelegate>();
        delegate->applicationDidFinishLaunching();
        desktop->dispatch().runUntilIdle();
    }
    // The process-wide managers the launch made hold this session's windows and players: they
    // go with it, before its services do.
    ~Session() {
        delegate.reset();
        desktop->dispatch().runUntilIdle();
        AreaCaptureManager::resetSharedForTesting();
        SettingsWindowManager::resetSharedForTesting();
        FeedbackManager::resetSharedForTesting();
    }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;
};

// The tap callback for a pointer move with no modifier held and nothing shown: the common case,
// hundreds of times a second.
void BM_TapPointerMoveWithoutModifier(benchmark::State& state) {
    Session s;
    Event move{EventType::mouseMoved, 0, Point{300, 300}, {}};
    for (auto _ : state) {
        move.location.x = move.location.x > 900 ? 300 : move.location.x + 1;
        benchmark::DoNotOptimize(
            AppDelegate::tapCallback(nullptr, EventType::mouseMoved, move, s.delegate.get()));
    }
}
BENCHMARK(BM_TapPointerMoveWithoutModifier);

// Command going down and up again over text: the timer starts, one tick runs (sending at most
// one lookup), and the release resets.
void BM_TapModifierChange(benchmark::State& state) {
    Session s;
    Event down{EventType::flagsChanged, platform::EventFlags::command, Point{60, 90}, {}};
    Event up{EventType::flagsChanged, 0, Point{60, 90}, {}};
    std::int64_t n = 0;
    for (auto _ : state) {
        if (++n % 256 == 0) {
            // Let the stopped timers and the lookup in flight finish, as the run loop would.
            state.PauseTiming();
            s.desktop->dispatch().advance(0.1);
            state.ResumeTiming();
        }
        s.desktop->eventStream().setHeldFlags(platform::EventFlags::command);
        benchmark::DoNotOptimize(
            AppDelegate::tapCallback(nullptr, EventType::flagsChanged, down, s.delegate.get()));
        s.desktop->eventStream().setHeldFlags(0);
        benchmark::DoNotOptimize(
            AppDelegate::tapCallback(nullptr, EventType::flagsChanged, up, s.delegate.get()));
    }
    state.SetItemsProcessed(state.iterations() * 2);
}
BENCHMARK(BM_TapModifierChange);

}  // namespace
}  // namespace lv
