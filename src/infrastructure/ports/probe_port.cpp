// probe_port through a Boost.Asio connect that is given kProbeLimit to complete.
#include "infrastructure/ports/probe_port.hpp"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <optional>

namespace orlesk::ports {

bool probe_port(std::uint16_t port) noexcept {
  try {
    boost::asio::io_context io;
    boost::asio::ip::tcp::socket socket(io);
    std::optional<boost::system::error_code> outcome;
    socket.async_connect({boost::asio::ip::address_v4::loopback(), port},
                         [&](const boost::system::error_code& ec) { outcome = ec; });
    io.run_for(kProbeLimit);
    // Not completed in time: the listener does not accept (hung, or its backlog is full).
    const bool connected = outcome && !*outcome;
    // Closing cancels an attempt still under way; its handler runs here, while `outcome` lives.
    boost::system::error_code ignored;
    socket.close(ignored);
    io.run();
    return connected;
  } catch (...) {
    return false;
  }
}

}  // namespace orlesk::ports
