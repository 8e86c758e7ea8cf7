// The fan-out of one scan or import's per-folder work.
#pragma once

#include <algorithm>
#include <cstddef>
#include <functional>

#include "platform/parallel_for.hpp"

namespace orlesk::discovery::detail {

// platform::parallel_for with the scan's bound: inspection waits on the disk as much as it
// computes, so a few more threads than cores.
inline void parallel_for(std::size_t count, const std::function<void(std::size_t)>& work) {
  const std::size_t threads = std::clamp<std::size_t>(platform::hardware_threads() * 2, 2, 16);
  platform::parallel_for(count, work, {.max_threads = threads});
}

}  // namespace orlesk::discovery::detail
