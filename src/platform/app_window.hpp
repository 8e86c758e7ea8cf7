// An application window of an installed Chromium browser (Edge, else Chrome): one page in a
// window of its own, without tabs or toolbar, in a browser profile kept for Orlesk. This is
// the desktop window where no webview of our own is built in (Windows, for now).
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "domain/common/result.hpp"
#include "platform/file_handle.hpp"
#include "platform/process.hpp"

namespace orlesk::platform {

struct AppWindowBrowser {
  std::string name;               // "Microsoft Edge" or "Google Chrome"
  std::filesystem::path program;  // its msedge.exe or chrome.exe
};

// The browser for app windows: Edge, else Chrome, as the system finds programs by name (the
// App Paths registry keys: the user's, then the machine's 64-bit and 32-bit views), when the
// program file named there exists. Always nothing on POSIX, whose window is WebKitGTK's.
std::optional<AppWindowBrowser> find_app_window_browser();

// One app window and the browser process that shows it. Move-only; the destructor neither
// closes the window nor waits for it.
class AppWindow {
 public:
  // Starts `browser` on `url` in the profile folder `<data_dir>/app-window`: a profile of its
  // own makes the browser start a process for this window alone (one sharing the user's
  // profile would hand the window to a running browser and end at once). While another
  // Orlesk holds that folder, the next free one of app-window-2 ... app-window-9 is used, so
  // that two instances never share a browser process. Errors carry the system's text.
  static Result<AppWindow> open(const AppWindowBrowser& browser, const std::string& url,
                                const std::filesystem::path& data_dir);

  AppWindow() = default;
  AppWindow(AppWindow&&) noexcept = default;
  AppWindow& operator=(AppWindow&&) noexcept = default;

  const std::filesystem::path& profile() const noexcept { return profile_; }
  // Blocks until the browser process ends: the user closed the window. One thread at a time.
  void wait() noexcept;
  // Asks the window to close and ends the process if it is still there 3 s later. May be
  // called from any thread, also while another one waits.
  void close() noexcept;

 private:
  Process process_;
  OsHandle profile_lock_;  // held while the window lives: the profile is taken
  std::filesystem::path profile_;
};

}  // namespace orlesk::platform
