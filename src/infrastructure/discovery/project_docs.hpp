// The documents and tooling inspection finds in a project folder.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace orlesk::discovery {

struct ProjectDocs {
  bool readme = false;
  bool changelog = false;
  bool storybook = false;
  std::optional<std::string> storybook_command;  // set exactly when storybook is true
  std::optional<std::uint16_t> storybook_port;   // set exactly when storybook is true
  std::optional<std::string> openapi_file;       // relative to the project folder, "/" separated
  std::optional<std::string> swagger_path;       // URL path of the interactive API documentation
  std::optional<std::uint16_t> api_port;         // only ever set together with swagger_path
};

}  // namespace orlesk::discovery
