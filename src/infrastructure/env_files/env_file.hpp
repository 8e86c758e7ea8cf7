// EnvFile: one environment file as the user interface receives it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "domain/env_rules/env_format.hpp"
#include "domain/env_text/env_variable.hpp"

namespace orlesk::env_files {

struct EnvFile {
  std::string path;  // relative to the project folder
  env_rules::EnvFormat format = env_rules::EnvFormat::kDotenv;
  std::string label;
  env_text::EnvVariables variables;  // empty when the file is missing or unreadable
  std::optional<std::string> error;  // the parse message, when parsing failed
};

// Reads `text` with the format's reader; a parse failure goes into `error`, never fails.
EnvFile parse_env_text(std::string_view path, env_rules::EnvFormat format, std::string_view text);

}  // namespace orlesk::env_files
