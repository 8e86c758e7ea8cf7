// The environment-object scanner: it knows strings, comments and bracket nesting and treats
// everything else as opaque text. Text outside the object's braces is never changed.
#include "domain/env_text/angular.hpp"

#include <optional>
#include <vector>

#include "domain/common/ascii.hpp"
#include "domain/env_text/value_text.hpp"

namespace orlesk::env_text {
namespace {

// The name is found with a plain search for its first occurrence anywhere in the text, even inside
// a comment or a string.
constexpr std::string_view kExportName = "export const environment";

// quoted_name stays empty for bare names. value stays empty for expressions, arrays and nested
// objects: parse_angular skips such properties, and set_angular refuses to change them.
struct TsProperty {
  std::string name;
  std::string quoted_name;  // the name's source text with its quotes, when it was quoted
  std::string raw;                   // the value's source text, trimmed
  std::optional<std::string> value;  // the simple value, if the value is simple
};

// open and close index into the whole text, and rebuild replaces only what lies between them.
struct EnvObject {
  std::size_t open = 0;   // index of "{"
  std::size_t close = 0;  // index of the closing "}"
  std::vector<TsProperty> properties;
};

bool is_name_char(char c) {
  return ascii::is_alnum(c) || c == '_' || c == '$';
}

bool is_quote(char c) { return c == '"' || c == '\''; }

// Index just past the string that starts at `at` (a quote or backtick), or npos if it does
// not end before `end`. A backslash skips the character after it.
std::size_t skip_string(std::string_view text, std::size_t at, std::size_t end) {
  char quote = text[at];
  for (std::size_t i = at + 1; i < end; ++i) {
    if (text[i] == '\\') {
      ++i;
    } else if (text[i] == quote) {
      return i + 1;
    }
  }
  return std::string_view::npos;
}

bool comment_at(std::string_view text, std::size_t i, std::size_t end) {
  return i + 1 < end && text[i] == '/' && (text[i + 1] == '/' || text[i + 1] == '*');
}

// Finds the name, then the first '=' after it, then the first '{' after that. So a type annotation
// before '=' is passed over. Strings and comments are skipped while counting depth, so braces
// inside them do not count. A string, comment or object that never ends reports an unclosed
// object.
Result<EnvObject> locate(std::string_view text) {
  std::size_t start = text.find(kExportName);
  if (start == std::string_view::npos) return make_error("No environment object");
  std::size_t eq = text.find('=', start + kExportName.size());
  if (eq == std::string_view::npos) return make_error("No environment object");
  std::size_t open = text.find('{', eq + 1);
  if (open == std::string_view::npos) return make_error("No environment object");

  const Error unclosed = make_error("Unclosed environment object");
  std::size_t depth = 1;
  std::size_t i = open + 1;
  while (i < text.size()) {
    char c = text[i];
    if (c == '"' || c == '\'' || c == '`') {
      i = skip_string(text, i, text.size());
      if (i == std::string_view::npos) return unclosed;
    } else if (c == '/' && i + 1 < text.size() && text[i + 1] == '/') {
      std::size_t lf = text.find('\n', i + 2);
      if (lf == std::string_view::npos) return unclosed;
      i = lf + 1;
    } else if (c == '/' && i + 1 < text.size() && text[i + 1] == '*') {
      std::size_t done = text.find("*/", i + 2);
      if (done == std::string_view::npos) return unclosed;
      i = done + 2;
    } else if (c == '{') {
      ++depth;
      ++i;
    } else if (c == '}') {
      // For example, in { a: { b: 1 }, c: 2 }, the inner '{' raises depth to 2, its '}' lowers it
      // back to 1, and the last '}' is returned as close.
      if (depth == 1) return EnvObject{open, i, {}};
      --depth;
      ++i;
    } else {
      ++i;
    }
  }
  return unclosed;
}

class BodyReader {
 public:
  BodyReader(std::string_view text, std::size_t begin, std::size_t end) : text_(text), i_(begin), end_(end) {}

  // Reads name, ':', value and an optional ',' until the range ends, so a trailing comma is fine.
  // Any syntax error stops the whole read and produces no properties.
  Result<std::vector<TsProperty>> read() {
    std::vector<TsProperty> properties;
    while (true) {
      skip_space_and_comments();
      if (i_ >= end_) return properties;
      TsProperty property;
      if (auto error = read_name(property)) return *error;
      skip_space_and_comments();
      if (i_ >= end_ || text_[i_] != ':') return make_error("Expected ':' after " + property.name);
      ++i_;
      skip_space_and_comments();
      if (i_ >= end_) return make_error("Expected a property value");
      if (auto error = read_value(property)) return *error;
      skip_space_and_comments();
      if (i_ < end_ && text_[i_] == ',') ++i_;
      properties.push_back(std::move(property));
    }
  }

