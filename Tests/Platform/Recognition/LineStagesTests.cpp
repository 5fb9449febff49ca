#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Platform/Sim/Recognition/LineReading.hpp"
#include "Platform/Sim/Recognition/RecognitionEngine.hpp"
#include "Platform/Sim/Recognition/ScriptMerge.hpp"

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

// The report measures a stage or a rule of the merge by leaving it out; no line is read without
// the models' readings or the merge, and a name that is neither is refused rather than measured
// as the whole.
TEST(LineStages, TheReportLeavesOutAStageOrAMergeRuleByItsName) {
    auto& engine = Engine::shared();
    // The program reads every line through every stage and rule.
    ASSERT_EQ(engine.lineStagesLeftOut.load(), 0u);
    ASSERT_EQ(engine.mergeRulesLeftOut.load(), 0u);
    const auto stages = lineStages();
    for (std::size_t k = 0; k < stages.size(); ++k) {
        SCOPED_TRACE(stages[k]);
        const bool needed = k == 0 || stages[k] == "boxes fitted to ink, merged by script";
        EXPECT_EQ(leaveOut(stages[k]), !needed);
        EXPECT_EQ((engine.lineStagesLeftOut.load() >> k & 1) == 1, !needed);
    }
    const auto rules = mergeRules();
    ASSERT_FALSE(rules.empty());
    EXPECT_TRUE(leaveOut(rules.back()));
    EXPECT_EQ(engine.mergeRulesLeftOut.load(), 1u << (rules.size() - 1));
    EXPECT_FALSE(leaveOut("no such stage"));
    engine.lineStagesLeftOut = 0;
    engine.mergeRulesLeftOut = 0;
}

}  // namespace
}  // namespace lv::sim::recognition
