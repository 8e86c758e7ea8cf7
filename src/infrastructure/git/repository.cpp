// Repository discovery and opening through libgit2.
#include "infrastructure/git/repository.hpp"

namespace orlesk::git {

namespace {

// Builds the error text as `what`, a colon and libgit2's most recent message, for example "cannot
// open the repository: <libgit2 text>", with "unknown error" when libgit2 recorded no message.
Error last_git_error(const char* what) {
  const git_error* e = git_error_last();
  return make_error(std::string(what) + ": " + (e != nullptr && e->message != nullptr ? e->message : "unknown error"));
}

}  // namespace

std::optional<std::string> discover_repository(const std::string& path) {
  detail::ensure_libgit2();
  // An empty path would be discovered from the process's own working folder, and a path with
  // a NUL byte would be cut short at it: neither names the folder the caller meant.
  if (path.empty() || path.find('\0') != std::string::npos) return std::nullopt;
  detail::Buffer found;
  // across_fs=1 lets the upward search cross mount points, and with no ceiling folders it may
  // climb to the root. Any failure becomes nothing, and libgit2's message is dropped.
  if (git_repository_discover(found.get(), path.c_str(), /*across_fs=*/1, /*ceiling_dirs=*/nullptr) != 0) {
    return std::nullopt;
  }
  return std::string(found.view());
}

Result<Repository> open_discovered(const std::string& git_folder) {
  detail::ensure_libgit2();
  git_repository* raw = nullptr;
  // The folder is opened as given, with no search, so it must already be a git folder such as the
  // one discovery returns.
  if (git_repository_open(&raw, git_folder.c_str()) != 0) {
    return last_git_error("cannot open the repository");
  }
  return Repository(raw);
}

Result<Repository> open_repository_at(const std::string& folder) {
  detail::ensure_libgit2();
  // The same guard as discovery uses, but here it is reported as an error instead of nothing.
  if (folder.empty() || folder.find('\0') != std::string::npos) return make_error("not a folder path");
  git_repository* raw = nullptr;
  // NO_SEARCH opens `folder` only when it is itself a working directory or a git folder, and never
  // looks in its parents.
  if (git_repository_open_ext(&raw, folder.c_str(), GIT_REPOSITORY_OPEN_NO_SEARCH, nullptr) != 0) {
    return last_git_error("cannot open the repository");
  }
  return Repository(raw);
}

Result<Repository> open_repository(const std::string& path) {
  detail::ensure_libgit2();
  if (path.empty() || path.find('\0') != std::string::npos) return make_error("not a folder path");
  detail::Buffer found;
  // This is the same discovery as discover_repository, but the failure keeps libgit2's message.
  if (git_repository_discover(found.get(), path.c_str(), /*across_fs=*/1, /*ceiling_dirs=*/nullptr) != 0) {
    return last_git_error("cannot find a repository");
  }
  return open_discovered(std::string(found.view()));
}

std::optional<std::string> working_directory(git_repository& repo) {
  if (git_repository_is_bare(&repo)) return std::nullopt;
  const char* workdir = git_repository_workdir(&repo);
  if (workdir == nullptr) return std::nullopt;
  return std::string(workdir);
}

std::optional<Repository> open_working_repository(const std::string& path) {
  auto repo = open_repository(path);
  // The error is discarded: a path that cannot be opened and a bare repository both give nothing.
  if (!repo || !working_directory(**repo)) return std::nullopt;
  // Moving out of the Result passes ownership of the handle to the returned optional.
  return std::move(repo).value();
}

}  // namespace orlesk::git
