// Server-command words, port-flag rewriting and the per-type port flags.
#include "infrastructure/running/run_command.hpp"

#include <array>

namespace orlesk::running {

namespace {

// Only ASCII letters and digits count, so any byte of a multibyte UTF-8 character acts as a word
// boundary.
bool ascii_alnum(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

bool ascii_digit(char c) { return c >= '0' && c <= '9'; }

// Byte length of the Unicode white-space character starting at `text`, 0 when none.
std::size_t space_at_start(std::string_view text) {
  if (text.empty()) return 0;
  // b answers 0 past the end, so a character cut off at the end of text matches no pattern below.
  auto b = [&](std::size_t i) { return i < text.size() ? static_cast<unsigned char>(text[i]) : 0u; };
  unsigned c = b(0);
  // Space and tab through carriage return (0x09 to 0x0D).
  if (c == ' ' || (c >= 0x09 && c <= 0x0D)) return 1;
  if (c == 0xC2 && (b(1) == 0x85 || b(1) == 0xA0)) return 2;                       // U+0085, U+00A0
  if (c == 0xE1 && b(1) == 0x9A && b(2) == 0x80) return 3;                          // U+1680
  if (c == 0xE2 && b(1) == 0x80 && ((b(2) >= 0x80 && b(2) <= 0x8A) || b(2) == 0xA8 || b(2) == 0xA9 || b(2) == 0xAF)) {
    return 3;                                                                       // U+2000-200A, 2028, 2029, 202F
  }
  if (c == 0xE2 && b(1) == 0x81 && b(2) == 0x9F) return 3;                          // U+205F
  if (c == 0xE3 && b(1) == 0x80 && b(2) == 0x80) return 3;                          // U+3000
  return 0;
}

bool contains_word(std::string_view text, std::string_view word) {
  // The search resumes one byte after each hit. For example, in "rebuild build" the hit inside
  // "rebuild" is rejected (preceded by 'e'), and the one at 8 is accepted.
  for (std::size_t at = text.find(word); at != std::string_view::npos; at = text.find(word, at + 1)) {
    bool before_ok = at == 0 || !ascii_alnum(text[at - 1]);
    std::size_t after = at + word.size();
    bool after_ok = after >= text.size() || !ascii_alnum(text[after]);
    if (before_ok && after_ok) return true;
  }
  return false;
}

bool is_ascii_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r'; }

}  // namespace

std::string_view trim_white_space(std::string_view text) {
  while (std::size_t n = space_at_start(text)) text.remove_prefix(n);
  while (!text.empty()) {
    std::size_t start = text.size() - 1;
    while (start > 0 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
    std::string_view last = text.substr(start);
    // The last character is dropped only when it is, in full, one white-space character. For
    // example, a trailing "\xC2\xA0" goes, and anything else ends the trim.
    if (space_at_start(last) != last.size()) break;
    text.remove_suffix(last.size());
  }
  return text;
}

bool is_server_command(std::string_view command) {
  std::string text(trim_white_space(command));
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  // Matching is on the lowercased text. "build" anywhere as a word rules the command out. A
  // command without "watch" counts as a server. With "watch", it needs serve, start or dev, e.g.
  // "ng serve --watch".
  if (contains_word(text, "build")) return false;
  if (!contains_word(text, "watch")) return true;
  return contains_word(text, "serve") || contains_word(text, "start") || contains_word(text, "dev");
}

std::string compose_run_command(std::string_view command, std::string_view project_type, std::uint16_t preferred,
                                std::uint16_t port) {
  // Flags already in the command are rewritten first. Only when none was found, so the text is
  // unchanged, is a flag appended for the type.
  if (!is_server_command(command) || port == preferred) return std::string(command);
  std::string rewritten = rewrite_port_flags(command, port);
  if (rewritten != command) return rewritten;
  return append_port_flag(command, project_type, port);
}

std::string rewrite_port_flags(std::string_view command, std::uint16_t port) {
  // " -p " needs spaces on both sides so that -p inside a word is not taken. The earliest match
  // wins, and on equal positions the earlier pattern wins, since the comparison is strict.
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
    if (env != std::string_view::npos && (env == 0 || is_ascii_space(rest[env - 1])) && env < best) {
      best = env;
      best_len = 5;
    }
    if (best == std::string_view::npos) {
      out.append(rest);
      return out;
    }
    // Copies through the flag, puts the new number, then skips the old digits. For example,
    // "--port 4200 x" with port 4300 becomes "--port 4300 x".
    out.append(rest.substr(0, best + best_len));
    out.append(number);
    std::size_t after = best + best_len;
    std::size_t digits = 0;
    while (after + digits < rest.size() && ascii_digit(rest[after + digits])) ++digits;
    if (digits == 0) {
      out.append(rest.substr(after));
      return out;
    }
    // Scanning continues after the replaced digits, so every later flag with digits is rewritten
    // too.
    rest = rest.substr(after + digits);
  }
}

std::string append_port_flag(std::string_view command, std::string_view project_type, std::uint16_t port) {
  const std::string number = std::to_string(port);
  std::string text(command);
  if (project_type == "SpringBoot") {
    // Any "mvn" in the text picks the spring-boot.run.arguments property, otherwise the --args
    // form.
    if (text.find("mvn") != std::string::npos) return text + " -Dspring-boot.run.arguments=--server.port=" + number;
    return text + " --args=--server.port=" + number;
  }
  if (project_type == "Angular") {
    std::string_view view = command;
    std::size_t start = 0;
    while (start < view.size() && space_at_start(view.substr(start)) > 0) start += space_at_start(view.substr(start));
    std::size_t end = start;
    while (end < view.size() && space_at_start(view.substr(end)) == 0) ++end;
    // The first white-space-delimited word of the command. "ng" and "yarn" take --port directly,
    // and any other, such as "npm start", gets "-- --port" after it.
    std::string_view first = view.substr(start, end - start);
    if (first == "ng" || first == "yarn") return text + " --port " + number;
    return text + " -- --port " + number;
  }
  if (project_type == "Flutter") return text + " --web-port " + number;
  std::string_view rest = command;
  // An existing leading PORT=digits and the white space after it are dropped before the new
  // prefix. For example, "PORT=3000 node app" with 3001 becomes "PORT=3001 node app".
  if (rest.starts_with("PORT=")) {
    rest.remove_prefix(5);
    while (!rest.empty() && ascii_digit(rest.front())) rest.remove_prefix(1);
    while (std::size_t n = space_at_start(rest)) rest.remove_prefix(n);
  }
  return "PORT=" + number + " " + std::string(rest);
}

}  // namespace orlesk::running
