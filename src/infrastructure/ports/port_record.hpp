// One port booking of a session, as start_project answers it and list_ports lists it.
#pragma once

#include <cstdint>
#include <string>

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

}  // namespace orlesk::ports
