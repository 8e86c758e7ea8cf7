// The front-end files as the server hands them out: each file's brotli bytes, its content
// type, and for HTML pages the prepared text (host marker inserted) with the hashes of its
// inline scripts for the content security policy.
#pragma once

#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "domain/common/result.hpp"
#include "hosts/assets/detail/embedded_assets.hpp"

namespace orlesk::assets {

struct Asset {
  std::string_view content_type;
  std::span<const unsigned char> compressed;  // brotli; borrowed from the embedded table
  std::size_t size = 0;                       // decompressed
  bool html = false;
  std::string page;                           // HTML only: the text to serve
  std::vector<std::string> script_hashes;     // HTML only: "'sha256-…'" per inline script
};

class AssetStore {
 public:
  // The table compiled into the program.
  static Result<AssetStore> embedded();
  // Any table of brotli-compressed files (tests). HTML pages are decompressed and prepared
  // here, once; a file that does not decompress is an error.
  static Result<AssetStore> from(std::span<const detail::EmbeddedAsset> files);

  // The file for a URL path ("/" is index.html); nullptr when there is none.
  const Asset* find(std::string_view url_path) const;

  // The file's bytes, decompressed now (HTML pages answer their prepared text).
  static Result<std::string> contents(const Asset& asset);

 private:
  std::map<std::string, Asset, std::less<>> files_;
};

// The content type for a file name, by extension.
std::string_view content_type_for(std::string_view path);

// The policy sent with every HTML page: scripts only from the page's own origin or with one of
// the hashes, connections only to `connect_sources`, and no other page may frame it.
std::string content_security_policy(std::string_view connect_sources, std::span<const std::string> script_hashes);
// The local server's: connections go only to its own WebSocket.
std::string content_security_policy(std::uint16_t port, std::span<const std::string> script_hashes);

}  // namespace orlesk::assets
