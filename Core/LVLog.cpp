#include "Core/LVLog.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <mutex>
#include <string_view>
#include <utility>
#include <vector>

#include "Platform/Platform.hpp"

namespace lv::LVLog {

namespace {

struct State {
    std::once_flag decided;
    std::atomic<bool> enabled{false};
    std::shared_ptr<platform::DispatchQueue> queue;
    std::string path = logPath;
};

// States are never destroyed: queued lines may still refer to them at exit.
std::vector<std::unique_ptr<State>>& states() {
    static auto* all = new std::vector<std::unique_ptr<State>>();
    return *all;
}
std::atomic<State*> gState{nullptr};
std::mutex gResetMutex;

State& state() {
    if (State* s = gState.load(std::memory_order_acquire)) return *s;
    std::lock_guard lock(gResetMutex);
    if (!gState.load()) gState = states().emplace_back(std::make_unique<State>()).get();
    return *gState.load();
}

std::string timeOfDay(double date) {
    // A date near now carries only about a microsecond of precision: round to that first, so
    // 12.004 s does not print as .003, then cut to milliseconds.
    const long long micros = std::llround(date * 1e6);
    long long millisTotal = micros / 1000;
    if (micros % 1000 < 0) --millisTotal;
    long long secs = millisTotal / 1000;
    int millis = static_cast<int>(millisTotal % 1000);
    if (millis < 0) {
        millis += 1000;
        --secs;
    }
    const std::time_t seconds = static_cast<std::time_t>(secs);
    std::tm local{};
    localtime_r(&seconds, &local);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02d:%02d:%02d.%03d", local.tm_hour, local.tm_min, local.tm_sec,
                  millis);
    return buf;
}

// Appends one line. The file sits in a shared folder at a fixed name: it is never reached through
// a planted link, never waited on (a FIFO there would block the logger until someone reads), and
// written only when it is a regular file of this user that no other name links to; otherwise the
// line is dropped.
void appendLine(const std::string& path, const std::string& line) {
    const int fd = ::open(
        path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
    if (fd < 0) return;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid() ||
        st.st_nlink != 1) {
        ::close(fd);
        return;
    }
    const char* p = line.data();
    std::size_t left = line.size();
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n <= 0) break;
        p += n;
        left -= std::size_t(n);
    }
    ::close(fd);
}

// The message as one line: it is C text (it ends at its first NUL) and each line break, in ASCII
// or Unicode, is written as its escape.
std::string oneLine(std::string text) {
    static constexpr std::pair<std::string_view, std::string_view> kBreaks[] = {
        {"\n", "\\n"},
        {"\r", "\\r"},
        {"\v", "\\v"},
        {"\f", "\\f"},
        {"\xC2\x85", "\\u0085"},
        {"\xE2\x80\xA8", "\\u2028"},
        {"\xE2\x80\xA9", "\\u2029"},
    };
    text.erase(std::min(text.find('\0'), text.size()));
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const std::string_view rest = std::string_view(text).substr(i);
        auto found = std::find_if(std::begin(kBreaks), std::end(kBreaks),
                                  [&](const auto& b) { return rest.starts_with(b.first); });
        if (found == std::end(kBreaks)) {
            out += text[i++];
        } else {
            out += found->second;
            i += found->first.size();
        }
    }
    return out;
}

}  // namespace

namespace detail {

bool decide() {
    State& s = state();
    std::call_once(s.decided, [&s] {
        bool on = std::getenv("LUMIVANE_DEBUG") != nullptr;
        if (!on) on = platform::defaults().boolForKey("debugLog");
        if (on)
            s.queue = platform::dispatch().makeSerialQueue("com.lumivane.app.logger",
                                                           platform::QualityOfService::utility);
        s.enabled = on;
        decision.store(on ? Decision::on : Decision::off, std::memory_order_release);
    });
    return s.enabled.load(std::memory_order_relaxed);
}

void enqueue(std::string message) {
    State& s = state();
    if (!s.queue) return;
    s.queue->async([text = oneLine(std::move(message)), path = s.path] {
        const std::string line =
            "[" + timeOfDay(platform::dispatch().currentDate()) + "] " + text + "\n";
        appendLine(path, line);
    });
}

}  // namespace detail

void resetForTesting(const std::string& path) {
    std::lock_guard lock(gResetMutex);
    State* fresh = states().emplace_back(std::make_unique<State>()).get();
    fresh->path = path;
    gState = fresh;
    detail::decision.store(detail::Decision::undecided, std::memory_order_release);
}

}  // namespace lv::LVLog
