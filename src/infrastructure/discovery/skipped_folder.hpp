// A folder that a scan or import looked at and did not take, with the reason.
#pragma once

#include <string>

#include "domain/common/json.hpp"

namespace orlesk::discovery {

struct SkippedFolder {
  std::string name;    // the subfolder's name, or the display name of an imported folder
  std::string reason;
};

inline void to_json(Json& j, const SkippedFolder& skipped) {
  j = Json::object();
  j["name"] = skipped.name;
  j["reason"] = skipped.reason;
}

}  // namespace orlesk::discovery
