// libgit2 initialisation, UTF-8 checking and the upstream distance shared by status and listing.
#include "infrastructure/git/detail/handles.hpp"

namespace orlesk::git::detail {

void ensure_libgit2() {
  // A function-local static is initialised exactly once, even when several threads arrive at
  // once. libgit2 is never shut down: worker threads may still use it while the process ends.
  static const int initialised = git_libgit2_init();
  (void)initialised;
}

bool is_valid_utf8(std::string_view text) {
  std::size_t i = 0;
  const std::size_t n = text.size();
  while (i < n) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
      ++i;
      continue;
    }
    std::size_t len;
    char32_t cp;
    if (c >= 0xC2 && c <= 0xDF) {
      len = 2;
      cp = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
      len = 3;
      cp = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      len = 4;
      cp = c & 0x07;
    } else {
      return false;
    }
    if (n - i < len) return false;
    for (std::size_t k = 1; k < len; ++k) {
      const auto cc = static_cast<unsigned char>(text[i + k]);
      if ((cc & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (cc & 0x3F);
    }
    if ((len == 3 && cp < 0x800) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)) ||
        (cp >= 0xD800 && cp <= 0xDFFF)) {
      return false;
    }
    i += len;
  }
  return true;
}

Distance distance_to_upstream(git_repository& repo, const git_reference& branch) {
  git_reference* raw_upstream = nullptr;
  if (git_branch_upstream(&raw_upstream, &branch) != 0) return {};
  ReferencePtr upstream(raw_upstream);

  git_object* raw_local = nullptr;
  if (git_reference_peel(&raw_local, &branch, GIT_OBJECT_COMMIT) != 0) return {};
  ObjectPtr local_commit(raw_local);
  git_object* raw_remote = nullptr;
  if (git_reference_peel(&raw_remote, upstream.get(), GIT_OBJECT_COMMIT) != 0) return {};
  ObjectPtr upstream_commit(raw_remote);

  std::size_t ahead = 0;
  std::size_t behind = 0;
  if (git_graph_ahead_behind(&ahead, &behind, &repo, git_object_id(local_commit.get()),
                             git_object_id(upstream_commit.get())) != 0) {
    return {};
  }
  return {static_cast<std::uint32_t>(ahead), static_cast<std::uint32_t>(behind)};
}

}  // namespace orlesk::git::detail
