// Embedded front-end files: lookup, decompression, HTML preparation and the page policy.
#include "hosts/assets/asset_store.hpp"

#include <brotli/decode.h>

#include "domain/common/ascii.hpp"
#include "hosts/assets/detail/html_page.hpp"
#include "hosts/assets/detail/sha256.hpp"
#include "hosts/assets/detail/text_encoding.hpp"

namespace orlesk::assets {

namespace {

// The string is sized to the recorded decompressed size, and `decoded` passes that capacity in and
// receives the count actually written, so a damaged stream or one that needs more room fails here.
Result<std::string> decompress(std::span<const unsigned char> packed, std::size_t size) {
  std::string out(size, '\0');
  std::size_t decoded = size;
  auto* target = reinterpret_cast<std::uint8_t*>(out.data());
  // A stream that decodes to fewer bytes than recorded is refused too; otherwise the string would
  // end in zero bytes that were never part of the file.
  if (BrotliDecoderDecompress(packed.size(), packed.data(), &decoded, target) != BROTLI_DECODER_RESULT_SUCCESS ||
      decoded != size) {
    return make_error("The embedded file is damaged");
  }
  return out;
}

}  // namespace

std::string_view content_type_for(std::string_view path) {
  std::size_t dot = path.rfind('.');
  std::string ext;
  // Only a dot after the last '/' starts an extension: "assets/v1.2/app" has none and falls
  // through to application/octet-stream, as does a name with no dot at all.
  if (dot != std::string_view::npos && path.find('/', dot) == std::string_view::npos) {
    // Lower-cased so that "LOGO.PNG" matches the "png" entry.
    ext = ascii::to_lower(path.substr(dot + 1));
  }
  static const std::map<std::string, std::string_view, std::less<>> kTypes = {
      {"html", "text/html; charset=utf-8"},
      {"htm", "text/html; charset=utf-8"},
      {"js", "text/javascript; charset=utf-8"},
      {"mjs", "text/javascript; charset=utf-8"},
      {"css", "text/css; charset=utf-8"},
      {"json", "application/json"},
      {"map", "application/json"},
      {"webmanifest", "application/manifest+json"},
      {"svg", "image/svg+xml"},
      {"png", "image/png"},
      {"jpg", "image/jpeg"},
      {"jpeg", "image/jpeg"},
      {"gif", "image/gif"},
      {"webp", "image/webp"},
      {"avif", "image/avif"},
      {"ico", "image/x-icon"},
      {"woff", "font/woff"},
      {"woff2", "font/woff2"},
      {"ttf", "font/ttf"},
      {"otf", "font/otf"},
      {"eot", "application/vnd.ms-fontobject"},
      {"wasm", "application/wasm"},
      {"txt", "text/plain; charset=utf-8"},
      {"md", "text/markdown; charset=utf-8"},
      {"xml", "application/xml"},
  };
  auto it = kTypes.find(ext);
  return it != kTypes.end() ? it->second : std::string_view("application/octet-stream");
}

// Each hash is appended after 'self', so one hash gives "script-src 'self' 'sha256-…'", and with
// none only same-origin scripts may run.
std::string content_security_policy(std::string_view connect_sources, std::span<const std::string> script_hashes) {
  std::string scripts = "'self'";
  for (const auto& hash : script_hashes) scripts += " " + hash;
  return "default-src 'self'; base-uri 'self'; script-src " + scripts +
         "; style-src 'self' 'unsafe-inline'; img-src 'self' data: blob: https:; font-src 'self' data:; "
         "frame-src http://localhost:* http://127.0.0.1:*; connect-src " + std::string(connect_sources) +
         "; object-src 'none'; form-action 'none'; frame-ancestors 'none'";
}

std::string content_security_policy(std::uint16_t port, std::span<const std::string> script_hashes) {
  std::string p = std::to_string(port);
  return content_security_policy("ws://127.0.0.1:" + p + " ws://localhost:" + p, script_hashes);
}

Result<AssetStore> AssetStore::embedded() { return from(detail::embedded_assets()); }

// Non-HTML files keep only borrowed spans into the table and are decompressed per request. HTML is
// decompressed once here, its inline scripts are hashed before the marker goes in, and the marker
// is a separate tag outside any script, so the hashes still match the served page.
Result<AssetStore> AssetStore::from(std::span<const detail::EmbeddedAsset> files) {
  AssetStore store;
  for (const auto& file : files) {
    Asset asset;
    asset.content_type = content_type_for(file.path);
    asset.compressed = std::span(file.data, file.compressed_size);
    asset.size = file.size;
    asset.html = asset.content_type.starts_with("text/html");
    if (asset.html) {
      auto text = decompress(asset.compressed, asset.size);
      // The first HTML page that fails to decompress aborts the whole store, and its path is
      // prefixed to the error.
      if (!text) return make_error(std::string(file.path) + ": " + text.error().message);
      for (std::string_view script : detail::inline_scripts(*text)) {
        auto digest = detail::sha256(script);
        asset.script_hashes.push_back("'sha256-" + detail::base64_encode(digest) + "'");
      }
      asset.page = detail::with_host_marker(*text);
      // After preparation, size counts the served text, which is the original length plus the
      // marker's length.
      asset.size = asset.page.size();
    }
    // emplace keeps the first entry when two files share a path.
    store.files_.emplace(file.path, std::move(asset));
  }
  return store;
}

const Asset* AssetStore::find(std::string_view url_path) const {
  // An empty path or "/" becomes "/index.html". Only one leading slash is then removed, so
  // "/app.js" looks up "app.js" while "//app.js" looks up "/app.js" and finds nothing.
  if (url_path == "/" || url_path.empty()) url_path = "/index.html";
  if (url_path.front() == '/') url_path.remove_prefix(1);
  auto it = files_.find(url_path);
  return it != files_.end() ? &it->second : nullptr;
}

// HTML answers a copy of the prepared page. Every other file is decompressed again on each call;
// nothing is cached.
Result<std::string> AssetStore::contents(const Asset& asset) {
  if (asset.html) return asset.page;
  return decompress(asset.compressed, asset.size);
}

}  // namespace orlesk::assets
