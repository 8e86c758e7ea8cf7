/*
 * Every reader starts from find, which gives null for a missing key, and also for every key when
 * the wrapped value is not an object. It then checks the JSON kind and returns either a copy of
 * the string, boolean or list, or a reference into the wrapped Json. On anything else it calls
 * fail, so one malformed key stops the whole call. Required readers refuse a missing key, and the
 * optional and flag readers turn missing or null into their default.
 */
#include "adapters/commands/args.hpp"

#include "platform/paths.hpp"

namespace orlesk::commands {

// When object_ is an array, null or a scalar, every key reads as missing. Required readers then
// fail, and optional ones return their default.
const Json* Args::find(const char* key) const {
  if (!object_.is_object()) return nullptr;
  auto it = object_.find(key);
  return it == object_.end() ? nullptr : &*it;
}

void Args::fail(const char* key, std::string_view why) const {
  // For a missing key the message names the command twice, for example "invalid args `path` for
  // command `scan_folder`: command scan_folder missing required key path".
  throw ArgumentError("invalid args `" + std::string(key) + "` for command `" + std::string(command_) +
                      "`: " + std::string(why));
}

std::string Args::string(const char* key) const {
  const Json* v = find(key);
  if (v == nullptr) fail(key, "command " + std::string(command_) + " missing required key " + key);
  if (!v->is_string()) fail(key, "expected a string");
  return v->get<std::string>();
}

std::string Args::path_text(const char* key) const {
  std::string text = string(key);
  // This check runs only after string() has accepted the value, so a number here fails with
  // "expected a string", not with the NUL message.
  if (text.find('\0') != std::string::npos) fail(key, "a path must not contain a NUL character (\\u0000)");
  return text;
}

std::filesystem::path Args::path(const char* key) const { return platform::path_from_utf8(path_text(key)); }

std::optional<std::string> Args::optional_string(const char* key) const {
  const Json* v = find(key);
  if (v == nullptr || v->is_null()) return std::nullopt;
  if (!v->is_string()) fail(key, "expected a string or null");
  return v->get<std::string>();
}

bool Args::boolean(const char* key) const {
  const Json* v = find(key);
  if (v == nullptr) fail(key, "command " + std::string(command_) + " missing required key " + key);
  if (!v->is_boolean()) fail(key, "expected a boolean");
  return v->get<bool>();
}

bool Args::flag(const char* key) const {
  const Json* v = find(key);
  if (v == nullptr || v->is_null()) return false;
  if (!v->is_boolean()) fail(key, "expected a boolean or null");
  return v->get<bool>();
}

std::vector<std::string> Args::string_list(const char* key) const {
  std::vector<std::string> out;
  const Json* v = find(key);
  if (v == nullptr || v->is_null()) return out;
  if (!v->is_array()) fail(key, "expected an array of strings");
  for (const auto& item : *v) {
    if (!item.is_string()) fail(key, "expected an array of strings");
    out.push_back(item.get<std::string>());
  }
  return out;
}

std::vector<Args> Args::object_list(const char* key) const {
  std::vector<Args> out;
  const Json* v = find(key);
  if (v == nullptr || v->is_null()) return out;
  if (!v->is_array()) fail(key, "expected an array of objects");
  for (const auto& item : *v) {
    if (!item.is_object()) fail(key, "expected an array of objects");
    // Each nested Args keeps the same command name for its errors and refers to the item inside
    // this Json, so it is valid only while the parent Json lives.
    out.emplace_back(command_, item);
  }
  return out;
}

// Both this and value() hand back a reference into the wrapped Json, not a copy.
const Json& Args::array(const char* key) const {
  const Json* v = find(key);
  if (v == nullptr) fail(key, "command " + std::string(command_) + " missing required key " + key);
  if (!v->is_array()) fail(key, "expected an array");
  return *v;
}

const Json& Args::value(const char* key) const {
  const Json* v = find(key);
  if (v == nullptr) fail(key, "command " + std::string(command_) + " missing required key " + key);
  return *v;
}

std::uint16_t Args::uint16(const char* key) const {
  const Json* v = find(key);
  if (v == nullptr) fail(key, "command " + std::string(command_) + " missing required key " + key);
  // The unsigned case is tested first, with the signed branch left for negatives. A float such as
  // 8080.0 matches neither branch and is refused, and so are 70000 and -1.
  if (v->is_number_unsigned()) {
    auto n = v->get<std::uint64_t>();
    if (n <= 65535) return static_cast<std::uint16_t>(n);
  } else if (v->is_number_integer()) {
    auto n = v->get<std::int64_t>();
    if (n >= 0 && n <= 65535) return static_cast<std::uint16_t>(n);
  }
  // fail is [[noreturn]], so the function needs no return after it.
  fail(key, "expected an integer from 0 to 65535");
}

std::optional<std::uint16_t> Args::optional_uint16(const char* key) const {
  const Json* v = find(key);
  if (v == nullptr || v->is_null()) return std::nullopt;
  // The value is read again through uint16, so the kind and range rules stay in one place.
  return uint16(key);
}

}  // namespace orlesk::commands
