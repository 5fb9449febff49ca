/*
 * Turns wheel steps into a growing or shrinking span of sentences. The first stepSentence call
 * stores the starting target as count 1 and fixes the anchor; later calls answer from the cache
 * where they can and ask the reader only for a count not yet seen. Each change of selection goes
 * through select, which sets the count, draws and gives haptic feedback. The state lasts until
 * reset, so reset has to run before an unrelated expansion, or the old anchor and cache would be
 * used for it.
 */
#include "Features/Selection/ScrollExpansionManager.hpp"

#include <string>

#include "Core/LVLog.hpp"
#include "Core/PreferencesManager.hpp"
#include "Core/Utf16.hpp"
#include "Platform/Platform.hpp"
#include "UI/Overlay/Overlay.hpp"

namespace lv {

namespace {
constexpr double kScrollDirectionRecheck = 5.0;

// The length of a text without its surrounding blanks, in characters as a person counts them.
std::int64_t trimmedLength(const std::u16string& text) {
    auto& t = platform::text();
    std::size_t begin = 0, end = text.size();
    while (begin < end && t.isBlank(text[begin]))
        ++begin;
    while (end > begin && t.isBlank(text[end - 1]))
        --end;
    // For a text of blanks alone begin has met end, and an empty string is counted.
    return t.characterCount(text.substr(begin, end - begin));
}
}  // namespace

// Process 421 with the text "Hi" gives "421:Hi". The place is not part of the key, so equal texts
// in one process share it.
std::string selectionKey(const TextTarget& target) {
    return std::to_string(target.pid) + ":" + toUtf8(target.text);
}

ScrollExpansionManager::ScrollExpansionManager() : lastNaturalScrollCheck(kDistantPast) {}

void ScrollExpansionManager::reset() {
    isExpanding = false;
    // An empty cache is what tells stepSentence that a new expansion begins. The scroll direction
    // fields are left alone, since they describe a system setting and not this expansion.
    sentenceCache.clear();
    sentenceCount = 1;
    anchorPoint.reset();
    accumulatedDeltaY = 0;
    maxSentenceCount.reset();
}

bool ScrollExpansionManager::isNaturalScrolling() {
    const double now = platform::dispatch().uptime();
    if (now - lastNaturalScrollCheck <= kScrollDirectionRecheck) return cachedNaturalScrolling;
    lastNaturalScrollCheck = now;
    // A missing setting, or one that is neither a boolean nor an integer, counts as natural.
    bool natural = true;
    if (auto value = platform::defaults().globalObject(DefaultsKey::swipeScrollDirection)) {
        if (const bool* b = value->get<bool>())
            natural = *b;
        else if (const std::int64_t* i = value->get<std::int64_t>())
            natural = *i != 0;
    }
    cachedNaturalScrolling = natural;
    return natural;
}

std::optional<TextTarget> ScrollExpansionManager::stepSentence(
    bool down, Point at, Point fallbackPoint, const std::optional<TextTarget>& currentTarget,
    std::optional<pid_t> frontPID, AccessibilityReader& reader, ActionMode currentMode,
    Overlay& overlay) {
    std::optional<TextTarget> base = currentTarget;
    // Without a current target the step continues from the one cached for the present count; right
    // after a reset there is none, and the step answers nothing.
    if (!base) {
        auto cached = sentenceCache.find(sentenceCount);
        if (cached == sentenceCache.end()) return std::nullopt;
        base = cached->second;
    }
    if (sentenceCache.empty()) {
        sentenceCache.insert_or_assign(1, *base);
        sentenceCount = 1;
    }
    if (!anchorPoint) {
        // (0, 0) and (-1, -1) mean that no hover tick has placed the pointer yet.
        const bool unknown = fallbackPoint == Point{0, 0} || fallbackPoint == Point{-1, -1};
        anchorPoint = unknown ? at : fallbackPoint;
    }

    if (!down) {
        // Shrinking lifts the lock on growth. Locked at 3, a step up goes to 2; the next step down
        // takes 3 from the cache, and one more asks the reader for 4 again.
        maxSentenceCount.reset();
        if (sentenceCount >= 2) {
            auto cached = sentenceCache.find(sentenceCount - 1);
            if (cached != sentenceCache.end()) {
                const TextTarget shrunk = cached->second;
                select(sentenceCount - 1, shrunk, currentMode, overlay);
                return shrunk;
            }
        }
        return currentTarget;
    }

    // At the known end further steps down return here, without another lookup.
    if (maxSentenceCount && sentenceCount >= *maxSentenceCount) return currentTarget;
    const std::int64_t n = sentenceCount + 1;
    if (auto cached = sentenceCache.find(n); cached != sentenceCache.end()) {
        const TextTarget grown = cached->second;
        select(n, grown, currentMode, overlay);
        return grown;
    }
    const auto result = reader.targetLookup(*anchorPoint, SelectionUnit::sentenceSpan(n), frontPID);
    const auto& found = result.target();
    if (!found) {
        LVLog::write([count = sentenceCount] {
            return "[stepSentenceByWheel] End boundary reached (reader.target returned nil): "
                   "locking max=" +
                   std::to_string(count);
        });
        maxSentenceCount = sentenceCount;
        return currentTarget;
    }
    // A longer span asked for at the end of the text may bring back the same sentences, perhaps
    // with an extra blank. Comparing trimmed lengths treats "Hi. " after "Hi." as no growth, 3
    // against 3. A target without rectangles is refused too, as there would be nothing to
    // highlight.
    if (trimmedLength(found->text) > trimmedLength(base->text) && !found->rects.empty()) {
        sentenceCache.insert_or_assign(n, *found);
        select(n, *found, currentMode, overlay);
        return found;
    }
    LVLog::write([count = sentenceCount] {
        return "[stepSentenceByWheel] End boundary reached (no more text): locking max=" +
               std::to_string(count);
    });
    maxSentenceCount = sentenceCount;
    return currentTarget;
}

// The target must already be cached under count: the cached paths read it from there, and the
// lookup path inserts it first. A later step without a current target relies on finding that
// entry.
void ScrollExpansionManager::select(std::int64_t count, const TextTarget& target, ActionMode mode,
                                    Overlay& overlay) {
    sentenceCount = count;
    // The cut colour only where a cut can happen, settled before the grown selection is first
    // drawn: the hover loop would recolour it at its next tick, a flash of red too late.
    overlay.show(target.rects, selectionKey(target),
                 mode == ActionMode::cut && target.isEditable ? ActionMode::cut : ActionMode::copy);
    platform::haptics().performFeedbackPattern(platform::HapticPattern::alignment,
                                               platform::HapticPerformanceTime::defaultTime);
}

}  // namespace lv
