// Fuzzes comment stripping and workspace-file parsing: no crash, line feeds kept in place, and
// no comment left behind (stripping again can only drop a comma that became trailing: ", ,]").
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "domain/code_workspace/strip_json_comments.hpp"
#include "domain/code_workspace/workspace_file.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  auto stripped = orlesk::code_workspace::strip_json_comments(text);

  // Every line feed stays, and nothing is added: the output is never longer than the input.
  std::size_t in_feeds = 0, out_feeds = 0;
  for (char c : text) in_feeds += c == '\n';
  for (char c : stripped) out_feeds += c == '\n';
  if (in_feeds != out_feeds || stripped.size() > text.size()) std::abort();

  auto again = orlesk::code_workspace::strip_json_comments(stripped);
  if (again.size() != stripped.size()) std::abort();
  for (std::size_t i = 0; i < again.size(); ++i) {
    if (again[i] != stripped[i] && !(stripped[i] == ',' && again[i] == ' ')) std::abort();
  }

  auto parsed = orlesk::code_workspace::parse_workspace_file(stripped);
  if (!parsed && parsed.error().message.rfind("line ", 0) != 0) std::abort();
  return 0;
}
