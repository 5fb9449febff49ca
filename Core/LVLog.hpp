#pragma once

#include <atomic>
#include <functional>
#include <string>

namespace lv {

// The process-wide debug log. Off unless LUMIVANE_DEBUG is set or the "debugLog" setting is on,
// decided once per process; each line goes to logPath with the time of day in front.
namespace LVLog {

inline constexpr const char* logPath = "/tmp/lumivane.log";

bool isEnabled();
// The message is built only when logging is on; the file is written on the logger's own queue.
void write(const std::function<std::string()>& message);

// For tests: forgets the one-time decision and sends lines to another file.
void resetForTesting(const std::string& path);

}  // namespace LVLog

}  // namespace lv
