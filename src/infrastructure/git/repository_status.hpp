// Reading a project's branch and git summary (dirty, ahead, behind) through libgit2.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "domain/common/result.hpp"

namespace orlesk::git {

struct GitSummary {
  bool dirty = false;
  std::uint32_t ahead = 0;
  std::uint32_t behind = 0;
};

struct RepositoryStatus {
  std::optional<std::string> branch;
  GitSummary summary;
};

// Never fails: a folder outside any repository gives no branch and the default summary.
RepositoryStatus read_repository_status(const std::string& path);

// Shares the work of one scan between its projects: each repository's status list is built
// once and filtered per project. Thread-safe; lives for one command call.
class StatusCache {
 public:
  StatusCache();
  ~StatusCache();
  StatusCache(const StatusCache&) = delete;
  StatusCache& operator=(const StatusCache&) = delete;

  struct Impl;  // defined by the git module
  Impl& impl() { return *impl_; }

 private:
  std::unique_ptr<Impl> impl_;
};

// As above, reusing what `cache` already holds for the project's repository.
RepositoryStatus read_repository_status(const std::string& path, StatusCache& cache);

// A read of one repository running on a thread of its own; destroying it waits for the read.
class PreparedRead {
 public:
  PreparedRead() = default;
  explicit PreparedRead(std::jthread thread) : thread_(std::move(thread)) {}

 private:
  std::jthread thread_;
};

// Starts reading the repository holding `path` into `cache` on a thread of its own, ahead of
// the projects that will ask for it (they wait for that read), the working tree of one with at
// least `split_above_entries` index entries in pieces at once (one per core, up to four) on the
// shared git reader threads. The repository is claimed in `cache` before this returns. A scan
// calls it before its own fan-out: status reads from inside a fan-out run on one thread each.
// Nothing starts outside a repository or when `cache` already holds it. `cache` may end before
// the read does.
[[nodiscard]] PreparedRead prepare_repository_status(const std::string& path, StatusCache& cache,
                                                     std::size_t split_above_entries = 4096);

// The statuses of many folders, in their order. A folder that cannot be reached (gone, or its
// path cannot be looked at) gives its own error with the system's text; every other folder
// reads as above, and projects of one repository share its status list. The folders are read
// in parallel on at most one thread per core, a bound shared by every batch running at once
// (a batch of several waits for a place when all are taken). Blocks until all are read.
std::vector<Result<RepositoryStatus>> read_repository_statuses(std::span<const std::string> paths);

}  // namespace orlesk::git
