// POSIX: URLs go to `xdg-open` (`open` on macOS), started detached with its streams on the
// null device so that nothing it or the browser prints reaches our own output.
#include "platform/opener.hpp"

#include <thread>

#include "platform/process.hpp"

namespace orlesk::platform {

Status open_url(const std::string& url) {
  ProcessOptions options;
#ifdef __APPLE__
  options.program = "open";
#else
  options.program = "xdg-open";
#endif
  options.args = {url};
  options.stdin_mode = Stdio::Null;
  options.stdout_mode = Stdio::Null;
  options.stderr_mode = Stdio::Null;
  auto started = Process::start(options);
  if (!started) return make_error(options.program + ": " + started.error().message, started.error().os_code);
  // xdg-open may live as long as the browser it starts; a detached waiter reaps it so that
  // no zombie is left, and nothing here waits for it.
  std::thread([process = std::move(started).value()]() mutable { (void)process.wait(); }).detach();
  return {};
}

}  // namespace orlesk::platform
