// Entry point: `orlesk` (window or local server), `orlesk serve`, `orlesk call`.
//
// Where the desktop window is built, it is a program of its own (orlesk-window, the whole
// program with the window host): `orlesk` without a verb hands its process over to it, and
// every other verb runs here without loading GTK and WebKitGTK, whose ~170 shared libraries
// cost each start about 0.2 CPU-s (as much as a scan of a large repository).
#include <cstring>
#include <filesystem>
#include <iostream>
#include <string>
#include <string_view>
#include <system_error>

#include "app/data_dir.hpp"
#include "domain/common/identity.hpp"
#include "domain/common/json_limits.hpp"
#include "hosts/bridge/host_core.hpp"
#include "hosts/serve/serve_host.hpp"
#if ORLESK_WEBVIEW
#include "hosts/webview/webview_host.hpp"
#endif
#include "platform/app_window.hpp"
#include "platform/own_program.hpp"
#include "platform/standard_streams.hpp"
#include "platform/tree_watcher.hpp"

namespace {

constexpr std::string_view kUsage =
    "usage:\n"
    "  orlesk [--data-dir DIR]                         open Orlesk\n"
    "  orlesk serve [--port N] [--no-open] [--data-dir DIR]\n"
    "                                                  serve Orlesk to a browser on 127.0.0.1\n"
    "  orlesk call <command> ['<json args>']           run one command, print its JSON answer\n"
    "  orlesk --version\n";

int usage_error(std::string_view message) {
  std::cerr << "orlesk: " << message << "\n" << kUsage;
  return 2;
}

// Runs one command exactly as a page's call would, prints the result (stdout) or the error
// text (stderr, exit status 1).
int run_call(int argc, char** argv) {
  if (argc < 3) return usage_error("call needs a command name");
  std::string name = argv[2];
  orlesk::Json args = orlesk::Json::object();
  if (argc >= 4) {
    if (orlesk::find_excess_json_depth(argv[3])) {
      std::cerr << "invalid JSON arguments: nested too deeply\n";
      return 2;
    }
    try {
      args = orlesk::Json::parse(argv[3]);
    } catch (const std::exception& e) {
      std::cerr << "invalid JSON arguments: " << e.what() << "\n";
      return 2;
    }
  }
  if (argc > 4) return usage_error("call takes one JSON argument object");
  // No page listens: events go nowhere. A stop signal ends the sessions and the process.
  orlesk::bridge::HostCore core({.data_dir = orlesk::app::default_data_dir(),
                                 .command_threads = 4,
                                 .open_window = [](const orlesk::host::WindowRequest&) -> orlesk::Status {
                                   return orlesk::make_error("No window can be opened without a window host");
                                 }});
  if (const auto& ready = core.data_dir_ready(); !ready) {
    std::cerr << "orlesk: " << ready.error().message << "\n";
    return 1;
  }
  auto answer = core.dispatcher().call(std::move(name), std::move(args));
  if (!answer.ok) {
    std::cerr << answer.error << "\n";
    return 1;
  }
  std::cout << answer.json << "\n";
  return 0;
}

// `app_window`: the page opens in a browser's app window where one is installed (Windows).
int run_serve(int argc, char** argv, int first, bool app_window = false) {
  orlesk::serve::ServeOptions options;
  options.data_dir = orlesk::app::default_data_dir();
  if (app_window) options.app_window = orlesk::platform::find_app_window_browser();
  for (int i = first; i < argc; ++i) {
    std::string_view arg = argv[i];
    if (arg == "--port" && i + 1 < argc) {
      char* end = nullptr;
      long port = std::strtol(argv[++i], &end, 10);
      if (end == argv[i] || *end != '\0' || port < 0 || port > 65535) return usage_error("--port needs a number from 0 to 65535");
      options.port = static_cast<std::uint16_t>(port);
    } else if (arg == "--no-open") {
      options.open_browser = false;
    } else if (arg == "--data-dir" && i + 1 < argc) {
      options.data_dir = argv[++i];
    } else {
      return usage_error("unknown option " + std::string(arg));
    }
  }
  return orlesk::serve::run(options);
}

// No verb: the desktop window where one can be shown, else an app window of an installed
// browser, else the local server and the default browser (with the reason in one line).
int run_default(int argc, char** argv) {
#if ORLESK_WEBVIEW
  orlesk::webview::WebviewOptions options;
  options.data_dir = orlesk::app::default_data_dir();
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    if (arg == "--data-dir" && i + 1 < argc) {
      options.data_dir = argv[++i];
    } else if (arg == "--automation") {
      options.automation = true;
    } else if (arg == "--report-first-paint") {  // the start-up benchmark's; not for users
      options.report_first_paint = true;
    } else {
      return run_serve(argc, argv, 1, true);  // the local server's options (--port, --no-open)
    }
  }
  std::string why_not;
  if (auto status = orlesk::webview::run(options, why_not)) return *status;
  if (options.automation) {
    std::cerr << "orlesk: no window to automate (" << why_not << ")\n";
    return 1;
  }
  std::cerr << "orlesk: no window (" << why_not << "); serving to the browser instead\n";
#endif
  return run_serve(argc, argv, 1, true);
}

#if defined(ORLESK_WINDOW_PROGRAM)
// The window program beside this one (a build folder), or in the package's own folder
// (/usr/bin/orlesk and /usr/lib/orlesk/orlesk-window). Returns only when there is none that
// could be started, after saying why: the local server serves instead.
void hand_over_to_window(char** argv) {
  auto self = orlesk::platform::own_program();
  if (!self) return;
  const auto folder = self->parent_path();
  for (const auto& candidate : {folder / ORLESK_WINDOW_PROGRAM, folder / "../lib/orlesk" / ORLESK_WINDOW_PROGRAM}) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(candidate, ec)) continue;
    auto failed = orlesk::platform::run_instead(candidate, argv);
    std::cerr << "orlesk: cannot start the window (" << failed.error().message << ")\n";
    return;
  }
}
#endif

}  // namespace

int main(int argc, char** argv) {
  orlesk::platform::use_plain_line_ends();
  std::string_view verb = argc > 1 ? argv[1] : "";
#if defined(ORLESK_WINDOW_PROGRAM)
  // Before the process watcher and any thread: the window program starts its own.
  if (verb != "call" && verb != "serve" && verb != "--version" && verb != "--help" && verb != "-h") {
    hand_over_to_window(argv);
  }
#endif
  if (verb != "--version" && verb != "--help" && verb != "-h") {
    // Before any thread: what the sessions and Storybook servers start ends with this process
    // even when it is killed.
    if (auto watching = orlesk::platform::start_tree_watcher(); !watching) {
      std::cerr << "orlesk: cannot start the process watcher (" << watching.error().message
                << "); a killed Orlesk may leave its servers running\n";
    }
  }
  if (verb == "call") return run_call(argc, argv);
  if (verb == "serve") return run_serve(argc, argv, 2);
  if (verb == "--version") {
    std::cout << orlesk::kProductName << " " << orlesk::kVersion << "\n";
    return 0;
  }
  if (verb == "--help" || verb == "-h") {
    std::cout << kUsage;
    return 0;
  }
  return run_default(argc, argv);
}
