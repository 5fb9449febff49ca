#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Platform/Sim/Recognition/LineReading.hpp"

namespace lv::sim::recognition {
namespace {

// The room's README names the line stages in the order the code runs them, so a newcomer reading
// it reads the pipeline.
TEST(LineStages, TheReadmeListsTheStagesInTheOrderTheyRun) {
    std::ifstream in(std::filesystem::path(LV_SOURCE_DIR) / "Platform/Sim/Recognition/README.md");
    ASSERT_TRUE(in);
    std::stringstream text;
    text << in.rdbuf();
    const std::string readme = text.str();
    const auto stages = lineStages();
    ASSERT_FALSE(stages.empty());
    std::size_t from = 0;
    for (std::size_t k = 0; k < stages.size(); ++k) {
        const std::string item = std::to_string(k + 1) + ". **" + stages[k] + "**";
        const auto at = readme.find(item, from);
        EXPECT_NE(at, std::string::npos) << item;
        if (at != std::string::npos) from = at;
    }
}

}  // namespace
}  // namespace lv::sim::recognition
