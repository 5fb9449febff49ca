#pragma once

// Shared by the libFuzzer targets in this folder (built with -DLV_FUZZ=ON, run by
// scripts/fuzz.sh). Each input runs on a fresh simulated session in virtual time; the debug log is
// on so that every log line is built too, and its lines are dropped.

#include <fuzzer/FuzzedDataProvider.h>
#include <stdlib.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <memory>
#include <string>

#include "Core/LVLog.hpp"
#include "Platform/Sim/Desktop/SimDesktop.hpp"

namespace lv::fuzz {

// A session that stays installed between inputs, so that nothing the program keeps for the whole
// process (the logger's queue) ever refers to a session that has gone.
inline sim::SimDesktop& homeDesktop() {
    static sim::SimDesktop* home = [] {
        auto* d = new sim::SimDesktop();
        d->addScreen(Rect(0, 0, 1440, 900), Rect(0, 0, 1440, 875));
        d->install();
        ::setenv("LUMIVANE_DEBUG", "1", 1);
        // A character device: every line is built, formatted and then refused by the log's checks.
        LVLog::resetForTesting("/dev/null");
        LVLog::isEnabled();
        return d;
    }();
    return *home;
}

// One input's session: one 1440x900 screen, installed for the input's life.
class Session {
public:
    explicit Session(sim::SimDesktop::Options options = {}) {
        homeDesktop();
        desktop = std::make_unique<sim::SimDesktop>(options);
        desktop->addScreen(Rect(0, 0, 1440, 900), Rect(0, 0, 1440, 875));
        desktop->install();
    }
    ~Session() {
        desktop->dispatch().runUntilIdle();
        homeDesktop().install();
        homeDesktop().dispatch().runUntilIdle();  // the log lines of this input
    }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    std::unique_ptr<sim::SimDesktop> desktop;
};

// A number an application or an event might answer: usually an ordinary coordinate in
// [low, high], sometimes one of the values that break careless conversions.
inline double hostileNumber(FuzzedDataProvider& in, double low, double high) {
    static constexpr double kOdd[] = {
        std::numeric_limits<double>::quiet_NaN(),
        std::numeric_limits<double>::infinity(),
        -std::numeric_limits<double>::infinity(),
        1e30,
        -1e30,
        9.3e18,
        -9.3e18,
        0x1p63,
        -0x1p63,
        std::numeric_limits<double>::max(),
        std::numeric_limits<double>::lowest(),
        std::numeric_limits<double>::denorm_min(),
        -0.0,
        -1,
        0.5,
    };
    const std::uint8_t kind = in.ConsumeIntegral<std::uint8_t>();
    if (kind < 224) return low + (high - low) * in.ConsumeProbability<double>();
    return kOdd[kind % std::size(kOdd)];
}

// A temporary folder of this process, removed at exit.
inline const std::filesystem::path& scratchFolder() {
    static const auto* folder = [] {
        char pattern[] = "/tmp/lv-fuzz-XXXXXX";
        auto* made = new std::filesystem::path(::mkdtemp(pattern));
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(scratchFolder(), ec);
        });
        return made;
    }();
    return *folder;
}

}  // namespace lv::fuzz
