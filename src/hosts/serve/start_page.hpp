// The browser is sent to the start URL through a file rather than a command line: another
// local user can read every process's arguments, and the token in the URL opens the commands.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "domain/common/result.hpp"

namespace orlesk::serve {

struct StartPage {
  std::filesystem::path file;
  std::string url;  // file://...
};

// Writes `folder`/start-PORT.html, readable by the user only, whose page moves on to
// `start_url` at once.
Result<StartPage> write_start_page(const std::filesystem::path& folder, std::uint16_t port,
                                     const std::string& start_url);

}  // namespace orlesk::serve
