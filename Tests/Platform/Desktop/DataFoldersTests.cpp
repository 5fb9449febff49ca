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
    // The install copies Resources/ whole to share/lumivane/resources.
    const fs::path installedAt = prefix / "share/lumivane/resources";
    ASSERT_EQ(installed->resources.size(), 2u);
    EXPECT_EQ(fs::weakly_canonical(installed->resources[0]), fs::weakly_canonical(installedAt));
    EXPECT_EQ(fs::weakly_canonical(installed->resources[1]),
              fs::weakly_canonical(installedAt / "sounds"));

    // From the real source tree, every resource the bundle has (the icon, each sound) stands
    // directly in one of the folders the program looks in.
    auto real = DataFolders::find(root / "build/release/lumivane", LV_SOURCE_DIR);
    ASSERT_TRUE(real);
    int files = 0;
    for (const auto& entry :
         fs::recursive_directory_iterator(fs::path(LV_SOURCE_DIR) / "Resources")) {
        if (!entry.is_regular_file()) continue;
        ++files;
        bool found = false;
        for (const fs::path& folder : real->resources)
            found = found || fs::exists(folder / entry.path().filename());
        EXPECT_TRUE(found) << entry.path();
    }
    EXPECT_GE(files, 4);
    EXPECT_FALSE(DataFolders::find(root / "elsewhere/bin/lumivane", root / "gone"));
    EXPECT_FALSE(DataFolders::find("", ""));
    fs::remove_all(root);
}

}  // namespace
}  // namespace lv::test
