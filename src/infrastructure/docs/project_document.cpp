// Locating, confining and reading a project document.
#include "infrastructure/docs/project_document.hpp"

#include <array>
#include <cerrno>
#include <fstream>
#include <optional>
#include <system_error>

#include "domain/common/utf8.hpp"
#include "infrastructure/discovery/project_files.hpp"
#include "platform/os_error.hpp"
#include "platform/paths.hpp"

namespace orlesk::docs {
namespace {

// An unknown kind finds nothing, so the caller answers "No <kind> in this project". The OpenAPI
// file's "/"-separated relative path is joined back onto the folder.
std::optional<std::filesystem::path> locate(const std::filesystem::path& folder, std::string_view kind) {
  if (kind == "readme") return discovery::find_document(folder, discovery::kReadmeNames);
  if (kind == "changelog") return discovery::find_document(folder, discovery::kChangelogNames);
  if (kind == "openapi") {
    auto relative = discovery::find_openapi_file(folder);
    if (!relative) return std::nullopt;
    return folder / platform::path_from_utf8(*relative);
  }
  return std::nullopt;
}

// `code` is an errno value (from the C++ streams), not a system error code on Windows.
Error read_error(const std::filesystem::path& file, int code) {
  // A failure that left errno at 0 is reported as EIO, so the error always carries a nonzero code
  // and its message.
  if (code == 0) code = EIO;
  return platform::path_error(file, std::generic_category().message(code), code);
}

// The first `limit` bytes of the file.
Result<std::string> read_prefix(const std::filesystem::path& file, std::size_t limit) {
  errno = 0;
  std::ifstream in(file, std::ios::binary);
  if (!in) return read_error(file, errno);
  // A file shorter than the limit sets eof and fail but not bad, so it is accepted. The buffer is
  // then cut to the bytes read.
  std::string bytes(limit, '\0');
  in.read(bytes.data(), static_cast<std::streamsize>(limit));
  if (in.bad()) return read_error(file, errno);
  bytes.resize(static_cast<std::size_t>(in.gcount()));
  return bytes;
}

}  // namespace

Result<std::string> read_project_doc(const std::filesystem::path& folder, std::string_view kind) {
  auto document = locate(folder, kind);
  if (!document) return make_error("No " + std::string(kind) + " in this project");
  // Both paths are resolved, links included, before the containment check. A document found by
  // name inside the folder that links outside is therefore refused. A path that cannot be resolved
  // fails here with its own error.
  auto real_folder = platform::canonical(folder);
  if (!real_folder) return std::move(real_folder).error();
  auto real_document = platform::canonical(*document);
  if (!real_document) return std::move(real_document).error();
  if (!platform::is_inside(*real_document, *real_folder)) return make_error("Document is outside the project");
  // Reads the resolved path, so the file read is the one that passed the containment check.
  auto bytes = read_prefix(*real_document, kDocumentByteLimit);
  if (!bytes) return std::move(bytes).error();
  return utf8_lossy(*bytes);
}

}  // namespace orlesk::docs
