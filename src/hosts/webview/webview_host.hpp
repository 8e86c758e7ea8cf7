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
  // For the start-up benchmark only: the page is given a channel on which it reports its first
  // painted view; the window then prints how long after the process started that was, and
  // closes. Without it the page has no such channel.
  bool report_first_paint = false;
};

// Opens the main window and runs until it is closed; answers the exit status. Answers nothing,
// with the reason in `why_not`, when no window can be shown here (no display, GTK cannot
// start): nothing has been started then, and the caller may serve the page instead.
std::optional<int> run(const WebviewOptions& options, std::string& why_not);

}  // namespace orlesk::webview
