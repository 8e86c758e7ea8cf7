// The threads that read repositories, shared by every batch and every split status walk.
#pragma once

#include "platform/parallel_for.hpp"

namespace orlesk::git::detail {

// Reading a repository is mostly hashing and stat calls: one thread per core at most across
// the process, so that a page asking for many reads at once never crowds out the terminal lane.
inline platform::ThreadBudget& reader_threads() {
  static platform::ThreadBudget budget(platform::hardware_threads());
  return budget;
}

}  // namespace orlesk::git::detail
