// The redirect file that opens the browser.
#include "hosts/serve/start_page.hpp"

#include <algorithm>
#include <cstdint>

#include "domain/common/ascii.hpp"
#include "platform/files.hpp"
#include "platform/paths.hpp"

namespace orlesk::serve {

namespace {

// file:// and the absolute path ("C:\\x" as "/C:/x"), percent-encoded except for unreserved
// characters, '/' and a drive's ':'.
std::string file_url(const std::filesystem::path& path) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string text = platform::path_text(path);
  std::replace(text.begin(), text.end(), '\\', '/');
  std::string out = text.starts_with('/') ? "file://" : "file:///";
  for (char c : text) {
    if (ascii::is_alnum(c) || c == '/' || c == '-' || c == '.' || c == '_' || c == '~' || c == ':') {
      out += c;
    } else {
      auto byte = static_cast<std::uint8_t>(c);
      out += '%';
      out += kHex[byte >> 4];
      out += kHex[byte & 15];
    }
  }
  return out;
}

}  // namespace

Result<StartPage> write_start_page(const std::filesystem::path& folder, std::uint16_t port,
                                     const std::string& start_url) {
  if (auto created = platform::create_private_folder(folder); !created) {
    return make_error("Cannot create the data folder " + platform::path_text(folder) + ": " + created.error().message,
                      created.error().os_code);
  }
  std::error_code ec;
  std::filesystem::path page = std::filesystem::absolute(folder / ("start-" + std::to_string(port) + ".html"), ec);
  if (ec) return make_error(ec.message(), ec.value());
  // The URL is ours (digits, hex and "http://127.0.0.1:/#token="): nothing in it needs escaping.
  std::string html = "<!doctype html>\n<html><head><meta charset=\"utf-8\"><title>Orlesk</title>"
                     "<meta http-equiv=\"refresh\" content=\"0;url=" + start_url + "\"></head>\n"
                     "<body><p><a href=\"" + start_url + "\">Open Orlesk</a></p></body></html>\n";
  // A page left by an earlier run may have another mode: the new one is 0600 whatever it had.
  if (auto written = platform::write_file_atomic(page, html, platform::NewFileAccess::kAlwaysOwnerOnly); !written) {
    return make_error("Cannot write " + platform::path_text(page) + ": " + written.error().message,
                      written.error().os_code);
  }
  return StartPage{.file = page, .url = file_url(page)};
}

}  // namespace orlesk::serve
