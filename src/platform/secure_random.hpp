// Random bytes from the operating system's cryptographic generator, for secrets.
#pragma once

#include <cstddef>
#include <span>

#include "domain/common/result.hpp"

namespace orlesk::platform {

// Fills `out` completely (getrandom / BCryptGenRandom) or fails; never falls back to a
// weaker generator.
Status fill_secure_random(std::span<std::byte> out);

}  // namespace orlesk::platform
