// Window labels and the local-only opening of document windows.
#include "infrastructure/docs/doc_window.hpp"

#include "domain/common/utf8.hpp"
#include "infrastructure/docs/local_url.hpp"

namespace orlesk::docs {

std::string doc_window_label(std::string_view project_id, std::string_view kind) {
  std::string label = kind == "storybook" ? "story-" : "api-";
  // One "-" per character, however many bytes it takes.
  for (char32_t c : decode_utf8(project_id)) {
    bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    label += keep ? static_cast<char>(c) : '-';
  }
  return label;
}

Status open_doc_window(host::AppHandle& handle, const DocWindowRequest& request) {
  auto url = is_local_http_url(request.url);
  if (!url) return std::move(url).error();
  return handle.open_window(host::WindowRequest{
      .label = doc_window_label(request.project_id, request.kind),
      .title = request.title,
      .url = url->href(),
      .width = 1180,
      .height = 780,
  });
}

}  // namespace orlesk::docs
