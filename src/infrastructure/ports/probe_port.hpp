// probe_port: does something accept TCP connections on 127.0.0.1 at a port?
#pragma once

#include <cstdint>

namespace orlesk::ports {

// One blocking connection attempt to 127.0.0.1:`port` with the system's own time-outs. A
// connection that succeeds is closed at once without sending anything. Any failure (refused,
// timed out, port 0, no sockets left) answers false. Thread-safe.
bool probe_port(std::uint16_t port) noexcept;

}  // namespace orlesk::ports
