// Build-file and configuration-file readers.
#include "infrastructure/discovery/build_files.hpp"

#include <fstream>
#include <system_error>

#include "domain/common/utf8.hpp"
#include "platform/paths.hpp"

namespace orlesk::discovery {

namespace fs = std::filesystem;

// Fills the string in 64 KiB steps: it grows by the step, reads into the new space, then shrinks
// to what was actually read. With max_bytes 100,000 that is one read of 65,536 and one of 34,464.
std::optional<std::string> read_file_prefix(const fs::path& file, std::size_t max_bytes) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  std::string bytes;
  constexpr std::size_t kChunk = 64 * 1024;
  while (bytes.size() < max_bytes) {
    auto old_size = bytes.size();
    auto want = std::min(kChunk, max_bytes - old_size);
    bytes.resize(old_size + want);
    in.read(bytes.data() + old_size, static_cast<std::streamsize>(want));
    bytes.resize(old_size + static_cast<std::size_t>(in.gcount()));
    // Only a read error gives nothing; the bytes read so far are dropped.
    if (in.bad()) return std::nullopt;
    // Reaching the end sets failbit but not badbit, so a short file keeps its bytes.
    if (!in) break;  // end of file
  }
  return bytes;
}

// The regular-file test comes first, so a pipe or device is never opened.
std::optional<std::string> read_text_capped(const fs::path& file) {
  std::error_code ec;
  if (!fs::is_regular_file(file, ec)) return std::nullopt;
  auto bytes = read_file_prefix(file, kTextCapBytes);
  if (!bytes) return std::nullopt;
  return utf8_lossy(*bytes);
}

std::optional<std::string> read_build_text(const fs::path& folder, std::span<const std::string_view> names) {
  for (auto name : names) {
    auto file = folder / platform::path_from_utf8(name);
    std::error_code ec;
    // symlink_status does not follow links, so a link named like a build file is passed over.
    auto status = fs::symlink_status(file, ec);
    if (ec || status.type() != fs::file_type::regular) continue;
    auto size = fs::file_size(file, ec);
    if (ec) continue;
    // Empty text rather than nothing, so an oversized file stops the search through later names.
    if (size > kMaxBuildFileBytes) return std::string();
    // One byte past the cap shows whether the file grew after its size was taken.
    auto bytes = read_file_prefix(file, kMaxBuildFileBytes + 1);
    if (!bytes) continue;
    if (bytes->size() > kMaxBuildFileBytes) return std::string();  // grew while being read
    if (!is_valid_utf8(*bytes)) continue;
    return bytes;
  }
  return std::nullopt;
}

}  // namespace orlesk::discovery
