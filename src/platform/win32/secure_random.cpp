// Windows: BCryptGenRandom with the system-preferred generator.
#include "platform/secure_random.hpp"

#include <windows.h>
#include <bcrypt.h>

#include <string>

namespace orlesk::platform {

Status fill_secure_random(std::span<std::byte> out) {
  std::size_t done = 0;
  while (done < out.size()) {
    // BCryptGenRandom takes a ULONG length, so the buffer is filled in chunks of at most 1 MiB. An
    // empty span succeeds without any call.
    ULONG chunk = static_cast<ULONG>(std::min<std::size_t>(out.size() - done, 1u << 20));
    NTSTATUS status = ::BCryptGenRandom(nullptr, reinterpret_cast<PUCHAR>(out.data() + done), chunk,
                                        BCRYPT_USE_SYSTEM_PREFERRED_RNG);
    // A negative NTSTATUS ends the loop at once, and bytes after done stay unfilled.
    if (status < 0) return make_error("BCryptGenRandom failed with status " + std::to_string(static_cast<long>(status)));
    done += chunk;
  }
  return {};
}

}  // namespace orlesk::platform
