// Server-command words, port-flag rewriting and the per-type port flags.
#include "domain/run_command/run_command.hpp"

#include <array>

#include "domain/common/ascii.hpp"
#include "domain/common/white_space.hpp"

namespace orlesk::run_command {

namespace {

bool contains_word(std::string_view text, std::string_view word) {
  for (std::size_t at = text.find(word); at != std::string_view::npos; at = text.find(word, at + 1)) {
    bool before_ok = at == 0 || !ascii::is_alnum(text[at - 1]);
    std::size_t after = at + word.size();
    bool after_ok = after >= text.size() || !ascii::is_alnum(text[after]);
    if (before_ok && after_ok) return true;
  }
  return false;
}

}  // namespace

bool is_server_command(std::string_view command) {
  std::string text = ascii::to_lower(trim_white_space(command));
  if (contains_word(text, "build")) return false;
  if (!contains_word(text, "watch")) return true;
  return contains_word(text, "serve") || contains_word(text, "start") || contains_word(text, "dev");
}

std::string compose_run_command(std::string_view command, ProjectType type, std::uint16_t preferred,
                                std::uint16_t port) {
  if (!is_server_command(command) || port == preferred) return std::string(command);
  std::string rewritten = rewrite_port_flags(command, port);
  if (rewritten != command) return rewritten;
  return append_port_flag(command, type, port);
}

std::string rewrite_port_flags(std::string_view command, std::uint16_t port) {
  static constexpr std::array<std::string_view, 5> kPatterns = {"--port=", "--port ", "-p=", " -p ",
                                                                "--server.port="};
  const std::string number = std::to_string(port);
  std::string out;
  std::string_view rest = command;
  for (;;) {
    std::size_t best = std::string_view::npos;
    std::size_t best_len = 0;
    for (auto pattern : kPatterns) {
      std::size_t at = rest.find(pattern);
      if (at < best) {
        best = at;
        best_len = pattern.size();
      }
    }
    // Only the first "PORT=" is looked at, and only at the start or after white space.
    std::size_t env = rest.find("PORT=");
    if (env != std::string_view::npos && (env == 0 || ascii::is_html_space(rest[env - 1])) && env < best) {
      best = env;
      best_len = 5;
    }
    if (best == std::string_view::npos) {
      out.append(rest);
      return out;
    }
    out.append(rest.substr(0, best + best_len));
    out.append(number);
    std::size_t after = best + best_len;
    std::size_t digits = 0;
    while (after + digits < rest.size() && ascii::is_digit(rest[after + digits])) ++digits;
    if (digits == 0) {
      out.append(rest.substr(after));
      return out;
    }
    rest = rest.substr(after + digits);
  }
}

std::string append_port_flag(std::string_view command, ProjectType type, std::uint16_t port) {
  const std::string number = std::to_string(port);
  std::string text(command);
  if (type == ProjectType::kSpringBoot) {
    if (text.find("mvn") != std::string::npos) return text + " -Dspring-boot.run.arguments=--server.port=" + number;
    return text + " --args=--server.port=" + number;
  }
  if (type == ProjectType::kAngular) {
    std::string_view view = command;
    std::size_t start = 0;
    while (std::size_t n = white_space_at(view.substr(start))) start += n;
    std::size_t end = start;
    while (end < view.size() && white_space_at(view.substr(end)) == 0) ++end;
    std::string_view first = view.substr(start, end - start);
    if (first == "ng" || first == "yarn") return text + " --port " + number;
    return text + " -- --port " + number;
  }
  if (type == ProjectType::kFlutter) return text + " --web-port " + number;
  std::string_view rest = command;
  if (rest.starts_with("PORT=")) {
    rest.remove_prefix(5);
    while (!rest.empty() && ascii::is_digit(rest.front())) rest.remove_prefix(1);
    while (std::size_t n = white_space_at(rest)) rest.remove_prefix(n);
  }
  return "PORT=" + number + " " + std::string(rest);
}

}  // namespace orlesk::run_command
