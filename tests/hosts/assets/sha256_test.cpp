// SHA-256 against the published test vectors and against the system's sha256sum at every
// length around the padding boundaries.
#include <gtest/gtest.h>

#include "hosts/assets/detail/sha256.hpp"
#include "hosts/assets/detail/text_encoding.hpp"
#include "testing/fixtures.hpp"

namespace orlesk::assets::detail {
namespace {

// The 32-byte digest is compared as lower-case hex.
std::string hex(std::string_view text) { return hex_encode(sha256(text)); }

TEST(Sha256, PublishedVectors) {
  EXPECT_EQ(hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_EQ(hex("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
            "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
  EXPECT_EQ(hex(std::string(1000000, 'a')), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
}

// 37-byte chunks never line up with 64-byte blocks, so update must carry partial blocks between
// calls. 1000 = 27 × 37 + 1, so the last chunk is a single byte.
TEST(Sha256, IncrementalEqualsWhole) {
  std::string text(1000, 'x');
  // i * 7 wraps in the cast to char, giving varied byte values.
  for (std::size_t i = 0; i < text.size(); ++i) text[i] = static_cast<char>(i * 7);
  Sha256 hash;
  for (std::size_t i = 0; i < text.size(); i += 37) hash.update(std::string_view(text).substr(i, 37));
  EXPECT_EQ(hash.finish(), sha256(text));
}

TEST(Sha256, AgreesWithSha256sumAroundBlockBoundaries) {
  testing::TempDir dir;
  // 55 bytes plus the 0x80 pad byte and the 8-byte length fill exactly 64, so 56 is the first
  // length needing a second block. 119 and 120 mark the same edge for two blocks.
  for (std::size_t n : {1u, 54u, 55u, 56u, 57u, 63u, 64u, 65u, 119u, 120u, 127u, 128u, 129u}) {
    std::string text(n, 'q');
    testing::write_file(dir / "in", text);
    // sha256sum prints the hex digest first, so only its first 64 characters are compared.
    std::string out = testing::sh_ok("sha256sum in", dir.path());
    EXPECT_EQ(hex(text), out.substr(0, 64)) << n;
  }
}

TEST(Base64, CspHashOfTheStandardExample) {
  // The example script hash of the CSP standard.
  EXPECT_EQ(base64_encode(sha256("alert('Hello, world.');")), "qznLcsROx4GACP2dm0UCKCzCG+HiZ1guq6ZZDob/Tng=");
  // One and two input bytes exercise both padding forms, "==" and "=".
  const std::uint8_t one[] = {0xff};
  const std::uint8_t two[] = {0xff, 0xee};
  EXPECT_EQ(base64_encode(one), "/w==");
  EXPECT_EQ(base64_encode(two), "/+4=");
}

}  // namespace
}  // namespace orlesk::assets::detail
