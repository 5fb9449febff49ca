/*
 * Translates between points, text markers, elements and selections on a simulated web page, with
 * offsets in the page's whole text as the common measure. A marker decodes to a position, meaning
 * a text run and an offset in it; its global offset leads to a flow, the block of runs laid out
 * together, and the anchor functions lead back to a run for encoding. These lookups share the
 * ordered lists of runs and flows and the page text, which must agree with each other. An edit
 * changes the runs' texts and then lays the page out again, so global offsets must not be kept
 * across it. Markers carry a run's id instead and can still be decoded.
 */
#include "Platform/Sim/Apps/SimWebArea.hpp"

#include <unicode/brkiter.h>
#include <unicode/unistr.h>
#include <unicode/utext.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>

#include "Platform/Sim/Apps/WebLayout.hpp"

namespace lv::sim {

namespace {

// A marker's bytes: a tag, the static text's node id and the UTF-16 offset, little-endian.
constexpr std::uint8_t kMarkerTag0 = 'W';
constexpr std::uint8_t kMarkerTag1 = 'M';
// Two tag bytes, eight for the id and eight for the offset.
constexpr std::size_t kMarkerSize = 18;

// Zero inside the rectangle, otherwise the gap to its nearest edge or corner: a point 3 to the
// left and 4 above is 5 away.
double distance(const Rect& r, Point p) {
    const double dx = std::max({r.minX() - p.x, 0.0, p.x - r.maxX()});
    const double dy = std::max({r.minY() - p.y, 0.0, p.y - r.maxY()});
    return std::hypot(dx, dy);
}

// Leaves out the hard breaks at the end of a line without going back past its start. A line {10,
// 6} ending in one line feed ends at 15, and a line holding nothing but its break ends where it
// starts.
std::int64_t lineEnd(const WebFlow& flow, const Range& line) {
    std::int64_t e = line.end();
    while (e > line.location && isHardLineSeparator(flow.text[std::size_t(e - 1)]))
        --e;
    return e;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The web area: positions and markers

struct SimWebArea::SentenceCache {
    std::unique_ptr<icu::BreakIterator> iterator;
    // Refers to the flow's own characters without copying them, so the text must stay in place and
    // unchanged while the cache points to it.
    UText text = UTEXT_INITIALIZER;
    // The flow the iterator is set to; null makes sentenceAt open the text again.
    const WebFlow* flow = nullptr;
    ~SentenceCache() { utext_close(&text); }
};

SimWebArea::SimWebArea()
    : SimWebElement("AXWebArea", "", WebKind::block),
      sentences_(std::make_unique<SentenceCache>()) {}

// Defined here because unique_ptr needs the complete SentenceCache to delete it.
SimWebArea::~SimWebArea() = default;

// Must be called when a flow's text changes or the flow goes away. sentenceAt compares only
// addresses, and a new flow may lie where an old one was. The iterator itself is kept for reuse.
void SimWebArea::invalidateSentences() {
    sentences_->flow = nullptr;
}

const std::vector<std::string>& SimWebArea::markerAttributeNames() {
    static const std::vector<std::string> names = {
        "AXTextMarkerForPosition",           "AXNextTextMarkerForTextMarker",
        "AXPreviousTextMarkerForTextMarker", "AXNextLineEndTextMarkerForTextMarker",
        "AXTextMarkerRangeForUIElement",     "AXStringForTextMarkerRange",
        "AXBoundsForTextMarkerRange",        "AXLengthForTextMarkerRange",
        "AXUIElementForTextMarker",          "AXSentenceTextMarkerRangeForTextMarker",
    };
    return names;
}

// Where two runs adjoin, the end of one and the start of the next have the same global offset;
// only the run tells the two positions apart.
std::int64_t SimWebArea::Pos::global() const {
    return run->globalStart_ + offset;
}

// Shifting byte by byte makes the result independent of the machine's byte order. Offset 300 is
// stored as 44, 1 and six zeros from byte 10 on.
AXTextMarker SimWebArea::encode(Pos pos) const {
    AXTextMarker m;
    m.bytes.resize(kMarkerSize);
    m.bytes[0] = kMarkerTag0;
    m.bytes[1] = kMarkerTag1;
    const std::uint64_t id = pos.run->id_;
    const auto offset = static_cast<std::uint64_t>(pos.offset);
    for (int i = 0; i < 8; ++i) {
        m.bytes[std::size_t(2 + i)] = std::uint8_t(id >> (8 * i));
        m.bytes[std::size_t(10 + i)] = std::uint8_t(offset >> (8 * i));
    }
    return m;
}

// The size is checked before a byte is read. The run is looked up by id, so a marker whose run is
// no longer on the page yields nothing.
std::optional<SimWebArea::Pos> SimWebArea::decode(const AXTextMarker& marker) const {
    const auto& b = marker.bytes;
    if (b.size() != kMarkerSize || b[0] != kMarkerTag0 || b[1] != kMarkerTag1) return std::nullopt;
    std::uint64_t id = 0, offset = 0;
    for (int i = 0; i < 8; ++i) {
        id |= std::uint64_t(b[std::size_t(2 + i)]) << (8 * i);
        offset |= std::uint64_t(b[std::size_t(10 + i)]) << (8 * i);
    }
    auto it = runsById_.find(id);
    if (it == runsById_.end()) return std::nullopt;
    const auto signedOffset = static_cast<std::int64_t>(offset);
    // An offset with its top bit set turns negative here and would slip through the min below.
    if (signedOffset < 0) return std::nullopt;
    // A marker kept across an edit that shortened its run stays at the run's end.
    return Pos{it->second,
               std::min<std::int64_t>(signedOffset, std::int64_t(it->second->text_.size()))};
}

// minmax returns references to the two temporary offsets. They are copied into the returned pair
// before the temporaries end, so don't keep the result of minmax in an auto variable here.
std::optional<std::pair<std::int64_t, std::int64_t>> SimWebArea::decodeRange(
    const AXTextMarkerRange& range) const {
    auto a = decode(range.start);
    auto b = decode(range.end);
    if (!a || !b) return std::nullopt;
    // A range given end first means the same text.
    return std::minmax(a->global(), b->global());
}

// Finds the last flow that starts at or before the offset, which needs flows_ to be sorted and not
// empty. With flows at 0, 12 and 30, offset 20 gives the one at 12; an offset before the first
// flow gives the first.
WebFlow* SimWebArea::flowAt(std::int64_t global) const {
    auto it = std::upper_bound(flows_.begin(), flows_.end(), global,
                               [](std::int64_t g, const WebFlow* f) { return g < f->globalStart; });
    return it == flows_.begin() ? flows_.front() : *(it - 1);
}

// At a border between runs this picks the run that starts there, as the start of a range wants.
// With runs at 0 and 5, offset 5 gives the second run at 0, while anchorBefore gives the first run
// at 5. An offset past the flow's text is held at the end of its last run.
SimWebArea::Pos SimWebArea::anchorAfter(std::int64_t global) const {
    const WebFlow& f = *flowAt(global);
    const std::int64_t k = std::clamp<std::int64_t>(global - f.globalStart, 0, f.length());
    if (k >= f.length()) return Pos{f.runs.back(), std::int64_t(f.runs.back()->text_.size())};
    auto it =
        std::upper_bound(f.runs.begin(), f.runs.end(), k,
                         [](std::int64_t v, const SimStaticText* r) { return v < r->flowOffset_; });
    SimStaticText* run = *(it - 1);
    return Pos{run, k - run->flowOffset_};
}

// Picks the run that ends at the offset, as range ends and typed text want. The first run starts
// at 0 and k is above 0 at the search, so there is a run to step back to.
SimWebArea::Pos SimWebArea::anchorBefore(std::int64_t global) const {
    const WebFlow& f = *flowAt(global);
    const std::int64_t k = std::clamp<std::int64_t>(global - f.globalStart, 0, f.length());
    if (k <= 0) return Pos{f.runs.front(), 0};
    auto it =
        std::lower_bound(f.runs.begin(), f.runs.end(), k,
                         [](const SimStaticText* r, std::int64_t v) { return r->flowOffset_ < v; });
    SimStaticText* run = *(it - 1);
    return Pos{run, k - run->flowOffset_};
}

// At an element's border the anchor may land in a neighbouring run with the same offset; this
// pulls it back to the element's first or last run. The element must hold at least one run.
SimWebArea::Pos SimWebArea::anchorWithin(std::int64_t global, const SimWebElement& element,
                                         bool after) const {
    Pos p = after ? anchorAfter(global) : anchorBefore(global);
    if (p.run->runIndex_ < element.runBegin_) return Pos{runs_[element.runBegin_], 0};
    if (p.run->runIndex_ >= element.runEnd_) {
        SimStaticText* last = runs_[element.runEnd_ - 1];
        return Pos{last, std::int64_t(last->text_.size())};
    }
    return p;
}

std::optional<SimWebArea::Pos> SimWebArea::positionForPoint(Point point) {
    if (runs_.empty()) return std::nullopt;
    // With the fault set, the fixed point replaces the one asked for, so queries for different
    // points give the same marker.
    const Point p = webFaults.markerSnapPoint.value_or(point);
    if (!frame.contains(p)) return std::nullopt;
    auto hit = hitTest(p);
    if (auto* run = dynamic_cast<SimStaticText*>(hit.get()); run && run->flow_) {
        const std::int64_t len = std::int64_t(run->text_.size());
        if (len == 0) return Pos{run, 0};
        const WebFlow& f = *run->flow_;
        std::int64_t i = f.layout->indexAt(Point{p.x - f.origin.x, p.y - f.origin.y});
        // The layout spans the whole flow, so its index may fall in a neighbouring run. A run at
        // 10 with 4 units allows 10 to 13; the end, 14, is not a character of the run.
        i = std::clamp<std::int64_t>(i, run->flowOffset_, run->flowOffset_ + len - 1);
        // A browser's marker never points inside a character.
        return Pos{run, clusterStart(run->text_, i - run->flowOffset_)};
    }
    // Off the text: the nearest character of the nearest flow within the element hit.
    std::size_t begin = 0, end = runs_.size();
    // The search narrows to the element that was hit only if it holds text. Otherwise, or when the
    // page itself was hit, all runs stay in scope.
    if (auto* scope = dynamic_cast<SimWebElement*>(hit.get());
        scope && scope != this && scope->runEnd_ > scope->runBegin_)
        begin = scope->runBegin_, end = scope->runEnd_;
    WebFlow* best = nullptr;
    double bestDistance = std::numeric_limits<double>::infinity();
    for (WebFlow* f : flows_) {
        // Skips a flow only when it lies wholly outside the scope; one that is partly inside still
        // counts.
        if (f->runs.back()->runIndex_ < begin || f->runs.front()->runIndex_ >= end) continue;
        const double d = distance(f->rect(), p);
        // The strict comparison lets the earlier of two equally near flows win.
        if (d < bestDistance) best = f, bestDistance = d;
    }
    if (!best) return std::nullopt;
    if (best->length() == 0) return Pos{best->runs.front(), 0};
    const std::int64_t i = best->layout->indexAt(Point{p.x - best->origin.x, p.y - best->origin.y});
    Pos pos = anchorAfter(best->globalStart + i);
    pos.offset = clusterStart(pos.run->text_, pos.offset);
    return pos;
}

std::optional<SimWebArea::Pos> SimWebArea::nextPosition(Pos pos) const {
    // One grapheme cluster of the run's text; from the run's end, into the next run (or over the
    // line feed between two blocks).
    const std::u16string& text = pos.run->text_;
    if (pos.offset < std::int64_t(text.size())) return Pos{pos.run, clusterAfter(text, pos.offset)};
    const std::int64_t g = pos.global();
    if (g >= std::int64_t(docText_.size())) return std::nullopt;
    // The run is used up, so the step goes by global offset. Inside a block this lands one unit
    // into the next run; over the line feed between blocks it lands at offset 0 of the next block.
    Pos next = anchorBefore(g + 1);
    // One unit in may be the middle of a character, so the offset moves to the end of the cluster
    // that contains it: before a surrogate pair, 1 becomes 2.
    if (next.run != pos.run && next.offset > 0)
        next.offset = clusterAfter(next.run->text_, next.offset - 1);
    return next;
}

// Mirrors nextPosition. From the start of a run, g - 1 is the last unit of the run before, and the
// offset then moves back to the start of that unit's cluster. Over the line feed between blocks it
// lands at the run's end and needs no adjusting.
std::optional<SimWebArea::Pos> SimWebArea::previousPosition(Pos pos) const {
    if (pos.offset > 0) return Pos{pos.run, clusterBefore(pos.run->text_, pos.offset)};
    const std::int64_t g = pos.global();
    if (g <= 0) return std::nullopt;
    Pos previous = anchorAfter(g - 1);
    const std::int64_t n = std::int64_t(previous.run->text_.size());
    if (previous.run != pos.run && previous.offset < n)
        previous.offset = clusterBefore(previous.run->text_, previous.offset + 1);
    return previous;
}

std::optional<SimWebArea::Pos> SimWebArea::nextLineEnd(Pos pos) const {
    // The end of the first line that ends after the position (its hard break left out), in
    // this block or, from a block's last line end, in the next one.
    const std::int64_t g = pos.global();
    const WebFlow* f = pos.run->flow_;
    const std::int64_t k = std::min(g - f->globalStart, f->length());
    const auto& lines = f->layout->lines();
    const std::size_t first = std::size_t(f->layout->lineForIndex(k));
    if (first < lines.size() && lines[first].location == k) {
        // A position at a soft wrap is both the end of one line and the start of the next, and
        // one on an empty line is its own line end: the browser answers the position itself.
        const bool softWrap = first > 0 && !isHardLineSeparator(f->text[std::size_t(k - 1)]);
        const bool emptyLine = lineEnd(*f, lines[first]) == k;
        if (softWrap || emptyLine) return pos;
    }
    // Looks for an end strictly after the position. In a block with the lines {0, 8}, wrapped
    // softly, and {8, 7}, ended by a line feed, position 3 gives 8 and position 10 gives 14.
    for (std::size_t l = first; l < lines.size(); ++l) {
        const std::int64_t e = lineEnd(*f, lines[l]);
        if (e > k) return anchorBefore(f->globalStart + e);
    }
    auto it = std::find(flows_.begin(), flows_.end(), f);
    if (it == flows_.end() || it + 1 == flows_.end()) return std::nullopt;
    const WebFlow* next = *(it + 1);
    // The first line of the next block counts even if it is empty; the answer is then that block's
    // start.
    return anchorBefore(next->globalStart + lineEnd(*next, next->layout->lines().front()));
}

// The result is a pair of global offsets, although the iterator works with offsets in the block's
// text. An empty block gives an empty sentence at the position.
std::optional<std::pair<std::int64_t, std::int64_t>> SimWebArea::sentenceAt(Pos pos) {
    // ICU's sentence rules over the text of the position's block; with sentencesWithinRuns
    // the sentence is cut at the borders of the position's run, as some browsers do.
    const WebFlow* f = pos.run->flow_;
    const std::int64_t n = f->length();
    const std::int64_t g = pos.global();
    if (n == 0) return std::make_pair(g, g);
    auto& cache = *sentences_;
    UErrorCode status = U_ZERO_ERROR;
    if (!cache.iterator) {
        cache.iterator.reset(
            icu::BreakIterator::createSentenceInstance(icu::Locale::getRoot(), status));
        if (U_FAILURE(status) || !cache.iterator) return std::nullopt;
    }
    // The text is opened again only for another flow. The flow is noted after both calls have
    // succeeded, so a failure makes the next query try again.
    if (cache.flow != f) {
        utext_openUChars(&cache.text, f->text.data(), n, &status);
        if (U_FAILURE(status)) return std::nullopt;
        cache.iterator->setText(&cache.text, status);
        if (U_FAILURE(status)) return std::nullopt;
        cache.flow = f;
    }
    std::int64_t lo = 0, hi = n;
    const std::int64_t runLength = std::int64_t(pos.run->text_.size());
    if (webFaults.sentencesWithinRuns && runLength > 0)
        lo = pos.run->flowOffset_, hi = pos.run->flowOffset_ + runLength;
    // The upper limit of hi - 1 makes a position at the end of the text belong to the last
    // sentence. Both ways of setting lo and hi leave at least one unit between them.
    const std::int64_t index = std::clamp<std::int64_t>(g - f->globalStart, lo, hi - 1);
    // Takes the first boundary after the index, then the boundary before that one. In "One. Two."
    // index 5 gives end 9 and start 5.
    std::int32_t end = cache.iterator->following(std::int32_t(index));
    if (end == icu::BreakIterator::DONE) end = std::int32_t(n);
    std::int32_t start = cache.iterator->preceding(end);
    if (start == icu::BreakIterator::DONE) start = 0;
    // With the run's borders as limits, a sentence from 0 to 20 seen from a run at 6 to 11 comes
    // out as 6 to 11.
    const std::int64_t a = std::max<std::int64_t>(start, lo);
    const std::int64_t b = std::min<std::int64_t>(end, hi);
    return std::make_pair(f->globalStart + a, f->globalStart + b);
}

std::int64_t SimWebArea::sentenceEndOverBlankLines(std::int64_t start, std::int64_t end) {
    // Text that ends no sentence before a blank line (a <br> closing a block, or two line feeds
    // in preformatted text) runs on into the next paragraph, as a browser's sentence iterator
    // over the page text does; its text then holds the blank line.
    const std::int64_t n = std::int64_t(docText_.size());
    auto isBreak = [&](std::int64_t i) { return isHardLineSeparator(docText_[std::size_t(i)]); };
    // Joins at most eight further sentences, which bounds the work on a page of many unended
    // paragraphs.
    for (int hop = 0; hop < 8; ++hop) {
        // A blank line shows as a break on each side of the end. Take the letter a, two line feeds
        // and the letter b, with the sentence at 0 to 2: units 1 and 2 are breaks, a ends no
        // sentence, and the end moves to 4.
        if (end <= start || end >= n || !isBreak(end - 1) || !isBreak(end)) break;
        std::int64_t last = end - 1;
        while (last > start && (isBreak(last) || docText_[std::size_t(last)] == u' '))
            --last;
        const std::u16string_view terminators = u".?!\u2026";
        if (terminators.find(docText_[std::size_t(last)]) != std::u16string_view::npos) break;
        std::int64_t next = end;
        while (next < n && isBreak(next))
            ++next;
        if (next >= n) break;
        auto following = sentenceAt(anchorAfter(next));
        // Stops unless the end moves forward, so each further round makes progress.
        if (!following || following->second <= end) break;
        end = following->second;
    }
    return end;
}

// Run indices mean something only within their own page's list of runs, so callers check this
// before they use an element's indices.
bool SimWebArea::owns(const SimElement& element) const {
    auto* w = dynamic_cast<const SimWebElement*>(&element);
    return w && w->area_.lock().get() == this;
}

std::optional<AXTextMarkerRange> SimWebArea::rangeForElement(const SimElement* element) const {
    if (!element || runs_.empty() || webFaults.withoutMarkerRange.count(element))
        return std::nullopt;
    if (!owns(*element)) return std::nullopt;
    // The static cast relies on owns(), which has just confirmed the type.
    auto* w = static_cast<const SimWebElement*>(element);
    // An element without text has an empty run range and so no first or last run to mark.
    if (w->runEnd_ <= w->runBegin_ || w->runEnd_ > runs_.size()) return std::nullopt;
    SimStaticText* last = runs_[w->runEnd_ - 1];
    return AXTextMarkerRange{encode(Pos{runs_[w->runBegin_], 0}),
                             encode(Pos{last, std::int64_t(last->text_.size())})};
}

// Gives a box of no width at the left of the character's box. The index may equal the flow's
// length, for a caret after the last character. A page without text answers its own corner with
// the height of one line.
Rect SimWebArea::caretBox(std::int64_t global) const {
    if (flows_.empty())
        return Rect(frame.origin,
                    Size{0, TextLayout::lineHeightOf(root_ ? root_->style : TextStyle{})});
    const WebFlow& f = *flowAt(global);
    const std::int64_t k = std::clamp<std::int64_t>(global - f.globalStart, 0, f.length());
    const Rect b = f.boxOf(k);
    return Rect(b.origin.x, b.origin.y, 0, b.height());
}

// Unites the boxes of the part of the range in each flow. A range from 8 to 20 over a flow at 0
// with 10 units and one at 11 with 15 takes 8 to 10 of the first and 0 to 9 of the second. A range
// that covers only the line feed between two blocks finds no box and falls back to the caret's.
Rect SimWebArea::trueBounds(std::int64_t start, std::int64_t end) const {
    if (flows_.empty() || start >= end) return caretBox(start);
    std::optional<Rect> result;
    auto it = std::find(flows_.begin(), flows_.end(), flowAt(start));
    for (; it != flows_.end() && (*it)->globalStart < end; ++it) {
        const WebFlow& f = **it;
        const std::int64_t a = std::max(start, f.globalStart) - f.globalStart;
        const std::int64_t b = std::min(end, f.globalStart + f.length()) - f.globalStart;
        if (a >= b) continue;
        if (auto r = f.span(a, b)) result = result ? result->unionWith(*r) : *r;
    }
    return result.value_or(caretBox(start));
}

// The first override in the list that matches decides the answer; the layout answers when none
// does.
std::optional<Rect> SimWebArea::boundsForRange(std::int64_t start, std::int64_t end) const {
    for (const BoundsOverride& o : webFaults.boundsOverrides) {
        // An override that names no text applies to the whole page.
        std::int64_t t0 = 0, t1 = std::int64_t(docText_.size());
        if (o.text) {
            if (!owns(*o.text)) continue;
            const std::int64_t n = std::int64_t(o.text->text_.size());
            const Range r = o.range.value_or(Range{0, n});
            t0 = o.text->globalStart_ + std::clamp<std::int64_t>(r.location, 0, n);
            t1 = o.text->globalStart_ + std::clamp<std::int64_t>(r.end(), 0, n);
        }
        // A range must share at least one unit with the target, while a caret counts at both of
        // its ends. A target from 5 to 9 is touched by 8 to 12 and by a caret at 9, but not by 9
        // to 12.
        const bool touches = start < end ? (start < t1 && end > t0) : (t0 <= start && start <= t1);
        if (!touches || (o.exactRange && (start != t0 || end != t1))) continue;
        switch (o.kind) {
            case BoundsOverride::Kind::noValue:
                return std::nullopt;
            case BoundsOverride::Kind::nullRect:
                return Rect::null();
            case BoundsOverride::Kind::infinite:
                return Rect::infinite();
            case BoundsOverride::Kind::pageSized:
                return frame;
            // Keeps the range's real size, so only its place is false.
            case BoundsOverride::Kind::offScreen: {
                const Rect t = trueBounds(start, end);
                return Rect(-10000, -10000, t.width(), t.height());
            }
            case BoundsOverride::Kind::zero:
                return Rect();
            case BoundsOverride::Kind::rect:
                return o.rect;
        }
    }
    return trueBounds(start, end);
}

// While a text field of this page has the focus and holds a run, its selection stands for the
// page's. The callers read its first run without further checks, so the test for an empty run
// range must stay.
std::shared_ptr<SimWebElement> SimWebArea::selectingField() const {
    auto field = focusedElement();
    if (field && field->isTextEntry() && owns(*field) && field->runEnd_ > field->runBegin_ &&
        field->runEnd_ <= runs_.size())
        return field;
    return nullptr;
}

// The field counts from its own start, the result from the page's: a selection {3, 4} in a field
// of 10 units at 40 gives 43 to 47. Parts beyond the value are cut off.
std::pair<std::int64_t, std::int64_t> SimWebArea::fieldSelection(const SimWebElement& field) const {
    const std::int64_t n = std::int64_t(field.value().size());
    const std::int64_t base = runs_[field.runBegin_]->globalStart_;
    const std::int64_t a = base + std::clamp<std::int64_t>(field.selectedRange.location, 0, n);
    const std::int64_t b =
        a + std::clamp<std::int64_t>(field.selectedRange.length, 0, base + n - a);
    return {a, b};
}

std::optional<std::pair<std::int64_t, std::int64_t>> SimWebArea::selectedSpan() const {
    if (auto field = selectingField()) return fieldSelection(*field);
    if (!docSelection_) return std::nullopt;
    // The stored positions can outlive an edit that shortened the text, so they are limited to its
    // present length.
    const std::int64_t n = std::int64_t(docText_.size());
    return std::make_pair(std::clamp<std::int64_t>(docSelection_->first.global(), 0, n),
                          std::clamp<std::int64_t>(docSelection_->second.global(), 0, n));
}

// The start prefers the run after a border and the end the run before it, so the range fits
// closely around the selected text. A caret uses one marker for both ends; otherwise they could
// name different runs.
std::optional<AXTextMarkerRange> SimWebArea::selectedMarkerRange() const {
    if (auto field = selectingField()) {
        const auto [a, b] = fieldSelection(*field);
        if (a == b) {
            const AXTextMarker caret = encode(anchorWithin(a, *field, false));
            return AXTextMarkerRange{caret, caret};
        }
        return AXTextMarkerRange{encode(anchorWithin(a, *field, true)),
                                 encode(anchorWithin(b, *field, false))};
    }
    if (docSelection_)
        return AXTextMarkerRange{encode(docSelection_->first), encode(docSelection_->second)};
    return std::nullopt;
}

// Climbs from the first run towards the page and returns the nearest text entry that holds the
// whole run range. If the range ends outside one field, the climb goes on to the elements around
// it.
std::shared_ptr<SimWebElement> SimWebArea::editableFieldFor(std::size_t runBegin,
                                                            std::size_t runEnd) const {
    for (auto e = runs_[runBegin]->parentElement(); e; e = e->parentElement()) {
        auto w = std::dynamic_pointer_cast<SimWebElement>(e);
        if (!w || w.get() == this) break;
        if (w->isTextEntry() && w->runBegin_ <= runBegin && runEnd <= w->runEnd_) return w;
    }
    return nullptr;
}

bool SimWebArea::setSelectedMarkerRange(const AXTextMarkerRange& range) {
    auto a = decode(range.start);
    auto b = decode(range.end);
    if (!a || !b) return false;
    // Ordered by global offset, so a range given end first selects the same text.
    if (b->global() < a->global()) std::swap(a, b);
    docSelection_ = std::make_pair(*a, *b);
    // The end index is exclusive, hence the + 1. Inside a field the selection is stored relative
    // to the field's start, so markers at 43 and 47 in a field at 40 give {3, 4}, and the focus is
    // left as it is.
    if (auto field = editableFieldFor(a->run->runIndex_, b->run->runIndex_ + 1)) {
        const std::int64_t base = runs_[field->runBegin_]->globalStart_;
        field->selectedRange = Range{a->global() - base, b->global() - a->global()};
        return true;
    }
    // A selection placed outside the focused field takes the focus to the page, as clicking
    // there would.
    if (auto focused = focusedElement(); focused && focused->isTextEntry())
        focus(std::static_pointer_cast<SimWebElement>(shared_from_this()));
    return true;
}

bool SimWebArea::replaceText(SimWebElement& field, Range range, std::u16string text) {
    // A field without a run has nowhere to put the text.
    if (field.runEnd_ <= field.runBegin_ || field.runEnd_ > runs_.size()) return false;
    const std::int64_t n = std::int64_t(field.value().size());
    const std::int64_t loc = std::clamp<std::int64_t>(range.location, 0, n);
    const std::int64_t len = std::clamp<std::int64_t>(range.length, 0, n - loc);
    // Each break becomes one space, so the text keeps its length and the field its single line.
    if (field.kind == WebKind::textField)
        std::replace_if(text.begin(), text.end(), isHardLineSeparator, u' ');
    const std::int64_t base = runs_[field.runBegin_]->globalStart_;
    const std::int64_t g0 = base + loc, g1 = g0 + len;
    // Typing at the border of two runs extends the run before, as a browser's editor does.
    const Pos insertAt = anchorWithin(g0, field, false);
    // Cuts from each run its share of the range: replacing 3 to 8 over runs at 0 to 5 and 5 to 10
    // erases two units of the first and three of the second. Emptied runs stay in the list, so
    // indices and insertAt remain valid.
    for (std::size_t i = field.runEnd_; i-- > field.runBegin_;) {
        SimStaticText* run = runs_[i];
        const std::int64_t rs = run->globalStart_, re = rs + std::int64_t(run->text_.size());
        const std::int64_t a = std::max(g0, rs), b = std::min(g1, re);
        if (a < b) run->text_.erase(std::size_t(a - rs), std::size_t(b - a));
    }
    // The offset found before the erasing still holds, since whatever was removed from this run
    // lay at or after it.
    insertAt.run->text_.insert(std::size_t(insertAt.offset), text);
    // Counted from the field's start, so it stays right when the layout gives the runs new global
    // offsets.
    const Range caret{loc + std::int64_t(text.size()), 0};
    // Until this runs, the flows and the page text still describe the old content.
    relayout();
    field.selectedRange = caret;
    return true;
}

}  // namespace lv::sim
