#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "Platform/Sim/Desktop/SimDesktop.hpp"
#include "Platform/Sim/Screen/Compositor.hpp"
#include "UI/Overlay/Overlay.hpp"

namespace lv {
namespace {

// A session of its own: one 1440x900 screen and the overlay on it.
struct OverlaySession {
    OverlaySession() {
        desktop.addScreen(Rect(0, 0, 1440, 900), Rect(0, 0, 1440, 875));
        desktop.install();
        desktop.dispatch().runUntilIdle();
        overlay = std::make_unique<Overlay>();
    }
    sim::SimDesktop desktop;
    std::unique_ptr<Overlay> overlay;
};

std::vector<Rect> fourLines(double y) {
    return {Rect(100, y, 620, 18), Rect(100, y + 20, 640, 18), Rect(100, y + 40, 600, 18),
            Rect(100, y + 60, 240, 18)};
}

// One hover tick that shows another 4-line selection, then (ShowAndClear) one that clears it, or
// (Move) none: view and layer work only, nothing is drawn.
void fourLineTicks(benchmark::State& state, bool clearEachTime) {
    OverlaySession session;
    int i = 0;
    for (auto _ : state) {
        session.overlay->show(fourLines(100 + (i % 2) * 100), "k" + std::to_string(i % 2),
                              ActionMode::copy);
        if (clearEachTime) session.overlay->clear();
        ++i;
    }
    session.desktop.dispatch().runUntilIdle();
}
void BM_ShowAndClearFourLineHighlight(benchmark::State& state) {
    fourLineTicks(state, true);
}
BENCHMARK(BM_ShowAndClearFourLineHighlight);
void BM_MoveFourLineHighlight(benchmark::State& state) {
    fourLineTicks(state, false);
}
BENCHMARK(BM_MoveFourLineHighlight);

// Drawing one 1440x900 screen at scale 2 with a 4-line highlight and a pill on it.
void BM_DrawScreenAtScale2(benchmark::State& state) {
    OverlaySession session;
    session.overlay->show(fourLines(300), "k", ActionMode::copy);
    session.overlay->copied(Point{100, 300}, fourLines(300));
    session.desktop.dispatch().runUntilIdle();
    sim::Compositor compositor(session.desktop);
    for (auto _ : state)
        benchmark::DoNotOptimize(compositor.drawScreen(0, 2));
}
BENCHMARK(BM_DrawScreenAtScale2)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace lv
