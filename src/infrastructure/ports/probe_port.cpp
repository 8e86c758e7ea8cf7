// probe_ports through Boost.Asio connects on one io_context, given kProbeLimit together.
#include "infrastructure/ports/probe_port.hpp"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <memory>
#include <optional>

namespace orlesk::ports {

bool probe_port(std::uint16_t port) noexcept {
  const std::uint16_t one[] = {port};
  auto answers = probe_ports(one);
  return !answers.empty() && answers[0];
}

std::vector<bool> probe_ports(std::span<const std::uint16_t> ports) noexcept {
  try {
    struct Attempt {
      explicit Attempt(boost::asio::io_context& io) : socket(io) {}
      boost::asio::ip::tcp::socket socket;
      std::optional<boost::system::error_code> outcome;
    };
    boost::asio::io_context io;
    std::vector<std::unique_ptr<Attempt>> attempts;
    attempts.reserve(ports.size());
    for (std::uint16_t port : ports) {
      auto& attempt = *attempts.emplace_back(std::make_unique<Attempt>(io));
      attempt.socket.async_connect({boost::asio::ip::address_v4::loopback(), port},
                                   [&attempt](const boost::system::error_code& ec) { attempt.outcome = ec; });
    }
    io.run_for(kProbeLimit);
    std::vector<bool> answers;
    answers.reserve(ports.size());
    // Connected, or neither connected nor refused in time: a listener is there.
    for (const auto& attempt : attempts) answers.push_back(!attempt->outcome || !*attempt->outcome);
    // Closing cancels the attempts still under way; their handlers run here, while they live.
    for (const auto& attempt : attempts) {
      boost::system::error_code ignored;
      attempt->socket.close(ignored);
    }
    io.restart();
    io.run();
    return answers;
  } catch (...) {
    return std::vector<bool>(ports.size(), false);
  }
}

}  // namespace orlesk::ports
