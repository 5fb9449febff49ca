#pragma once

#include <filesystem>
#include <optional>
#include <vector>

namespace lv::sim {

// Where the executable finds the data of its default desktop: the self-check page and the
// bundle's resources (the icon and the feedback sounds). An installed program keeps them beside itself
// (PREFIX/bin/lumivane reads PREFIX/share/lumivane); a program run from its build tree reads the
// source tree it was built from.
struct DataFolders {
    std::filesystem::path defaultPage;
    std::vector<std::filesystem::path> resources;

    // The installed data next to `executable` first, then the source tree; none when neither
    // holds the page.
    static std::optional<DataFolders> find(const std::filesystem::path& executable,
                                           const std::filesystem::path& sourceDir);
    // This process's own executable.
    static std::filesystem::path runningExecutable();
};

}  // namespace lv::sim
