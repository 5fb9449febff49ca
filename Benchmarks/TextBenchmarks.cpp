#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>

#include "Accessibility/AccessibilityReader.hpp"
#include "Accessibility/TextRange.hpp"
#include "Core/LVLog.hpp"
#include "Platform/Sim/Desktop/SimDesktop.hpp"

namespace lv {
namespace {

// One simulated session for the whole run: a screen, one text editor.
sim::SimDesktop& desktop() {
    static sim::SimDesktop* d = [] {
        auto* made = new sim::SimDesktop();
        made->addScreen(Rect(0, 0, 1440, 900));
        made->install();
        return made;
    }();
    return *d;
}

// The largest value the generic read accepts, made of short sentences of varied length.
const std::u16string& longText() {
    static const std::u16string text = [] {
        std::u16string t;
        for (int i = 0; t.size() < 200000; ++i) {
            t += u"Sentence ";
            t += std::u16string(std::size_t(i % 17), u'x');
            t += (i % 5 == 0) ? u"? " : u". ";
        }
        t.resize(199998);
        t += u". ";
        return t;
    }();
    return text;
}

void rangeAt(benchmark::State& state, SelectionUnit unit, bool atEnd) {
    desktop();
    const std::u16string& text = longText();
    const std::int64_t index = atEnd ? std::int64_t(text.size()) - 4 : 3;
    if (!TextRange::range(text, index, unit)) state.SkipWithError("no range");
    for (auto _ : state)
        benchmark::DoNotOptimize(TextRange::range(text, index, unit));
    state.counters["units"] = double(text.size());
}

void BM_TextRangeSentenceFirst(benchmark::State& s) {
    rangeAt(s, SelectionUnit::sentence(), false);
}
void BM_TextRangeSentenceLast(benchmark::State& s) {
    rangeAt(s, SelectionUnit::sentence(), true);
}
void BM_TextRangeSpan3First(benchmark::State& s) {
    rangeAt(s, SelectionUnit::sentenceSpan(3), false);
}
void BM_TextRangeSpan3Last(benchmark::State& s) {
    rangeAt(s, SelectionUnit::sentenceSpan(3), true);
}
BENCHMARK(BM_TextRangeSentenceFirst);
BENCHMARK(BM_TextRangeSentenceLast);
BENCHMARK(BM_TextRangeSpan3First);
BENCHMARK(BM_TextRangeSpan3Last);

// A text area of 200 lines, one sentence a line, all in one paragraph.
struct LinesElement {
    std::shared_ptr<sim::SimTextElement> area;
    AccessibilityReader reader;

    LinesElement() {
        auto& app = desktop().addApplication("com.apple.TextEdit", "TextEdit");
        auto window = app.addWindow("Lines", Rect(0, 0, 1440, 4200));
        std::u16string text;
        for (int i = 0; i < 200; ++i) {
            if (i > 0) text += u"\u2028";
            text += u"Line " + std::u16string(std::size_t(1 + i % 9), u'n') + u" of the text.";
        }
        area = window->add(sim::makeTextElement("AXTextArea", Rect(20, 20, 800, 4100), text));
    }
    Point lineCentre(int line) const { return Point{60, 20 + 20.0 * line + 10}; }
};

void readAt(benchmark::State& state, int line, SelectionUnit unit, std::size_t rects) {
    static LinesElement* element = new LinesElement();
    auto target = element->reader.read(element->area->handle(), element->lineCentre(line), unit);
    if (!target || target->rects.size() != rects) state.SkipWithError("unexpected target");
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            element->reader.read(element->area->handle(), element->lineCentre(line), unit));
        desktop().clearCalls();  // the call log would grow without end
    }
}

void BM_ReadSentenceFirstLine(benchmark::State& s) {
    readAt(s, 0, SelectionUnit::sentence(), 1);
}
void BM_ReadSentenceLastLine(benchmark::State& s) {
    readAt(s, 199, SelectionUnit::sentence(), 1);
}
void BM_ReadParagraph200Lines(benchmark::State& s) {
    readAt(s, 0, SelectionUnit::paragraph(), 200);
}
BENCHMARK(BM_ReadSentenceFirstLine);
BENCHMARK(BM_ReadSentenceLastLine);
BENCHMARK(BM_ReadParagraph200Lines);

// A log call as the hover path makes it, with logging off: the message captures values by
// reference and is never built, so the call is one load and a compare.
void BM_LogCallWithLoggingOff(benchmark::State& s) {
    desktop();
    LVLog::resetForTesting("/dev/null");
    const Point point{612.5, 304.25};
    const Range range{12, 40};
    const std::string role = "AXStaticText";
    for (auto _ : s) {
        LVLog::write([&] {
            return "[hover] point=(" + std::to_string(point.x) + ", " + std::to_string(point.y) +
                   ") role=" + role + " range=" + std::to_string(range.location);
        });
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_LogCallWithLoggingOff);

}  // namespace
}  // namespace lv
