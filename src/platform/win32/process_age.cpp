// Windows: the creation time that GetProcessTimes keeps, against the precise system time (both
// in 100 ns units since 1601).
#include "platform/process_age.hpp"

#include <windows.h>

#include "platform/os_error.hpp"

namespace orlesk::platform {

namespace {

long long hundreds_of_ns(const FILETIME& time) {
  ULARGE_INTEGER value;
  value.LowPart = time.dwLowDateTime;
  value.HighPart = time.dwHighDateTime;
  return static_cast<long long>(value.QuadPart);
}

}  // namespace

Result<std::chrono::nanoseconds> process_age() {
  FILETIME created{}, exited{}, kernel{}, user{};
  if (!::GetProcessTimes(::GetCurrentProcess(), &created, &exited, &kernel, &user)) {
    return os_error(static_cast<int>(::GetLastError()), "the process's start time");
  }
  FILETIME now{};
  ::GetSystemTimePreciseAsFileTime(&now);
  return std::chrono::nanoseconds((hundreds_of_ns(now) - hundreds_of_ns(created)) * 100);
}

}  // namespace orlesk::platform
