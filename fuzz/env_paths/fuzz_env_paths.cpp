// Fuzzes the pure path rules of environment files: classification for every project type,
// labels for every format, and profile tiers on arbitrary bytes.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "domain/env_rules/classify_env_file.hpp"
#include "domain/env_rules/env_label.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace orlesk::env_rules;
  using orlesk::ProjectType;
  std::string_view path(reinterpret_cast<const char*>(data), size);
  for (int type = 0; type <= static_cast<int>(ProjectType::kUnknown); ++type) {
    (void)classify_env_file(static_cast<ProjectType>(type), path);
  }
  for (int format = 0; format <= static_cast<int>(EnvFormat::kYaml); ++format) {
    (void)env_label(path, static_cast<EnvFormat>(format));
  }
  (void)profile_tier(path);
  return 0;
}
