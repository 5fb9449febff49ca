#include "Features/Selection/ActionMode.hpp"

#include <gtest/gtest.h>

#include <unordered_set>

namespace lv::test {
namespace {

TEST(ActionModeTest, StartsAsCopyAndKeysHashedSets) {
    // Fields that hold a mode before any modifier chose one rely on the first case being copy.
    EXPECT_EQ(ActionMode{}, ActionMode::copy);
    EXPECT_NE(ActionMode::copy, ActionMode::cut);

    std::unordered_set<ActionMode> seen{ActionMode::cut, ActionMode::copy, ActionMode::cut};
    EXPECT_EQ(seen.size(), 2u);
    EXPECT_TRUE(seen.contains(ActionMode::copy));
    EXPECT_TRUE(seen.contains(ActionMode::cut));
}

}  // namespace
}  // namespace lv::test
