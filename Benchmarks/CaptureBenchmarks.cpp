#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Features/AreaCapture/AreaCaptureManager.hpp"
#include "Platform/Sim/Apps/SimElement.hpp"
#include "Platform/Sim/Desktop/SimDesktop.hpp"
#include "Platform/Sim/Recognition/LineImage.hpp"
#include "Platform/Sim/Recognition/QuoteMarks.hpp"

// Recognitions of one line of screen text with the request the capture makes, run as a person
// runs the program: no OMP_THREAD_LIMIT. The two models read every line at once, each on its
// own thread, whatever was read before.
//
// "median_ms", "min_ms" and "max_ms" are per recognition, the spread of warm lines;
// "cpu_per_wall" is the process's processor time over the wall time: up to 2 as both read.

namespace lv {
namespace {

const std::u16string kEnglish = u"Recognise this line of text as it is drawn across a wide window.";
const std::u16string kKorean =
    u"오늘은 날씨가 맑고 바람이 시원해서 공원에서 산책을 하고 점심을 먹었습니다.";
const std::u16string kMixed =
    u"오후 3시에 Zoom 회의가 있으니 MacBook Pro와 USB-C 케이블을 챙기세요.";

struct Line {
    sim::SimDesktop desktop;
    std::optional<platform::PixelImage> image;

    explicit Line(const std::u16string& text = kEnglish, double scale = 2) {
        desktop.addScreen(Rect(0, 0, 1440, 900), Rect(0, 0, 1440, 875), scale);
        auto& app = desktop.addApplication("com.apple.Preview", "Preview");
        auto line = sim::makeTextElement("AXStaticText", Rect(120, 140, 1100, 60), text);
        line->setFont(text == kEnglish  ? sim::TextStyle{"Liberation Sans", 30}
                      : text == kKorean ? sim::TextStyle{"Noto Sans CJK KR", 26}
                                        : sim::TextStyle{"Noto Sans CJK KR", 22});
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
    std::vector<double> times;
    for (auto _ : state) {
        const double processorBefore = processorSeconds();
        const auto wallBefore = std::chrono::steady_clock::now();
        auto observations = line.recognise();
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - wallBefore).count();
        wall += seconds;
        times.push_back(seconds * 1000);
        processor += processorSeconds() - processorBefore;
        if (observations) text = AreaCaptureManager::joinedText(*observations);
        benchmark::DoNotOptimize(observations);
    }
    if (wall > 0) state.counters["cpu_per_wall"] = processor / wall;
    if (!times.empty()) {
        std::sort(times.begin(), times.end());
        state.counters["median_ms"] = times[times.size() / 2];
        state.counters["min_ms"] = times.front();
        state.counters["max_ms"] = times.back();
    }
    state.SetLabel(text);
}

// The first recognition of the process: the models load, then the line is read (English,
// Korean, and Korean with Latin words inside, at scale 2). It must run before anything else in
// the process has recognised text: run one at a time (--benchmark_filter='Cold/.*:0$').
void BM_RecognizeLine1100x60AtScale2Cold(benchmark::State& state) {
    if (sim::SimCapture::modelLoads() > 0) {
        state.SkipWithError("the models are loaded already; run this benchmark first");
        for (auto _ : state) {
        }
        return;
    }
    const std::u16string* texts[] = {&kEnglish, &kKorean, &kMixed};
    Line line(*texts[state.range(0)]);
    measure(state, line);
}
BENCHMARK(BM_RecognizeLine1100x60AtScale2Cold)
    ->ArgName("english0_korean1_mixed2")
    ->DenseRange(0, 2)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();

// Later recognitions of one line, again and again: English, Korean, and Korean with Latin
// words inside, at scale 1 and 2.
void BM_RecognizeWarmLine(benchmark::State& state) {
    const std::u16string* texts[] = {&kEnglish, &kKorean, &kMixed};
    Line line(*texts[state.range(0)], double(state.range(1)));
    line.recognise();
    measure(state, line);
}
BENCHMARK(BM_RecognizeWarmLine)
    ->ArgNames({"english0_korean1_mixed2", "scale"})
    ->ArgsProduct({{0, 1, 2}, {1, 2}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Korean and English lines by turns: each costs what it costs read alone, as nothing read
// before changes how a line is read.
void BM_RecognizeKoreanAndEnglishLinesByTurns(benchmark::State& state) {
    Line english, korean(kKorean);
    english.recognise();
    bool turn = false;
    for (auto _ : state) {
        auto observations = (turn = !turn) ? korean.recognise() : english.recognise();
        benchmark::DoNotOptimize(observations);
    }
}
BENCHMARK(BM_RecognizeKoreanAndEnglishLinesByTurns)->Unit(benchmark::kMillisecond)->UseRealTime();

// The quote marks of one line told by their ink, alone: what that stage adds to a line's reading,
// over a line of six marks (one of them double) read as others.
void BM_QuoteMarksOfALine(benchmark::State& state) {
    using namespace sim::recognition;
    Line line(u"'wordlist' 함수의 `admin' 인자 “문서”에서 'no char' 찾기");
    auto page = preparePage(*line.image);
    if (!page) {
        state.SkipWithError("no page");
        for (auto _ : state) {
        }
        return;
    }
    Pix* pix = page->pix.get();
    Box band{0, pixGetHeight(pix), pixGetWidth(pix), 0};
    for (const Stretch& s : inkStretches(pix, Box{0, 0, pixGetWidth(pix), pixGetHeight(pix)})) {
        band.top = std::min(band.top, s.top);
        band.bottom = std::max(band.bottom, s.bottom);
    }
    const Stretches stretches = inkStretches(pix, band);
    const std::vector<Word> read{
        {"\u2018wordlist\u2019 함수의 \u2018admin' 인자 \"문서\"에서 \u2018no char\u2019 찾기",
         Box{0, band.top, pixGetWidth(pix), band.bottom}}};
    std::string text;
    for (auto _ : state) {
        std::vector<Word> words = read;
        quoteMarksByInk(words, pix, band, stretches, page->upscale);
        text = words.front().text;
        benchmark::DoNotOptimize(words);
    }
    state.SetLabel(text);
}
BENCHMARK(BM_QuoteMarksOfALine)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace lv
