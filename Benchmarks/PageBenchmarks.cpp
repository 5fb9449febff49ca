// Building a page grows with its size, not with the square of its depth: nesting past the cap is
// flattened before the parser sees it. Each benchmark reports its fitted complexity; a deep page
// and a wide page of the same number of elements should cost about the same.

#include <benchmark/benchmark.h>

#include <string>
#include <string_view>

#include "Platform/Sim/Apps/SimWebArea.hpp"
#include "Platform/Sim/Desktop/SimDesktop.hpp"

namespace lv {
namespace {

std::string repeat(std::string_view s, std::int64_t n) {
    std::string out;
    out.reserve(s.size() * std::size_t(n));
    for (std::int64_t i = 0; i < n; ++i)
        out += s;
    return out;
}

void buildPage(benchmark::State& state, const std::string& html) {
    sim::SimDesktop desktop;
    desktop.addScreen(Rect(0, 0, 1440, 900));
    desktop.install();
    auto& chrome = desktop.addApplication("com.google.Chrome", "Google Chrome");
    for (auto _ : state)
        benchmark::DoNotOptimize(sim::loadWebPageFromString(chrome, html, Rect(0, 0, 1440, 900)));
    state.SetComplexityN(state.range(0));
}

// N blocks, each inside the one before, the text at the bottom.
void BM_PageOfNestedBlocks(benchmark::State& state) {
    const auto n = state.range(0);
    buildPage(state, repeat("<div>", n) + "Inside." + repeat("</div>", n) + "<p>After.</p>");
}

// N blocks side by side, each with its text.
void BM_PageOfSiblingBlocks(benchmark::State& state) {
    buildPage(state, repeat("<div>Text.</div>", state.range(0)));
}

// N inline elements nested in one paragraph.
void BM_PageOfNestedInlines(benchmark::State& state) {
    const auto n = state.range(0);
    buildPage(state, "<p>" + repeat("<span><b>", n) + "Inside." + repeat("</b></span>", n) +
                         " After.</p>");
}

// 1,000 to 64,000 elements, in milliseconds, with the fitted complexity.
void pageSizes(benchmark::internal::Benchmark* b) {
    for (int n : {1000, 4000, 16000, 64000})
        b->Arg(n);
    b->Complexity()->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_PageOfNestedBlocks)->Apply(pageSizes);
BENCHMARK(BM_PageOfSiblingBlocks)->Apply(pageSizes);
BENCHMARK(BM_PageOfNestedInlines)->Apply(pageSizes);

}  // namespace
}  // namespace lv
