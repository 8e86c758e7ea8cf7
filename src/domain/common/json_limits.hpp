// A guard to run before parsing JSON that comes from outside (files, messages): an
// ordered_json object that grows copies its members recursively, so a document nested deeply
// enough would exhaust the stack while it is parsed.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace orlesk {

inline constexpr std::size_t kMaxJsonDepth = 256;

struct JsonPosition {
  std::size_t line = 1;    // 1-based
  std::size_t column = 0;  // 1-based, in bytes
};

// Where the text first nests arrays and objects deeper than `max_depth` (brackets inside
// strings do not count), or nothing. One pass, no allocation.
inline std::optional<JsonPosition> find_excess_json_depth(std::string_view text,
                                                          std::size_t max_depth = kMaxJsonDepth) {
  std::size_t depth = 0;
  JsonPosition at;
  bool in_string = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    ++at.column;
    if (c == '\n') {
      ++at.line;
      at.column = 0;
    } else if (in_string) {
      if (c == '\\') {
        ++i;
        ++at.column;
      } else if (c == '"') {
        in_string = false;
      }
    } else if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      if (++depth > max_depth) return at;
    } else if ((c == ']' || c == '}') && depth > 0) {
      --depth;
    }
  }
  return std::nullopt;
}

}  // namespace orlesk
