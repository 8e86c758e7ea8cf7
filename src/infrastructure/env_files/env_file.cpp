// Parsing a file's text by its format.
#include "infrastructure/env_files/env_file.hpp"

#include "domain/env_rules/env_label.hpp"
#include "domain/env_text/angular.hpp"
#include "domain/env_text/dotenv.hpp"
#include "domain/env_text/env_json.hpp"
#include "domain/env_text/properties.hpp"
#include "domain/env_text/yaml.hpp"

namespace orlesk::env_files {

using env_rules::EnvFormat;

// The file starts with its path, format and label already set and with no variables or error, so a
// failed parse still answers everything but the variables.
EnvFile parse_env_text(std::string_view path, EnvFormat format, std::string_view text) {
  EnvFile file{std::string(path), format, env_rules::env_label(path, format), {}, std::nullopt};
  // Starts as an empty success, so a format outside the five cases below leaves the file with no
  // variables and no error.
  Result<env_text::EnvVariables> variables = env_text::EnvVariables{};
  switch (format) {
    case EnvFormat::kDotenv: variables = env_text::parse_dotenv(text); break;
    case EnvFormat::kProperties: variables = env_text::parse_properties(text); break;
    case EnvFormat::kYaml: variables = env_text::parse_yaml(text); break;
    case EnvFormat::kAngular: variables = env_text::parse_angular(text); break;
    case EnvFormat::kJson: variables = env_text::parse_env_json(text); break;
  }
  if (variables) {
    file.variables = std::move(*variables);
  } else {
    // Only the message is kept; the parsed variables stay empty on failure.
    file.error = std::move(variables).error().message;
  }
  return file;
}

}  // namespace orlesk::env_files
