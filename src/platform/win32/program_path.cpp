// Windows: the files named like the program, with the usual extensions, in the absolute PATH
// folders.
#include "platform/program_path.hpp"

#include <windows.h>

#include <string>

#include "platform/win32/wide.hpp"

namespace orlesk::platform {

std::vector<std::filesystem::path> program_candidates(std::string_view program) {
  std::wstring name = win32::widen(program);
  std::vector<std::wstring> names;
  std::size_t dot = name.rfind(L'.');
  // A name with a dot after its first character is also tried as given. For example, "tool.cmd"
  // tries tool.cmd, tool.cmd.exe and tool.cmd.com, while "git" tries only git.exe and git.com.
  if (dot != std::wstring::npos && dot > 0) names.push_back(name);
  names.push_back(name + L".exe");
  names.push_back(name + L".com");

  // The sizing call counts the terminator, while the second call returns the length without it,
  // which trims value. An unset PATH leaves value empty.
  DWORD size = ::GetEnvironmentVariableW(L"PATH", nullptr, 0);
  std::wstring value(size, L'\0');
  if (size > 0) value.resize(::GetEnvironmentVariableW(L"PATH", value.data(), size));

  std::vector<std::filesystem::path> found;
  // Results follow PATH order first and then name order. Missing files and folders are skipped.
  for (const auto& folder : absolute_path_entries(win32::narrow(value), ';')) {
    for (const auto& candidate_name : names) {
      std::filesystem::path candidate = folder / candidate_name;
      DWORD attributes = ::GetFileAttributesW(candidate.c_str());
      if (attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY)) found.push_back(candidate);
    }
  }
  return found;
}

}  // namespace orlesk::platform
