// The process tree: which processes descend from which, and when each started, so that a
// process id read a moment ago is never taken for another process that got the same id since.
// Linux reads /proc; elsewhere on POSIX nothing is found. Windows keeps a session's processes
// in a job object instead (platform/pty.hpp) and reads only start times here.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace orlesk::platform {

// One living process as the tree shows it. `started` is in the unit of process_clock_now().
struct ProcessEntry {
  int id = 0;
  int parent = 0;
  int session = 0;
  std::uint64_t started = 0;
};

// Every living process (zombies excluded). Empty where the platform cannot tell.
std::vector<ProcessEntry> list_processes();

// The ids of the processes in `table` that descend from any of `roots`, the roots excluded.
// Pure; a cycle in `table` (ids reused while it was read) ends the walk.
std::vector<int> descendants_in(const std::vector<ProcessEntry>& table, const std::vector<int>& roots);

// When the living process `id` started; nothing when it is gone (or is a zombie).
std::optional<std::uint64_t> process_started(int id);

// Now, on the clock process_started() reads: a process started after this call has a start
// time not below the answer.
std::uint64_t process_clock_now();

}  // namespace orlesk::platform
