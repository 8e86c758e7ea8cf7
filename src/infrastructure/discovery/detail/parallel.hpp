// A bounded fan-out for the per-folder work of one scan or import.
#pragma once

#include <cstddef>
#include <functional>

namespace orlesk::discovery::detail {

// Runs work(i) for every i in [0, count) on up to a few threads (the caller's among them) and
// returns when all are done. Calls made from inside `work` run serially on their thread, so
// nested scans never multiply the threads. The first exception thrown by `work` is rethrown
// once every thread has finished.
void parallel_for(std::size_t count, const std::function<void(std::size_t)>& work);

}  // namespace orlesk::discovery::detail
