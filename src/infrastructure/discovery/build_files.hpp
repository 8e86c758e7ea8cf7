// Reading build and configuration files: which file of a list, size caps, text decoding.
#pragma once

#include <array>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace orlesk::discovery {

inline constexpr std::array<std::string_view, 2> kGradleBuildFiles = {"build.gradle.kts", "build.gradle"};
inline constexpr std::array<std::string_view, 2> kGradleSettingsFiles = {"settings.gradle.kts", "settings.gradle"};
inline constexpr std::array<std::string_view, 1> kMavenBuildFiles = {"pom.xml"};

inline constexpr std::size_t kMaxBuildFileBytes = 1'000'000;
inline constexpr std::size_t kTextCapBytes = 400'000;

// The first 400,000 bytes of the file, decoded as UTF-8 with invalid sequences replaced.
// Nothing when it cannot be read or is not a regular file (a pipe or device would block or
// never end).
std::optional<std::string> read_text_capped(const std::filesystem::path& file);

// The text of the first file of `names` in `folder` that is a regular file (not a link) and
// valid UTF-8; empty text when that file is larger than 1,000,000 bytes (later names are then
// not tried); nothing when no name gives a text.
std::optional<std::string> read_build_text(const std::filesystem::path& folder, std::span<const std::string_view> names);

// Reads at most `max_bytes` of the file; nothing when it cannot be opened or read.
std::optional<std::string> read_file_prefix(const std::filesystem::path& file, std::size_t max_bytes);

}  // namespace orlesk::discovery
