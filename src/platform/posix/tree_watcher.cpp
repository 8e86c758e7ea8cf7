// POSIX: the tree watcher, a forked copy of this process that reads /proc (Linux).
#include "platform/tree_watcher.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "platform/os_error.hpp"
#include "platform/process_tree.hpp"

namespace orlesk::platform {

namespace {

// This process's end of the socket to the watcher (-1: none runs).
std::atomic<int> watcher_socket{-1};

struct Known {
  int id;
  std::uint64_t started;
  bool operator==(const Known&) const = default;
};

// What the watcher will end: the trees it was handed, as they were at the last look.
class Watch {
 public:
  void add_root(Known root) { known_.push_back(root); }
  bool empty() const { return known_.empty(); }

  // Keeps the known processes still alive (the same ones) and adds their descendants now.
  void refresh() {
    const auto table = list_processes();
    std::unordered_map<int, std::uint64_t> started;
    for (const auto& entry : table) started.emplace(entry.id, entry.started);
    std::vector<Known> next;
    std::vector<int> ids;
    for (const Known& process : known_) {
      auto found = started.find(process.id);
      if (found == started.end() || found->second != process.started) continue;
      if (std::find(ids.begin(), ids.end(), process.id) != ids.end()) continue;
      next.push_back(process);
      ids.push_back(process.id);
    }
    for (int id : descendants_in(table, ids)) {
      if (std::find(ids.begin(), ids.end(), id) == ids.end()) next.push_back({id, started[id]});
    }
    known_ = std::move(next);
  }

  // Sends `signal` to every known process that is still the same; answers how many got it.
  int signal_all(int signal) const {
    int sent = 0;
    for (const Known& process : known_) {
      if (process_started(process.id) == process.started && ::kill(process.id, signal) == 0) ++sent;
    }
    return sent;
  }

 private:
  std::vector<Known> known_;
};

// Reads "<id> <start time>\n" lines; answers false at the end of the input (this process's end).
bool read_roots(int socket, std::string& pending, Watch& watch) {
  std::array<char, 512> buffer{};
  ssize_t n = ::read(socket, buffer.data(), buffer.size());
  if (n < 0 && errno == EINTR) return true;
  if (n <= 0) return false;
  pending.append(buffer.data(), static_cast<std::size_t>(n));
  std::size_t lf;
  while ((lf = pending.find('\n')) != std::string::npos) {
    int id = 0;
    unsigned long long started = 0;
    if (std::sscanf(pending.substr(0, lf).c_str(), "%d %llu", &id, &started) == 2 && id > 0) {
      watch.add_root({id, static_cast<std::uint64_t>(started)});
    }
    pending.erase(0, lf + 1);
  }
  return true;
}

[[noreturn]] void run_watcher(int socket) {
  // Nothing of this process's streams or other files is kept: a reader of its output sees the
  // end when it exits, not when the watcher does.
  int null = ::open("/dev/null", O_RDWR);
  for (int fd = 0; fd < 3; ++fd) {
    if (null >= 0) ::dup2(null, fd);
  }
  // Every other inherited file, however high its number; one call where the kernel has it.
  const bool closed = (socket <= 3 || ::close_range(3, static_cast<unsigned>(socket) - 1, 0) == 0) &&
                      ::close_range(static_cast<unsigned>(socket) + 1, ~0U, 0) == 0;
  if (!closed) {
    for (int fd = 3; fd < 1024; ++fd) {
      if (fd != socket) ::close(fd);
    }
  }
  // A Ctrl-C or hang-up of this process's terminal is for this process: the watcher ends with it.
  ::setsid();
  ::signal(SIGHUP, SIG_IGN);
  ::signal(SIGINT, SIG_IGN);

  Watch watch;
  std::string pending;
  for (;;) {
    pollfd ready{.fd = socket, .events = POLLIN, .revents = 0};
    int r = ::poll(&ready, 1, watch.empty() ? -1 : 1000);
    if (r < 0 && errno != EINTR) break;
    if (r > 0) {
      if (!read_roots(socket, pending, watch)) break;
    } else if (r == 0 && !watch.empty()) {
      watch.refresh();
    }
  }
  watch.refresh();
  if (watch.signal_all(SIGTERM) > 0) {
    std::this_thread::sleep_for(std::chrono::seconds(1));
    watch.refresh();
    watch.signal_all(SIGKILL);
  }
  ::_exit(0);
}

}  // namespace

Status start_tree_watcher() {
#if defined(__linux__)
  int ends[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) return os_error(errno);
  pid_t pid = ::fork();
  if (pid < 0) {
    int code = errno;
    ::close(ends[0]);
    ::close(ends[1]);
    return os_error(code);
  }
  if (pid == 0) {
    ::close(ends[0]);
    run_watcher(ends[1]);
  }
  ::close(ends[1]);
  ::fcntl(ends[0], F_SETFL, ::fcntl(ends[0], F_GETFL) | O_NONBLOCK);
  watcher_socket = ends[0];
#endif
  return {};
}

namespace detail {

void watch_tree(int id) noexcept {
  const int socket = watcher_socket.load();
  if (socket < 0) return;
  auto started = process_started(id);
  if (!started) return;
  char line[48];
  int n = std::snprintf(line, sizeof line, "%d %llu\n", id, static_cast<unsigned long long>(*started));
  // A full socket (a watcher that stopped reading) drops the line rather than block.
  (void)::send(socket, line, static_cast<std::size_t>(n), MSG_NOSIGNAL | MSG_DONTWAIT);
}

}  // namespace detail

}  // namespace orlesk::platform
