// A web page followed by lookups at points taken from the input, with the simulated browser's
// fault knobs switched by input bytes. Control bytes come from the end of the input (libFuzzer's
// FuzzedDataProvider reads numbers from there), the page is the rest, so the fixture pages are
// good seeds as they are.

#include <string>
#include <vector>

#include "Accessibility/AccessibilityReader.hpp"
#include "FuzzSupport.hpp"
#include "Platform/Sim/Apps/SimWebArea.hpp"

using namespace lv;

namespace {

constexpr const char* kFaultyAttributes[] = {
    "AXTextMarkerForPosition",
    "AXBoundsForTextMarkerRange",
    "AXStringForTextMarkerRange",
    "AXNextTextMarkerForTextMarker",
    "AXPreviousTextMarkerForTextMarker",
    "AXNextLineEndTextMarkerForTextMarker",
    "AXSentenceTextMarkerRangeForTextMarker",
    "AXTextMarkerRangeForUIElement",
    "AXUIElementForTextMarker",
    "AXSelectedTextMarkerRange",
    "AXRole",
    "AXParent",
    "AXChildren",
    "AXPosition",
    "AXSize",
    "AXURL",
};

constexpr Rect kWindow{0, 25, 1440, 875};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    const auto knobs = in.ConsumeIntegral<std::uint16_t>();
    const auto faultChoice = in.ConsumeIntegral<std::uint8_t>();
    std::vector<Point> points;
    for (int i = 0; i < 4; ++i) {
        const double x = fuzz::hostileNumber(in, -20, 1460);
        points.push_back(Point{x, fuzz::hostileNumber(in, 0, 920)});
    }
    const auto units = in.ConsumeIntegral<std::uint8_t>();
    const std::string html = in.ConsumeRemainingBytesAsString();

    fuzz::Session session;
    sim::SimDesktop& desktop = *session.desktop;
    sim::SimApp& chrome = desktop.addApplication("com.google.Chrome", "Google Chrome");
    desktop.activate(chrome.pid);
    auto web = sim::loadWebPageFromString(chrome, html, kWindow);
    if (!web) return 0;

    auto& faults = web->webFaults;
    faults.noMarkerForPosition = knobs & 1;
    if (knobs & 2) faults.markerSnapPoint = points[3];
    faults.sentencesWithinRuns = knobs & 4;
    if (knobs & 8) {
        faults.withoutMarkerRange.insert(web.get());
        if (auto first = web->staticTexts(); !first.empty())
            faults.withoutMarkerRange.insert(first.front().get());
    }
    if (knobs & 16) {
        using Kind = sim::BoundsOverride::Kind;
        const auto kind = Kind((faultChoice >> 4) % 7);
        const Rect odd(points[2].x, points[2].y, points[3].x, points[3].y);
        faults.boundsOverrides.push_back({nullptr, std::nullopt, kind, odd});
    }
    if (knobs & 32) {
        const char* name = kFaultyAttributes[faultChoice % std::size(kFaultyAttributes)];
        const auto fault = sim::Fault((faultChoice >> 4) % 4);
        web->faults[name] = fault;
        if (knobs & 64)
            for (const auto& run : web->staticTexts())
                run->faults[name] = fault;
    }
    if (knobs & 128) desktop.axLatency = 0.002;  // deadline-bounded walks give up part way

    AccessibilityReader reader;
    for (std::size_t i = 0; i < points.size(); ++i) {
        const unsigned pick = (units >> (2 * i)) & 3;
        const SelectionUnit unit = pick == 0   ? SelectionUnit::sentence()
                                   : pick == 1 ? SelectionUnit::paragraph()
                                   : pick == 2 ? SelectionUnit::sentenceSpan(1 + (knobs >> 8) % 4)
                                               : SelectionUnit::range(points[(i + 1) % 4]);
        const auto result = reader.targetLookup(points[i], unit, chrome.pid);
        if (const auto& target = result.target()) {
            // What a click would copy and a highlight would show must be real geometry.
            for (const Rect& r : target->rects)
                if (std::isnan(r.origin.x) || std::isnan(r.origin.y)) __builtin_trap();
        }
        desktop.dispatch().runUntilIdle();
    }
    return 0;
}
