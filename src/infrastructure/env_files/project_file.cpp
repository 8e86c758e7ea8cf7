// Project-confined file access for the environment commands.
#include "infrastructure/env_files/project_file.hpp"

#include <cerrno>
#include <chrono>
#include <fstream>
#include <iterator>
#include <system_error>

#include "domain/common/utf8.hpp"
#include "domain/env_rules/classify_env_file.hpp"
#include "platform/files.hpp"
#include "platform/os_error.hpp"
#include "platform/paths.hpp"

namespace orlesk::env_files {
namespace fs = std::filesystem;
namespace {

Error fs_error(const std::error_code& ec, const fs::path& path) { return platform::path_error(ec.value(), path); }

// A failed C++ stream on `path`; errno holds the reason when the library set one.
Error stream_error(const fs::path& path) {
  // EIO stands in when the library failed without setting errno; read_env_text zeroes errno before
  // opening so an older value is not reported.
  int code = errno != 0 ? errno : EIO;
  return platform::path_error(path, std::generic_category().message(code), code);
}

// A save takes milliseconds: a temporary file a minute old is one a killed save left.
void remove_stale_temps(const fs::path& dir) {
  // The cutoff is one minute before now; temporary files modified after it are left alone.
  platform::remove_stale_write_temps(dir, fs::file_time_type::clock::now() - std::chrono::minutes(1));
}

// A purely textual check before any file access: both "/" and "\" separate parts, e.g. "src/.env"
// passes while "a//b", "a/" (empty last part) and "a/../b" fail.
bool acceptable(std::string_view rel) {
  if (rel.empty() || rel.front() == '/' || rel.front() == '\\') return false;
  std::size_t start = 0;
  while (true) {
    std::size_t sep = rel.find_first_of("/\\", start);
    // When no separator remains, substr with npos takes the rest of the text as the last part.
    std::string_view part = rel.substr(start, sep == std::string_view::npos ? sep : sep - start);
    if (part.empty() || part == "." || part == "..") return false;
    if (sep == std::string_view::npos) return true;
    start = sep + 1;
  }
}

}  // namespace

Result<fs::path> resolve_project_file(const fs::path& folder, std::string_view rel) {
  if (!acceptable(rel)) return make_error(kOutsideProject);
  auto root = platform::canonical(folder);
  if (!root) return std::move(root).error();
  fs::path joined = *root / platform::path_from_utf8(env_rules::slash_path(rel));

  std::error_code ec;
  // exists follows links, so a dangling link counts as missing here and is judged by the ancestor
  // walk below.
  bool exists = fs::exists(joined, ec);
  if (ec) return fs_error(ec, joined);
  if (exists) {
    // canonical follows links, so a link inside the project that points outside resolves outside
    // and is rejected.
    auto resolved = platform::canonical(joined);
    if (!resolved) return std::move(resolved).error();
    if (!platform::is_inside(*resolved, *root)) return make_error(kOutsideProject);
    return *resolved;
  }

  // The nearest ancestor that exists (as an entry: a dangling link counts and then fails to
  // resolve) decides where missing folders would be created.
  fs::path ancestor = joined.parent_path();
  // E.g. for "a/b/x.env" with only the project folder existing, root/a/b and root/a are not found
  // and the walk stops at root, which resolves inside; the loop also stops at a path with no
  // relative part.
  while (true) {
    auto status = fs::symlink_status(ancestor, ec);
    // not_found sets `ec` as well but only means "keep climbing"; any other error fails.
    if (ec && status.type() != fs::file_type::not_found) return fs_error(ec, ancestor);
    if (fs::exists(status) || !ancestor.has_relative_path()) break;
    ancestor = ancestor.parent_path();
  }
  auto resolved = platform::canonical(ancestor);
  if (!resolved) return std::move(resolved).error();
  if (!platform::is_inside(*resolved, *root)) return make_error(kOutsideProject);
  // The joined path is answered as is, since a missing file has no canonical path yet.
  return joined;
}

Result<std::optional<std::string>> read_env_text(const fs::path& folder, std::string_view rel) {
  auto path = resolve_project_file(folder, rel);
  if (!path) return std::move(path).error();
  std::error_code ec;
  auto status = fs::status(*path, ec);
  // Tested before `ec`, because a missing file also sets `ec` and must answer "nothing" rather
  // than an error.
  if (status.type() == fs::file_type::not_found) return std::optional<std::string>();
  if (ec) return fs_error(ec, *path);
  // A folder or other non-regular entry reads as no file, the same as a missing one.
  if (!fs::is_regular_file(status)) return std::optional<std::string>();

  errno = 0;
  std::ifstream in(*path, std::ios::binary);
  if (!in) return stream_error(*path);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Only bad() marks a read error here; reaching the end of the file is the normal way out of the
  // copy.
  if (in.bad()) return stream_error(*path);
  return std::optional<std::string>(utf8_lossy(bytes));
}

Status write_env_text(const fs::path& folder, std::string_view rel, std::string_view text) {
  auto path = resolve_project_file(folder, rel);
  if (!path) return std::move(path).error();
  std::error_code ec;
  // The folders must exist before stale temporaries can be cleared beside the file and before the
  // atomic write creates its own.
  fs::create_directories(path->parent_path(), ec);
  if (ec) return fs_error(ec, path->parent_path());
  remove_stale_temps(path->parent_path());
  return platform::write_file_atomic(*path, text);
}

void remove_stale_saves(const fs::path& folder, std::string_view rel_dir) {
  auto root = platform::canonical(folder);
  if (!root) return;
  // The folder is canonicalised so links are followed before is_inside checks it, as
  // resolve_project_file does for files.
  auto dir = rel_dir.empty() ? root
                             : platform::canonical(*root / platform::path_from_utf8(env_rules::slash_path(rel_dir)));
  if (!dir || !platform::is_inside(*dir, *root)) return;
  remove_stale_temps(*dir);
}

}  // namespace orlesk::env_files
