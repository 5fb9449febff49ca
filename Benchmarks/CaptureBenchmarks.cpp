#include <benchmark/benchmark.h>

#include <string>

#include "Features/AreaCapture/AreaCaptureManager.hpp"
#include "Platform/Sim/Desktop/SimDesktop.hpp"

namespace lv {
namespace {

// One recognition of a 600x80 pt screen area at scale 2 over a line of 32 pt text, with the
// request the capture makes. The engine's models load once per thread, before the timing.
void BM_RecognizeCaptureArea600x80AtScale2(benchmark::State& state) {
    sim::SimDesktop desktop;
    desktop.addScreen(Rect(0, 0, 1440, 900), Rect(0, 0, 1440, 875), 2);
    auto& app = desktop.addApplication("com.apple.Preview", "Preview");
    auto line = sim::makeTextElement("AXStaticText", Rect(120, 140, 760, 80),
                                     u"Recognise this line of text");
    line->setFont(sim::TextStyle{"Liberation Sans", 32});
    app.addWindow("Scan", Rect(100, 100, 800, 300))->add(line);
    desktop.install();
    desktop.dispatch().runUntilIdle();
    auto& capture = desktop.capture();
    const auto image =
        capture.windowListImage(Rect(110, 140, 600, 80), platform::WindowListOption::onScreenOnly,
                                0, platform::WindowImageOption::bestResolution);
    const auto request = AreaCaptureManager::recognitionRequest();
    std::string text;
    if (auto warm = capture.recognizeText(*image, request))
        text = AreaCaptureManager::joinedText(*warm);
    for (auto _ : state) {
        auto observations = capture.recognizeText(*image, request);
        benchmark::DoNotOptimize(observations);
    }
    state.SetLabel(text);
}
BENCHMARK(BM_RecognizeCaptureArea600x80AtScale2)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace lv
