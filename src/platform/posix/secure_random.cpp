// POSIX: getrandom(2) on Linux, getentropy(3) elsewhere.
#include "platform/secure_random.hpp"

#include <cerrno>
#include <unistd.h>
#ifdef __linux__
#include <sys/random.h>
#endif

#include "platform/os_error.hpp"

namespace orlesk::platform {

// Fills `out` with random bytes from the system, looping until every byte is written. On Linux,
// getrandom may return fewer bytes than asked, so `done` advances by the count it returned, and an
// interrupted call is retried. Elsewhere, getentropy is called in chunks of at most 256 bytes (its
// per-call limit), so a 600-byte span takes 256, 256, then 88. An empty span returns success at
// once. Any other failure returns the errno, leaving bytes already written in place.
Status fill_secure_random(std::span<std::byte> out) {
  std::size_t done = 0;
  while (done < out.size()) {
#ifdef __linux__
    ssize_t n = ::getrandom(out.data() + done, out.size() - done, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      return os_error(errno, "Could not read random bytes");
    }
    done += static_cast<std::size_t>(n);
#else
    std::size_t chunk = std::min<std::size_t>(256, out.size() - done);
    if (::getentropy(out.data() + done, chunk) != 0) return os_error(errno, "Could not read random bytes");
    done += chunk;
#endif
  }
  return {};
}

}  // namespace orlesk::platform
