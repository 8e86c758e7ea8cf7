// POSIX: the regular files named like the program in the absolute PATH folders.
#include "platform/program_path.hpp"

#include <cstdlib>
#include <sys/stat.h>

#include "platform/paths.hpp"

namespace orlesk::platform {

std::vector<std::filesystem::path> program_candidates(std::string_view program) {
  const char* value = std::getenv("PATH");
  std::vector<std::filesystem::path> found;
  for (const auto& folder : absolute_path_entries(value ? value : "/usr/local/bin:/usr/bin:/bin", ':')) {
    std::filesystem::path candidate = folder / path_from_utf8(program);
    struct stat st {};
    if (::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode)) found.push_back(std::move(candidate));
  }
  return found;
}

}  // namespace orlesk::platform
