// The PATH entry rule, the same on every platform.
#include "platform/program_path.hpp"

#include "platform/paths.hpp"

namespace orlesk::platform {

std::vector<std::filesystem::path> absolute_path_entries(std::string_view value, char separator) {
  std::vector<std::filesystem::path> folders;
  // `<=` lets an empty value or a trailing separator give a last, empty entry. "/bin:" yields
  // "/bin" and "", and the empty one is dropped below. The loop ends when start passes the size.
  for (std::size_t start = 0; start <= value.size();) {
    std::size_t end = value.find(separator, start);
    if (end == std::string_view::npos) end = value.size();
    std::string_view entry = value.substr(start, end - start);
    // Quotes are stripped only with ';'. "\"C:\\Tools\"" becomes C:\Tools, while a lone `"` of
    // size 1 stays as it is.
    if (separator == ';' && entry.size() >= 2 && entry.front() == '"' && entry.back() == '"') {
      entry = entry.substr(1, entry.size() - 2);
    }
    std::filesystem::path folder = path_from_utf8(entry);
    // Empty and relative entries such as "." are skipped here, so they never reach the search.
    if (folder.is_absolute()) folders.push_back(std::move(folder));
    start = end + 1;
  }
  return folders;
}

}  // namespace orlesk::platform
