#include <benchmark/benchmark.h>

#include <memory>

#include "App/AppDelegate.hpp"
#include "Core/PreferencesManager.hpp"
#include "Platform/Sim/Desktop/DesktopFile.hpp"
#include "UI/Overlay/Overlay.hpp"

namespace lv {
namespace {

// The self-check page in Chrome with Command held and the delegate hovering over it, in virtual
// time, each accessibility call costing 0.2 ms of the virtual clock.
struct HoverSession {
    sim::SimDesktop desktop;
    std::shared_ptr<sim::SimWebArea> page;
    std::shared_ptr<AppDelegate> delegate;
    pid_t pid = 0;
    Point first, second;

    HoverSession() {
        page = sim::buildDefaultDesktop(desktop, LV_SOURCE_DIR);
        pid = *desktop.frontmostPid;
        desktop.install();
        PreferencesManager::shared().registerDefaults();
        PreferencesManager::shared().reload();
        desktop.modifierFlags = platform::EventFlags::command;
        first = *page->centerOfText(u"Cats are cute too");
        second = *page->centerOfText(u"This longer sentence wraps");
        delegate = std::make_shared<AppDelegate>();
        delegate->tick(first);
        desktop.dispatch().runUntilIdle();
    }
};

HoverSession& session() {
    static HoverSession* s = new HoverSession();
    s->desktop.install();
    return *s;
}

// The pointer has not moved and a target is shown: the tick sends nothing.
void BM_TickPointerStill(benchmark::State& state) {
    HoverSession& s = session();
    s.delegate->tick(s.first);
    s.desktop.dispatch().runUntilIdle();
    s.desktop.clearCalls();
    for (auto _ : state)
        s.delegate->tick(s.first);
    state.counters["axCalls"] = double(s.desktop.calls().size());
}
BENCHMARK(BM_TickPointerStill);

// The pointer moved: the tick posts a lookup to the worker. The lookups run outside the timing,
// a batch at a time, so that pausing the clock costs little per tick.
void BM_TickPointerMoved(benchmark::State& state) {
    HoverSession& s = session();
    bool flip = false;
    int pending = 0;
    for (auto _ : state) {
        s.delegate->tick(flip ? s.first : s.second);
        flip = !flip;
        s.delegate->busy = false;  // as if the last lookup had come back
        if (++pending == 64) {
            state.PauseTiming();
            s.desktop.dispatch().runUntilIdle();
            s.desktop.clearCalls();
            pending = 0;
            state.ResumeTiming();
        }
    }
    s.desktop.dispatch().runUntilIdle();
}
BENCHMARK(BM_TickPointerMoved);

// What the worker spends on one lookup of a sentence on the self-check page: the process time,
// and the accessibility calls with the time they would cost at 0.2 ms each.
void BM_WorkerLookupSelfCheckPage(benchmark::State& state) {
    HoverSession& s = session();
    AccessibilityReader& reader = *s.delegate->reader;
    std::size_t calls = 0;
    double spent = 0;
    for (auto _ : state) {
        s.desktop.clearCalls();
        const double before = s.desktop.dispatch().uptime();
        reader.prepare(s.pid, std::string("com.google.Chrome"));
        auto result = reader.targetLookup(s.second, SelectionUnit::sentence(), s.pid);
        benchmark::DoNotOptimize(result);
        spent = s.desktop.dispatch().uptime() - before;
        calls = s.desktop.calls().size();
    }
    state.counters["axCalls"] = double(calls);
    state.counters["axMillisAt0.2"] = spent * 1000;
}
BENCHMARK(BM_WorkerLookupSelfCheckPage);

}  // namespace
}  // namespace lv
