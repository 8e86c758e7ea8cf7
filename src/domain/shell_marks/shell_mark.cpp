// Payload parsing of shell-integration marks.
#include "domain/shell_marks/shell_mark.hpp"

#include <charconv>

#include "domain/common/utf8.hpp"
#include "domain/common/white_space.hpp"

namespace orlesk::shell_marks {

namespace {

std::int32_t parse_exit_code(std::string_view field) {
  field = trim_white_space(field);
  // std::from_chars takes no leading '+', so one is stripped here; " +7 " trims and then reads as
  // 7.
  if (!field.empty() && field[0] == '+') {
    field.remove_prefix(1);
    if (!field.empty() && field[0] == '-') return 0;  // "+-3" is not a number
  }
  std::int32_t value = 0;
  auto [end, ec] = std::from_chars(field.data(), field.data() + field.size(), value);
  // An out-of-range value ("D;99999999999"), trailing text ("3x") and an empty field all read as
  // 0, the same as a missing code.
  if (ec != std::errc() || end != field.data() + field.size() || field.empty()) return 0;
  return value;
}

}  // namespace

std::optional<ShellMark> parse_payload(std::string_view payload) {
  if (!is_valid_utf8(payload)) return std::nullopt;
  std::size_t semi = payload.find(';');
  std::string_view first = payload.substr(0, semi);
  // The first field must be exactly one character, so "CX" and an empty payload are no mark.
  if (first.size() != 1) return std::nullopt;
  if (first[0] == 'C') return ShellMark{ShellMark::Kind::CommandStarted, 0};
  if (first[0] != 'D') return std::nullopt;
  std::int32_t code = 0;
  if (semi != std::string_view::npos) {
    std::string_view rest = payload.substr(semi + 1);
    // Only the second field is read: "D;3;extra" gives 3.
    code = parse_exit_code(rest.substr(0, rest.find(';')));
  }
  return ShellMark{ShellMark::Kind::CommandFinished, code};
}

}  // namespace orlesk::shell_marks
