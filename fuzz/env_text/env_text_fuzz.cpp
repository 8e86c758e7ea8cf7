// Fuzzes the readers and editors of every environment-file format: the first byte picks the
// format, the rest is a text, a key and a value split at NUL bytes. Every input must give an
// answer, never a crash or a hang.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "domain/env_text/angular.hpp"
#include "domain/env_text/dotenv.hpp"
#include "domain/env_text/env_json.hpp"
#include "domain/env_text/properties.hpp"
#include "domain/env_text/yaml.hpp"

namespace env = orlesk::env_text;

namespace {

template <class Parse, class Set, class Remove>
void exercise(Parse parse, Set set, Remove remove, std::string_view text, std::string_view key,
              std::string_view value) {
  (void)parse(text);
  (void)set(text, key, value);
  (void)remove(text, key);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const unsigned format = data[0] % 5;
  std::string_view input(reinterpret_cast<const char*>(data) + 1, size - 1);
  std::size_t first = input.find('\0');
  std::string_view text = input.substr(0, first);
  std::string_view rest = first == std::string_view::npos ? std::string_view() : input.substr(first + 1);
  std::size_t second = rest.find('\0');
  std::string_view key = rest.substr(0, second);
  std::string_view value = second == std::string_view::npos ? std::string_view() : rest.substr(second + 1);

  switch (format) {
    case 0: exercise(env::parse_dotenv, env::set_dotenv, env::remove_dotenv, text, key, value); break;
    case 1: exercise(env::parse_properties, env::set_properties, env::remove_properties, text, key, value); break;
    case 2: exercise(env::parse_yaml, env::set_yaml, env::remove_yaml, text, key, value); break;
    case 3: exercise(env::parse_angular, env::set_angular, env::remove_angular, text, key, value); break;
    default: exercise(env::parse_env_json, env::set_env_json, env::remove_env_json, text, key, value); break;
  }
  return 0;
}
