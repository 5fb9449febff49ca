#pragma once

#include <sys/types.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "Accessibility/AccessibilityReader.hpp"
#include "Accessibility/TextTarget.hpp"
#include "Features/Selection/ActionMode.hpp"
#include "Platform/Geometry.hpp"

namespace lv {

class Overlay;

// Times are seconds of system uptime; "never" lies far enough back that every "has 0.8 s
// passed" test answers yes.
inline constexpr double kDistantPast = -1e9;

// The identity a highlight is shown under: the process identifier and the text.
std::string selectionKey(const TextTarget& target);

// One Command-wheel expansion: how many sentences are selected, the point every lookup is made
// from, where the text ended, and the target found for each count, so that shrinking and growing
// again need no lookup. Main thread only.
class ScrollExpansionManager {
public:
    bool isExpanding = false;
    std::int64_t sentenceCount = 1;
    double accumulatedDeltaY = 0;  // wheel movement not yet turned into steps
    std::optional<Point> anchorPoint;
    std::optional<std::int64_t> maxSentenceCount;
    std::map<std::int64_t, TextTarget> sentenceCache;
    bool cachedNaturalScrolling = true;
    double lastNaturalScrollCheck;  // uptime seconds; the distant past at first

    ScrollExpansionManager();

    void reset();
    // Whether the system scrolls naturally; read from the system at most every 5 s.
    bool isNaturalScrolling();

    // One wheel step: down grows the selection by a sentence, up shrinks it, down to where it
    // started. Answers the newly selected target, or currentTarget when nothing changed.
    std::optional<TextTarget> stepSentence(bool down, Point at, Point fallbackPoint,
                                           const std::optional<TextTarget>& currentTarget,
                                           std::optional<pid_t> frontPID,
                                           AccessibilityReader& reader, ActionMode currentMode,
                                           Overlay& overlay);

private:
    void select(std::int64_t count, const TextTarget& target, ActionMode mode, Overlay& overlay);
};

}  // namespace lv
