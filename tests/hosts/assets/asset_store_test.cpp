// Embedded files: lookup, content types, decompression, page preparation and the policy.
#include <gtest/gtest.h>

#include <brotli/encode.h>

#include "hosts/assets/asset_store.hpp"
#include "hosts/assets/detail/html_page.hpp"

namespace orlesk::assets {
namespace {

// Brotli-compressed files laid out like the generated table.
struct Packed {
  // The table entries hold pointers into paths and packed, so add must not be called once span()
  // has handed out a table that is still in use.
  std::vector<std::string> paths, packed;
  std::vector<std::size_t> sizes;
  std::vector<detail::EmbeddedAsset> table;

  void add(std::string path, const std::string& text) {
    // The buffer starts at Brotli's worst-case bound plus slack. BrotliEncoderCompress then
    // replaces size with the bytes actually written, and resize trims the buffer to that length.
    std::size_t size = BrotliEncoderMaxCompressedSize(text.size()) + 16;
    std::string out(size, '\0');
    BrotliEncoderCompress(5, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, text.size(),
                          reinterpret_cast<const uint8_t*>(text.data()), &size, reinterpret_cast<uint8_t*>(out.data()));
    out.resize(size);
    paths.push_back(std::move(path));
    packed.push_back(std::move(out));
    // The uncompressed length goes into the fourth field of each table entry.
    sizes.push_back(text.size());
  }
  std::span<const detail::EmbeddedAsset> span() {
    // The table is rebuilt on every call so its entries always match the current vectors.
    table.clear();
    for (std::size_t i = 0; i < paths.size(); ++i) {
      table.push_back({paths[i].c_str(), reinterpret_cast<const unsigned char*>(packed[i].data()), packed[i].size(), sizes[i]});
    }
    return table;
  }
};

// "/" and "/index.html" resolve to one asset. HTML pages get the host marker after <head> and the
// sha256 of each inline script. Lookups are exact: case-sensitive, with no directory or
// trailing-slash forms and no ".." resolution.
TEST(AssetStore, ServesFilesByPathWithTheirContentType) {
  Packed files;
  files.add("index.html", "<html><head><script>alert('Hello, world.');</script></head><body></body></html>");
  files.add("assets/app-1.js", std::string(5000, 'j'));
  files.add("assets/Inter.woff2", "wOF2");
  auto store = AssetStore::from(files.span());
  ASSERT_TRUE(store) << store.error().message;

  const Asset* index = store->find("/");
  ASSERT_NE(index, nullptr);
  EXPECT_EQ(index, store->find("/index.html"));
  EXPECT_TRUE(index->html);
  EXPECT_EQ(index->content_type, "text/html; charset=utf-8");
  EXPECT_EQ(*AssetStore::contents(*index),
            "<html><head>" + std::string(detail::kHostMarker) +
                "<script>alert('Hello, world.');</script></head><body></body></html>");
  // The hash covers the inline script text alone, the same value the Base64 test computes for this
  // example script.
  EXPECT_EQ(index->script_hashes, std::vector<std::string>{"'sha256-qznLcsROx4GACP2dm0UCKCzCG+HiZ1guq6ZZDob/Tng='"});

  const Asset* js = store->find("/assets/app-1.js");
  ASSERT_NE(js, nullptr);
  EXPECT_EQ(js->content_type, "text/javascript; charset=utf-8");
  EXPECT_EQ(*AssetStore::contents(*js), std::string(5000, 'j'));
  EXPECT_EQ(store->find("/assets/Inter.woff2")->content_type, "font/woff2");

  for (const char* missing : {"/missing.js", "/assets", "/assets/", "/../index.html", "/ASSETS/app-1.js", "index.html/"}) {
    EXPECT_EQ(store->find(missing), nullptr) << missing;
  }
}

// Eight bytes that are not Brotli data, claiming 100 bytes uncompressed, make from() fail, so the
// damage is reported when the store is built.
TEST(AssetStore, DamagedPageIsAnError) {
  detail::EmbeddedAsset broken{"index.html", reinterpret_cast<const unsigned char*>("nonsense"), 8, 100};
  EXPECT_FALSE(AssetStore::from(std::span(&broken, 1)));
}

// The extension is matched regardless of case. A dot in a directory name does not count as an
// extension, and unknown extensions fall back to octet-stream.
TEST(AssetStore, ContentTypes) {
  EXPECT_EQ(content_type_for("a/b.CSS"), "text/css; charset=utf-8");
  EXPECT_EQ(content_type_for("x.svg"), "image/svg+xml");
  EXPECT_EQ(content_type_for("x.json"), "application/json");
  EXPECT_EQ(content_type_for("a.b/noext"), "application/octet-stream");
  EXPECT_EQ(content_type_for("x.unknown"), "application/octet-stream");
}

// The port fills both WebSocket connect-src entries. The hashes are appended to script-src in the
// order given, separated by spaces.
TEST(AssetStore, PolicyNamesOnlyThisServersWebSocketForConnections) {
  std::vector<std::string> hashes = {"'sha256-AAA='", "'sha256-BBB='"};
  EXPECT_EQ(content_security_policy(51234, hashes),
            "default-src 'self'; base-uri 'self'; script-src 'self' 'sha256-AAA=' 'sha256-BBB='; "
            "style-src 'self' 'unsafe-inline'; img-src 'self' data: blob: https:; font-src 'self' data:; "
            "frame-src http://localhost:* http://127.0.0.1:*; connect-src ws://127.0.0.1:51234 ws://localhost:51234; "
            "object-src 'none'; form-action 'none'; frame-ancestors 'none'");
}

// The real embedded table must decompress, and its index page must carry the host marker.
TEST(AssetStore, TheEmbeddedFrontEndHasAnIndexPage) {
  auto store = AssetStore::embedded();
  ASSERT_TRUE(store) << store.error().message;
  const Asset* index = store->find("/");
  ASSERT_NE(index, nullptr);
  EXPECT_NE(AssetStore::contents(*index)->find(detail::kHostMarker), std::string::npos);
}

}  // namespace
}  // namespace orlesk::assets
