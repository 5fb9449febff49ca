#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "Platform/Sim/Desktop/DataFolders.hpp"

namespace lv::test {
namespace {

namespace fs = std::filesystem;
using sim::DataFolders;

// An installed program reads the data beside it, even while the source tree it was built from
// is still there; from the build tree it reads the source tree; with neither it finds nothing.
TEST(DataFolders, InstalledDataBesideTheProgramComesBeforeTheSourceTree) {
    const fs::path root = fs::temp_directory_path() / ("lv-data-" + std::to_string(getpid()));
    fs::remove_all(root);
    const fs::path prefix = root / "prefix", source = root / "source";
    fs::create_directories(prefix / "bin");
    fs::create_directories(prefix / "share/lumivane/pages");
    std::ofstream(prefix / "share/lumivane/pages/chrome.html") << "<p>x</p>";
    fs::create_directories(source / "Tests/Fixtures");
    std::ofstream(source / "Tests/Fixtures/chrome.html") << "<p>y</p>";

    auto installed = DataFolders::find(prefix / "bin/lumivane", source);
    ASSERT_TRUE(installed);
    EXPECT_EQ(fs::weakly_canonical(installed->defaultPage),
              fs::weakly_canonical(prefix / "share/lumivane/pages/chrome.html"));
    // The installed resources are looked up as the source tree's are: the icon at the top, the
    // sounds in their folder.
    auto built = DataFolders::find(root / "build/release/lumivane", source);
    ASSERT_TRUE(built);
    EXPECT_EQ(built->defaultPage, source / "Tests/Fixtures/chrome.html");
    ASSERT_EQ(installed->resources.size(), built->resources.size());
    for (std::size_t i = 0; i < built->resources.size(); ++i) {
        const fs::path inSource = fs::relative(built->resources[i], source / "Resources");
        const fs::path installedAt = prefix / "share/lumivane/resources";
        EXPECT_EQ(fs::weakly_canonical(installed->resources[i]),
                  fs::weakly_canonical(inSource == "." ? installedAt : installedAt / inSource));
    }
    EXPECT_EQ(built->resources.front(), source / "Resources");

    EXPECT_FALSE(DataFolders::find(root / "elsewhere/bin/lumivane", root / "gone"));
    EXPECT_FALSE(DataFolders::find("", ""));
    fs::remove_all(root);
}

}  // namespace
}  // namespace lv::test
