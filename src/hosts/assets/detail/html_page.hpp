// What the server changes in or reads from an HTML page before serving it: the inline
// scripts (whose hashes go into the content security policy) and the host marker tag.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace orlesk::assets::detail {

// The text of every <script> element without a src attribute, exactly as it stands
// between the start and end tags (the bytes a browser hashes).
std::vector<std::string_view> inline_scripts(std::string_view html);

// `html` with <meta name="orlesk-host" content="serve"> placed right after the <head> start
// tag (after <html> or at the very start when the page has no head tag).
std::string with_host_marker(std::string_view html);

inline constexpr std::string_view kHostMarker = R"(<meta name="orlesk-host" content="serve">)";

}  // namespace orlesk::assets::detail
