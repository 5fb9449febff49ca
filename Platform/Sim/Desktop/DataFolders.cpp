#include "Platform/Sim/Desktop/DataFolders.hpp"

#ifndef LV_DATA_FROM_BIN
#define LV_DATA_FROM_BIN "../share/lumivane"
#endif

namespace lv::sim {

namespace {

// The bundle's resources as the source tree keeps them and the install copies them: the icon at
// the top, the sounds in a folder of their own.
std::vector<std::filesystem::path> resourceFolders(const std::filesystem::path& resources) {
    return {resources, resources / "sounds"};
}

}  // namespace

std::optional<DataFolders> DataFolders::find(const std::filesystem::path& executable,
                                             const std::filesystem::path& sourceDir) {
    std::error_code ec;
    if (!executable.empty()) {
        const auto data = executable.parent_path() / LV_DATA_FROM_BIN;
        if (std::filesystem::is_regular_file(data / "pages" / "chrome.html", ec))
            return DataFolders{data / "pages" / "chrome.html", resourceFolders(data / "resources")};
    }
    const auto page = sourceDir / "Tests" / "Fixtures" / "chrome.html";
    if (!sourceDir.empty() && std::filesystem::is_regular_file(page, ec))
        return DataFolders{page, resourceFolders(sourceDir / "Resources")};
    return std::nullopt;
}

std::filesystem::path DataFolders::runningExecutable() {
    std::error_code ec;
    auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::filesystem::path() : self;
}

}  // namespace lv::sim
