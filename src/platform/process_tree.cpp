// The pure part of the process tree.
#include "platform/process_tree.hpp"

#include <unordered_map>
#include <unordered_set>

namespace orlesk::platform {

// Walks down from the roots depth-first with an explicit stack, so a deep chain never deepens the
// call stack. Ids come out in the order they are first reached, not sorted.
std::vector<int> descendants_in(const std::vector<ProcessEntry>& table, const std::vector<int>& roots) {
  // Parent-to-child index built once, so each step of the walk is one lookup.
  std::unordered_multimap<int, int> children;
  for (const auto& entry : table) children.emplace(entry.parent, entry.id);
  // Seeding `seen` with the roots keeps them out of the answer and ends any cycle. With table {2
  // under 1, 1 under 2} and roots {1}, 2 is added, then 1 is already seen: the answer is [2].
  std::unordered_set<int> seen(roots.begin(), roots.end());
  std::vector<int> out;
  std::vector<int> pending(roots.begin(), roots.end());
  while (!pending.empty()) {
    int id = pending.back();
    pending.pop_back();
    auto [first, last] = children.equal_range(id);
    for (auto it = first; it != last; ++it) {
      if (!seen.insert(it->second).second) continue;
      out.push_back(it->second);
      pending.push_back(it->second);
    }
  }
  return out;
}

}  // namespace orlesk::platform
