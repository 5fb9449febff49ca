#pragma once
// Parsed once for the whole test binary: the test framework, the standard library and the
// simulated session, which nearly every test file reads.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "Platform/Platform.hpp"
#include "Platform/Sim/Apps/SimWebArea.hpp"
#include "Platform/Sim/Desktop/SimDesktop.hpp"
