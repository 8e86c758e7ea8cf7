// POSIX: the creation time from /proc/self/stat (Linux), in clock ticks since boot, against
// the boot-time clock that it is counted on.
#include "platform/process_age.hpp"

#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "platform/os_error.hpp"

namespace orlesk::platform {

Result<std::chrono::nanoseconds> process_age() {
#if defined(__linux__)
  std::ifstream in("/proc/self/stat");
  std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The name (field 2) is in parentheses and may hold spaces and parentheses itself: the fields
  // after it start past the last ')'. starttime is field 22, the 20th after the name.
  const auto name_end = stat.rfind(')');
  if (name_end == std::string::npos) return make_error("/proc/self/stat cannot be read");
  std::istringstream fields(stat.substr(name_end + 1));
  std::string field;
  for (int i = 0; i < 19 && fields >> field; ++i) {
  }
  unsigned long long ticks = 0;
  if (!(fields >> ticks)) return make_error("/proc/self/stat has no start time");
  const long per_second = ::sysconf(_SC_CLK_TCK);
  if (per_second <= 0) return make_error("the clock tick is not known");
  timespec now{};
  if (::clock_gettime(CLOCK_BOOTTIME, &now) != 0) return os_error(errno, "the boot-time clock");
  const auto since_boot = std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
  const auto started = std::chrono::nanoseconds(static_cast<long long>(ticks * (1'000'000'000ULL / per_second)));
  return since_boot - started;
#else
  return make_error("the start time of a process is not known on this system");
#endif
}

}  // namespace orlesk::platform