 private:
  void skip_space_and_comments() {
    while (i_ < end_) {
      if (ascii::is_html_space(text_[i_])) {
        ++i_;
      } else if (comment_at(text_, i_, end_) && text_[i_ + 1] == '/') {
        // Searching only up to end_ keeps a comment from running past the object's closing brace.
        // An unterminated comment simply consumes the rest of the range.
        std::size_t lf = text_.substr(0, end_).find('\n', i_ + 2);
        i_ = lf == std::string_view::npos ? end_ : lf + 1;
      } else if (comment_at(text_, i_, end_)) {
        std::size_t done = text_.substr(0, end_).find("*/", i_ + 2);
        i_ = done == std::string_view::npos ? end_ : done + 2;
      } else {
        return;
      }
    }
  }

  std::optional<Error> read_name(TsProperty& property) {
    // A quoted name is unescaped for comparison with keys, and its source text is kept so it can
    // be written back unchanged.
    if (is_quote(text_[i_])) {
      std::size_t after = skip_string(text_, i_, end_);
      if (after == std::string_view::npos) return make_error("Unclosed property name");
      property.name = unescape(text_.substr(i_ + 1, after - i_ - 2));
      property.quoted_name = std::string(text_.substr(i_, after - i_));
      i_ = after;
      return std::nullopt;
    }
    std::size_t start = i_;
    while (i_ < end_ && is_name_char(text_[i_])) ++i_;
    if (i_ == start) return make_error("Expected a property name");
    property.name = std::string(text_.substr(start, i_ - start));
    return std::nullopt;
  }

  std::optional<Error> read_value(TsProperty& property) {
    std::size_t start = i_;
    char first = text_[i_];
    // A value that starts with a quote ends at that string's closing quote. Text after it that is
    // neither a comma nor the end, such as 'a' + b, makes the next name read fail.
    if (is_quote(first) || first == '`') {
      std::size_t after = skip_string(text_, i_, end_);
      if (after == std::string_view::npos) return make_error("Unclosed string");
      i_ = after;
    } else {
      // Other values run to a comma or closer at nesting depth 0, or to a comment, while skipping
      // strings. So [1, 2] and fn(a, b) are each read whole.
      std::size_t depth = 0;
      while (i_ < end_) {
        char c = text_[i_];
        if (comment_at(text_, i_, end_)) break;
        if (is_quote(c) || c == '`') {
          std::size_t after = skip_string(text_, i_, end_);
          if (after == std::string_view::npos) return make_error("Unclosed string");
          i_ = after;
          continue;
        }
        if (c == '(' || c == '[' || c == '{') {
          ++depth;
        } else if (c == ')' || c == ']' || c == '}') {
          if (depth == 0) break;
          --depth;
        } else if (c == ',' && depth == 0) {
          break;
        }
        ++i_;
      }
    }
    // Trimming drops the blanks before a following comment or comma, and the comment itself is not
    // part of raw.
    property.raw = std::string(ascii::trim(text_.substr(start, i_ - start)));
    property.value = simple_value(property.raw);
    return std::nullopt;
  }

  // Only true, false, plain numbers and single- or double-quoted strings are simple; strings are
  // unescaped. Backtick templates and expressions give none.
  static std::optional<std::string> simple_value(std::string_view raw) {
    if (raw == "true" || raw == "false" || is_plain_number(raw)) return std::string(raw);
    if (raw.size() >= 2 && is_quote(raw.front()) && raw.back() == raw.front()) {
      return unescape(raw.substr(1, raw.size() - 2));
    }
    return std::nullopt;
  }

