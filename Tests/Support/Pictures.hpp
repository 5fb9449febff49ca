#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Sim/Screen/Compositor.hpp"

namespace lv::test {

// Compares a picture with its reviewed reference, Tests/Pictures/NAME.png, under the tolerance
// stated in Pictures.cpp. On a mismatch the new picture and a difference picture go to the build
// folder and the failure names both. With LV_UPDATE_PICTURES=1 the reference is rewritten
// instead, to be looked at before it is committed.
::testing::AssertionResult matchesReviewedPicture(const sim::ScreenImage& image,
                                                  const std::string& name);

// The comparison itself: whether `image` lies within the stated tolerance of `reference`, and
// where it does not.
::testing::AssertionResult withinTolerance(const sim::ScreenImage& reference,
                                           const sim::ScreenImage& image);

// Whether every face the pictures are drawn in is installed (scripts/setup.sh installs them):
// "Family", or "Family/Face" for one weight of it. A picture drawn in a stand-in face would be
// compared with a reference it cannot match.
::testing::AssertionResult facesInstalled(const std::vector<std::string>& faces);

// Plays a session script in the program itself, on a desktop file, through its event tap, and
// answers the picture its last line `snapshot picture` took: of `area` (global top-left points)
// when given, else of every screen. Drawing only what is compared keeps a row cheap. The
// desktop's screens must be 2x (the default) and start at the primary screen's top-left corner.
inline constexpr double kSessionScale = 2;
std::optional<sim::ScreenImage> sessionSnapshot(const std::string& name,
                                                const std::filesystem::path& desktop,
                                                const std::string& script, std::string& failure,
                                                std::optional<Rect> area = std::nullopt);

}  // namespace lv::test
