#pragma once

#include <sys/types.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "Accessibility/SelectionUnit.hpp"
#include "Accessibility/SentenceResolution.hpp"
#include "Accessibility/StaticTextSegment.hpp"
#include "Accessibility/TextTarget.hpp"
#include "Platform/Accessibility.hpp"
#include "Platform/Text.hpp"

namespace lv {

// Reads text out of other applications through the accessibility interface. Entered from the
// main thread and from the worker queue at once: the web-area cache and the prepared browser
// process sit behind one lock that is never held across an accessibility call.
class AccessibilityReader {
public:
    class TargetLookupResult {
    public:
        enum class Kind { found, emptySpace, unsupported };
        static TargetLookupResult found(TextTarget target) {
            return TargetLookupResult(Kind::found, std::move(target));
        }
        static TargetLookupResult emptySpace() { return TargetLookupResult(Kind::emptySpace, {}); }
        static TargetLookupResult unsupported() {
            return TargetLookupResult(Kind::unsupported, {});
        }
        Kind kind() const { return kind_; }
        const std::optional<TextTarget>& target() const { return target_; }

    private:
        TargetLookupResult(Kind k, std::optional<TextTarget> t) : kind_(k), target_(std::move(t)) {}
        Kind kind_;
        std::optional<TextTarget> target_;
    };

    AccessibilityReader();

    // The text under a global point in the given process (none: the frontmost application).
    TargetLookupResult targetLookup(Point point, const SelectionUnit& unit,
                                    std::optional<pid_t> appPID);
    std::optional<TextTarget> target(Point point, const SelectionUnit& unit,
                                     std::optional<pid_t> appPID);

    // Switches on the accessibility tree of a Chromium-family process, once per process in a row.
    void prepare(pid_t appPID, const std::optional<std::string>& bundleIdentifier);
    static bool isChromiumBundleID(std::string_view bundleIdentifier);
    static platform::SentenceTokenizer& sentenceTokenizer();
    // The screen that whole-page size checks measure against: the main screen, else the first
    // screen, else a common laptop size.
    static Rect referenceScreenFrame();

    // Generic read of one ordinary text element.
    std::optional<TextTarget> read(const platform::AXElement& element, Point point,
                                   const SelectionUnit& unit);
    std::optional<Rect> bounds(const platform::AXElement& element, Range range);
    std::optional<Rect> elementBounds(const platform::AXElement& element);
    std::optional<Rect> enclosingViewportBounds(const platform::AXElement& element);
    std::optional<platform::AXElement> editableWebArea(const platform::AXElement& element,
                                                       pid_t pid);
    bool canReplaceText(const platform::AXElement& element);
    bool canReplaceText(const platform::AXElement& element, const std::string& role);

    // The web area found last and its process, read and written as one pair.
    std::pair<std::optional<platform::AXElement>, pid_t> cachedWebArea() const;
    void setCachedWebArea(std::optional<platform::AXElement> webArea, pid_t pid);
    std::optional<pid_t> preparedChromePID() const;

    // Editability and the text caret, asked on the main thread before a paste.
    bool focusedEditable(pid_t appPID);
    bool isEditableElement(Point point, pid_t appPID);
    std::optional<Rect> caretPosition(pid_t appPID, std::optional<Point> mousePoint);

    // The web-area strategy for Chromium-family applications. Without a target, isWebArea tells
    // whether a web area held the point (and the generic read must not run).
    struct ChromiumTargetResult {
        std::optional<TextTarget> target;
        bool isWebArea = false;
    };
    ChromiumTargetResult chromiumTarget(const platform::AXElement& hit, Point point,
                                        const SelectionUnit& unit);

    // --- Internals of the web-area code, public so that tests can reach them. ---

    // Marker geometry.
    std::optional<Rect> markerBounds(const platform::AXElement& webArea,
                                     const platform::AXTextMarkerRange& range);
    std::optional<platform::AXTextMarker> markerFromStaticText(const platform::AXElement& hovered,
                                                               const platform::AXElement& webArea,
                                                               Point point);
    std::vector<Rect> lineRects(const platform::AXTextMarkerRange& selection,
                                const std::u16string& text, const platform::AXElement& webArea);
    std::optional<std::u16string> markerText(const platform::AXElement& webArea,
                                             const platform::AXTextMarkerRange& range);

    // Sentence rectangles.
    std::vector<Rect> boundsForSentence(const SentenceResolution& resolution,
                                        const platform::AXElement& webArea);

