// Command and the scroll wheel grow and shrink the highlighted selection sentence by sentence.

#include <cmath>
#include <cstdlib>

#include "App/AppDelegate.hpp"
#include "Platform/Platform.hpp"
#include "UI/Overlay/Overlay.hpp"

namespace lv {

using platform::Event;
using platform::EventFlags::command;
namespace Field = platform::EventField;

namespace {
// Scroll distance, in points, that makes one sentence step on a continuous device.
constexpr double kPointsPerStep = 16;
}

bool AppDelegate::handleScrollWheel(const Event& event) {
    // During an expansion the live modifier state counts too, so a scroll event that arrives
    // without the Command flag does not break it off.
    const bool commandHeld =
        (event.flags & command) ||
        (scrollExpansion.isExpanding && (platform::events().combinedFlagsState() & command));
    if (!commandHeld) return false;

    if (!multiCollect.targets.empty()) {
        if (!scrollExpansion.isExpanding) {
            // Scrolling away from a collection: the application scrolls and the highlight goes.
            target.reset();
            overlay->clear();
            return false;
        }
    } else if (!scrollExpansion.isExpanding && scrollExpansion.sentenceCount <= 1 &&
               !(target && !overlay->visibleRects().empty())) {
        // Nothing to grow: no expansion is running, at most one sentence is counted, and no target
        // is visibly highlighted.
        return false;
    }

    copySuppressHover = false;
    scrollExpansion.isExpanding = true;
    const auto framework = platform::events().applicationScrollEvent(event);
    const bool continuous = framework ? framework->hasPreciseScrollingDeltas
                                      : event.field(Field::scrollWheelEventIsContinuous) != 0;
    const auto front = frontmostApp();
    const std::optional<pid_t> frontPID =
        front ? std::optional<pid_t>(front->processIdentifier) : std::nullopt;
    const bool natural = scrollExpansion.isNaturalScrolling();
    // The sign is read by the scrolling setting: with natural scrolling a delta of 3 means down,
    // without it -3 does.
    auto downFor = [natural](double d) { return natural ? d > 0 : d < 0; };

    auto step = [&](bool down) {
        // An empty result leaves the present target as it was; its time is refreshed either way.
        if (auto next = scrollExpansion.stepSentence(down, event.location, lastPoint, target,
                                                     frontPID, *reader, currentMode, *overlay))
            target = std::move(next);
        targetUpdatedAt = platform::dispatch().uptime();
    };

    if (continuous) {
        const double d = framework ? framework->scrollingDeltaY
                                   : double(event.field(Field::scrollWheelEventPointDeltaAxis1));
        // No movement, yet the event is still claimed, since an expansion is under way.
        if (d == 0) return true;
        const bool down = downFor(d);
        // The remainder carries over between events: two deltas of 10 make 20, which gives one
        // step and leaves 4. Sizes add up whatever their sign, and the latest event sets the
        // direction.
        scrollExpansion.accumulatedDeltaY += std::abs(d);
        while (scrollExpansion.accumulatedDeltaY >= kPointsPerStep) {
            scrollExpansion.accumulatedDeltaY -= kPointsPerStep;
            step(down);
        }
        return true;
    }

    std::int64_t n = event.field(Field::scrollWheelEventDeltaAxis1);
    // Fractions are cut off towards zero: -2.4 gives two steps, 0.7 gives none.
    if (n == 0 && framework) n = static_cast<std::int64_t>(std::trunc(framework->deltaY));
    if (n == 0) return true;
    const bool down = downFor(double(n));
    // A wheel takes one step per line, so n = -3 without natural scrolling is three steps down.
    for (std::int64_t i = 0; i < std::llabs(n); ++i)
        step(down);
    return true;
}

}  // namespace lv
