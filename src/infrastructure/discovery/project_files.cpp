// Document lookup with a case-insensitive fall-back, and package-manager detection.
#include "infrastructure/discovery/project_files.hpp"

#include <array>
#include <system_error>
#include <vector>

#include "domain/common/ascii.hpp"
#include "platform/paths.hpp"

namespace orlesk::discovery {

namespace fs = std::filesystem;

namespace {

// Uses the error_code overload, so a missing path or a failed status query answers false instead
// of throwing. A symbolic link counts when its target is a regular file.
bool is_file_at(const fs::path& path) {
  std::error_code ec;
  return fs::is_regular_file(path, ec);
}

// Any error answers false, so a lock file whose status cannot be read counts as absent.
bool entry_exists(const fs::path& path) {
  std::error_code ec;
  return fs::exists(path, ec);
}

}  // namespace

std::optional<fs::path> find_document(const fs::path& folder, std::span<const std::string_view> candidates) {
  std::optional<std::vector<fs::path>> listing;  // read once, on the first exact-name miss
  for (auto candidate : candidates) {
    auto exact = folder / platform::path_from_utf8(candidate);
    if (is_file_at(exact)) return exact;
    if (!listing) {
      listing.emplace();
      std::error_code ec;
      // A listing error stops the loop but keeps the entries read so far. An unreadable folder
      // leaves the listing empty, so only exact names can match.
      for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        listing->push_back(it->path());
      }
    }
    // Each candidate is tried exactly, then against the listing, before the next candidate. For
    // example, a folder holding only "readme.md" misses "README.md" by exact name on a
    // case-sensitive system but matches it here, before "README.markdown" is tried.
    auto wanted = ascii::to_lower(candidate);
    for (const auto& entry : *listing) {
      // The file check keeps a directory that carries a candidate's name from being taken.
      if (ascii::to_lower(platform::path_text(entry.filename())) == wanted && is_file_at(entry)) return entry;
    }
  }
  return std::nullopt;
}

std::optional<std::string> find_openapi_file(const fs::path& folder) {
  static constexpr std::array<std::string_view, 6> kNames = {"openapi.yaml", "openapi.yml", "openapi.json",
                                                             "swagger.yaml", "swagger.yml", "swagger.json"};
  // The folder itself is searched first, then "docs", then "api", and the first folder with any
  // match wins. Within a folder the kNames order decides, so "openapi.yaml" beats "swagger.json".
  for (std::string_view sub : {"", "docs", "api"}) {
    auto where = sub.empty() ? folder : folder / platform::path_from_utf8(sub);
    auto found = find_document(where, kNames);
    if (!found) continue;
    std::string relative = sub.empty() ? "" : std::string(sub) + "/";
    relative += platform::path_text(found->filename());
    // Turns any backslash in the result into "/", so the text keeps the "/"-separated form.
    for (char& c : relative) {
      if (c == '\\') c = '/';
    }
    return relative;
  }
  return std::nullopt;
}

std::string detect_package_manager(const fs::path& folder) {
  // "pnpm-lock.yaml" is checked before "yarn.lock", so a folder with both reports "pnpm". A folder
  // with neither reports "npm".
  if (entry_exists(folder / "pnpm-lock.yaml")) return "pnpm";
  if (entry_exists(folder / "yarn.lock")) return "yarn";
  return "npm";
}

}  // namespace orlesk::discovery
