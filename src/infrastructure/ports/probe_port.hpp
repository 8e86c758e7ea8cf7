// probe_port: does something accept TCP connections on 127.0.0.1 at a port?
#pragma once

#include <chrono>
#include <cstdint>

namespace orlesk::ports {

// How long one probe waits for its connection. On 127.0.0.1 a listener that accepts answers
// within microseconds; one that does not (a hung server, a full backlog) would otherwise hold
// the probe for the kernel's SYN retries, about two minutes.
inline constexpr std::chrono::milliseconds kProbeLimit{250};

// One connection attempt to 127.0.0.1:`port`, given kProbeLimit to complete. A connection that
// succeeds is closed at once without sending anything. Any failure (refused, not completed in
// time, port 0, no sockets left) answers false. Thread-safe.
bool probe_port(std::uint16_t port) noexcept;

}  // namespace orlesk::ports
