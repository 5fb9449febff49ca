#include <gtest/gtest.h>

#include "Platform/Sim/SimDesktop.hpp"

// Tests always run on the simulated session: a default one is installed before any test, and
// fixtures replace it with their own.
int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    static lv::sim::SimDesktop desktop;
    desktop.addScreen(lv::Rect(0, 0, 1440, 900));
    desktop.install();
    return RUN_ALL_TESTS();
}
