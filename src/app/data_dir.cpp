// Where the data folder is, and making it ready for use.
#include "app/data_dir.hpp"

#include "domain/common/identity.hpp"
#include "platform/files.hpp"
#include "platform/paths.hpp"

namespace orlesk::app {

std::filesystem::path default_data_dir() {
  std::filesystem::path base = platform::user_data_folder();
  if (base.empty()) base = std::filesystem::temp_directory_path();
  return base / std::string(kIdentifier);
}

Status prepare_data_dir(const std::filesystem::path& dir) {
  if (auto ready = platform::create_private_folder(dir); !ready) {
    return make_error("Cannot use the data folder: " + ready.error().message, ready.error().os_code);
  }
  return {};
}

}  // namespace orlesk::app
