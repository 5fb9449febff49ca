#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace lv::sim {

// Files a person hands the simulated desktop are read whole, so each kind has a size bound.
constexpr std::uintmax_t kMostPageBytes = std::uintmax_t(64) << 20;
constexpr std::uintmax_t kMostDesktopBytes = std::uintmax_t(16) << 20;
constexpr std::uintmax_t kMostScriptBytes = std::uintmax_t(16) << 20;

// The whole of `file` when it is a regular file of at most `limit` bytes. Otherwise nothing,
// with the reason in `why` ("is a folder", "is not a regular file", "is larger than 16 MB", or
// the system's word): a device or a pipe would never end, or block before the first byte.
std::optional<std::string> readInputFile(const std::filesystem::path& file, std::uintmax_t limit,
                                         std::string& why);

}  // namespace lv::sim
