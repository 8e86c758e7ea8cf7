// env.json reading and editing through orlesk::Json (nlohmann ordered_json).
#include "domain/env_text/env_json.hpp"

#include <optional>

#include "domain/common/json.hpp"
#include "domain/env_text/angular.hpp"
#include "domain/env_text/value_text.hpp"

namespace orlesk::env_text {
namespace {

// nlohmann's message reads "[json.exception.parse_error.101] parse error at line 2, column 5:
// <description>"; the description comes first here, then the position.
Error parse_failure(const Json::parse_error& error) {
  std::string what = error.what();
  constexpr std::string_view kAtLine = "at line ";
  std::size_t at = what.find(kAtLine);
  std::size_t comma = what.find(", column ", at == std::string::npos ? 0 : at);
  std::size_t colon = what.find(": ", comma == std::string::npos ? 0 : comma);
  // If any piece is missing, only the bracketed id in front is dropped. When there is no "] " at
  // all, the whole message is kept.
  if (at == std::string::npos || comma == std::string::npos || colon == std::string::npos) {
    std::size_t bracket = what.find("] ");
    return make_error(bracket == std::string::npos ? what : what.substr(bracket + 2));
  }
  std::string line = what.substr(at + kAtLine.size(), comma - at - kAtLine.size());
  // 9 is the length of ", column ".
  std::string column = what.substr(comma + 9, colon - comma - 9);
  return make_error(what.substr(colon + 2) + " at line " + line + " column " + column);
}

Result<Json> parse_document(std::string_view text) {
  // The depth check runs first, so an overly nested text is refused before Json::parse goes down
  // into it.
  if (auto too_deep = json_depth_error(text)) return *too_deep;
  try {
    return Json::parse(text);
  } catch (const Json::parse_error& error) {
    return parse_failure(error);
  } catch (const Json::exception& error) {  // e.g. a number too large for a double
    std::string what = error.what();
    std::size_t bracket = what.find("] ");
    return make_error(bracket == std::string::npos ? what : what.substr(bracket + 2));
  }
}

Result<Json> parse_object(std::string_view text) {
  auto document = parse_document(text);
  if (!document) return document;
  // A valid document that is an array, string, number or null is refused here, so every caller
  // works only on an object.
  if (!document->is_object()) return make_error("env.json must be an object");
  return document;
}

std::string write(const Json& document) {
  // Two-space indentation plus one final line feed, so every edit writes the whole file in the
  // same layout.
  return json_text(document, 2) + "\n";
}

// Strings are returned unchanged, booleans as "true" or "false", and numbers as their JSON text
// through dump. Null, arrays and objects give nothing, so parse_env_json skips them.
std::optional<std::string> scalar_text(const Json& value) {
  if (value.is_string()) return value.get<std::string>();
  if (value.is_boolean()) return value.get<bool>() ? "true" : "false";
  if (value.is_number()) return value.dump();
  return std::nullopt;
}

// A number by the plain-number rule that JSON also accepts (no leading zeros: 007 is not).
std::optional<Json> json_number(std::string_view value) {
  if (!is_plain_number(value)) return std::nullopt;
  std::string_view digits = value.front() == '-' ? value.substr(1) : value;
  // Example: for "007" the digits are "007", the first is '0' and the next is not '.', so it is
  // refused. "0.5" and "-0" pass on to the parser.
  if (digits.size() > 1 && digits[0] == '0' && digits[1] != '.') return std::nullopt;
  try {
    return Json::parse(value);
  } catch (const Json::parse_error&) {
    return std::nullopt;
  }
}

}  // namespace

std::optional<Error> json_depth_error(std::string_view text) {
  auto at = find_excess_json_depth(text);
  if (!at) return std::nullopt;
  return make_error("JSON nesting is too deep at line " + std::to_string(at->line) + " column " +
                    std::to_string(at->column));
}

Result<EnvVariables> parse_env_json(std::string_view text) {
  // A blank text counts as no variables rather than a parse error. set_env_json likewise starts
  // from an empty object.
  if (is_blank(text)) return EnvVariables{};
  auto document = parse_object(text);
  if (!document) return std::move(document).error();
  EnvVariables out;
  for (const auto& [key, value] : document->items()) {
    if (auto scalar = scalar_text(value)) out.push_back({key, std::move(*scalar)});
  }
  return out;
}

Result<std::string> set_env_json(std::string_view text, std::string_view key, std::string_view value) {
  Json document = Json::object();
  if (!is_blank(text)) {
    auto parsed = parse_object(text);
    if (!parsed) return std::move(parsed).error();
    document = std::move(*parsed);
  }
  std::string name(key);
  Json replacement = std::string(value);
  auto existing = document.find(name);
  if (existing != document.end()) {
    // The member keeps its kind only when the value fits it. A boolean stays boolean for "true" or
    // "false", and a number stays a number when json_number accepts the value. Anything else
    // becomes a string, so setting a number member to "80a" stores the string "80a".
    if (existing->is_boolean() && (value == "true" || value == "false")) {
      replacement = value == "true";
    } else if (existing->is_number()) {
      if (auto number = json_number(value)) replacement = std::move(*number);
    }
    *existing = std::move(replacement);
  } else {
    // A new member is always a string and is added after the existing members.
    document[name] = std::move(replacement);
  }
  return write(document);
}

Result<std::string> remove_env_json(std::string_view text, std::string_view key) {
  // A blank text gets no special case here: parse_object fails on it with the reader's message.
  auto parsed = parse_object(text);
  if (!parsed) return std::move(parsed).error();
  // The members are kept in file order, so back() is the last member in the file.
  auto& members = parsed->get_ref<Json::object_t&>();
  std::string name(key);
  auto found = members.find(name);
  if (found == members.end()) return make_error(kVariableNotFound);

  // The last member moves into the removed member's place; the others keep their order.
  Json out = Json::object();
  auto& rebuilt = out.get_ref<Json::object_t&>();
  std::string last_key = members.back().first;
  // Example: removing b from a, b, c, d gives a, d, c. Removing the last member d gives a, b, c,
  // because d is skipped before the name test. Removing the only member leaves {}.
  for (auto& [member, value] : members) {
    if (member == last_key) continue;
    if (member == name) {
      rebuilt.emplace(last_key, std::move(members.back().second));
    } else {
      rebuilt.emplace(member, std::move(value));
    }
  }
  return write(out);
}

}  // namespace orlesk::env_text
