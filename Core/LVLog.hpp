#pragma once

#include <atomic>
#include <string>
#include <utility>

namespace lv {

// The process-wide debug log. Off unless LUMIVANE_DEBUG is set or the "debugLog" setting is on,
// decided once per process; each line goes to logPath with the time of day in front.
namespace LVLog {

inline constexpr const char* logPath = "/tmp/lumivane.log";

namespace detail {
enum Decision : int { undecided, off, on };
// Read inline on every call, so that a log call with logging off costs one load and a compare.
inline std::atomic<int> decision{undecided};
bool decide();
void enqueue(std::string text);
}  // namespace detail

inline bool isEnabled() {
    const int d = detail::decision.load(std::memory_order_acquire);
    return d == detail::undecided ? detail::decide() : d == detail::on;
}

// The message is built only when logging is on; the file is written on the logger's own queue.
// Line breaks in it are escaped, so that text read from another application stays on its line.
template <typename F>
void write(F&& message) {
    if (!isEnabled()) return;
    detail::enqueue(std::forward<F>(message)());
}

// For tests: forgets the one-time decision and sends lines to another file.
void resetForTesting(const std::string& path);

}  // namespace LVLog

}  // namespace lv
