// The five formats of environment files and their names on the wire.
#pragma once

#include <string_view>

namespace orlesk::env_rules {

enum class EnvFormat { kDotenv, kJson, kAngular, kProperties, kYaml };

constexpr std::string_view env_format_name(EnvFormat format) {
  switch (format) {
    case EnvFormat::kDotenv: return "dotenv";
    case EnvFormat::kJson: return "json";
    case EnvFormat::kAngular: return "angular";
    case EnvFormat::kProperties: return "properties";
    case EnvFormat::kYaml: return "yaml";
  }
  return "dotenv";
}

}  // namespace orlesk::env_rules
