// The compact writer must produce exactly the library's replacing dump: the page and the tests
// compare texts, and terminal output must arrive byte for byte.
#include "domain/common/json_writer.hpp"

#include <gtest/gtest.h>

#include <random>

namespace orlesk {
namespace {

std::string written(const Json& value) {
  std::string out = "prefix:";  // appends, never overwrites
  append_json(out, value);
  EXPECT_TRUE(out.starts_with("prefix:"));
  return out.substr(7);
}

std::string library(const Json& value) { return value.dump(-1, ' ', false, Json::error_handler_t::replace); }

TEST(JsonWriterTest, StringsMatchTheLibraryAtEveryPositionWithinAWord) {
  const std::string specials[] = {
      "\"", "\\", "\b", "\t", "\n", "\f", "\r", std::string(1, '\0'), "\x01", "\x1b", "\x1f", "\x7f", " ", "~",
      "\xc3\xa9", "\xe2\x82\xac", "\xf0\x9f\x98\x80",  // valid two-, three- and four-byte characters
      "\xff", "\xc3", "\xe2\x82", "\xc0\xaf", "\xed\xa0\x80", "\xf4\x90\x80\x80",  // ill-formed
  };
  // Each special byte sequence at every offset of a 17-byte run, so that it falls into the
  // first, a middle and the last byte of an eight-byte word and into the tail after the words.
  for (const std::string& special : specials) {
    for (std::size_t at = 0; at <= 17; ++at) {
      std::string text = std::string(at, 'a') + special + std::string(17 - at, 'z');
      EXPECT_EQ(written(Json(text)), library(Json(text))) << "special " << Json(special).dump(-1, ' ', true, Json::error_handler_t::replace) << " at " << at;
    }
  }
  EXPECT_EQ(written(Json("")), "\"\"");
  EXPECT_EQ(written(Json("abc\r\n\x1b[0m\"q\"")), R"("abc\r\n\u001b[0m\"q\"")");
}

TEST(JsonWriterTest, RandomTextMatchesTheLibrary) {
  // Mostly printable text with control characters, quotes, UTF-8 and stray bytes mixed in.
  std::mt19937 random(19);
  std::uniform_int_distribution<int> kind(0, 19), printable(0x20, 0x7e), any(0, 255), length(0, 300);
  for (int round = 0; round < 2000; ++round) {
    std::string text;
    for (int n = length(random); n > 0; --n) {
      int k = kind(random);
      if (k < 14) text += static_cast<char>(printable(random));
      else if (k < 16) text += "\r\n";
      else if (k < 17) text += "\xe2\x94\x80";  // a box-drawing line
      else text += static_cast<char>(any(random));
    }
    ASSERT_EQ(written(Json(text)), library(Json(text))) << "round " << round;
  }
}

TEST(JsonWriterTest, ValuesOfEveryKindMatchTheLibrary) {
  Json nested = Json::object();
  nested["project_id"] = "web::api";
  nested["data"] = "line 1\r\nline \"2\"\t\xe2\x82\xac";
  nested["exit_code"] = -2;
  nested["list"] = Json::array({1, 2.5, true, false, nullptr, "x", Json::object(), Json::array()});
  nested["ratio"] = 0.1;
  nested["big"] = 18446744073709551615ull;
  nested["k\"ey\n"] = "v";
  for (const Json& value : {nested, Json(nullptr), Json(42), Json::array(), Json::object(), Json(3.0)}) {
    EXPECT_EQ(written(value), library(value));
  }
}

}  // namespace
}  // namespace orlesk
