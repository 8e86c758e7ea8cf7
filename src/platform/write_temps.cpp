// Clearing away the temporary files of interrupted atomic writes.
#include "platform/files.hpp"

#include <string>
#include <system_error>

#include "domain/common/ascii.hpp"

namespace orlesk::platform {

namespace {

// ".NAME.orlesk-XXXXXX": the names write_file_atomic gives its temporary files (six letters
// and digits from mkstemp, up to ten digits on Windows).
bool is_write_temp_name(std::string_view name) {
  constexpr std::string_view kMarker = ".orlesk-";
  if (name.size() < 2 || name.front() != '.') return false;
  std::size_t at = name.rfind(kMarker);
  if (at == std::string_view::npos || at < 2) return false;
  std::string_view suffix = name.substr(at + kMarker.size());
  if (suffix.empty() || suffix.size() > 10) return false;
  for (char c : suffix) {
    if (!ascii::is_alnum(c)) return false;
  }
  return true;
}

}  // namespace

std::size_t remove_stale_write_temps(const std::filesystem::path& folder, std::filesystem::file_time_type older_than) {
  namespace fs = std::filesystem;
  std::size_t removed = 0;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code entry_ec;
    if (!it->is_regular_file(entry_ec) || it->is_symlink(entry_ec)) continue;
    if (!is_write_temp_name(it->path().filename().string())) continue;
    auto written = it->last_write_time(entry_ec);
    if (entry_ec || written >= older_than) continue;
    if (fs::remove(it->path(), entry_ec)) ++removed;
  }
  return removed;
}

}  // namespace orlesk::platform
