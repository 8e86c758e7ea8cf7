// Opening the repository that contains a folder; the one way in which the core reads a
// repository in-process.
#pragma once

#include <optional>
#include <string>

#include "domain/common/result.hpp"
#include "infrastructure/git/detail/handles.hpp"

namespace orlesk::git {

// An open repository; freed (git_repository_free) when the owner goes out of scope.
using Repository = detail::RepositoryPtr;

// Discovers the repository that contains `path` (crossing file-system boundaries, no ceiling
// folders) and opens it. The error carries libgit2's message; callers treat any error as
// "no repository".
Result<Repository> open_repository(const std::string& path);

// The two steps of open_repository: the git folder discovered for `path` (nothing when there is
// none, or the path is empty or holds a NUL byte), and opening that git folder as it is.
std::optional<std::string> discover_repository(const std::string& path);
Result<Repository> open_discovered(const std::string& git_folder);

// Opens `folder` only when it is itself a repository's working directory (holding its ".git")
// or git folder, without looking above it: one check where discovery and opening make two.
Result<Repository> open_repository_at(const std::string& folder);

// The working directory as libgit2 reports it ("/" separators, trailing "/"); nothing for a
// bare repository or one without a working directory.
std::optional<std::string> working_directory(git_repository& repo);

// Opens the repository of `path` and keeps it only when it has a working directory (not bare).
std::optional<Repository> open_working_repository(const std::string& path);

}  // namespace orlesk::git
