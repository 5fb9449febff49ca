#pragma once

namespace lv::platform {

enum class HapticPattern { generic, alignment, levelChange };

// When the trackpad plays the pattern: at the system's choice, at once, or after the next drawing.
enum class HapticPerformanceTime { defaultTime, now, drawCompleted };

// The default haptic performer of the trackpad. A Mac without a haptic trackpad ignores requests.
class Haptics {
public:
    virtual ~Haptics() = default;
    virtual void performFeedbackPattern(HapticPattern pattern, HapticPerformanceTime time) = 0;
};

}  // namespace lv::platform
