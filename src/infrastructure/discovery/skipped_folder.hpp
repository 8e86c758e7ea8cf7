// A folder that a scan or import looked at and did not take, with the reason.
#pragma once

#include <string>

namespace orlesk::discovery {

struct SkippedFolder {
  std::string name;    // the subfolder's name, or the display name of an imported folder
  std::string reason;
};

}  // namespace orlesk::discovery
