// The front-end files compiled into the program: a table generated at build time by
// tools/embed_assets.cpp from the built front end (brotli-compressed).
#pragma once

#include <cstddef>
#include <span>

namespace orlesk::assets::detail {

struct EmbeddedAsset {
  const char* path;            // relative, '/'-separated: "index.html", "assets/index-x.js"
  const unsigned char* data;   // brotli stream
  std::size_t compressed_size;
  std::size_t size;            // after decompression
};

// Defined in the generated embedded_assets.cpp; the table lives for the whole program.
std::span<const EmbeddedAsset> embedded_assets();

}  // namespace orlesk::assets::detail
