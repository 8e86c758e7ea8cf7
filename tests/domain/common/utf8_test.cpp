// UTF-8 checks and lossy decoding: the replacement rule, decoding and encoding round trips.
#include "domain/common/utf8.hpp"

#include <gtest/gtest.h>

namespace orlesk {
namespace {

TEST(Utf8Test, ReplacesEachMaximalIllFormedSubpart) {
  struct Case {
    std::string in;
    std::string out;
  } cases[] = {
      {"plain", "plain"},
      {"\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80", "\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80"},
      {"a\xff" "b", "a\xef\xbf\xbd" "b"},
      {"\xe2\x82", "\xef\xbf\xbd"},                          // incomplete at the end: one replacement
      {"\xe2\x82" "x", "\xef\xbf\xbd" "x"},
      {"\xf0\x9f\x98", "\xef\xbf\xbd"},
      {"\xc0\xaf", "\xef\xbf\xbd\xef\xbf\xbd"},                // overlong: each byte on its own
      {"\xed\xa0\x80", "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd"},  // surrogate
      {"\xf4\x90\x80\x80", "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd"},
      // Past the first eight ASCII bytes, which are looked at a word at a time.
      {"0123456789\xc3\xa9" "abcdefghij\xe2\x82" "klmnopqrstu", "0123456789\xc3\xa9" "abcdefghij\xef\xbf\xbd" "klmnopqrstu"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(utf8_lossy(c.in), c.out);
    EXPECT_EQ(is_valid_utf8(c.in), c.in == c.out);
  }
}

// What a stream reader holds back: only the start of a character the end cut short, never an
// ill-formed byte (which would otherwise wait forever for a completion that cannot come).
TEST(Utf8Test, FindsTheCharacterThatTheEndCutShort) {
  struct Case {
    std::string bytes;
    std::size_t tail;
  } cases[] = {
      {"", 0},
      {"abc", 0},
      {"a\xc3\xa9", 0},
      {"a\xc3", 1},
      {"a\xe2\x82", 2},
      {"\xe2", 1},
      {"x\xf0\x9f\x98", 3},
      {"\xf0\x9f\x98\x80", 0},  // complete
      {"a\xff", 0},               // not a lead byte
      {"a\x82", 0},               // a stray continuation byte
      {"a\xc0", 0},               // a lead byte of overlong forms only
      {"a\xe0\x80", 0},           // overlong already
      {"a\xed\xa0", 0},           // a surrogate already
      {"a\xf4\x90", 0},           // above U+10FFFF already
      {"a\xf5", 0},
      {"\xe2\x82\xac\xc3", 1},
  };
  for (const auto& c : cases) EXPECT_EQ(incomplete_utf8_tail(c.bytes), c.tail) << ::testing::PrintToString(c.bytes);
}

TEST(Utf8Test, ChecksAndRepairsCharactersCutShort) {
  EXPECT_TRUE(is_valid_utf8("h\xC3\xA9llo \xF0\x9F\x98\x80"));
  EXPECT_FALSE(is_valid_utf8("\xC3"));
  EXPECT_FALSE(is_valid_utf8("\xED\xA0\x80"));  // a surrogate
  EXPECT_FALSE(is_valid_utf8("\xC0\xAF"));      // overlong
  EXPECT_EQ(utf8_lossy("a\xF0\x9F\x98"), "a\xEF\xBF\xBD");  // a character cut at the end
  EXPECT_EQ(utf8_lossy("\xFF\xFE"), "\xEF\xBF\xBD\xEF\xBF\xBD");
  EXPECT_EQ(utf8_lossy("\xE2\x82x"), "\xEF\xBF\xBDx");
}

TEST(Utf8Test, DecodesAndEncodesBackAndReplacesWhatCannotBeEncoded) {
  std::string text = "a\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80";
  EXPECT_EQ(decode_utf8(text), U"a\u00e9\u20ac\U0001F600");
  EXPECT_EQ(encode_utf8(decode_utf8(text)), text);
  EXPECT_EQ(decode_utf8("x\xff"), U"x\uFFFD");
  EXPECT_EQ(encode_utf8(std::u32string{char32_t{0xD800}, char32_t{0x110000}}), "\xef\xbf\xbd\xef\xbf\xbd");
}

}  // namespace
}  // namespace orlesk
