// POSIX: the picker is `zenity` (or `kdialog`) when a display is there; both are started with
// an argument vector, never through a shell.
#include "platform/file_dialog.hpp"

#include <cstdlib>
#include <pwd.h>
#include <unistd.h>

#include "platform/process.hpp"
#include "platform/program_path.hpp"

namespace orlesk::platform {

namespace {

// True only when the variable is set and not empty, so an empty DISPLAY counts as no display.
bool has_env(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0';
}

// An executable file of that name in an absolute PATH folder.
bool on_path(const std::string& program) {
  for (const auto& candidate : program_candidates(program)) {
    // The first candidate this user may execute decides; a file that exists but lacks execute
    // permission does not count.
    if (::access(candidate.c_str(), X_OK) == 0) return true;
  }
  return false;
}

// Filters are added only when picking files. For example, a filter named Images with extensions
// png and jpg becomes "--file-filter=Images | *.png *.jpg"; a filter without extensions is left
// out.
ProcessOptions zenity_command(const OpenDialogOptions& options) {
  ProcessOptions command;
  command.program = "zenity";
  command.args = {"--file-selection"};
  if (options.directory) command.args.push_back("--directory");
  if (!options.title.empty()) command.args.push_back("--title=" + options.title);
  if (!options.directory) {
    for (const auto& filter : options.filters) {
      std::string patterns;
      for (const auto& ext : filter.extensions) patterns += (patterns.empty() ? "*." : " *.") + ext;
      if (!patterns.empty()) command.args.push_back("--file-filter=" + filter.name + " | " + patterns);
    }
  }
  return command;
}

ProcessOptions kdialog_command(const OpenDialogOptions& options) {
  ProcessOptions command;
  command.program = "kdialog";
  // kdialog takes the start folder as a positional argument after the mode option; "." stands in
  // when no home folder is known.
  std::string start = home_folder().string();
  if (options.directory) {
    command.args = {"--getexistingdirectory", start.empty() ? "." : start};
  } else {
    command.args = {"--getopenfilename", start.empty() ? "." : start};
    std::string filters;
    for (const auto& filter : options.filters) {
      std::string patterns;
      for (const auto& ext : filter.extensions) patterns += (patterns.empty() ? "*." : " *.") + ext;
      if (patterns.empty()) continue;
      if (!filters.empty()) filters += "|";
      // Filters are joined with "|", for example "Images (*.png *.jpg)|Text (*.txt)".
      filters += filter.name + " (" + patterns + ")";
    }
    if (!filters.empty()) command.args.push_back(filters);
  }
  // The title goes in front, so the start folder and the filter still follow the mode option
  // directly.
  if (!options.title.empty()) command.args.insert(command.args.begin(), {"--title", options.title});
  return command;
}

}  // namespace

Result<DialogChoice> show_open_dialog(const OpenDialogOptions& options) {
  // With no display, or with neither program on PATH, a default DialogChoice comes back rather
  // than an error.
  if (!has_env("DISPLAY") && !has_env("WAYLAND_DISPLAY")) return DialogChoice{};
  ProcessOptions command;
  // zenity is chosen over kdialog when both are present.
  if (on_path("zenity")) {
    command = zenity_command(options);
  } else if (on_path("kdialog")) {
    command = kdialog_command(options);
  } else {
    return DialogChoice{};
  }
  auto ran = run_captured(command);
  // The start error keeps its OS code and gets the program name in front.
  if (!ran) return make_error(command.program + ": " + ran.error().message, ran.error().os_code);
  // Both programs exit 0 with the path on one line, 1 when the user cancels.
  if (ran->exit_code == 1) return DialogChoice{DialogChoice::Kind::kCancelled, {}};
  if (ran->exit_code != 0) {
    std::string text = ran->err;
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    if (text.empty()) text = "exited with status " + std::to_string(ran->exit_code);
    return make_error(command.program + ": " + text);
  }
  std::string path = ran->out;
  while (!path.empty() && (path.back() == '\n' || path.back() == '\r')) path.pop_back();
  // Empty output after trimming counts as a cancel.
  if (path.empty()) return DialogChoice{DialogChoice::Kind::kCancelled, {}};
  return DialogChoice{DialogChoice::Kind::kChosen, std::filesystem::path(path)};
}

std::filesystem::path home_folder() {
  // HOME counts only when it is not empty. Otherwise the user database entry for the real uid is
  // used, read with a 4096-byte buffer. An empty path comes back when the lookup fails or the
  // entry has no folder.
  if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') return home;
  struct passwd entry {};
  struct passwd* found = nullptr;
  char buffer[4096];
  if (::getpwuid_r(::getuid(), &entry, buffer, sizeof buffer, &found) == 0 && found != nullptr && found->pw_dir) {
    return found->pw_dir;
  }
  return {};
}

}  // namespace orlesk::platform
