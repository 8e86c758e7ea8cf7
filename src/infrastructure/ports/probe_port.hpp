// probe_port, probe_ports: does something listen for TCP connections on 127.0.0.1 at a port?
#pragma once

#include <chrono>
#include <cstdint>
#include <span>
#include <vector>

namespace orlesk::ports {

// How long a probe waits for its connection. On 127.0.0.1 a listener that accepts answers
// within microseconds, and a port without one refuses at once; an attempt still pending after
// this long has a listener behind it that does not accept (a hung server, a full backlog),
// which would otherwise hold the probe for the kernel's SYN retries, about two minutes.
inline constexpr std::chrono::milliseconds kProbeLimit{250};

// One connection attempt to 127.0.0.1:`port`, given kProbeLimit. True when it connects (the
// connection is closed at once without sending anything) or is still pending at the limit: a
// listener holds the port. False when refused or failing otherwise (port 0, no sockets left).
// Thread-safe.
bool probe_port(std::uint16_t port) noexcept;

// probe_port for every port at the same time: the answers, in order, cost one kProbeLimit at
// most however many ports hang.
std::vector<bool> probe_ports(std::span<const std::uint16_t> ports) noexcept;

}  // namespace orlesk::ports
