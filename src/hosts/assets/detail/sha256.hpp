// SHA-256 (FIPS 180-4), used for the script hashes of the content security policy.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace orlesk::assets::detail {

using Sha256Digest = std::array<std::uint8_t, 32>;

// Incremental hashing: update() any number of times, then finish() once.
class Sha256 {
 public:
  Sha256();
  void update(std::string_view bytes);
  Sha256Digest finish();

 private:
  void block(const std::uint8_t* data);

  std::array<std::uint32_t, 8> state_;
  std::array<std::uint8_t, 64> buffer_{};
  std::size_t buffered_ = 0;
  std::uint64_t length_ = 0;  // bytes hashed so far
};

Sha256Digest sha256(std::string_view bytes);

}  // namespace orlesk::assets::detail
