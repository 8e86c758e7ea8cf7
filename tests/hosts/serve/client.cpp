// Blocking Beast client for the socket tests.
#include "client.hpp"

#include <future>
#include <thread>

#include <boost/asio/connect.hpp>
#include <boost/beast/core/buffers_to_string.hpp>

#include "domain/common/json.hpp"

namespace orlesk::serve::testing {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;

namespace {

// Every connection goes to the IPv4 loopback address by number, so no name lookup is involved.
tcp::endpoint local(std::uint16_t port) { return {asio::ip::make_address("127.0.0.1"), port}; }

}  // namespace

HttpReply http_get(std::uint16_t port, const std::string& target, const Headers& headers) {
  asio::io_context io;
  tcp::socket socket(io);
  socket.connect(local(port));
  http::request<http::empty_body> request(http::verb::get, target, 11);
  // The default Host is set before the caller's headers, so a "Host" entry in `headers` overwrites
  // it.
  request.set(http::field::host, "127.0.0.1:" + std::to_string(port));
  for (const auto& [name, value] : headers) {
    if (name == "Host" && value.empty()) {
      request.erase(http::field::host);
      // HTTP/1.1 requires a Host header, so leaving it out also drops the request to HTTP/1.0.
      request.version(10);
    } else {
      request.set(name, value);
    }
  }
  http::write(socket, request);
  beast::flat_buffer buffer;
  http::response<http::string_body> response;
  beast::error_code ec;
  // The error-code form of read lets a server that closes right after answering (end_of_stream)
  // still yield its response; any other error is thrown.
  http::read(socket, buffer, response, ec);
  if (ec && ec != http::error::end_of_stream) throw beast::system_error(ec);
  HttpReply reply;
  reply.status = static_cast<int>(response.result_int());
  // Names are stored as the server spelled them, so HttpReply::header lookups are case sensitive.
  for (const auto& field : response) reply.headers[std::string(field.name_string())] = std::string(field.value());
  reply.body = response.body();
  return reply;
}

std::uint16_t port_of(const std::string& start_url) {
  auto colon = start_url.find(':', 7);
  return static_cast<std::uint16_t>(std::stoi(start_url.substr(colon + 1)));
}

std::string token_of(const std::string& start_url) {
  auto at = start_url.find("#token=");
  // 7 is the length of "#token="; a URL without that fragment gives an empty token.
  return at == std::string::npos ? std::string() : start_url.substr(at + 7);
}

std::string page_protocols(const std::string& token) { return "orlesk, orlesk.token." + token; }

WsClient::WsClient(std::uint16_t port, std::optional<std::string> token, std::optional<std::string> origin,
                   std::optional<std::string> host)
    : ws_(io_) {
  ws_.next_layer().connect(local(port));
  // The lambda holds copies of token and origin, so it stays valid after the constructor returns.
  // Each header is added only when its value is present.
  ws_.set_option(websocket::stream_base::decorator([token, origin](websocket::request_type& request) {
    if (token) request.set(http::field::sec_websocket_protocol, page_protocols(*token));
    if (origin) request.set(http::field::origin, *origin);
  }));
  // 256u << 20 is 256 MiB, the largest message a read will accept.
  ws_.read_message_max(256u << 20);
  websocket::response_type response;
  ws_.handshake(response, host.value_or("127.0.0.1:" + std::to_string(port)), "/ipc");
  // This is empty when the server's answer names no protocol.
  selected_protocol_ = std::string(response[http::field::sec_websocket_protocol]);
}

void WsClient::send(const std::string& text) {
  ws_.text(true);
  ws_.write(asio::buffer(text));
}

namespace {

// A binary frame of terminal output records (u32 id length, u32 text length, id, text; big
// endian) as the JSON array of the "pty-output" events they stand for; "<bad frame>" when a
// record is cut short.
std::string output_frame_as_json(std::string_view frame) {
  const auto u32 = [](std::string_view bytes) {
    std::size_t value = 0;
    // Four bytes are read big-endian, so 00 00 01 02 gives 258.
    for (int i = 0; i < 4; ++i) value = (value << 8) | static_cast<unsigned char>(bytes[i]);
    return value;
  };
  Json events = Json::array();
  while (!frame.empty()) {
    if (frame.size() < 8) return "<bad frame>";
    const std::size_t id = u32(frame), text = u32(frame.substr(4));
    // The subtraction comes after the size-8 check above, so it cannot wrap.
    if (frame.size() - 8 < id + text) return "<bad frame>";
    events.push_back({{"event", "pty-output"},
                      {"payload", {{"project_id", std::string(frame.substr(8, id))}, {"data", std::string(frame.substr(8 + id, text))}}}});
    frame.remove_prefix(8 + id + text);
  }
  // A single record becomes one event object and several become an array, matching what
  // messages_in splits.
  return events.size() == 1 ? events[0].dump() : events.dump();
}

}  // namespace

std::optional<std::string> WsClient::receive(std::chrono::milliseconds timeout) {
  std::optional<std::string> out;
  bool done = false;
  // The handler captures locals by reference, so receive must not return until this handler has
  // run.
  ws_.async_read(buffer_, [&](beast::error_code ec, std::size_t) {
    done = true;
    if (!ec) out = ws_.got_binary() ? output_frame_as_json(beast::buffers_to_string(buffer_.data()))
                                    : beast::buffers_to_string(buffer_.data());
    buffer_.consume(buffer_.size());
  });
  // restart is needed because a previous run leaves the io_context stopped.
  io_.restart();
  io_.run_for(timeout);
  if (!done) {
    // Give up on this read: cancel it and let it finish.
    beast::get_lowest_layer(ws_).cancel();
    io_.restart();
    io_.run();
  }
  return out;
}

std::string WsClient::call(int id, const std::string& cmd, const std::string& args_json) {
  // The message is built by concatenation, so `cmd` must need no JSON escaping and `args_json`
  // must already be valid JSON.
  send(R"({"id":)" + std::to_string(id) + R"(,"cmd":")" + cmd + R"(","args":)" + args_json + "}");
  for (;;) {
    auto received = receive();
    // A timeout or a closed connection yields "<no answer>" instead of waiting forever.
    if (!received) return "<no answer>";
    for (const std::string& message : messages_in(*received)) {
      auto parsed = Json::parse(message, nullptr, false);
      // Events and answers with other ids are dropped while waiting.
      if (parsed.is_object() && parsed.contains("id") && parsed["id"] == id) return message;
    }
  }
}

std::vector<std::string> messages_in(const std::string& text) {
  // Only text that starts with '[' is parsed as a batch; anything else comes back whole, even if
  // it is not JSON.
  if (!text.starts_with('[')) return {text};
  std::vector<std::string> messages;
  for (const Json& element : Json::parse(text)) messages.push_back(element.dump());
  return messages;
}

int upgrade_status(std::uint16_t port, std::optional<std::string> protocols, std::optional<std::string> origin,
                   std::optional<std::string> host) {
  // A hand-made upgrade request, so that the answer's status can be read whatever it is.
  Headers headers = {{"Connection", "Upgrade"},
                     {"Upgrade", "websocket"},
                     {"Sec-WebSocket-Version", "13"},
                     {"Sec-WebSocket-Key", "dGhlIHNhbXBsZSBub25jZQ=="}};
  if (protocols) headers["Sec-WebSocket-Protocol"] = *protocols;
  if (origin) headers["Origin"] = *origin;
  if (host) headers["Host"] = *host;
  // http_get reads a refusal of any status as an ordinary response, where a WebSocket handshake
  // would throw instead.
  auto reply = http_get(port, "/ipc", headers);
  // 101 (Switching Protocols) maps to 0, so callers compare against 0 for an accepted upgrade.
  return reply.status == 101 ? 0 : reply.status;
}

}  // namespace orlesk::serve::testing
