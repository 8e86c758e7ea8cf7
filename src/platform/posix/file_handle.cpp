// POSIX: FileHandle over a file descriptor; pipes are made close-on-exec.
#include "platform/file_handle.hpp"

#include <cerrno>
#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <pthread.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include "platform/os_error.hpp"

namespace orlesk::platform {

// The descriptor is gone even when close reports EINTR: it is never closed twice.
void OsHandleTraits::close(int fd) noexcept { ::close(fd); }

Result<std::size_t> FileHandle::read(std::span<char> buffer) {
  for (;;) {
    ssize_t n = ::read(native(), buffer.data(), buffer.size());
    if (n >= 0) return static_cast<std::size_t>(n);
    if (errno == EINTR) continue;
    // A pseudo-terminal master reports EIO once the last slave descriptor is closed.
    if (errno == EIO) return std::size_t{0};
    return os_error(errno);
  }
}

Result<std::size_t> FileHandle::available() const {
  int waiting = 0;
  if (::ioctl(native(), FIONREAD, &waiting) != 0) return os_error(errno);
  return static_cast<std::size_t>(waiting);
}

namespace {

// Writing to a pipe whose reader is gone raises SIGPIPE, which ends the whole process unless
// it is ignored. The guard blocks it on this thread and swallows the one the write raised,
// so the write just reports EPIPE.
class SigpipeGuard {
 public:
  SigpipeGuard() {
    sigemptyset(&pipe_);
    sigaddset(&pipe_, SIGPIPE);
    ::pthread_sigmask(SIG_BLOCK, &pipe_, &old_);
    sigset_t pending;
    sigemptyset(&pending);
    ::sigpending(&pending);
    was_pending_ = sigismember(&pending, SIGPIPE) == 1;
  }
  ~SigpipeGuard() { ::pthread_sigmask(SIG_SETMASK, &old_, nullptr); }
  SigpipeGuard(const SigpipeGuard&) = delete;
  SigpipeGuard& operator=(const SigpipeGuard&) = delete;

  void swallow() {
    if (was_pending_) return;
    timespec zero{};
    while (::sigtimedwait(&pipe_, nullptr, &zero) < 0 && errno == EINTR) {
    }
  }

 private:
  sigset_t pipe_;
  sigset_t old_;
  bool was_pending_ = false;
};

}  // namespace

Status FileHandle::write_all(std::string_view bytes) {
  SigpipeGuard guard;
  while (!bytes.empty()) {
    ssize_t n = ::write(native(), bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      int code = errno;
      if (code == EPIPE) guard.swallow();
      return os_error(code);
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return {};
}

Result<Pipe> make_pipe() {
  int fds[2];
#ifdef __linux__
  if (::pipe2(fds, O_CLOEXEC) != 0) return os_error(errno);
#else
  if (::pipe(fds) != 0) return os_error(errno);
  ::fcntl(fds[0], F_SETFD, FD_CLOEXEC);
  ::fcntl(fds[1], F_SETFD, FD_CLOEXEC);
#endif
  return Pipe{FileHandle(fds[0]), FileHandle(fds[1])};
}

}  // namespace orlesk::platform
