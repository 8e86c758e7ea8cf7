// Reading one of a project's documents (README, CHANGELOG, OpenAPI file) for display.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

#include "domain/common/result.hpp"

namespace orlesk::docs {

// Documents longer than this are cut, not refused.
inline constexpr std::size_t kDocumentByteLimit = 400'000;

// The text of the document of `kind` ("readme", "changelog" or "openapi", matched exactly)
// in the project folder: its first kDocumentByteLimit bytes, decoded as UTF-8 with invalid
// sequences replaced. Refuses a document whose real location (links resolved) lies outside
// the project folder.
Result<std::string> read_project_doc(const std::filesystem::path& folder, std::string_view kind);

}  // namespace orlesk::docs
