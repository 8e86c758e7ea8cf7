// The key rules by format and the line-break test.
#include "domain/env_rules/variable_rules.hpp"

#include "domain/common/ascii.hpp"
#include "domain/env_text/value_text.hpp"

namespace orlesk::env_rules {

// An explicit length of 3 is needed because the plain literal would end at its NUL, leaving only
// an empty set of characters to search for.
bool has_line_break(std::string_view text) { return text.find_first_of(std::string_view("\0\r\n", 3)) != text.npos; }

bool is_valid_key(EnvFormat format, std::string_view key) {
  switch (format) {
    case EnvFormat::kDotenv:
    case EnvFormat::kAngular:
      return env_text::is_identifier(key);
    case EnvFormat::kProperties:
    case EnvFormat::kYaml: {
      // For example, "server.port" and "_a-b" are valid, while "1abc", "a." and "a..b" are not. A
      // format outside the switch returns false.
      if (key.empty() || !(ascii::is_alpha(key[0]) || key[0] == '_')) return false;
      for (char c : key) {
        if (!(ascii::is_alnum(c) || c == '_' || c == '-' || c == '.')) return false;
      }
      return key.back() != '.' && key.find("..") == std::string_view::npos;
    }
    case EnvFormat::kJson:
      return !key.empty() && !has_line_break(key);
  }
  return false;
}

}  // namespace orlesk::env_rules
