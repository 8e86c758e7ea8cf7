// Document windows: a project's Storybook or API documentation in its own top-level window.
#pragma once

#include <string>
#include <string_view>

#include "domain/common/result.hpp"
#include "infrastructure/host/app_handle.hpp"

namespace orlesk::docs {

struct DocWindowRequest {
  std::string project_id;
  std::string title;
  std::string url;
  std::string kind;  // "storybook", or any other kind for API documentation
};

// "story-<projectId>" for the kind "storybook", "api-<projectId>" for every other kind, with
// each character that is not an ASCII letter or digit replaced by "-".
std::string doc_window_label(std::string_view project_id, std::string_view kind);

// Opens (or reuses, by label) a 1180 x 780 window on the URL after checking that it is a
// local http address; a refused URL changes no window. The host's errors are passed on.
Status open_doc_window(host::AppHandle& handle, const DocWindowRequest& request);

}  // namespace orlesk::docs
