// Text with an index: the text ranges around it, then the generic read of a native element that
// holds the text and answers its parameterised attributes with hostile values (NaN, negative,
// huge ranges, wrong types) chosen by input bytes. Control bytes come from the end of the input,
// the text is the rest.

#include <limits>
#include <string>

#include "Accessibility/AccessibilityReader.hpp"
#include "Accessibility/TextRange.hpp"
#include "Core/Utf16.hpp"
#include "FuzzSupport.hpp"

using namespace lv;
using platform::AXValue;

namespace {

constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();

constexpr const char* kAnswered[] = {"AXRangeForPosition", "AXLineForIndex", "AXRangeForLine",
                                     "AXBoundsForRange", "AXStringForRange"};

// One hostile answer, or nothing for the element's true one.
std::optional<AXValue> hostileAnswer(std::uint8_t kind, std::int64_t a, std::int64_t b) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    switch (kind % 16) {
        case 1:
            return AXValue(nan);
        case 2:
            return AXValue(-1.0);
        case 3:
            return AXValue(1e300);
        case 4:
            return AXValue(Range{kMax - 1, kMax});
        case 5:
            return AXValue(Range{-5, 10});
        case 6:
            return AXValue(Range{kMin, kMax});
        case 7:
            return AXValue(u"not a value of this kind");
        case 8:
            return AXValue(Rect(nan, 0, 10, 10));
        case 9:
            return AXValue(Rect(-inf, -inf, inf, inf));
        case 10:
            return AXValue(Range{a, b});
        case 11:
            return AXValue(double(a));
        case 12:
            return AXValue(Rect(double(a), double(b), 1e30, 1e30));
        default:
            return std::nullopt;
    }
}

SelectionUnit unitFor(std::uint8_t pick, Point start) {
    switch (pick % 4) {
        case 0:
            return SelectionUnit::sentence();
        case 1:
            return SelectionUnit::paragraph();
        case 2:
            return SelectionUnit::sentenceSpan(pick / 4 % 5);
        default:
            return SelectionUnit::range(start);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    const auto rawIndex = in.ConsumeIntegral<std::int64_t>();
    const auto unitPick = in.ConsumeIntegral<std::uint8_t>();
    std::uint8_t kinds[std::size(kAnswered)];
    for (auto& kind : kinds)
        kind = in.ConsumeIntegral<std::uint8_t>();
    const auto a = in.ConsumeIntegral<std::int64_t>();
    const auto b = in.ConsumeIntegral<std::int64_t>();
    const Point point{fuzz::hostileNumber(in, 90, 520), fuzz::hostileNumber(in, 90, 420)};
    const Point start{fuzz::hostileNumber(in, 90, 520), fuzz::hostileNumber(in, 90, 420)};
    const std::u16string text = toUtf16(in.ConsumeRemainingBytesAsString());

    fuzz::Session session;
    const SelectionUnit unit = unitFor(unitPick, start);

    // Mostly an index inside the text, sometimes any 64-bit value.
    const std::int64_t n = std::int64_t(text.size());
    const std::int64_t index = (unitPick & 0x80) ? rawIndex : rawIndex % (n + 3) - 1;
    if (auto r = TextRange::range(text, index, unit)) {
        if (r->location < 0 || r->length <= 0 || r->location > n || r->length > n - r->location)
            __builtin_trap();  // a range must lie inside the text
        if (index < r->location || index >= r->location + r->length) {
            // The piece encloses its index unless blanks around it were trimmed away.
        }
    }

    sim::SimApp& app = session.desktop->addApplication("com.apple.TextEdit", "TextEdit");
    auto window = app.addWindow("Document", Rect(0, 0, 1440, 900));
    auto area = window->add(sim::makeTextElement("AXTextArea", Rect(100, 100, 400, 300), text));
    area->answerOverride = [&](std::string_view name, const AXValue&) -> std::optional<AXValue> {
        for (std::size_t i = 0; i < std::size(kAnswered); ++i)
            if (name == kAnswered[i]) return hostileAnswer(kinds[i], a, b);
        return std::nullopt;
    };
    AccessibilityReader reader;
    if (auto target = reader.read(area->handle(), point, unit)) {
        if (target->range && (target->range->location < 0 || target->range->end() > n))
            __builtin_trap();
    }
    return 0;
}
