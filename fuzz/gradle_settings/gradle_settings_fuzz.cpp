// Fuzzes the Gradle settings reader: no crash, and every module path it gives stays inside
// the build folder, is non-empty and is listed once.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "domain/discovery_rules/gradle_settings.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  auto paths = orlesk::discovery_rules::read_gradle_module_paths(text);
  for (std::size_t i = 0; i < paths.size(); ++i) {
    const auto& path = paths[i];
    if (path.empty() || path.find("..") != std::string_view::npos) std::abort();
    if (path.front() == '/' || path.front() == '\\' || path.find(':') != std::string_view::npos) std::abort();
    if (path.find('\n') != std::string_view::npos) std::abort();
    if (std::find(paths.begin() + static_cast<std::ptrdiff_t>(i) + 1, paths.end(), path) != paths.end()) std::abort();
  }
  return 0;
}
