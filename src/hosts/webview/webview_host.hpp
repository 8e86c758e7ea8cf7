// The desktop window host: the main window of the application, showing the embedded front end
// from the orlesk:// scheme in a WebKitGTK web view, with the call boundary reached through a
// script message handler. Document windows are real top-level windows too.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace orlesk::webview {

struct WebviewOptions {
  std::filesystem::path data_dir;  // store files and the web view's own data live here
  bool automation = false;         // started by a WebDriver, which drives the main window
};

// Opens the main window and runs until it is closed; answers the exit status. Answers nothing,
// with the reason in `why_not`, when no window can be shown here (no display, GTK cannot
// start): nothing has been started then, and the caller may serve the page instead.
std::optional<int> run(const WebviewOptions& options, std::string& why_not);

}  // namespace orlesk::webview
