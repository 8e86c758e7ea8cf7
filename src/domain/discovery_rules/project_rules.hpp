// The text rules of project inspection that need no disk: ports in scripts and configuration
// files, the Storybook script and command, and the API documentation path of a package.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "domain/common/json.hpp"

namespace orlesk::discovery_rules {

// The port a script passes with --port=, --port , -p= or -p  (first marker that yields one).
std::optional<std::uint16_t> port_from_script(std::string_view script);

// The value of the first PORT= line of a .env text, when it is a port number.
std::optional<std::uint16_t> port_from_env_text(std::string_view text);
// The first server.port line of a properties text whose value is a port number.
std::optional<std::uint16_t> port_from_properties_text(std::string_view text);
// The first port: line inside a server: block of a YAML text, when it is a port number.
std::optional<std::uint16_t> port_from_yaml_text(std::string_view text);

struct StorybookScript {
  std::string name;
  std::string value;
};

// The Storybook script of a package.json `scripts` object (members in file order).
std::optional<StorybookScript> choose_storybook_script(const Json& scripts);

// `manager` run <script>, with a script name that holds anything but ASCII letters, digits and
// :._-@/+ single-quoted, because the command is later run by a shell.
std::string script_run_command(std::string_view manager, std::string_view script_name);
// The command that starts a Node project with the package manager `manager`: `manager` run dev
// when the package.json `scripts` object has "dev", has none of the other candidates or is
// missing; else the first of start:dev, start (as `manager` start) and serve that it has.
std::string node_default_command(std::string_view manager, const Json& scripts);
// The command for a .storybook folder without a script: npx / yarn / pnpm exec storybook dev.
std::string storybook_dev_command(std::string_view manager, std::uint16_t port);

// Quotes `word` for a POSIX shell unless it is made only of characters that need no quoting.
std::string shell_word(std::string_view word);

// The API documentation path a package's dependencies imply ("/api" for @nestjs/swagger, ...).
std::optional<std::string> node_swagger_path(const std::vector<std::string>& dependency_names);
// The port the package's scripts pass (Storybook scripts are not looked at).
std::optional<std::uint16_t> port_from_scripts(const Json& scripts);

// The Spring documentation path of lower-cased build and configuration texts.
std::optional<std::string> spring_swagger_path(const std::vector<std::string>& lowered_texts);

}  // namespace orlesk::discovery_rules