  std::string_view text_;
  std::size_t i_;
  std::size_t end_;
};

Result<EnvObject> read_object(std::string_view text) {
  auto object = locate(text);
  if (!object) return std::move(object).error();
  auto properties = BodyReader(text, object->open + 1, object->close).read();
  if (!properties) return std::move(properties).error();
  object->properties = std::move(*properties);
  return object;
}

// Only backslashes and single quotes are escaped. For example, it's becomes 'it\'s'.
std::string single_quoted(std::string_view value) {
  std::string out = "'";
  for (char c : value) {
    if (c == '\\' || c == '\'') out += '\\';
    out += c;
  }
  out += '\'';
  return out;
}

bool is_js_identifier(std::string_view name) {
  if (name.empty() || ascii::is_digit(name[0])) return false;
  for (char c : name) {
    if (!is_name_char(c)) return false;
  }
  return true;
}

// Names are written plain. A name quoted in the file because it is not an identifier
// ('api-url') keeps its source text, escapes included, so it names the same property.
std::string written_name(const TsProperty& property) {
  if (property.quoted_name.empty() || is_js_identifier(property.name)) return property.name;
  return property.quoted_name;
}

// Keeps the text up to and including '{', writes each property on its own two-space-indented line
// with a trailing comma, then keeps the text from '}' on. Comments and layout inside the object
// are therefore lost, while everything outside is kept. For example, {a:1} becomes "{\n  a:
// 1,\n}", with a final newline added if the text lacked one.
std::string rebuild(std::string_view text, const EnvObject& object) {
  std::string out(text.substr(0, object.open + 1));
  out += '\n';
  for (const auto& property : object.properties) {
    out += "  ";
    out += written_name(property);
    out += ": ";
    out += property.raw;
    out += ",\n";
  }
  out += text.substr(object.close);
  if (out.back() != '\n') out += '\n';
  return out;
}

bool is_bool_text(std::string_view text) { return text == "true" || text == "false"; }

}  // namespace

// Accepts an optional '-' followed by digits with at most one inner dot. For example, "-1.5" and
// "42" pass, while "1.", ".5", "1e3", "+1", "-" and "" fail.
bool is_plain_number(std::string_view text) {
  if (!text.empty() && text.front() == '-') text.remove_prefix(1);
  if (text.empty() || text.front() == '.' || text.back() == '.') return false;
  int dots = 0;
  for (char c : text) {
    if (c == '.') {
      if (++dots > 1) return false;
    } else if (!ascii::is_digit(c)) {
      return false;
    }
  }
  return true;
}

// Only simple values are listed, in file order. A repeated name is listed once for each
// occurrence.
Result<EnvVariables> parse_angular(std::string_view text) {
  auto object = read_object(text);
  if (!object) return std::move(object).error();
  EnvVariables out;
  for (auto& property : object->properties) {
    if (property.value) out.push_back({std::move(property.name), std::move(*property.value)});
  }
  return out;
}

// Blank text is replaced by the template before parsing. The first pass rejects the key if any
// occurrence is not simple, so nothing changes unless every matching property can be rewritten.
Result<std::string> set_angular(std::string_view text, std::string_view key, std::string_view value) {
  if (is_blank(text)) text = kAngularTemplate;
  auto object = read_object(text);
  if (!object) return std::move(object).error();

  bool found = false;
  for (const auto& property : object->properties) {
    if (property.name != key) continue;
    if (!property.value) return make_error(std::string(key) + " is not a simple value");
    found = true;
  }
  if (found) {
    for (auto& property : object->properties) {
      if (property.name != key) continue;
      // A value stays bare only when the old and new values are both booleans or both plain
      // numbers. For example, port: 4200 set to "4300" stays bare, set to "abc" becomes 'abc', and
      // an old '4200' set to "4300" stays quoted.
      bool bare = is_bool_text(property.raw)        ? is_bool_text(value)
                  : is_plain_number(property.raw)   ? is_plain_number(value)
                                                    : false;
      property.raw = bare ? std::string(value) : single_quoted(value);
    }
  } else {
    // A new key is appended after the existing properties, written bare only if the value is a
    // boolean or a plain number.
    bool bare = is_bool_text(value) || is_plain_number(value);
    object->properties.push_back({std::string(key), {}, bare ? std::string(value) : single_quoted(value), {}});
  }
  return rebuild(text, *object);
}

// Removes every property with the name, and reports not-found when none matched. Unlike
// set_angular, blank text is not replaced by the template, so it fails as having no environment
// object.
Result<std::string> remove_angular(std::string_view text, std::string_view key) {
  auto object = read_object(text);
  if (!object) return std::move(object).error();
  auto& properties = object->properties;
  std::size_t before = properties.size();
  std::erase_if(properties, [&](const TsProperty& property) { return property.name == key; });
  if (properties.size() == before) return make_error(kVariableNotFound);
  return rebuild(text, *object);
}

}  // namespace orlesk::env_text
