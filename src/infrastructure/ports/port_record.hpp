// One port booking of a session, as start_project answers it and list_ports lists it.
#pragma once

#include <cstdint>
#include <string>

#include "domain/common/json.hpp"

namespace orlesk::ports {

struct PortRecord {
  std::string session_id;  // "project_id" on the wire
  std::string project_name;
  std::uint16_t port = 0;
  std::uint16_t preferred = 0;
  bool moved = false;
  bool listening = false;
  std::string command;
};

inline void to_json(Json& j, const PortRecord& r) {
  j = Json::object();
  j["project_id"] = r.session_id;
  j["project_name"] = r.project_name;
  j["port"] = r.port;
  j["preferred"] = r.preferred;
  j["moved"] = r.moved;
  j["listening"] = r.listening;
  j["command"] = r.command;
}

}  // namespace orlesk::ports
