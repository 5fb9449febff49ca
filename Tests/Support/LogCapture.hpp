#pragma once

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Core/LVLog.hpp"
#include "Platform/Sim/Desktop/SimDesktop.hpp"

namespace lv::test {

// Where the suite's log goes when no capture is active: never the user's real log file.
inline std::string suiteLogPath() {
    return (std::filesystem::temp_directory_path() / "lumivane-tests.log").string();
}

// Turns the debug log on for one scope (through the environment switch, as a user would) and
// reads back its lines without their time stamps.
class LogCapture {
public:
    explicit LogCapture(sim::SimDesktop& desktop) : desktop_(desktop) {
        char pattern[] = "/tmp/lv-log-XXXXXX";
        if (const char* made = ::mkdtemp(pattern)) dir_ = made;
        if (const char* old = ::getenv("LUMIVANE_DEBUG")) old_ = old;
        ::setenv("LUMIVANE_DEBUG", "1", 1);
        LVLog::resetForTesting((dir_ / "lumivane.log").string());
    }
    ~LogCapture() {
        desktop_.dispatch().runUntilIdle();
        if (old_)
            ::setenv("LUMIVANE_DEBUG", old_->c_str(), 1);
        else
            ::unsetenv("LUMIVANE_DEBUG");
        LVLog::resetForTesting(suiteLogPath());
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    // The lines written so far that begin with `tag` (all lines for an empty tag).
    std::vector<std::string> lines(std::string_view tag = {}) {
        desktop_.dispatch().runUntilIdle();
        std::ifstream in(dir_ / "lumivane.log");
        std::vector<std::string> out;
        for (std::string line; std::getline(in, line);) {
            if (line.size() > 15) line = line.substr(15);  // "[HH:mm:ss.SSS] "
            if (line.starts_with(tag)) out.push_back(line);
        }
        return out;
    }
    void clear() {
        desktop_.dispatch().runUntilIdle();
        std::ofstream(dir_ / "lumivane.log", std::ios::trunc);
    }

private:
    sim::SimDesktop& desktop_;
    std::filesystem::path dir_;
    std::optional<std::string> old_;
};

}  // namespace lv::test
