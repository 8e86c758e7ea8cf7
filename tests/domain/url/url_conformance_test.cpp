// The parser against the URL standard's published conformance data (urltestdata.json):
// every absolute ASCII entry must give the expected href, or fail where failure is expected.
#include <gtest/gtest.h>

#include <fstream>
#include <iostream>
#include <sstream>

#include "domain/common/json.hpp"
#include "domain/url/url.hpp"

namespace orlesk::url {
namespace {

bool is_ascii(const std::string& s) {
  for (char c : s)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}

// The data is kept beside this test: data/urltestdata.json (the path is set by CMake).
Json load_conformance_data() {
  std::ifstream in(ORLESK_URL_TEST_DATA, std::ios::binary);
  if (!in) return Json();
  std::stringstream text;
  text << in.rdbuf();
  return Json::parse(text.str(), nullptr, false);
}

class UrlConformance : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { data_ = new Json(load_conformance_data()); }
  static void TearDownTestSuite() { delete data_; }
  static Json* data_;
};
Json* UrlConformance::data_ = nullptr;

struct Tally {
  int run = 0;
  int passed = 0;
};

// Checks one entry; answers whether it passed and records the first few mismatches.
bool check_entry(const Json& entry, const Url* base) {
  const std::string input = entry["input"].get<std::string>();
  auto parsed = parse(input, base);
  if (entry.contains("failure")) {
    EXPECT_FALSE(parsed.ok()) << "input " << Json(input).dump() << " should fail but gave "
                              << (parsed.ok() ? parsed->href() : "");
    return !parsed.ok();
  }
  if (!parsed.ok()) {
    ADD_FAILURE() << "input " << Json(input).dump() << " failed (" << parsed.error().message << "), expected "
                  << entry["href"].get<std::string>();
    return false;
  }
  const std::string href = parsed->href();
  EXPECT_EQ(href, entry["href"].get<std::string>()) << "input " << Json(input).dump();
  bool ok = href == entry["href"].get<std::string>();
  // The serialised host is what the local-address checks compare, so check it on its own too.
  if (entry.contains("hostname")) {
    std::string hostname = parsed->host.value_or("");
    EXPECT_EQ(hostname, entry["hostname"].get<std::string>()) << "input " << Json(input).dump();
    ok = ok && hostname == entry["hostname"].get<std::string>();
  }
  return ok;
}

TEST_F(UrlConformance, AbsoluteAsciiEntries) {
  ASSERT_TRUE(data_->is_array()) << "cannot read " ORLESK_URL_TEST_DATA;
  Tally tally;
  for (const auto& entry : *data_) {
    if (!entry.is_object() || !entry["base"].is_null()) continue;
    if (!is_ascii(entry["input"].get<std::string>())) continue;
    if (entry.contains("host") && !is_ascii(entry["host"].get<std::string>())) continue;
    ++tally.run;
    if (check_entry(entry, nullptr)) ++tally.passed;
  }
  std::cout << "URL conformance (absolute, ASCII): " << tally.passed << " of " << tally.run << " entries passed\n";
  RecordProperty("entries_run", tally.run);
  RecordProperty("entries_passed", tally.passed);
  EXPECT_GT(tally.run, 500);
  EXPECT_EQ(tally.passed, tally.run);
}

// Relative references against a base: every ASCII entry whose base itself parses.
TEST_F(UrlConformance, RelativeAsciiEntries) {
  ASSERT_TRUE(data_->is_array());
  Tally tally;
  for (const auto& entry : *data_) {
    if (!entry.is_object() || entry["base"].is_null()) continue;
    const std::string base_text = entry["base"].get<std::string>();
    if (!is_ascii(entry["input"].get<std::string>()) || !is_ascii(base_text)) continue;
    if (entry.contains("host") && !is_ascii(entry["host"].get<std::string>())) continue;
    auto base = parse(base_text);
    ASSERT_TRUE(base.ok()) << "base " << base_text;
    ++tally.run;
    if (check_entry(entry, &*base)) ++tally.passed;
  }
  std::cout << "URL conformance (relative, ASCII): " << tally.passed << " of " << tally.run << " entries passed\n";
  EXPECT_EQ(tally.passed, tally.run);
}

}  // namespace
}  // namespace orlesk::url
