// Typed reading of the argument object of a command or a shell service. Each reader throws
// ArgumentError naming the call and the key; the dispatcher and the shell services turn it
// into the call's one error string, so no work starts on bad arguments.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "domain/common/json.hpp"

namespace orlesk::commands {

class ArgumentError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class Args {
 public:
  Args(std::string_view command, const Json& object) : command_(command), object_(object) {}

  // A JSON string. Missing, null and other kinds are refused.
  std::string string(const char* key) const;
  // A JSON string that names a file or folder. Missing, null and other kinds are refused, and
  // so is a NUL character: the system would end the path there and reach another file.
  std::string path_text(const char* key) const;
  // The same, read as a path (UTF-8 on every platform).
  std::filesystem::path path(const char* key) const;
  // A JSON string; missing or null means absent. Other kinds are refused.
  std::optional<std::string> optional_string(const char* key) const;
  // true or false. Missing, null and other kinds are refused.
  bool boolean(const char* key) const;
  // true or false; missing or null is false. Other kinds are refused.
  bool flag(const char* key) const;
  // An array of strings; missing or null is none. Anything else is refused.
  std::vector<std::string> string_list(const char* key) const;
  // An array of objects, each read with its own Args; missing or null is none.
  std::vector<Args> object_list(const char* key) const;
  // A JSON array, its items unread. Missing, null and other kinds are refused.
  const Json& array(const char* key) const;
  // Any JSON value, null included. Missing is refused.
  const Json& value(const char* key) const;
  // A JSON integer from 0 to 65535 (a port, a terminal's columns or rows). Fractions, negatives
  // and larger numbers are refused.
  std::uint16_t uint16(const char* key) const;
  // The same; missing or null means absent.
  std::optional<std::uint16_t> optional_uint16(const char* key) const;

 private:
  const Json* find(const char* key) const;
  [[noreturn]] void fail(const char* key, std::string_view why) const;

  std::string_view command_;
  const Json& object_;
};

}  // namespace orlesk::commands
