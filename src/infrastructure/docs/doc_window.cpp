// Window labels and the local-only opening of document windows.
#include "infrastructure/docs/doc_window.hpp"

#include "domain/common/ascii.hpp"
#include "domain/common/utf8.hpp"
#include "domain/url/local_url.hpp"

namespace orlesk::docs {

std::string doc_window_label(std::string_view project_id, std::string_view kind) {
  std::string label = kind == "storybook" ? "story-" : "api-";
  // One "-" per character, however many bytes it takes.
  for (char32_t c : decode_utf8(project_id)) {
    label += c < 0x80 && ascii::is_alnum(static_cast<char>(c)) ? static_cast<char>(c) : '-';
  }
  return label;
}

Status open_doc_window(host::AppHandle& handle, const DocWindowRequest& request) {
  auto address = url::is_local_http_url(request.url);
  if (!address) return std::move(address).error();
  return handle.open_window(host::WindowRequest{
      .label = doc_window_label(request.project_id, request.kind),
      .title = request.title,
      .url = address->href(),
      .width = 1180,
      .height = 780,
  });
}

}  // namespace orlesk::docs
