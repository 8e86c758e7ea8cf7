// Text rules of project inspection: script ports, .env / properties / YAML ports, Storybook.
#include "domain/discovery_rules/project_rules.hpp"

#include <array>

#include "domain/common/ascii.hpp"
#include "domain/discovery_rules/text.hpp"

namespace orlesk::discovery_rules {

// Each marker is tried in the array order, and only its first occurrence in the script is
// examined. For example, in "vite --port 3000" there is no "--port=", but "--port " is found, the
// rest is "3000", and 3000 is returned. "-p " does not match inside "--port " because "-p" is
// followed by 'o' there.
std::optional<std::uint16_t> port_from_script(std::string_view script) {
  static constexpr std::array<std::string_view, 4> kMarkers = {"--port=", "--port ", "-p=", "-p "};
  for (auto marker : kMarkers) {
    auto at = script.find(marker);
    if (at == std::string_view::npos) continue;
    auto rest = script.substr(at + marker.size());
    while (!rest.empty() && ascii::is_space(rest.front())) rest.remove_prefix(1);
    std::size_t digits = 0;
    while (digits < rest.size() && ascii::is_digit(rest[digits])) ++digits;
    // If no digit follows the first occurrence, the next marker is tried. Later occurrences of the
    // same marker are never examined.
    if (digits == 0) continue;
    // Digits stop at the first non-digit, so "--port 3000;" gives 3000. A value above 65535, such
    // as "--port 70000", fails the parse and the next marker is tried.
    if (auto port = parse_port_number(rest.substr(0, digits))) return port;
  }
  return std::nullopt;
}

// The first trimmed line that begins exactly "PORT=" decides. If its value is not a bare port, for
// example "3000 # web", the result is empty and later lines are not examined. "PORT = 3000" and
// "export PORT=3000" never match.
std::optional<std::uint16_t> port_from_env_text(std::string_view text) {
  for (auto raw : split_lines(text)) {
    auto line = ascii::trim(raw);
    if (starts_with(line, "PORT=")) return parse_port_number(ascii::trim(line.substr(5)));
  }
  return std::nullopt;
}

// A line only counts when the key is followed by optional blanks and then '='. For example,
// "server.portal=1" leaves "al=1" and is skipped, and so is "server.port: 80". A line whose value
// is not a port is skipped, and the search continues.
std::optional<std::uint16_t> port_from_properties_text(std::string_view text) {
  static constexpr std::string_view kKey = "server.port";
  for (auto raw : split_lines(text)) {
    auto line = ascii::trim(raw);
    if (!starts_with(line, kKey)) continue;
    auto rest = line.substr(kKey.size());
    while (!rest.empty() && ascii::is_space(rest.front())) rest.remove_prefix(1);
    if (rest.empty() || rest.front() != '=') continue;
    if (auto port = parse_port_number(ascii::trim(rest.substr(1)))) return port;
  }
  return std::nullopt;
}

// Any trimmed line starting "server:" opens a block, and the "server:" line itself is not
// searched. Indented lines and empty lines stay in the block, at any depth. The next line with
// text at column 0 closes it and is then tested as a possible new "server:" line.
std::optional<std::uint16_t> port_from_yaml_text(std::string_view text) {
  bool in_block = false;
  for (auto line : split_lines(text)) {
    auto trimmed = ascii::trim(line);
    if (in_block && !(line.empty() || line.front() == ' ' || line.front() == '\t')) in_block = false;
    if (!in_block) {
      in_block = starts_with(trimmed, "server:");
      continue;
    }
    // The first port line of a block decides for the whole file.
    if (starts_with(trimmed, "port:")) return parse_port_number(ascii::trim(trimmed.substr(5)));
  }
  return std::nullopt;
}

// The four fixed names are tried first, in list order, no matter where they appear in the object.
// Only then are the other members scanned in the order items() yields them.
std::optional<StorybookScript> choose_storybook_script(const Json& scripts) {
  if (!scripts.is_object()) return std::nullopt;
  static constexpr std::array<const char*, 4> kNames = {"storybook", "storybook:dev", "start-storybook",
                                                        "storybook:start"};
  for (const char* name : kNames) {
    auto it = scripts.find(name);
    if (it != scripts.end() && it->is_string()) return StorybookScript{name, it->get<std::string>()};
  }
  for (const auto& [name, value] : scripts.items()) {
    auto lowered = ascii::to_lower(name);
    // The match is case-insensitive on the name, and any name containing "build" is excluded. For
    // example, "build-storybook" is skipped, while "Storybook:Serve" is taken if its value is a
    // string.
    if (lowered.find("storybook") == std::string::npos || lowered.find("build") != std::string::npos) continue;
    if (value.is_string()) return StorybookScript{name, value.get<std::string>()};
  }
  return std::nullopt;
}

// An empty word needs quotes, so it becomes ''. Inside quotes, each ' is written as '\'' (close,
// escaped quote, reopen). For example, it's becomes 'it'\''s'.
std::string shell_word(std::string_view word) {
  auto plain = [](char c) {
    return ascii::is_alnum(c) || c == ':' || c == '.' || c == '_' || c == '-' || c == '@' || c == '/' || c == '+';
  };
  bool needs_quotes = word.empty();
  for (char c : word) needs_quotes = needs_quotes || !plain(c);
  if (!needs_quotes) return std::string(word);
  std::string out = "'";
  for (char c : word) {
    if (c == '\'') out += "'\\''";
    else out += c;
  }
  return out + "'";
}

std::string script_run_command(std::string_view manager, std::string_view script_name) {
  return std::string(manager) + " run " + shell_word(script_name);
}

// "dev" wins whenever it is present. Otherwise start:dev, start and serve are tried in that order,
// and "start" is written without "run". For example, scripts {start, serve} with npm gives "npm
// start". If none of them exist, "run dev" is still returned.
std::string node_default_command(std::string_view manager, const Json& scripts) {
  auto has = [&](const char* name) {
    if (!scripts.is_object()) return false;
    auto it = scripts.find(name);
    return it != scripts.end() && it->is_string();
  };
  if (!has("dev")) {
    if (has("start:dev")) return script_run_command(manager, "start:dev");
    if (has("start")) return std::string(manager) + " start";
    if (has("serve")) return script_run_command(manager, "serve");
  }
  return script_run_command(manager, "dev");
}

std::string storybook_dev_command(std::string_view manager, std::uint16_t port) {
  // Any manager other than pnpm or yarn, npm included, falls back to npx. For example, pnpm with
  // 6006 gives "pnpm exec storybook dev --port 6006".
  std::string runner = manager == "pnpm" ? "pnpm exec" : manager == "yarn" ? "yarn" : "npx";
  return runner + " storybook dev --port " + std::to_string(port);
}

// Names must match exactly, and the checks follow a fixed priority. So a package that has both
// @nestjs/swagger and swagger-ui-express gets "/api".
std::optional<std::string> node_swagger_path(const std::vector<std::string>& names) {
  auto has = [&](std::string_view wanted) {
    for (const auto& name : names) {
      if (name == wanted) return true;
    }
    return false;
  };
  if (has("@nestjs/swagger")) return "/api";
  if (has("swagger-ui-express")) return "/api-docs";
  if (has("fastify-swagger") || has("@fastify/swagger")) return "/documentation";
  if (has("tsoa")) return "/docs";
  return std::nullopt;
}

// Storybook scripts are skipped so that their port is not taken as the application's. The first
// other string script whose text yields a port decides.
std::optional<std::uint16_t> port_from_scripts(const Json& scripts) {
  if (!scripts.is_object()) return std::nullopt;
  for (const auto& [name, value] : scripts.items()) {
    if (ascii::to_lower(name).find("storybook") != std::string::npos || !value.is_string()) continue;
    if (auto port = port_from_script(value.get_ref<const std::string&>())) return port;
  }
  return std::nullopt;
}

// springdoc is searched across all texts before springfox, so springdoc anywhere wins. The match
// is case-sensitive, which is why the texts must already be lower case.
std::optional<std::string> spring_swagger_path(const std::vector<std::string>& lowered_texts) {
  for (const auto& text : lowered_texts) {
    if (text.find("springdoc") != std::string::npos) return "/swagger-ui/index.html";
  }
  for (const auto& text : lowered_texts) {
    if (text.find("springfox") != std::string::npos) return "/swagger-ui.html";
  }
  return std::nullopt;
}

}  // namespace orlesk::discovery_rules
