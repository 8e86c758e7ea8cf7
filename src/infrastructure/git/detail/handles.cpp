// libgit2 initialisation, and the upstream and distance of a branch shared by status and listing.
#include "infrastructure/git/detail/handles.hpp"

#include <optional>

#include <git2/sys/repository.h>

namespace orlesk::git::detail {

void ensure_libgit2() {
  // A function-local static is initialised exactly once, even when several threads arrive at
  // once. libgit2 is never shut down: worker threads may still use it while the process ends.
  static const int initialised = git_libgit2_init();
  (void)initialised;
}

void freeze_config(git_repository& repo) {
  git_config* raw = nullptr;
  if (git_repository_config_snapshot(&raw, &repo) != 0) return;
  ConfigPtr snapshot(raw);  // the repository keeps its own reference
  git_repository_set_config(&repo, snapshot.get());
}

namespace {

std::optional<std::string> config_string(git_config& config, const std::string& key) {
  const char* value = nullptr;
  if (git_config_get_string(&value, &config, key.c_str()) != 0 || value == nullptr) return std::nullopt;
  return std::string(value);
}

// The first fetch refspec of `remote` whose source matches `merge`, applied to it.
std::optional<std::string> tracking_name(git_config& config, const std::string& remote, const std::string& merge) {
  struct Search {
    const std::string& merge;
    std::optional<std::string> found;
  } search{merge, std::nullopt};
  const std::string key = "remote." + remote + ".fetch";
  git_config_get_multivar_foreach(
      &config, key.c_str(), /*regexp=*/nullptr,
      [](const git_config_entry* entry, void* payload) -> int {
        auto& s = *static_cast<Search*>(payload);
        if (entry->value == nullptr || entry->value[0] == '^') return 0;  // negative refspecs never map
        git_refspec* raw = nullptr;
        if (git_refspec_parse(&raw, entry->value, /*is_fetch=*/1) != 0) return 0;
        RefspecPtr spec(raw);
        if (!git_refspec_src_matches(spec.get(), s.merge.c_str())) return 0;
        Buffer name;
        if (git_refspec_transform(name.get(), spec.get(), s.merge.c_str()) != 0) return 0;
        s.found = std::string(name.view());
        return 1;  // stop at the first matching refspec
      },
      &search);
  return search.found;
}

}  // namespace

ReferencePtr upstream_of(git_repository& repo, const git_reference& branch) {
  if (!git_reference_is_branch(&branch)) return nullptr;
  const char* short_name = nullptr;
  if (git_branch_name(&short_name, &branch) != 0 || short_name == nullptr) return nullptr;

  git_config* raw_config = nullptr;
  if (git_repository_config_snapshot(&raw_config, &repo) != 0) return nullptr;
  ConfigPtr config(raw_config);
  const std::string section = std::string("branch.") + short_name;
  auto remote = config_string(*config, section + ".remote");
  auto merge = config_string(*config, section + ".merge");
  if (!remote || !merge || remote->empty() || merge->empty()) return nullptr;

  std::optional<std::string> upstream_name = *remote == "." ? merge : tracking_name(*config, *remote, *merge);
  if (!upstream_name) return nullptr;
  git_reference* raw = nullptr;
  if (git_reference_lookup(&raw, &repo, upstream_name->c_str()) != 0) return nullptr;
  return ReferencePtr(raw);
}

Distance distance_to_upstream(git_repository& repo, const git_reference& branch) {
  ReferencePtr upstream = upstream_of(repo, branch);
  if (!upstream) return {};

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
