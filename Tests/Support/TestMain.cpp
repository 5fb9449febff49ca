#include <gtest/gtest.h>

#include <cstdlib>

#include "Core/LVLog.hpp"
#include "Platform/Sim/Desktop/SimDesktop.hpp"
#include "Support/LogCapture.hpp"

// Tests always run on the simulated session: a default one is installed before any test, and
// fixtures replace it with their own. The debug log is off and, should a test switch it on,
// never writes to the user's real log file.
int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    unsetenv("LUMIVANE_DEBUG");
    lv::LVLog::resetForTesting(lv::test::suiteLogPath());
    static lv::sim::SimDesktop desktop;
    desktop.addScreen(lv::Rect(0, 0, 1440, 900));
    desktop.install();
    return RUN_ALL_TESTS();
}
