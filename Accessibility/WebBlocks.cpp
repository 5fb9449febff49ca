/*
 * Picks the element that acts as one text block around a hovered element, and turns character
 * offsets inside that block into the browser's text markers. The choice goes from the hovered
 * element itself, through its block children, to a bounded climb through its ancestors. The
 * block's text is gathered as runs whose offsets follow one another without gaps, and marker()
 * relies on that layout to find the run for an offset. Offsets count UTF-16 units while marker
 * steps count characters, so characterSteps() converts between the two.
 */
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include "Accessibility/AXRead.hpp"
#include "Accessibility/AccessibilityReader.hpp"
#include "Accessibility/LogFormat.hpp"
#include "Accessibility/TextRange.hpp"
#include "Core/LVLog.hpp"
#include "Platform/Platform.hpp"

namespace lv {

namespace {

using platform::AXElement;
using platform::AXTextMarker;
using platform::AXTextMarkerRange;
using platform::AXValue;

// Counts visited nodes, not collected runs. The walk is depth first, so a block that exceeds it
// still yields its leading runs in document order.
constexpr int kMostSegmentNodes = 128;
constexpr int kMostAncestors = 16;
// Shares of the reference screen that end the climb. On a 1600 by 1000 screen, a wrapper higher
// than 400 or wider than 1440 is no longer taken for a block.
constexpr double kBlockHeightShare = 0.4;
constexpr double kBlockWidthShare = 0.9;
// Negative insets enlarge a child's box, so a pointer in the margin beside or between blocks still
// hits one.
constexpr double kChildSlopX = -32;
constexpr double kChildSlopY = -16;
constexpr std::int64_t kLoggedValueCharacters = 60;
constexpr std::int64_t kLoggedAncestorCharacters = 40;
// One marker walk: the steps are bounded by the run's length, the time by this.
constexpr double kMarkerWalkBudget = 0.1;

// An element with this class is left out of its parent block's text, and it also stops the climb
// from inside it.
constexpr std::u16string_view kToggleChildren = u"notion-toggle-block-children";

std::string optionalRectText(const std::optional<Rect>& rect) {
    return rect ? "Optional(" + logfmt::rect(*rect) + ")" : "nil";
}

// A missing attribute, a value that is not an array and an element without classes all give an
// empty list, so a failed read makes the class tests answer false.
std::vector<std::u16string> classList(const AXElement& element) {
    std::vector<std::u16string> names;
    auto value = ax::attribute(element, "AXDOMClassList");
    const AXValue::Array* array = value ? value->asArray() : nullptr;
    if (!array) return names;
    for (const AXValue& entry : *array)
        if (auto name = entry.asString()) names.push_back(std::move(*name));
    return names;
}

bool hasClass(const std::vector<std::u16string>& names, std::u16string_view name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

bool hasAnyClass(const std::vector<std::u16string>& names,
                 std::initializer_list<std::u16string_view> wanted) {
    return std::any_of(wanted.begin(), wanted.end(),
                       [&](std::u16string_view name) { return hasClass(names, name); });
}

bool isContainerRole(const std::string& role) {
    return role == "AXGroup" || role == "AXGenericContainer";
}

bool isPageRole(const std::string& role) {
    return role == "AXWebArea" || role == "AXScrollArea";
}

// The classification of one element, read with one round trip per attribute.
struct BlockTraits {
    std::string role;
    std::string subrole;
    std::vector<std::u16string> classes;

    // Reads everything the predicates below may need. Callers that need less fill the struct by
    // hand with empty fields, and may then ask just the predicates whose fields they filled: an
    // empty class list makes notionBlock() false whatever the element is.
    static BlockTraits of(const AXElement& element) {
        return BlockTraits{ax::role(element), ax::subrole(element), classList(element)};
    }
    bool semantic() const {
        return role == "AXParagraph" || role == "AXHeading" || role == "AXListItem" ||
               role == "AXBlockquote";
    }
    bool independentEditable() const {
        return subrole == "AXContentEditable" || role == "AXTextArea" || role == "AXTextField";
    }
    bool notionBlock() const {
        return hasAnyClass(classes,
                           {u"notion-selectable", u"notion-page-block", u"notion-text-block"});
    }
    bool notionPage() const {
        return hasAnyClass(classes, {u"notion-page-content", u"notion-scroller", u"notion-frame",
                                     u"notion-page-view", u"notion-page-body",
                                     u"notion-presence-container", u"notion-editor"});
    }
    // Needs role, subrole and classes filled in. It leaves notionPage() out, so callers that must
    // refuse page containers test for them separately.
    bool blockLike() const { return semantic() || independentEditable() || notionBlock(); }
};

// Marker questions go to the web area, with the element as the parameter, not to the element
// itself.
std::optional<AXTextMarkerRange> elementMarkerRange(const AXElement& webArea,
                                                    const AXElement& element) {
    return ax::markerRange(webArea, "AXTextMarkerRangeForUIElement", AXValue(element));
}

std::optional<AXTextMarker> stepMarker(const AXElement& webArea, std::string_view direction,
                                       const AXTextMarker& from) {
    return ax::marker(webArea, direction, AXValue(from));
}

// A failed read looks like an element without children, so walks simply end there.
std::vector<AXElement> children(const AXElement& element) {
    return ax::elements(element, "AXChildren").value_or(std::vector<AXElement>{});
}

}  // namespace

// Leaves subrole and classes empty because semantic() looks at the role alone, which saves two
// round trips.
bool AccessibilityReader::isSemanticBlockElement(const AXElement& element) {
    return BlockTraits{ax::role(element), {}, {}}.semantic();
}

bool AccessibilityReader::isIndependentEditableBlock(const AXElement& element) {
    return BlockTraits{ax::role(element), ax::subrole(element), {}}.independentEditable();
}

bool AccessibilityReader::isNotionBlock(const AXElement& element) {
    return BlockTraits{{}, {}, classList(element)}.notionBlock();
}

bool AccessibilityReader::isNotionPageContainer(const AXElement& element) {
    return BlockTraits{{}, {}, classList(element)}.notionPage();
}

namespace {

// The text runs under `root` in document order; with firstOnly, at most the first (enough to
// know whether there are any, at a fraction of the calls).
std::vector<StaticTextSegment> collectSegments(const AXElement& root, const AXElement& webArea,
                                               bool firstOnly) {
    std::vector<StaticTextSegment> segments;
    std::vector<AXElement> stack{root};
    int processed = 0;
    while (!stack.empty()) {
        AXElement node = std::move(stack.back());
        stack.pop_back();
        // The limit is tested before the node is read, so at most 128 nodes cost round trips,
        // however many wait on the stack.
        if (processed >= kMostSegmentNodes) break;
        ++processed;

        const std::string role = ax::role(node);
        if (role == "AXStaticText") {
            auto text = ax::string(node, "AXValue");
            // A run without text or without a marker range is dropped before offsets are given
            // out, so it takes up no space in the block's text.
            if (!text || text->empty()) continue;
            auto range = elementMarkerRange(webArea, node);
            if (!range) continue;
            segments.push_back(
                StaticTextSegment{node, std::move(*text), range->start, range->end, 0});
            if (firstOnly) break;
            continue;
        }
        // The root is exempt: it is usually a block itself, and testing it would end the walk
        // before any text was reached.
        if (!(node == root)) {
            // A nested block is a block of its own; a toggle's children are not part of its text.
            BlockTraits traits{role, ax::subrole(node), classList(node)};
            if (traits.blockLike() || hasClass(traits.classes, kToggleChildren)) continue;
        }
        auto kids = children(node);
        // The stack gives back the last push first, so pushing the children in reverse makes the
        // first child come out first and keeps document order.
        for (auto it = kids.rbegin(); it != kids.rend(); ++it)
            stack.push_back(std::move(*it));
    }

    // Runs are laid end to end with no separator: texts of 5 and 7 units get offsets 0 and 5.
    // sentenceResolution() joins the texts the same way, so an offset in the joined string is also
    // a block offset.
    std::int64_t offset = 0;
    for (StaticTextSegment& segment : segments) {
        segment.blockOffset = offset;
        offset += std::int64_t(segment.text.size());
    }
    return segments;
}

}  // namespace

std::vector<StaticTextSegment> AccessibilityReader::collectStaticTextSegments(
    const AXElement& root, const AXElement& webArea) {
    return collectSegments(root, webArea, false);
}

// Answers the hovered element, one of its children or one of its ancestors, or nothing when no
// single block can be told. The point serves just to choose among several block children; without
// it that choice is skipped.
std::optional<AXElement> AccessibilityReader::blockElement(const AXElement& webArea,
                                                           const AXElement& hovered,
                                                           std::optional<Point> point) {
    const std::string role = ax::role(hovered);
    if (isPageRole(role)) return std::nullopt;
    // The classes stay empty here, so this early test sees role and subrole alone. An element that
    // is a block by its class goes on to the steps below.
    const BlockTraits traits{role, ax::subrole(hovered), {}};
    LVLog::write([&] {
        const std::u16string value = ax::string(hovered, "AXValue").value_or(u"");
        return "[NotionDiag] 1. Hovered Element: role=" + role + ", subrole=" + traits.subrole +
               ", value=" + logfmt::quoted(logfmt::firstCharacters(value, kLoggedValueCharacters));
    });

    if (traits.semantic() || traits.independentEditable()) {
        LVLog::write([&] {
            return "[NotionDiag] 3. Chosen blockElement: (immediate self) role=" + role +
                   ", subrole=" + traits.subrole;
        });
        return hovered;
    }

    if (isContainerRole(role)) {
        const bool isPage = isNotionPageContainer(hovered);
        struct Child {
            AXElement element;
            BlockTraits traits;
        };
        std::vector<Child> blocks;
        // The temporary vector lives until the loop ends, so its elements may be moved into the
        // list.
        for (AXElement& child : children(hovered)) {
            BlockTraits childTraits = BlockTraits::of(child);
            if (childTraits.blockLike())
                blocks.push_back({std::move(child), std::move(childTraits)});
        }

        // One block child is taken without looking at its position, even when the hovered element
        // is a page container.
        if (blocks.size() == 1) {
            const Child& only = blocks.front();
            LVLog::write([&] {
                return "[NotionDiag] 3. Chosen blockElement: (single block child) role=" +
                       only.traits.role + ", subrole=" + only.traits.subrole;
            });
            return only.element;
        }

        if (blocks.size() >= 2) {
            const Child* chosen = nullptr;
            if (point) {
                const Child* nearest = nullptr;
                double nearestDistance = std::numeric_limits<double>::infinity();
                for (const Child& child : blocks) {
                    auto range = elementMarkerRange(webArea, child.element);
                    if (!range) continue;
                    auto rect = markerBounds(webArea, *range);
                    if (!rect) continue;
                    // The first child whose enlarged box holds the point wins, even if a later one
                    // is closer. A box from y 100 to 120 accepts points from about 84 to 136, so
                    // the boxes of neighbours can overlap.
                    if (rect->insetBy(kChildSlopX, kChildSlopY).contains(*point)) {
                        chosen = &child;
                        break;
                    }
                    // Distance to the box's centre, kept as a second choice for a point that lies
                    // in none of the enlarged boxes.
                    const double distance =
                        std::hypot(rect->midX() - point->x, rect->midY() - point->y);
                    if (distance < nearestDistance) {
                        nearest = &child;
                        nearestDistance = distance;
                    }
                }
                // Still null when no child had a readable box; the page test below then decides
                // whether to give up or climb.
                if (!chosen) chosen = nearest;
            }
            if (chosen) {
                LVLog::write([&] {
                    return "[NotionDiag] 3. Chosen blockElement: (nearest block child) role=" +
                           chosen->traits.role + ", subrole=" + chosen->traits.subrole;
                });
                return chosen->element;
            }
            // Climbing from a page container would lead further away from a single block, so an
            // undecided page gives no answer. Another container falls through to the climb.
            if (isPage) return std::nullopt;
        } else {
            if (isPage) return std::nullopt;
            // There are no block children here, so any text found belongs to this group directly
            // or through plain wrappers, and the group can stand as the block.
            const auto segments = collectStaticTextSegments(hovered, webArea);
            if (!segments.empty()) {
                LVLog::write([&] {
                    return "[NotionDiag] 3. Chosen blockElement: (text-bearing group) role=" +
                           role + ", segments=" + std::to_string(segments.size());
                });
                return hovered;
            }
        }
    }

    // Climb through wrappers that still look like one block: at most one block below them, some
    // text, and a box well short of the screen. Page-level containers and real blocks end it.
    const Rect screen = AccessibilityReader::referenceScreenFrame();
    const double heightLimit = kBlockHeightShare * screen.height();
    const double widthLimit = kBlockWidthShare * screen.width();
    // The climb starts one level above the hovered element, which becomes the answer at the end if
    // no ancestor qualifies.
    AXElement current = hovered;
    std::optional<AXElement> candidate;
    std::vector<std::string> chain;
    for (int level = 0; level < kMostAncestors; ++level) {
        auto parent = ax::parent(current);
        // Covers both a failed read and a parent that is an empty handle.
        if (!parent || !*parent) break;
        current = *parent;
        const std::string parentRole = ax::role(current);
        if (current == webArea || isPageRole(parentRole)) break;

        const BlockTraits up{parentRole, ax::subrole(current), classList(current)};
        const std::vector<AXElement> kids = children(current);
        // Without a range the text stays empty, and an element without text cannot become a
        // candidate further down.
        const auto range = elementMarkerRange(webArea, current);
        const std::u16string text =
            range ? markerText(webArea, *range).value_or(u"") : std::u16string();
        // Lines are gathered during the climb and written after it, because the heading that comes
        // before them states their number.
        chain.push_back("[NotionDiag]    [#" + std::to_string(chain.size()) +
                        "] role=" + parentRole + ", subrole=" + up.subrole +
                        ", indepEditable=" + logfmt::boolean(up.independentEditable()) +
                        ", isNotion=" + logfmt::boolean(up.notionBlock()) +
                        ", isPage=" + logfmt::boolean(up.notionPage()) +
                        ", children=" + std::to_string(kids.size()) + ", text=" +
                        logfmt::quoted(logfmt::firstCharacters(text, kLoggedAncestorCharacters)));

        // Comes before the block test, so an element that is both a page container and a block
        // ends the climb without being chosen. A candidate from a lower level stays.
        if (up.notionPage()) break;
        // A real block replaces any wrapper found below it, and nothing above it is looked at.
        if (up.blockLike()) {
            candidate = current;
            break;
        }
        // Other roles, such as a link, are passed over: they neither qualify nor stop the climb.
        if (!isContainerRole(parentRole)) continue;
        if (hasClass(up.classes, kToggleChildren)) break;
        // Two block children are enough to show that this wrapper spans several blocks, so
        // counting stops there and the rest are not read.
        int blockChildren = 0;
        for (const AXElement& kid : kids) {
            if (BlockTraits::of(kid).blockLike() && ++blockChildren > 1) break;
        }
        if (blockChildren > 1) break;
        // A wrapper with blank text leaves the candidate as it was and the climb goes on.
        if (range && TextRange::trimmed(text, Range{0, std::int64_t(text.size())})) {
            auto rect = markerBounds(webArea, *range);
            // A box that cannot be read does not stop the climb; only a measured one that is too
            // large does.
            if (rect && (rect->height() > heightLimit || rect->width() > widthLimit)) break;
            candidate = current;
        }
    }

    LVLog::write([&] {
        return "[NotionDiag] 2. Ancestor Chain (" + std::to_string(chain.size()) + " levels):";
    });
    for (const std::string& line : chain)
        LVLog::write([&] { return line; });

    // The fallback to the hovered element has not passed any page or text test yet, so both follow
    // for whatever was chosen.
    const AXElement chosen = candidate.value_or(hovered);
    if (isNotionPageContainer(chosen)) {
        LVLog::write([] {
            return std::string(
                "[NotionDiag] 3. Rejected blockElement because chosen is Notion page container");
        });
        return std::nullopt;
    }
    // One run answers the question, so the walk stops at the first.
    if (collectSegments(chosen, webArea, true).empty()) {
        LVLog::write([] {
            return std::string(
                "[NotionDiag] 3. Rejected blockElement because chosen has 0 text segments");
        });
        return std::nullopt;
    }
    LVLog::write([&] {
        // Read only for the log: these cost round trips that the search itself never needs.
        const BlockTraits chosenTraits{ax::role(chosen), ax::subrole(chosen), {}};
        std::optional<Rect> bounds;
        if (auto range = elementMarkerRange(webArea, chosen))
            bounds = markerBounds(webArea, *range);
        return "[NotionDiag] 3. Chosen blockElement: role=" + chosenTraits.role +
               ", subrole=" + chosenTraits.subrole +
               ", indepEditable=" + logfmt::boolean(chosenTraits.independentEditable()) +
               ", bounds=" + optionalRectText(bounds);
    });
    return chosen;
}

// Passes no point, so a container with several block children is not resolved by position. If the
// block itself has no range, one is put together from the start of its first run to the end of its
// last.
std::optional<AXTextMarkerRange> AccessibilityReader::blockMarkerRange(const AXElement& webArea,
                                                                       const AXElement& hovered) {
    auto block = blockElement(webArea, hovered, std::nullopt);
    if (!block) return std::nullopt;
    if (auto range = elementMarkerRange(webArea, *block)) return range;
    auto segments = collectStaticTextSegments(*block, webArea);
    if (segments.empty()) return std::nullopt;
    return AXTextMarkerRange{segments.front().startMarker, segments.back().endMarker};
}

// The order of the two offsets does not matter, and both are held inside the text. A surrogate
// pair is two units but one character, so taking the unit difference as a step count would
// overshoot.
std::int64_t AccessibilityReader::characterSteps(const std::u16string& text, std::int64_t from,
                                                 std::int64_t to) {
    const std::int64_t n = std::int64_t(text.size());
    const std::int64_t a = std::clamp<std::int64_t>(std::min(from, to), 0, n);
    const std::int64_t b = std::clamp<std::int64_t>(std::max(from, to), 0, n);
    // Plain ASCII (CR LF aside) is one character per unit; anything else is counted properly.
    const bool plain = std::all_of(text.begin() + a, text.begin() + b,
                                   [](char16_t c) { return c < 0x80 && c != u'\r'; });
    if (plain) return b - a;
    return platform::text().characterCount(text.substr(std::size_t(a), std::size_t(b - a)));
}

// Gives the marker for a block offset, or none when there are no runs or the walk runs out of
// time. The runs must carry the contiguous offsets that collectSegments() assigns.
std::optional<AXTextMarker> AccessibilityReader::marker(
    std::int64_t offset, const std::vector<StaticTextSegment>& segments, const AXElement& webArea,
    const std::vector<KnownMarker>& known) {
    if (segments.empty()) return std::nullopt;
    for (const StaticTextSegment& segment : segments) {
        const std::int64_t length = std::int64_t(segment.text.size());
        // Both ends count as inside, so an offset on the border of two runs goes to the earlier
        // one. With runs of 5 and 7 units, offset 5 gives the end of the first, not the start of
        // the second.
        if (offset < segment.blockOffset || offset > segment.blockOffset + length) continue;
        const std::int64_t i = offset - segment.blockOffset;
        if (i <= 0) return segment.startMarker;
        if (i >= length) return segment.endMarker;

        // Start from the nearest marker whose place in this run is known: its two ends, or one
        // the caller has already found inside it. Same marker, far fewer steps than from an end.
        AXTextMarker from = segment.startMarker;
        std::int64_t at = 0;
        // In a run of 100 units, offset 90 is 90 from the start and 10 from the end; a known
        // marker at 85 is closer still and leaves five units to walk. On a tie the earlier choice
        // stays.
        auto consider = [&](const AXTextMarker& marker, std::int64_t local) {
            if (std::abs(i - local) < std::abs(i - at)) from = marker, at = local;
        };
        consider(segment.endMarker, length);
        for (const KnownMarker& k : known) {
            // Known markers outside this run are of no use here, and its two ends are already
            // considered.
            const std::int64_t local = k.offset - segment.blockOffset;
            if (local > 0 && local < length) consider(k.marker, local);
        }
        if (at == i) return from;

        const bool forward = at < i;
        const std::string_view direction =
            forward ? "AXNextTextMarkerForTextMarker" : "AXPreviousTextMarkerForTextMarker";
        const std::int64_t steps = characterSteps(segment.text, at, i);
        const double deadline = platform::dispatch().uptime() + kMarkerWalkBudget;
        for (std::int64_t step = 0; step < steps; ++step) {
            // A walk cut short by the clock would answer a wrong place: better none.
            if (platform::dispatch().uptime() >= deadline) return std::nullopt;
            auto next = stepMarker(webArea, direction, from);
            // A step that fails or stays put ends the walk with the marker reached so far.
            // sentenceResolution() therefore reads the text between walked markers before it uses
            // them.
            if (!next || *next == from) break;
            from = std::move(*next);
        }
        return from;
    }
    // The runs leave no gap, so getting here means that the offset lies before the first run or
    // after the last, and it is pulled to that end.
    return offset < 0 ? segments.front().startMarker : segments.back().endMarker;
}

}  // namespace lv
