#include <gtest/gtest.h>

#include <cstdlib>

#include "Core/LVLog.hpp"
#include "Support/LogCapture.hpp"

// No session is installed here: a test that needs the platform makes its own (SimTest), and one
// that reaches the platform without it stops at once instead of using a session that is gone.
// The debug log is off and, should a test switch it on, never writes to the user's real log
// file.
int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    unsetenv("LUMIVANE_DEBUG");
    lv::LVLog::resetForTesting(lv::test::suiteLogPath());
    return RUN_ALL_TESTS();
}
