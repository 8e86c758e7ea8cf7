// POSIX: the handlers write the signal's number into a pipe (the one thing a handler may do
// safely), and a thread of ours reads it and calls back. The handlers go when the watcher
// does; a child process starts with the defaults anyway (exec resets caught signals).
#include "platform/stop_signals.hpp"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <string>
#include <system_error>
#include <thread>

#include "platform/file_handle.hpp"
#include "platform/os_error.hpp"

namespace orlesk::platform {

namespace {

constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};

std::atomic<int> signal_pipe{-1};  // the write end, for the handler

extern "C" void note_signal(int number) {
  const int saved = errno;
  const auto byte = static_cast<unsigned char>(number);
  const int fd = signal_pipe.load();
  if (fd >= 0) (void)!::write(fd, &byte, 1);
  errno = saved;
}

std::string_view signal_name(int number) {
  switch (number) {
    case SIGTERM: return "SIGTERM";
    case SIGINT: return "SIGINT";
    case SIGHUP: return "SIGHUP";
    default: return "signal";
  }
}

}  // namespace

struct StopSignals::State {
  OsHandle read_end;
  OsHandle write_end;
  struct sigaction previous[std::size(kSignals)] = {};
  std::thread thread;
};

StopSignals::StopSignals(std::unique_ptr<State> state) noexcept : state_(std::move(state)) {}

Result<std::unique_ptr<StopSignals>> StopSignals::watch(OnStop on_stop) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return os_error(errno, "Cannot watch for stop signals");
  auto state = std::make_unique<State>();
  state->read_end.reset(fds[0]);
  state->write_end.reset(fds[1]);
  // A flood of signals must never block a handler: beyond the pipe's buffer they are dropped,
  // and one is as good as many.
  ::fcntl(fds[1], F_SETFL, ::fcntl(fds[1], F_GETFL) | O_NONBLOCK);
  int expected = -1;
  if (!signal_pipe.compare_exchange_strong(expected, fds[1])) return make_error("Stop signals are watched already");

  try {
    state->thread = std::thread([read_end = fds[0], on_stop = std::move(on_stop)] {
      for (;;) {
        unsigned char byte = 0;
        ssize_t got = ::read(read_end, &byte, 1);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0 || byte == 0) return;  // the watcher is going
        try {
          on_stop(signal_name(byte));
        } catch (...) {
          // Nothing may leave this thread.
        }
      }
    });
  } catch (const std::system_error& e) {
    signal_pipe.store(-1);
    return make_error(std::string("Cannot watch for stop signals: ") + e.what());
  }

  struct sigaction action = {};
  action.sa_handler = note_signal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (std::size_t i = 0; i < std::size(kSignals); ++i) ::sigaction(kSignals[i], &action, &state->previous[i]);
  return std::unique_ptr<StopSignals>(new StopSignals(std::move(state)));
}

StopSignals::~StopSignals() {
  for (std::size_t i = 0; i < std::size(kSignals); ++i) ::sigaction(kSignals[i], &state_->previous[i], nullptr);
  signal_pipe.store(-1);
  const unsigned char stop = 0;
  // The pipe may be full of signals; then the thread reads on until it meets this byte.
  int flags = ::fcntl(state_->write_end.get(), F_GETFL);
  ::fcntl(state_->write_end.get(), F_SETFL, flags & ~O_NONBLOCK);
  (void)!::write(state_->write_end.get(), &stop, 1);
  if (state_->thread.joinable()) state_->thread.join();
}

}  // namespace orlesk::platform
