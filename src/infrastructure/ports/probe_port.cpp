// probe_port through a blocking Boost.Asio socket.
#include "infrastructure/ports/probe_port.hpp"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>

namespace orlesk::ports {

bool probe_port(std::uint16_t port) noexcept {
  try {
    boost::asio::io_context io;
    boost::asio::ip::tcp::socket socket(io);
    boost::system::error_code ec;
    socket.connect({boost::asio::ip::address_v4::loopback(), port}, ec);
    if (ec) return false;
    socket.close(ec);
    return true;
  } catch (...) {
    return false;
  }
}

}  // namespace orlesk::ports
