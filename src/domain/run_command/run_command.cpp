// Server-command words, port-flag rewriting and the per-type port flags.
#include "domain/run_command/run_command.hpp"

#include <algorithm>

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
  if (auto rewritten = rewrite_port_flags(command, port)) return *std::move(rewritten);
  return append_port_flag(command, type, port);
}

namespace {

constexpr bool is_blank(char c) { return c == ' ' || c == '\t'; }

// A shell word ends at white space or at one of the shell's operator characters.
constexpr bool ends_word(char c) {
  return ascii::is_space(c) || std::string_view("|&;()<>").find(c) != std::string_view::npos;
}

bool is_identifier(std::string_view name) {
  if (name.empty() || ascii::is_digit(name.front())) return false;
  return std::ranges::all_of(name, [](char c) { return ascii::is_alnum(c) || c == '_'; });
}

// Length of the port value that starts `text`, or 0: the whole word there, when it is all
// digits or a $NAME or ${NAME} reference. Any other word ("0080x", "$1", "npm") is no port.
std::size_t port_value_length(std::string_view text) {
  std::size_t end = 0;
  while (end < text.size() && !ends_word(text[end])) ++end;
  std::string_view word = text.substr(0, end);
  if (!word.empty() && std::ranges::all_of(word, ascii::is_digit)) return end;
  if (!word.starts_with('$')) return 0;
  std::string_view name = word.substr(1);
  if (name.size() >= 2 && name.front() == '{' && name.back() == '}') name = name.substr(1, name.size() - 2);
  return is_identifier(name) ? end : 0;
}

// Length of the port option and its separator at the start of `rest`, or 0: "--port" and
// "--web-port" with "=" or a run of blanks, "--server.port=", "-p=" (also ending a longer
// option) and a blank, "-p" and a run of blanks.
std::size_t option_length(std::string_view rest) {
  auto blanks_from = [rest](std::size_t at) {
    std::size_t end = at;
    while (end < rest.size() && is_blank(rest[end])) ++end;
    return end > at ? end : 0;
  };
  for (std::string_view name : {std::string_view("--port"), std::string_view("--web-port")}) {
    if (!rest.starts_with(name)) continue;
    if (rest.substr(name.size()).starts_with('=')) return name.size() + 1;
    return blanks_from(name.size());
  }
  if (rest.starts_with("--server.port=")) return 14;
  if (rest.starts_with("-p=")) return 3;
  if (!rest.empty() && is_blank(rest.front()) && rest.substr(1).starts_with("-p")) return blanks_from(3);
  return 0;
}

}  // namespace

std::optional<std::string> rewrite_port_flags(std::string_view command, std::uint16_t port) {
  const std::string number = std::to_string(port);
  std::string out;
  bool rewritten = false;
  bool assignment_rewritten = false;
  for (std::size_t at = 0; at < command.size();) {
    std::string_view rest = command.substr(at);
    std::size_t flag = option_length(rest);
    bool assignment = false;
    // A PORT= assignment starts a word; only the first one with a port value is rewritten.
    if (flag == 0 && !assignment_rewritten && rest.starts_with("PORT=") &&
        (at == 0 || ascii::is_html_space(command[at - 1]))) {
      flag = 5;
      assignment = true;
    }
    std::size_t value = flag == 0 ? 0 : port_value_length(rest.substr(flag));
    if (value == 0) {
      out.push_back(command[at++]);
      continue;
    }
    out.append(rest.substr(0, flag)).append(number);
    at += flag + value;
    rewritten = true;
    assignment_rewritten = assignment_rewritten || assignment;
  }
  if (!rewritten) return std::nullopt;
  return out;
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
