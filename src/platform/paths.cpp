#include "platform/paths.hpp"

#include <system_error>

#include "platform/files.hpp"

namespace orlesk::platform {

Result<std::filesystem::path> canonical(const std::filesystem::path& path) {
  std::error_code ec;
  auto result = std::filesystem::canonical(path, ec);
  if (ec) return make_error(system_error_text(ec.value()), ec.value());
  return result;
}

bool is_inside(const std::filesystem::path& child, const std::filesystem::path& parent) {
  auto c = child.begin();
  for (auto p = parent.begin(); p != parent.end(); ++p, ++c) {
    if (p->empty() && std::next(p) == parent.end()) break;  // trailing separator
    if (c == child.end() || *c != *p) return false;
  }
  return true;
}

std::string path_text(const std::filesystem::path& path) {
  auto u8 = path.u8string();
  return std::string(u8.begin(), u8.end());
}

}  // namespace orlesk::platform
