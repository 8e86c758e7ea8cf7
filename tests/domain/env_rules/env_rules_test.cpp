// Which paths are environment files, in which format, how they are labelled, and which keys and
// values may be written: the rows shared with the page (tests/data/env_rules.json), then the
// cases where the core's rules are meant to differ from the page's.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "domain/common/json.hpp"
#include "domain/env_rules/classify_env_file.hpp"
#include "domain/env_rules/env_label.hpp"
#include "domain/env_rules/variable_rules.hpp"

namespace orlesk::env_rules {
namespace {

using F = EnvFormat;
using T = ProjectType;

const Json& rows(const char* table) {
  static const Json data = [] {
    std::ifstream in(ORLESK_ENV_RULES, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return Json::parse(text.str(), nullptr, false);
  }();
  static const Json none = Json::array();
  bool found = data.is_object() && data.contains(table) && !data[table].empty();
  EXPECT_TRUE(found) << "env_rules.json has no rows " << table;
  return found ? data[table] : none;
}

std::string text(const Json& row, const char* key) { return row.at(key).get<std::string>(); }

std::optional<F> format_named(const Json& name) {
  if (name.is_null()) return std::nullopt;
  for (F format : {F::kDotenv, F::kJson, F::kAngular, F::kProperties, F::kYaml}) {
    if (env_format_name(format) == name.get<std::string>()) return format;
  }
  ADD_FAILURE() << "no format " << name;
  return std::nullopt;
}

std::optional<EnvTier> tier_named(const Json& name) {
  if (name.is_null()) return std::nullopt;
  if (name == "dev") return EnvTier::kDev;
  if (name == "qa") return EnvTier::kQa;
  if (name == "production") return EnvTier::kProduction;
  ADD_FAILURE() << "no tier " << name;
  return std::nullopt;
}

TEST(SharedRows, Formats) {
  for (const auto& r : rows("formats")) {
    auto type = project_type_from_name(text(r, "type"));
    ASSERT_TRUE(type) << text(r, "type");
    EXPECT_EQ(classify_env_file(*type, text(r, "path")), format_named(r.at("format"))) << text(r, "path");
  }
}

TEST(SharedRows, Labels) {
  for (const auto& r : rows("labels")) {
    auto format = format_named(r.at("format"));
    ASSERT_TRUE(format) << text(r, "path");
    EXPECT_EQ(env_label(text(r, "path"), *format), text(r, "label")) << text(r, "path");
  }
}

TEST(SharedRows, Tiers) {
  for (const auto& r : rows("tiers")) EXPECT_EQ(profile_tier(text(r, "word")), tier_named(r.at("tier"))) << r.dump();
}

TEST(SharedRows, KeysAndValues) {
  for (const auto& r : rows("keys")) {
    auto format = format_named(r.at("format"));
    ASSERT_TRUE(format) << r.dump();
    EXPECT_EQ(is_valid_key(*format, text(r, "key")), r.at("valid").get<bool>()) << r.dump();
  }
  for (const auto& r : rows("values")) {
    EXPECT_EQ(has_line_break(text(r, "value")), r.at("line_break").get<bool>()) << r.dump();
  }
}

// The core reads "\" as "/" (paths typed on Windows), takes any profile between the name's fixed
// parts, folds only the listed accents, drops white space inside a word, strips repeated
// extensions and counts NUL as a line break; the page's own rules do none of this.
TEST(CoreOnly, Formats) {
  const std::tuple<T, const char*, std::optional<F>> cases[] = {
      {T::kAngular, "src\\environments\\environment.prod.ts", F::kAngular},
      {T::kAngular, "src/environments/environment..ts", F::kAngular},
      {T::kAngular, "src/environments/environment.a.b.ts", F::kAngular},
      {T::kSpringBoot, "src\\main\\resources\\application-dev.properties", F::kProperties},
  };
  for (const auto& [type, path, format] : cases) EXPECT_EQ(classify_env_file(type, path), format) << path;
}

TEST(CoreOnly, LabelsAndTiers) {
  EXPECT_EQ(env_label("src\\environments\\environment.staging.ts", F::kAngular), "QA");
  EXPECT_EQ(env_label("src/main/resources/application-prod.yml.yml", F::kYaml), "Production");
  const std::pair<const char*, std::optional<EnvTier>> tiers[] = {
      {"s t a g e", EnvTier::kQa}, {"test\u00A0s", EnvTier::kQa}, {"tèst", std::nullopt}, {"d\xFF" "ev", std::nullopt},
  };
  for (const auto& [word, tier] : tiers) EXPECT_EQ(profile_tier(word), tier) << word;
  EXPECT_TRUE(has_line_break(std::string_view("a\0b", 3)));
  EXPECT_FALSE(is_valid_key(F::kJson, std::string_view("a\0b", 3)));
}

}  // namespace
}  // namespace orlesk::env_rules
