#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>

#include "Accessibility/AccessibilityReader.hpp"
#include "Platform/Sim/Apps/SimWebArea.hpp"
#include "Platform/Sim/Desktop/SimDesktop.hpp"

namespace lv {
namespace {

// A round trip to another process on a Mac, as the executable's default session sets it.
constexpr double kMacLatency = 0.0002;

// A browser window on a screen tall enough to show all of its page, so that both units find
// their target.
struct BrowserPage {
    sim::SimDesktop desktop;
    std::shared_ptr<sim::SimWebArea> web;
    std::unique_ptr<AccessibilityReader> reader;

    BrowserPage(const std::string& body, sim::SimDispatch::Mode mode)
        : desktop(sim::SimDesktop::Options{mode, {}}) {
        desktop.addScreen(Rect(0, 0, 1440, 4000));
        desktop.install();
        desktop.recordCalls = false;  // only the count is read
        auto& chrome = desktop.addApplication("com.google.Chrome", "Google Chrome");
        web = sim::loadWebPageFromString(chrome, "<!DOCTYPE html>" + body, Rect(0, 0, 1440, 4000));
        reader = std::make_unique<AccessibilityReader>();
    }
};

// One paragraph of 20000 UTF-16 units in one run: short numbered sentences.
std::string longParagraph() {
    std::string body;
    for (int i = 0; body.size() < 20000; ++i)
        body += "Sentence number " + std::to_string(i) + " is here. ";
    body.resize(20000);
    body.back() = '.';
    return "<p>" + body + "</p>";
}

// One paragraph of 121 runs: 61 plain runs with 60 bold ones between them, a short sentence
// over every three.
std::string paragraphOf121Runs() {
    std::string body = "<p>";
    for (int i = 0; i < 60; ++i)
        body += "Word " + std::to_string(i) + " is <b>bold " + std::to_string(i) + "</b>. ";
    return body + "The end.</p>";
}

// Each page keeps its own session; it is made current whenever it is used.
BrowserPage& page(int which) {
    static BrowserPage* pages[] = {
        new BrowserPage(longParagraph(), sim::SimDispatch::Mode::virtualTime),
        new BrowserPage(paragraphOf121Runs(), sim::SimDispatch::Mode::virtualTime),
        new BrowserPage(longParagraph(), sim::SimDispatch::Mode::realTime),
    };
    pages[which]->desktop.install();
    return *pages[which];
}
enum { kLong = 0, kManyRuns = 1, kLongRealClock = 2 };

// Looks up the unit at the first occurrence of `needle` in the page (or at a UTF-16 offset of
// its first run), reporting the accessibility calls of one lookup, the length of the text found,
// the call limit 4 x length + 200, and the time one lookup takes on the desktop's clock.
void lookup(benchmark::State& state, int which, SelectionUnit unit, std::int64_t offset,
            double latency) {
    BrowserPage& p = page(which);
    auto text = p.web->staticTexts().at(0);
    if (offset < 0) {
        // The middle run of the page.
        const auto runs = p.web->staticTexts();
        text = runs.at(runs.size() / 2);
        offset = 1;
    }
    const Rect box = text->charBox(offset);
    const Point point{box.midX(), box.midY()};
    const platform::AXElement hit = text->handle();
    p.desktop.axLatency = latency;

    const std::uint64_t callsBefore = p.desktop.callTotal();
    const double timeBefore = p.desktop.dispatch().uptime();
    auto first = p.reader->chromiumTarget(hit, point, unit);
    if (!first.target) state.SkipWithError("no target");
    const double units = first.target ? double(first.target->text.size()) : 0;
    state.counters["axCalls"] = double(p.desktop.callTotal() - callsBefore);
    state.counters["textUnits"] = units;
    state.counters["callLimit"] = 4 * units + 200;
    state.counters["lookupMs"] = (p.desktop.dispatch().uptime() - timeBefore) * 1000;

    for (auto _ : state)
        benchmark::DoNotOptimize(p.reader->chromiumTarget(hit, point, unit));
    p.desktop.axLatency = 0;
}

void BM_ChromiumTargetSentenceNearStart(benchmark::State& s) {
    lookup(s, kLong, SelectionUnit::sentence(), 300, 0);
}
void BM_ChromiumTargetSentenceMiddle(benchmark::State& s) {
    lookup(s, kLong, SelectionUnit::sentence(), 10000, 0);
}
void BM_ChromiumTargetSentenceNearEnd(benchmark::State& s) {
    lookup(s, kLong, SelectionUnit::sentence(), 19700, 0);
}
void BM_ChromiumTargetParagraph(benchmark::State& s) {
    lookup(s, kLong, SelectionUnit::paragraph(), 10000, 0);
}
void BM_ChromiumTargetSentenceIn121Runs(benchmark::State& s) {
    lookup(s, kManyRuns, SelectionUnit::sentence(), -1, 0);
}
void BM_ChromiumTargetParagraphOf121Runs(benchmark::State& s) {
    lookup(s, kManyRuns, SelectionUnit::paragraph(), -1, 0);
}
// With a Mac-like latency per call on the virtual clock: wall time is the program's own work,
// lookupMs what the calls would take.
void BM_ChromiumTargetSentenceMiddleWithLatency(benchmark::State& s) {
    lookup(s, kLong, SelectionUnit::sentence(), 10000, kMacLatency);
}
void BM_ChromiumTargetSentenceIn121RunsWithLatency(benchmark::State& s) {
    lookup(s, kManyRuns, SelectionUnit::sentence(), -1, kMacLatency);
}
// The same latency slept on the real clock, as the executable runs: wall time per lookup.
void BM_ChromiumTargetSentenceMiddleRealClock(benchmark::State& s) {
    lookup(s, kLongRealClock, SelectionUnit::sentence(), 10000, kMacLatency);
}
BENCHMARK(BM_ChromiumTargetSentenceNearStart);
BENCHMARK(BM_ChromiumTargetSentenceMiddle);
BENCHMARK(BM_ChromiumTargetSentenceNearEnd);
BENCHMARK(BM_ChromiumTargetParagraph);
BENCHMARK(BM_ChromiumTargetSentenceIn121Runs);
BENCHMARK(BM_ChromiumTargetParagraphOf121Runs);
BENCHMARK(BM_ChromiumTargetSentenceMiddleWithLatency);
BENCHMARK(BM_ChromiumTargetSentenceIn121RunsWithLatency);
BENCHMARK(BM_ChromiumTargetSentenceMiddleRealClock)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace lv
