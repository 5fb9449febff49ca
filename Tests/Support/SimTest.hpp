#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "App/SettingsWindowManager.hpp"
#include "Core/FeedbackManager.hpp"
#include "Features/AreaCapture/AreaCaptureManager.hpp"
#include "Platform/Sim/Desktop/SimDesktop.hpp"
#include "Platform/Sim/Screen/ScreenSpace.hpp"

namespace lv::test {

// Every test runs on a fresh simulated session in virtual time: one 1440x900 screen, the
// Accessibility permission granted, nothing running.
class SimTest : public ::testing::Test {
protected:
    SimTest() : desktop(std::make_unique<sim::SimDesktop>()) {
        desktop->addScreen(Rect(0, 0, 1440, 900), Rect(0, 0, 1440, 875));
        desktop->install();
    }

    // The capture, settings-window and feedback managers are process-wide: their windows and
    // players belong to this session and go with it.
    ~SimTest() override {
        AreaCaptureManager::resetSharedForTesting();
        SettingsWindowManager::resetSharedForTesting();
        FeedbackManager::resetSharedForTesting();
    }

    sim::SimDesktop& sim() { return *desktop; }
    // Between the window server's bottom-left frames and global top-left points.
    sim::ScreenSpace screenSpace() {
        return sim::ScreenSpace::ofPrimary(sim().services().screens->screens());
    }

    std::unique_ptr<sim::SimDesktop> desktop;
};

}  // namespace lv::test
