// Which paths are environment files, in which format, and how they are labelled.
#include <gtest/gtest.h>

#include "domain/env_rules/classify_env_file.hpp"
#include "domain/env_rules/env_label.hpp"

namespace orlesk::env_rules {
namespace {

using F = EnvFormat;
using T = ProjectType;

struct ClassifyCase {
  T type;
  const char* path;
  std::optional<F> format;
};

TEST(ClassifyEnvFile, Table) {
  const ClassifyCase cases[] = {
      {T::kNode, ".env", F::kDotenv},
      {T::kNode, ".env.local", F::kDotenv},
      {T::kRust, ".env.test", F::kDotenv},
      {T::kNode, ".env.other", std::nullopt},
      {T::kNode, "src/.env", std::nullopt},
      {T::kNode, "./.env", std::nullopt},
      {T::kNode, "../.env", std::nullopt},
      {T::kNode, "/.env", std::nullopt},
      {T::kNode, "\\.env", std::nullopt},
      {T::kNode, "", std::nullopt},
      {T::kNode, ".env/", std::nullopt},
      {T::kAngular, ".env", F::kDotenv},
      {T::kAngular, "src/environments/environment.ts", F::kAngular},
      {T::kAngular, "src\\environments\\environment.prod.ts", F::kAngular},
      {T::kAngular, "src/environments//environment.ts", std::nullopt},
      {T::kAngular, "src/environments/../environments/environment.ts", std::nullopt},
      {T::kAngular, "src/environments/environment..ts", F::kAngular},
      {T::kAngular, "src/environments/environments.ts", std::nullopt},
      {T::kAngular, "src/environments/environment.d", std::nullopt},
      {T::kAngular, "src/environments/sub/environment.ts", std::nullopt},
      {T::kAngular, "app/src/environments/environment.ts", std::nullopt},
      {T::kNode, "src/environments/environment.ts", std::nullopt},
      {T::kFlutter, "env.json", F::kJson},
      {T::kFlutter, "config/env.json", std::nullopt},
      {T::kAngular, "env.json", std::nullopt},
      {T::kSpringBoot, "src/main/resources/application.properties", F::kProperties},
      {T::kSpringBoot, "src/main/resources/application-dev.properties", F::kProperties},
      {T::kSpringBoot, "src\\main\\resources\\application-dev.properties", F::kProperties},
      {T::kSpringBoot, "src/main/resources/application-.properties", std::nullopt},
      {T::kSpringBoot, "src/main/resources/application.yml", F::kYaml},
      {T::kSpringBoot, "src/main/resources/application.yaml", F::kYaml},
      {T::kSpringBoot, "src/main/resources/application-x.yml", F::kYaml},
      {T::kSpringBoot, "src/main/resources/application-.yml", std::nullopt},
      {T::kSpringBoot, "src/main/resources/application-.yaml", std::nullopt},
      {T::kSpringBoot, "src/main/resources/config/application.yml", std::nullopt},
      {T::kSpringBoot, "src/main/resources/bootstrap.yml", std::nullopt},
      {T::kSpringBoot, ".env.production", F::kDotenv},
      {T::kJava, "src/main/resources/application.properties", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(classify_env_file(c.type, c.path), c.format) << c.path;
}

TEST(ProfileTier, Words) {
  const std::pair<const char*, std::optional<EnvTier>> cases[] = {
      {"dev", EnvTier::kDev},          {"Desenv", EnvTier::kDev},
      {"DESENVOLVIMENTO", EnvTier::kDev}, {"development", EnvTier::kDev},
      {"qa", EnvTier::kQa},            {"Homologação", EnvTier::kQa},
      {"HOMOLOGAÇÃO", EnvTier::kQa},   {"homolog", EnvTier::kQa},
      {"Staging", EnvTier::kQa},       {"s t a g e", EnvTier::kQa},
      {"test\u00A0s", EnvTier::kQa},   {"qualidade", EnvTier::kQa},
      {"PROD", EnvTier::kProduction},  {"Produção", EnvTier::kProduction},
      {"production\t", EnvTier::kProduction},
      {"preprod", std::nullopt},       {"uat", std::nullopt},
      {"dev2", std::nullopt},          {"", std::nullopt},
      {"prodè", std::nullopt},         {"tèst", std::nullopt},
      {"d\xFF" "ev", std::nullopt},
  };
  for (const auto& [word, tier] : cases) EXPECT_EQ(profile_tier(word), tier) << word;
}

TEST(EnvLabel, Table) {
  const std::tuple<const char*, F, const char*> cases[] = {
      {".env", F::kDotenv, ".env"},
      {".env.local", F::kDotenv, ".env.local"},
      {".env.development", F::kDotenv, "Dev"},
      {".env.production", F::kDotenv, "Production"},
      {".env.staging", F::kDotenv, "QA"},
      {".env.test", F::kDotenv, "QA"},
      {"env.json", F::kJson, "Dart define"},
      {"src/environments/environment.ts", F::kAngular, "Production"},
      {"src/environments/environment.prod.ts", F::kAngular, "Production"},
      {"src/environments/environment.qa.ts", F::kAngular, "QA"},
      {"src\\environments\\environment.staging.ts", F::kAngular, "QA"},
      {"src/environments/environment.local.ts", F::kAngular, "Local"},
      {"src/environments/environment.éte.ts", F::kAngular, "Éte"},
      {"src/environments/environment.ßx.ts", F::kAngular, "SSx"},
      {"src/environments/environment..ts", F::kAngular, "environment..ts"},
      {"src/main/resources/application.properties", F::kProperties, "Default"},
      {"src/main/resources/application.yml", F::kYaml, "Default"},
      {"src/main/resources/application-dev.yml", F::kYaml, "Dev"},
      {"src/main/resources/application-dev.properties", F::kProperties, "Dev"},
      {"src/main/resources/application-local.yaml", F::kYaml, "local"},
      {"src/main/resources/application-x.yml", F::kYaml, "x"},
      {"src/main/resources/application-prod.yml.yml", F::kYaml, "Production"},
      {"src/main/resources/application-.yml", F::kYaml, "Default"},
  };
  for (const auto& [path, format, label] : cases) EXPECT_EQ(env_label(path, format), label) << path;
}

}  // namespace
}  // namespace orlesk::env_rules
