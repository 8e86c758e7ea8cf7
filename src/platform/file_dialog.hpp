// The system's own file and folder picker, and the user's home folder.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "domain/common/result.hpp"

namespace orlesk::platform {

struct FileFilter {
  std::string name;
  std::vector<std::string> extensions;  // without the dot: "code-workspace"
};

struct OpenDialogOptions {
  bool directory = false;  // pick a folder instead of a file
  std::string title;
  std::vector<FileFilter> filters;
};

struct DialogChoice {
  enum class Kind {
    kChosen,       // `path` holds the choice
    kCancelled,    // the user closed the picker
    kUnavailable,  // no picker can be shown here (no display, no picker program)
  };
  Kind kind = Kind::kUnavailable;
  std::filesystem::path path;
};

// Shows a modal picker and blocks until the user answers; run it off any event loop.
// Errors carry the picker's own text.
Result<DialogChoice> show_open_dialog(const OpenDialogOptions& options);

// The user's home folder (HOME / USERPROFILE); empty when it cannot be told.
std::filesystem::path home_folder();

}  // namespace orlesk::platform
