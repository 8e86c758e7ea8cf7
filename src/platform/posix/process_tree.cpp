// POSIX: the process tree from /proc/<id>/stat (Linux); nothing is found elsewhere.
#include "platform/process_tree.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace orlesk::platform {

namespace {

// "id (name) state parent group session ... starttime ...": the name may hold anything, even
// ") ", so the fields are read after its last ')'. Nothing for a zombie or a process gone.
std::optional<ProcessEntry> read_entry(int id) {
  char path[32];
  std::snprintf(path, sizeof path, "/proc/%d/stat", id);
  int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::array<char, 1024> buffer{};
  ssize_t n = ::read(fd, buffer.data(), buffer.size() - 1);
  ::close(fd);
  if (n <= 0) return std::nullopt;
  std::string_view stat(buffer.data(), static_cast<std::size_t>(n));
  std::size_t close = stat.rfind(')');
  if (close == std::string_view::npos) return std::nullopt;
  std::string rest(stat.substr(close + 1));
  char state = 0;
  ProcessEntry entry{.id = id};
  unsigned long long started = 0;
  // state parent group session, 16 fields skipped, then the start time (clock ticks since boot).
  if (std::sscanf(rest.c_str(), " %c %d %*d %d %*d %*d %*u %*u %*u %*u %*u %*u %*u %*d %*d %*d %*d %*d %*d %llu",
                  &state, &entry.parent, &entry.session, &started) != 4) {
    return std::nullopt;
  }
  if (state == 'Z' || state == 'X') return std::nullopt;
  entry.started = started;
  return entry;
}

}  // namespace

std::vector<ProcessEntry> list_processes() {
  std::vector<ProcessEntry> table;
  DIR* proc = ::opendir("/proc");
  if (proc == nullptr) return table;
  while (const dirent* entry = ::readdir(proc)) {
    char* end = nullptr;
    long id = std::strtol(entry->d_name, &end, 10);
    if (end == entry->d_name || *end != '\0' || id <= 0) continue;
    if (auto read = read_entry(static_cast<int>(id))) table.push_back(*read);
  }
  ::closedir(proc);
  return table;
}

std::optional<std::uint64_t> process_started(int id) {
  if (id <= 0) return std::nullopt;
  auto entry = read_entry(id);
  if (!entry) return std::nullopt;
  return entry->started;
}

std::uint64_t process_clock_now() {
  // The start times count clock ticks since boot, on the clock that goes on during suspend.
  timespec now{};
  ::clock_gettime(CLOCK_BOOTTIME, &now);
  const long ticks = ::sysconf(_SC_CLK_TCK) > 0 ? ::sysconf(_SC_CLK_TCK) : 100;
  return static_cast<std::uint64_t>(now.tv_sec) * static_cast<std::uint64_t>(ticks) +
         static_cast<std::uint64_t>(now.tv_nsec) / (1'000'000'000ULL / static_cast<std::uint64_t>(ticks));
}

}  // namespace orlesk::platform
