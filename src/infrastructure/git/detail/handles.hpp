// Owners for libgit2 objects (each freed by its matching _free) and the once-per-process
// library initialisation.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include <git2.h>

namespace orlesk::git::detail {

// Initialises libgit2 the first time it is called (thread-safe) and keeps it initialised for
// the rest of the process. Every entry point that touches libgit2 calls it first.
void ensure_libgit2();

template <class T, void (*Free)(T*)>
struct Deleter {
  void operator()(T* p) const noexcept {
    if (p != nullptr) Free(p);
  }
};

using RepositoryPtr = std::unique_ptr<git_repository, Deleter<git_repository, git_repository_free>>;
using ReferencePtr = std::unique_ptr<git_reference, Deleter<git_reference, git_reference_free>>;
using ObjectPtr = std::unique_ptr<git_object, Deleter<git_object, git_object_free>>;
using StatusListPtr = std::unique_ptr<git_status_list, Deleter<git_status_list, git_status_list_free>>;
using IndexPtr = std::unique_ptr<git_index, Deleter<git_index, git_index_free>>;
using ConfigPtr = std::unique_ptr<git_config, Deleter<git_config, git_config_free>>;
using RefspecPtr = std::unique_ptr<git_refspec, Deleter<git_refspec, git_refspec_free>>;
using BranchIteratorPtr =
    std::unique_ptr<git_branch_iterator, Deleter<git_branch_iterator, git_branch_iterator_free>>;

// A git_buf that is disposed when it goes out of scope.
class Buffer {
 public:
  Buffer() = default;
  ~Buffer() { git_buf_dispose(&buf_); }
  Buffer(const Buffer&) = delete;
  Buffer& operator=(const Buffer&) = delete;

  git_buf* get() { return &buf_; }
  std::string_view view() const { return buf_.ptr == nullptr ? std::string_view() : std::string_view(buf_.ptr, buf_.size); }

 private:
  git_buf buf_ = GIT_BUF_INIT;
};

// Makes every later configuration lookup on `repo` read a snapshot of its configuration as
// it is now: libgit2's live configuration checks every file it came from (repository, user,
// system) for changes on each lookup, a few stat calls each time. For a handle that lives for
// one read. Leaves the live configuration when no snapshot can be taken.
void freeze_config(git_repository& repo);

// The upstream of local branch `branch` (the remote-tracking reference named by its
// branch.<name>.remote and branch.<name>.merge settings and the remote's fetch refspecs, or the
// local branch for remote "."); nothing when unset or when that reference does not exist.
// It stands in for git_branch_upstream: in libgit2 1.5 that looks the remote up, which leaks
// PCRE2 match data for every configuration entry (tens of kilobytes per call), and the
// program calls it for every branch of every project on every refresh.
ReferencePtr upstream_of(git_repository& repo, const git_reference& branch);

// Ahead/behind of `branch` against its upstream; (0, 0) when any step fails.
struct Distance {
  std::uint32_t ahead = 0;
  std::uint32_t behind = 0;
};
Distance distance_to_upstream(git_repository& repo, const git_reference& branch);

}  // namespace orlesk::git::detail
