#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "Features/AreaCapture/AreaCaptureManager.hpp"
#include "Platform/Sim/Apps/SimElement.hpp"
#include "Platform/Sim/Desktop/SimDesktop.hpp"

// One recognition of a 1100 x 60 pt screen area at scale 2 over one line of text, with the
// request the capture makes. Run as a person runs the program: no OMP_THREAD_LIMIT.
//
// "cpu_per_wall" is the process's processor time over the wall time: about 1 when the
// recognition keeps to one thread.

namespace lv {
namespace {

const std::u16string kEnglish = u"Recognise this line of text as it is drawn across a wide window.";
const std::u16string kKorean = u"오늘은 날씨가 맑고 바람이 시원해서 공원에서 산책을 하고 점심을 먹었습니다.";

struct Line {
    sim::SimDesktop desktop;
    std::optional<platform::PixelImage> image;

    explicit Line(const std::u16string& text = kEnglish) {
        desktop.addScreen(Rect(0, 0, 1440, 900), Rect(0, 0, 1440, 875), 2);
        auto& app = desktop.addApplication("com.apple.Preview", "Preview");
        auto line = sim::makeTextElement("AXStaticText", Rect(120, 140, 1100, 60), text);
        line->setFont(text == kEnglish ? sim::TextStyle{"Liberation Sans", 30}
                                       : sim::TextStyle{"Noto Sans CJK KR", 26});
        app.addWindow("Scan", Rect(100, 100, 1200, 300))->add(line);
        desktop.install();
        desktop.dispatch().runUntilIdle();
        image = desktop.capture().windowListImage(Rect(110, 140, 1100, 60),
                                                  platform::WindowListOption::onScreenOnly, 0,
                                                  platform::WindowImageOption::bestResolution);
    }
    std::optional<std::vector<platform::RecognizedTextObservation>> recognise() {
        return desktop.capture().recognizeText(*image, AreaCaptureManager::recognitionRequest());
    }
};

double processorSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

void measure(benchmark::State& state, Line& line) {
    std::string text;
    double processor = 0, wall = 0;
    for (auto _ : state) {
        const double processorBefore = processorSeconds();
        const auto wallBefore = std::chrono::steady_clock::now();
        auto observations = line.recognise();
        wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - wallBefore).count();
        processor += processorSeconds() - processorBefore;
        if (observations) text = AreaCaptureManager::joinedText(*observations);
        benchmark::DoNotOptimize(observations);
    }
    if (wall > 0) state.counters["cpu_per_wall"] = processor / wall;
    state.SetLabel(text);
}

// The first recognition of the process: the models load, then the line is read. It must run
// before anything else in the process has recognised text.
void BM_RecognizeLine1100x60AtScale2Cold(benchmark::State& state) {
    if (sim::SimCapture::modelLoads() > 0) {
        state.SkipWithError("the models are loaded already; run this benchmark first");
        for (auto _ : state) {
        }
        return;
    }
    Line line;
    measure(state, line);
}
BENCHMARK(BM_RecognizeLine1100x60AtScale2Cold)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();

// Later recognitions: the models are loaded.
void BM_RecognizeLine1100x60AtScale2Warm(benchmark::State& state) {
    Line line;
    line.recognise();
    measure(state, line);
}
BENCHMARK(BM_RecognizeLine1100x60AtScale2Warm)->Unit(benchmark::kMillisecond)->UseRealTime();

// A line of Korean after another.
void BM_RecognizeKoreanLine1100x60AtScale2Warm(benchmark::State& state) {
    Line line(kKorean);
    line.recognise();
    measure(state, line);
}
BENCHMARK(BM_RecognizeKoreanLine1100x60AtScale2Warm)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Korean and English lines by turns: the model that won the last line reads first, so each
// line here is read by both.
void BM_RecognizeKoreanAndEnglishLinesByTurns(benchmark::State& state) {
    Line english, korean(kKorean);
    english.recognise();
    bool turn = false;
    for (auto _ : state) {
        auto observations = (turn = !turn) ? korean.recognise() : english.recognise();
        benchmark::DoNotOptimize(observations);
    }
}
BENCHMARK(BM_RecognizeKoreanAndEnglishLinesByTurns)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
}  // namespace lv
