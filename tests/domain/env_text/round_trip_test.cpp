// Every value a save writes reads back exactly: for random keys that pass the key rules and
// random single-line values, set then parse gives back that value for that key.
#include <gtest/gtest.h>

#include <random>

#include "domain/env_text/angular.hpp"
#include "domain/env_text/dotenv.hpp"
#include "domain/env_text/env_json.hpp"
#include "domain/env_text/properties.hpp"
#include "domain/env_text/yaml.hpp"

namespace orlesk::env_text {
namespace {

// Characters that matter to the formats, white space of every kind, and some UTF-8.
const std::vector<std::string> kValuePieces = {
    "a", "Z", "0", "9", " ", "\t", "\v", "\f", "\\", "\\\\", "\\n", "\\'", "\\\"", "\"", "'", "#", " #", "=", ":",
    ": ", "-", ".", ",", "{", "}", "[", "]", "(", ")", "`", "${x}", "/", "//", "/*", "*/", "!", "|", ">", "é", "€",
    "true", "false", "1", "-", "007", "1.5", "null", "C:\\new folder", "export "};

std::string random_value(std::mt19937& rng) {
  std::uniform_int_distribution<int> length(0, 6);
  std::uniform_int_distribution<std::size_t> piece(0, kValuePieces.size() - 1);
  std::string out;
  for (int n = length(rng); n > 0; --n) out += kValuePieces[piece(rng)];
  return out;
}

std::string random_identifier(std::mt19937& rng) {
  static const std::string first = "abcxyzABCXYZ_";
  static const std::string rest = "abcxyzABCXYZ_0129";
  std::uniform_int_distribution<int> length(0, 4);
  std::string out(1, first[std::uniform_int_distribution<std::size_t>(0, first.size() - 1)(rng)]);
  for (int n = length(rng); n > 0; --n) out += rest[std::uniform_int_distribution<std::size_t>(0, rest.size() - 1)(rng)];
  return out;
}

// Keys that the properties and YAML readers list: dotted identifiers (keys with "-" pass the
// save rule too, but by design are not listed afterwards).
std::string random_dotted(std::mt19937& rng) {
  std::string out = random_identifier(rng);
  for (int n = std::uniform_int_distribution<int>(0, 2)(rng); n > 0; --n) out += "." + random_identifier(rng);
  return out;
}

// The value the last variable of `key` has.
std::optional<std::string> last_value(const EnvVariables& vars, const std::string& key) {
  std::optional<std::string> found;
  for (const auto& v : vars) {
    if (v.key == key) found = v.value;
  }
  return found;
}

// Sets 400 random variables one after another into one growing text, checking each at once
// and all of them at the end.
template <class Set, class Parse>
void check_round_trips(const char* format, std::uint32_t seed, Set set, Parse parse,
                       std::string (*key)(std::mt19937&)) {
  std::mt19937 rng(seed);
  std::string text;
  std::map<std::string, std::string> expected;
  for (int i = 0; i < 400; ++i) {
    std::string k = key(rng);
    std::string v = random_value(rng);
    auto updated = set(text, k, v);
    ASSERT_TRUE(updated.ok()) << format << " " << k << "=" << v << ": " << updated.error().message << "\n" << text;
    text = std::move(*updated);
    expected[k] = v;
    auto vars = parse(text);
    ASSERT_TRUE(vars.ok()) << format;
    ASSERT_EQ(last_value(*vars, k), v) << format << " key " << k << "\n" << text;
  }
  auto vars = parse(text);
  ASSERT_TRUE(vars.ok());
  for (const auto& [k, v] : expected) EXPECT_EQ(last_value(*vars, k), v) << format << " key " << k;
}

template <class F>
auto always_ok(F f) {
  return [f](std::string_view text, std::string_view key, std::string_view value) -> Result<std::string> {
    return f(text, key, value);
  };
}

template <class F>
auto parsed_ok(F f) {
  return [f](std::string_view text) -> Result<EnvVariables> { return f(text); };
}

TEST(RoundTrip, Dotenv) {
  check_round_trips("dotenv", 1, always_ok(set_dotenv), parsed_ok(parse_dotenv), random_identifier);
}

TEST(RoundTrip, Properties) {
  check_round_trips("properties", 2, always_ok(set_properties), parsed_ok(parse_properties), random_dotted);
}

// Existing lines written with ": " keep working when the new value holds "=".
TEST(RoundTrip, PropertiesWithColonLines) {
  std::mt19937 rng(3);
  for (int i = 0; i < 300; ++i) {
    std::string value = random_value(rng);
    std::string text = set_properties("# c\nserver.url: old\n", "server.url", value);
    EXPECT_EQ(last_value(parse_properties(text), "server.url"), value) << text;
  }
}

TEST(RoundTrip, Yaml) {
  check_round_trips("yaml", 4, set_yaml, parsed_ok(parse_yaml), random_dotted);
}

TEST(RoundTrip, Angular) {
  check_round_trips("angular", 5, set_angular, parse_angular, random_identifier);
}

TEST(RoundTrip, EnvJsonKeepsStringValues) {
  std::mt19937 rng(6);
  std::string text;
  for (int i = 0; i < 300; ++i) {
    std::string key = random_value(rng) + "k";
    std::string value = random_value(rng);
    auto updated = set_env_json(text, key, value);
    ASSERT_TRUE(updated.ok());
    text = *updated;
    auto vars = parse_env_json(text);
    ASSERT_TRUE(vars.ok());
    EXPECT_EQ(last_value(*vars, key), value);
  }
}

// The value of the reported fault, in each line format.
TEST(RoundTrip, WindowsPathWithASpace) {
  const std::string value = R"(C:\new folder)";
  EXPECT_EQ(parse_dotenv(set_dotenv("", "DIR", value)), (EnvVariables{{"DIR", value}}));
  EXPECT_EQ(parse_properties(set_properties("", "app.dir", value)), (EnvVariables{{"app.dir", value}}));
  auto yaml = set_yaml("", "app.dir", value);
  ASSERT_TRUE(yaml.ok());
  EXPECT_EQ(parse_yaml(*yaml), (EnvVariables{{"app.dir", value}}));
}

}  // namespace
}  // namespace orlesk::env_text
