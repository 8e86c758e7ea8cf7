// Fuzzes the dotenv reader and editors: any text, key and value (split at NUL bytes) must give
// an answer, never a crash or a hang.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "domain/env_text/dotenv.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  std::size_t first = input.find('\0');
  std::string_view text = input.substr(0, first);
  std::string_view rest = first == std::string_view::npos ? std::string_view() : input.substr(first + 1);
  std::size_t second = rest.find('\0');
  std::string_view key = rest.substr(0, second);
  std::string_view value = second == std::string_view::npos ? std::string_view() : rest.substr(second + 1);

  auto variables = orlesk::env_text::parse_dotenv(text);
  auto updated = orlesk::env_text::set_dotenv(text, key, value);
  auto removed = orlesk::env_text::remove_dotenv(text, key);
  (void)variables;
  (void)updated;
  (void)removed;
  return 0;
}
