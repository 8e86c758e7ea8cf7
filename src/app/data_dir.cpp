#include "app/data_dir.hpp"

#include "domain/common/identity.hpp"
#include "platform/paths.hpp"

namespace orlesk::app {

std::filesystem::path default_data_dir() {
  std::filesystem::path base = platform::user_data_folder();
  if (base.empty()) base = std::filesystem::temp_directory_path();
  return base / std::string(kIdentifier);
}

}  // namespace orlesk::app
