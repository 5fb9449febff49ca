// The runner's own bounds, on a desktop with no program: the end of the virtual clock and the
// size of a snapshot.

#include "Platform/Sim/Session/SessionRunner.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <variant>

#include "Support/SimTest.hpp"
#include "Support/TemporaryFolder.hpp"

namespace lv::test {
namespace {

namespace fs = std::filesystem;
using sim::SessionRunner;

class SessionRunnerTest : public SimTest {
protected:
    // Plays `script`; its status, the transcript in `transcript`.
    int play(const std::string& script) {
        auto parsed = sim::parseSessionScript(script);
        EXPECT_TRUE(std::holds_alternative<std::vector<sim::ScriptCommand>>(parsed));
        std::ostringstream out;
        SessionRunner runner(sim(), std::get<std::vector<sim::ScriptCommand>>(parsed), dir, out);
        const int status = runner.run();
        transcript = out.str();
        return status;
    }
    // Whether the transcript holds `line` whole, after its time.
    bool said(const std::string& line) const {
        return transcript.find(" " + line + "\n") != std::string::npos;
    }
    // A PNG's width and height, from its header.
    static std::pair<std::uint32_t, std::uint32_t> pngSize(const fs::path& file) {
        std::ifstream in(file, std::ios::binary);
        unsigned char header[24] = {};
        in.read(reinterpret_cast<char*>(header), sizeof header);
        const auto big = [&](int at) {
            return std::uint32_t(header[at]) << 24 | std::uint32_t(header[at + 1]) << 16 |
                   std::uint32_t(header[at + 2]) << 8 | header[at + 3];
        };
        return {big(16), big(20)};
    }

    const TemporaryFolder folder{"lv-runner"};
    const fs::path& dir = folder.path();
    std::string transcript;
};

// A run whose clock would pass 100 years stops at that line, before it, with status 2 and no
// end line; the lines before it play.
TEST_F(SessionRunnerTest, ARunStopsBeforeItsClockPassesAHundredYears) {
    sim().dispatch().advance(SessionRunner::kLongestRunSeconds - 86400 * 1.5);
    EXPECT_EQ(play("wait 86400\nmove 5 5\nwait 86400\nwait 1\n"), 2);
    EXPECT_TRUE(said("line 3: the virtual clock would pass 100 years; the run stops"))
        << transcript;
    EXPECT_EQ(transcript.find("end: "), std::string::npos) << transcript;
    EXPECT_LE(sim().dispatch().uptime(), SessionRunner::kLongestRunSeconds);
}

// A snapshot has a pixel budget (the drawing, the image and the PNG each hold all of it), and
// an area beside every screen fails its line.
TEST_F(SessionRunnerTest, ASnapshotIsBounded) {
    EXPECT_EQ(play("snapshot big -100 -100 4000 4000\nsnapshot part 1400 880 400 400\n"
                   "snapshot beside 5000 5000 10 10\n"),
              1);
    // The screen is drawn at two pixels a point.
    EXPECT_TRUE(
        said("line 1: a snapshot draws at most 50 million pixels; this one would draw "
             "64 million"))
        << transcript;
    EXPECT_FALSE(fs::exists(dir / "big.png"));
    EXPECT_EQ(pngSize(dir / "part.png"), std::make_pair(800u, 800u));
    EXPECT_FALSE(fs::exists(dir / "beside.png"));
    EXPECT_TRUE(said("line 3: the snapshot's area lies on no screen")) << transcript;

    sim().addScreen(Rect(1440, 0, 6000, 4000), std::nullopt, 2);
    EXPECT_EQ(play("snapshot all\nsnapshot corner 0 0 100 100\n"), 1);
    EXPECT_TRUE(
        said("line 1: a snapshot draws at most 50 million pixels; this one would draw "
             "120 million"))
        << transcript;
    EXPECT_FALSE(fs::exists(dir / "all.png"));
    EXPECT_EQ(pngSize(dir / "corner.png"), std::make_pair(200u, 200u));
}

}  // namespace
}  // namespace lv::test
