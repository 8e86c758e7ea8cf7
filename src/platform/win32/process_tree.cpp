// Windows: start times from GetProcessTimes (FILETIME units). A session's processes are kept
// in its job object (platform/pty.hpp), so the tree itself is not read here.
#include "platform/process_tree.hpp"

#include <windows.h>

namespace orlesk::platform {

namespace {

std::uint64_t ticks_of(const FILETIME& time) {
  return (static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

}  // namespace

std::vector<ProcessEntry> list_processes() { return {}; }

std::optional<std::uint64_t> process_started(int id) {
  if (id <= 0) return std::nullopt;
  HANDLE process = ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(id));
  if (process == nullptr) return std::nullopt;
  FILETIME created{}, exited{}, kernel{}, user{};
  DWORD code = 0;
  const bool alive = ::GetExitCodeProcess(process, &code) && code == STILL_ACTIVE;
  const bool timed = ::GetProcessTimes(process, &created, &exited, &kernel, &user);
  ::CloseHandle(process);
  if (!alive || !timed) return std::nullopt;
  return ticks_of(created);
}

std::uint64_t process_clock_now() {
  FILETIME now{};
  ::GetSystemTimeAsFileTime(&now);
  return ticks_of(now);
}

}  // namespace orlesk::platform
