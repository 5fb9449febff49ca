#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>

#include "Accessibility/AccessibilityReader.hpp"
#include "Platform/Sim/SimDesktop.hpp"
#include "Platform/Sim/SimWebArea.hpp"

namespace lv {
namespace {

// A browser window holding one paragraph of 20000 UTF-16 units, short numbered sentences, on a
// screen tall enough to show all of it, so that both units find their target.
struct LongPage {
    sim::SimDesktop desktop;
    std::shared_ptr<sim::SimWebArea> web;
    std::shared_ptr<sim::SimStaticText> text;
    std::unique_ptr<AccessibilityReader> reader;

    LongPage() {
        desktop.addScreen(Rect(0, 0, 1440, 4000));
        desktop.install();
        auto& chrome = desktop.addApplication("com.google.Chrome", "Google Chrome");
        std::string body;
        for (int i = 0; body.size() < 20000; ++i)
            body += "Sentence number " + std::to_string(i) + " is here. ";
        body.resize(20000);
        body.back() = '.';
        web = sim::loadWebPageFromString(chrome, "<!DOCTYPE html><p>" + body + "</p>",
                                         Rect(0, 0, 1440, 4000));
        text = web->staticTexts().at(0);
        reader = std::make_unique<AccessibilityReader>();
    }
};

// Each benchmark file keeps its own session; this one is made current whenever it is used.
LongPage& longPage() {
    static LongPage* page = new LongPage();
    page->desktop.install();
    return *page;
}

void lookupAt(benchmark::State& state, SelectionUnit unit, std::int64_t offset) {
    LongPage& page = longPage();
    const Rect box = page.text->charBox(offset);
    const Point point{box.midX(), box.midY()};
    const platform::AXElement hit = page.text->handle();

    page.desktop.clearCalls();
    auto first = page.reader->chromiumTarget(hit, point, unit);
    if (!first.target) state.SkipWithError("no target");
    state.counters["axCalls"] = double(page.desktop.calls().size());
    state.counters["textUnits"] = first.target ? double(first.target->text.size()) : 0;

    for (auto _ : state) {
        benchmark::DoNotOptimize(page.reader->chromiumTarget(hit, point, unit));
        page.desktop.clearCalls();  // the call log would grow without end
    }
}

void BM_ChromiumTargetSentenceNearStart(benchmark::State& s) {
    lookupAt(s, SelectionUnit::sentence(), 300);
}
void BM_ChromiumTargetSentenceMiddle(benchmark::State& s) {
    lookupAt(s, SelectionUnit::sentence(), 10000);
}
void BM_ChromiumTargetSentenceNearEnd(benchmark::State& s) {
    lookupAt(s, SelectionUnit::sentence(), 19700);
}
void BM_ChromiumTargetParagraph(benchmark::State& s) {
    lookupAt(s, SelectionUnit::paragraph(), 10000);
}
BENCHMARK(BM_ChromiumTargetSentenceNearStart);
BENCHMARK(BM_ChromiumTargetSentenceMiddle);
BENCHMARK(BM_ChromiumTargetSentenceNearEnd);
BENCHMARK(BM_ChromiumTargetParagraph);

}  // namespace
}  // namespace lv
