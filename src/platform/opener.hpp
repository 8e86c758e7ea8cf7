// Opening a URL with the system's default handler (the browser, the mail program).
#pragma once

#include <string>

#include "domain/common/result.hpp"

namespace orlesk::platform {

// Hands `url` to the system's handler as one argument (no shell) and returns without waiting
// for the handler to finish. The URL is not checked here: callers decide what may be opened.
// Errors carry the system's text (for example when the handler program is missing).
Status open_url(const std::string& url);

}  // namespace orlesk::platform
