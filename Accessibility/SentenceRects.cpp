#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "Accessibility/AXRead.hpp"
#include "Accessibility/AccessibilityReader.hpp"
#include "Accessibility/LogFormat.hpp"
#include "Core/LVLog.hpp"
#include "Platform/Platform.hpp"
#include "UI/Overlay/OverlayGeometry.hpp"

namespace lv {

using platform::AXElement;
using platform::AXTextMarker;
using platform::AXTextMarkerRange;
using platform::AXValue;

namespace {

constexpr double kSentenceLineBudget = 0.06;
constexpr int kSentenceLineReads = 25;

struct Classification {
    bool zero, null, invalid, outside;
    bool any() const { return zero || null || invalid || outside; }
    std::string describe() const {
        return " [zero=" + logfmt::boolean(zero) + ", null=" + logfmt::boolean(null) +
               ", invalid=" + logfmt::boolean(invalid) + ", outside=" + logfmt::boolean(outside) +
               "]";
    }
};

Classification classify(const Rect& g) {
    Classification c{};
    c.zero = g == Rect(0, 0, 0, 0);
    c.null = g.isNull();
    c.invalid = !std::isfinite(g.size.width) || !std::isfinite(g.size.height) ||
                !std::isfinite(g.minX()) || !std::isfinite(g.minY()) || g.size.width <= 0 ||
                g.size.height <= 0;
    c.outside = g.minX() < -500 || g.minY() < -500 || g.size.width > 5000 || g.size.height > 5000;
    return c;
}

bool keptLine(const std::optional<Rect>& r) {
    return r && !r->isNull() && r->width() > 2 && r->height() > 2;
}

}  // namespace

std::vector<Rect> AccessibilityReader::boundsForSentence(const SentenceResolution& resolution,
                                                         const AXElement& webArea) {
    const std::int64_t loc = resolution.sentenceRange.location;
    const std::int64_t len = resolution.sentenceRange.length;
    const auto& segments = resolution.segments;
    auto rawBounds = [&](const AXTextMarkerRange& r) {
        return ax::parameterized(webArea, "AXBoundsForTextMarkerRange", AXValue(r));
    };

    LVLog::write(
        [] { return std::string("[NotionDiag] === Sentence Conversion Diagnostics ==="); });
    LVLog::write([&] {
        return "[NotionDiag] 1. fullText (" + std::to_string(resolution.fullText.size()) +
               " UTF-16 code units): " + logfmt::quoted(resolution.fullText);
    });
    LVLog::write([&] {
        return "[NotionDiag] 2. resolved sentence NSRange: " +
               logfmt::range(resolution.sentenceRange) +
               ", text: " + logfmt::quoted(resolution.sentenceText);
    });
    LVLog::write([&] {
        return "[NotionDiag] 3. AXStaticText segments count: " + std::to_string(segments.size());
    });
    for (std::size_t i = 0; i < segments.size(); ++i) {
        const auto& s = segments[i];
        LVLog::write([&] {
            return "[NotionDiag]    Segment[" + std::to_string(i) +
                   "]: range=" + logfmt::range(Range{s.blockOffset, std::int64_t(s.text.size())}) +
                   ", text=" + logfmt::quoted(s.text);
        });
        LVLog::write([&] {
            return "[NotionDiag]      startMarker=" + logfmt::marker(s.startMarker) +
                   ", endMarker=" + logfmt::marker(s.endMarker);
        });
    }
    LVLog::write([&] {
        return "[NotionDiag] 4. final startMarker=" + logfmt::marker(resolution.sMarker) +
               ", endMarker=" + logfmt::marker(resolution.eMarker);
    });
    if (LVLog::isEnabled()) {
        // These measurements feed the diagnostics only.
        const AXTextMarkerRange whole{resolution.sMarker, resolution.eMarker};
        auto raw = rawBounds(whole);
        auto single = markerBounds(webArea, whole);
        LVLog::write([&] {
            return "[NotionDiag] 5. result of AXBoundsForTextMarkerRange (single range): " +
                   logfmt::value(raw);
        });
        LVLog::write([&] {
            if (!single) return std::string("[NotionDiag] 6. returned CGRect (single range): nil");
            return "[NotionDiag] 6. returned CGRect (single range): " + logfmt::rect(*single) +
                   classify(*single).describe();
        });
        LVLog::write([&] {
            auto holding = [&](std::int64_t offset) -> const StaticTextSegment* {
                for (const auto& s : segments)
                    if (s.blockOffset <= offset &&
                        offset <= s.blockOffset + std::int64_t(s.text.size()))
                        return &s;
                return nullptr;
            };
            const StaticTextSegment* first = holding(loc);
            const StaticTextSegment* last = holding(loc + len);
            const bool cross = first && last && first != last;
            return "[NotionDiag] 7. Cross-segment marker range: " + logfmt::boolean(cross) +
                   " (startSeg=" +
                   logfmt::quoted(first ? logfmt::firstCharacters(first->text, 15) : u"") +
                   ", endSeg=" +
                   logfmt::quoted(last ? logfmt::firstCharacters(last->text, 15) : u"") + ")";
        });
    }

    std::vector<Rect> all;
    for (std::size_t i = 0; i < segments.size(); ++i) {
        const StaticTextSegment& segment = segments[i];
        const std::int64_t o = segment.blockOffset;
        const std::int64_t m = std::int64_t(segment.text.size());
        const std::int64_t a = std::max(loc, o);
        const std::int64_t b = std::min(o + m, loc + len);
        if (a >= b) continue;
        // An end strictly inside the run is the marker the resolution already walked to for the
        // same offset in the same run; walking again would cost one call per unit once more.
        const std::vector<StaticTextSegment> alone{segment};
        const std::vector<KnownMarker> known{{resolution.sMarker, loc},
                                             {resolution.eMarker, loc + len}};
        std::optional<AXTextMarker> start = a - o == 0 ? std::optional(segment.startMarker)
                                            : a == loc ? std::optional(resolution.sMarker)
                                                       : marker(a, alone, webArea, known);
        std::optional<AXTextMarker> end = b - o == m       ? std::optional(segment.endMarker)
                                          : b == loc + len ? std::optional(resolution.eMarker)
                                                           : marker(b, alone, webArea, known);
        if (!start || !end) {
            LVLog::write([&] {
                return "[NotionDiag]    Segment[" + std::to_string(i) +
                       "]: FAILED to resolve markers";
            });
            continue;
        }
        const AXTextMarkerRange piece{*start, *end};
        std::optional<AXValue> raw;
        if (LVLog::isEnabled()) raw = rawBounds(piece);
        auto g = markerBounds(webArea, piece);
        auto describePiece = [&] {
            return "[NotionDiag]    Segment[" + std::to_string(i) + "] subrange [" +
                   std::to_string(a - o) + "..<" + std::to_string(b - o) + "]: text=" +
                   logfmt::quoted(segment.text.substr(std::size_t(a - o), std::size_t(b - a)));
        };
        if (!g) {
            LVLog::write(
                [&] { return describePiece() + ", bounds=nil, rawVal=" + logfmt::value(raw); });
            continue;
        }
        const Classification c = classify(*g);
        LVLog::write(
            [&] { return describePiece() + ", bounds=" + logfmt::rect(*g) + c.describe(); });
        if (c.any()) continue;
        if (liesOnOneLine(webArea, piece, *g)) {
            all.push_back(*g);
            continue;
        }

        // A piece taller than one line: walk it line by line within its own small budget.
        const double deadline = platform::dispatch().uptime() + kSentenceLineBudget;
        std::vector<Rect> lines;
        // `current` is where the line being measured starts; `probe` is the marker whose line
        // end is asked. They part at a soft wrap, where the browser answers the marker it was
        // given: the probe steps on, but the line is still measured from its first character.
        AXTextMarker current = *start;
        AXTextMarker probe = *start;
        int passes = 0;
        auto lastLine = [&] {
            auto r = markerBounds(webArea, AXTextMarkerRange{current, *end});
            if (keptLine(r)) lines.push_back(*r);
        };
        while (platform::dispatch().uptime() < deadline && probe != *end) {
            auto lineEnd =
                ax::marker(webArea, "AXNextLineEndTextMarkerForTextMarker", AXValue(probe));
            if (!lineEnd) {
                lastLine();
                break;
            }
            if (*lineEnd == probe) {
                auto next = ax::marker(webArea, "AXNextTextMarkerForTextMarker", AXValue(probe));
                if (!next || *next == probe) {
                    lastLine();
                    break;
                }
                probe = *next;
                if (++passes >= kSentenceLineReads) break;
                continue;
            }
            const auto toLine =
                markerText(webArea, AXTextMarkerRange{current, *lineEnd}).value_or(u"");
            const auto toEnd = markerText(webArea, AXTextMarkerRange{current, *end}).value_or(u"");
            const bool last = toLine.size() >= toEnd.size();
            auto r = markerBounds(webArea, AXTextMarkerRange{current, last ? *end : *lineEnd});
            if (keptLine(r)) lines.push_back(*r);
            if (last) break;
            current = probe = *lineEnd;
            if (++passes >= kSentenceLineReads) break;
        }
        if (lines.empty())
            all.push_back(*g);
        else
            all.insert(all.end(), lines.begin(), lines.end());
    }

    auto cleaned = OverlayGeometry::cleaned(all);
    LVLog::write([&] {
        return "[NotionDiag] 8. Combined line rects count: " + std::to_string(cleaned.size()) +
               " (from " + std::to_string(all.size()) + " raw rects)";
    });
    for (std::size_t i = 0; i < cleaned.size(); ++i)
        LVLog::write([&] {
            return "[NotionDiag]    Line[" + std::to_string(i) + "]: " + logfmt::rect(cleaned[i]);
        });
    return cleaned;
}

}  // namespace lv
