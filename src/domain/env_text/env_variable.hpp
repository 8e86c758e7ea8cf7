// One variable of an environment file: a key and its value, in file order.
#pragma once

#include <string>
#include <vector>

namespace orlesk::env_text {

struct EnvVariable {
  std::string key;
  std::string value;

  bool operator==(const EnvVariable&) const = default;
};

using EnvVariables = std::vector<EnvVariable>;

// The messages every editor shares.
inline constexpr const char* kVariableNotFound = "Variable not found";
inline constexpr const char* kInvalidVariableName = "Invalid variable name";

}  // namespace orlesk::env_text