    // Web blocks.
    std::optional<platform::AXElement> blockElement(const platform::AXElement& webArea,
                                                    const platform::AXElement& hovered,
                                                    std::optional<Point> point);
    std::vector<StaticTextSegment> collectStaticTextSegments(const platform::AXElement& root,
                                                             const platform::AXElement& webArea);
    std::optional<platform::AXTextMarkerRange> blockMarkerRange(const platform::AXElement& webArea,
                                                                const platform::AXElement& hovered);
    // A marker whose offset in the block text is already known, strictly inside its run: a
    // marker walk in that run may start from it instead of from one of the run's ends.
    struct KnownMarker {
        platform::AXTextMarker marker;
        std::int64_t offset = 0;
    };
    std::optional<platform::AXTextMarker> marker(std::int64_t offset,
                                                 const std::vector<StaticTextSegment>& segments,
                                                 const platform::AXElement& webArea,
                                                 const std::vector<KnownMarker>& known = {});
    // The marker steps between two offsets of a run's text: a browser's marker moves by one
    // user-perceived character (grapheme cluster), not by one UTF-16 unit.
    static std::int64_t characterSteps(const std::u16string& text, std::int64_t from,
                                       std::int64_t to);
    static bool isSemanticBlockElement(const platform::AXElement& element);
    static bool isIndependentEditableBlock(const platform::AXElement& element);
    static bool isNotionBlock(const platform::AXElement& element);
    static bool isNotionPageContainer(const platform::AXElement& element);

    // Web sentences.
    std::optional<SentenceResolution> sentenceResolution(const platform::AXElement& webArea,
                                                         const platform::AXTextMarker& marker,
                                                         const platform::AXElement& element,
                                                         std::optional<Point> point,
                                                         std::int64_t count);
    std::optional<platform::AXTextMarkerRange> sentenceRange(const platform::AXElement& webArea,
                                                             const platform::AXTextMarker& marker,
                                                             const platform::AXElement& element,
                                                             std::optional<Point> point,
                                                             std::int64_t count);
    platform::AXTextMarkerRange expandSentenceMarkerRange(
        const platform::AXElement& webArea, const platform::AXTextMarkerRange& initial,
        const std::optional<platform::AXTextMarkerRange>& blockBoundary);
    static bool isSentenceTerminator(const std::u16string& text);
    static std::vector<std::u16string> sentenceSegments(const std::u16string& text);

    // The time-out of every accessibility message the reader sends, in seconds: an application
    // that hangs costs at most this much per call.
    static constexpr float messagingTimeout = 0.15f;

    // A web selection higher than this is never one line and is always walked line by line.
    static constexpr double oneLineHeight = 38;
    // Whether the web range whose box is `box` lies on one line: no higher than `oneLineHeight`
    // and under one and a half times the height of its first character's line (two lines of
    // small text fit in 38 pt). Two calls; a first character that cannot be measured leaves the
    // box as one line.
    bool liesOnOneLine(const platform::AXElement& webArea,
                       const platform::AXTextMarkerRange& range, const Rect& box);

    // The tag of the step at which the last cut stopped.
    std::string cutFailureReason;

    // Cuts exactly the target's text out of its editable field, proving each step before the
    // next; false leaves the step reached in cutFailureReason. stillValid is asked along the way
    // and last just before Command-X goes out.
    bool cut(const TextTarget& target, const std::function<bool()>& stillValid);
    // Whether the target's element, or in a web area the editor around it, holds the focus of
    // the application element `app`.
    bool focused(const platform::AXElement& app, const TextTarget& target);
    // Whether `element` is `container` or lies inside it, looking no higher than `webArea`.
    bool isWithin(const platform::AXElement& element, const platform::AXElement& container,
                  const std::optional<platform::AXElement>& webArea);
    static bool sameRange(const std::optional<platform::AXValue>& value, Range range);

private:
    bool isPDFContent(const platform::AXElement& hit, const std::string& hitRole);
    // The index that `point` answers in `element`, clamped into a text of `length` units.
    std::optional<Range> rangeForPosition(const platform::AXElement& element, Point point,
                                          std::int64_t length);
    std::optional<Range> readRange(const platform::AXElement& element, const std::u16string& value,
                                   Range pointRaw, const SelectionUnit& unit);
    std::optional<std::vector<Rect>> elementLineRects(const platform::AXElement& element,
                                                      Range range);

    platform::AXElement system_;
    mutable std::mutex stateLock_;
    std::optional<pid_t> preparedChromePID_;
    std::optional<platform::AXElement> cachedWebArea_;
    pid_t cachedWebAreaPID_ = 0;
};

using TargetLookupResult = AccessibilityReader::TargetLookupResult;

}  // namespace lv
