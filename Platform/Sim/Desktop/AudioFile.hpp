#pragma once

#include <filesystem>
#include <optional>

namespace lv::sim {

// Checks a WAV or AIFF file the way an audio player does before it plays one: answers the
// duration in seconds, none when the file is missing or holds no audio a player could read.
std::optional<double> audioFileDuration(const std::filesystem::path& file);

}  // namespace lv::sim
