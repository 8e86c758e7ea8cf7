// The server in this process, with its own front-end files and fixed secrets: events to
// every page, batches of waiting messages, the policy for a slow page, brotli or plain
// assets, the inline-script hash.
#include <gtest/gtest.h>

#include <brotli/decode.h>
#include <brotli/encode.h>

#include <sys/resource.h>

#include <atomic>
#include <future>
#include <thread>

#include <boost/asio/post.hpp>

#include "client.hpp"
#include "hosts/bridge/host_core.hpp"
#include "hosts/serve/server.hpp"
#include "testing/fixtures.hpp"

namespace orlesk::serve {
namespace {

using namespace testing;
using orlesk::testing::TempDir;

std::string brotli(const std::string& text) {
  std::size_t size = BrotliEncoderMaxCompressedSize(text.size()) + 16;
  std::string out(size, '\0');
  BrotliEncoderCompress(5, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, text.size(),
                        reinterpret_cast<const uint8_t*>(text.data()), &size, reinterpret_cast<uint8_t*>(out.data()));
  out.resize(size);
  return out;
}

const std::string kIndex = "<!doctype html><html><head><script>alert('Hello, world.');</script></head><body></body></html>";
const std::string kScript = std::string(20000, 'a') + "console.log(1);";

// A running server on a free port with its own I/O thread, on a host core of its own.
class InProcessServer {
 public:
  explicit InProcessServer(bridge::PagesOptions pages = {}, std::size_t max_anonymous_connections = 128)
      : packed_{brotli(kIndex), brotli(kScript)},
        table_{{"index.html", bytes(packed_[0]), packed_[0].size(), kIndex.size()},
               {"assets/app.js", bytes(packed_[1]), packed_[1].size(), kScript.size()}},
        assets_(assets::AssetStore::from(table_).value()),
        core_({.data_dir = data_.path(), .owns_process = false, .command_threads = 2, .pages = pages}),
        server_(io_, {.policy = AccessPolicy("tok"),
                      .assets = &assets_,
                      .gate = &gate_,
                      .pages = &core_.pages(),
                      .calls = &core_.calls(),
                      .max_anonymous_connections = max_anonymous_connections}) {
    auto listening = server_.listen(0);
    if (!listening) throw std::runtime_error(listening.error().message);
    port = server_.port();
    origin = "http://127.0.0.1:" + std::to_string(port);
    thread_ = std::thread([this] { io_.run(); });
  }
  ~InProcessServer() {
    server_.stop();
    thread_.join();
    gate_.close();
    io_.restart();
    io_.poll();
  }
  host::AppHandle& handle() { return core_.handle(); }
  std::size_t pages() { return core_.pages().size(); }
  // Waits until `n` pages are registered for events.
  bool await_pages(std::size_t n) {
    for (int i = 0; i < 500 && pages() != n; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return pages() == n;
  }

  // Holds the I/O thread until the returned hold is destroyed, so that everything sent
  // meanwhile waits in the queues.
  struct IoHold {
    std::promise<void> release;
    ~IoHold() { release.set_value(); }
  };
  std::unique_ptr<IoHold> hold_io() {
    auto hold = std::make_unique<IoHold>();
    auto held = std::make_shared<std::promise<void>>();
    boost::asio::post(io_, [held, until = hold->release.get_future().share()] {
      held->set_value();
      until.wait();
    });
    held->get_future().wait();
    return hold;
  }

  std::uint16_t port = 0;
  const std::string token = "tok";
  std::string origin;

 private:
  static const unsigned char* bytes(const std::string& s) { return reinterpret_cast<const unsigned char*>(s.data()); }

  boost::asio::io_context io_;
  IoGate gate_;
  TempDir data_;
  std::string packed_[2];
  assets::detail::EmbeddedAsset table_[2];
  assets::AssetStore assets_;
  bridge::HostCore core_;
  Server server_;
  std::thread thread_;
};

TEST(ServerInProcess, EventsReachEveryConnectedPage) {
  InProcessServer server;
  WsClient a(server.port, server.token, server.origin);
  WsClient b(server.port, server.token, server.origin);
  ASSERT_TRUE(server.await_pages(2));

  server.handle().emit("pty-output", {{"project_id", "web"}, {"data", "hello\r\n"}});
  const std::string expected = R"({"event":"pty-output","payload":{"project_id":"web","data":"hello\r\n"}})";
  EXPECT_EQ(a.receive(), expected);
  EXPECT_EQ(b.receive(), expected);

  auto opened = server.handle().open_window({.label = "doc-web", .title = "Web docs", .url = "http://localhost:8080/",
                                           .width = 1180, .height = 780});
  EXPECT_TRUE(opened);
  const std::string window =
      R"({"event":"plugin:window|open","payload":{"label":"doc-web","title":"Web docs","url":"http://localhost:8080/","width":1180,"height":780}})";
  EXPECT_EQ(a.receive(), window);
  EXPECT_EQ(b.receive(), window);

  // Answers go only to the page that asked.
  EXPECT_EQ(a.call(1, "list_ports", "{}"), R"({"id":1,"ok":[]})");
  EXPECT_FALSE(b.receive(std::chrono::milliseconds(300)));
}

TEST(ServerInProcess, BadTextMessagesAreAnsweredAndABinaryMessageClosesWith1003) {
  InProcessServer server;
  WsClient page(server.port, server.token, server.origin);
  page.send("not json");
  auto answer = page.receive();
  ASSERT_TRUE(answer);
  EXPECT_TRUE(answer->starts_with(R"({"id":null,"err":"the message is not valid JSON)")) << *answer;
  // The connection stays usable.
  EXPECT_EQ(page.call(1, "list_ports", "{}"), R"({"id":1,"ok":[]})");

  // A message over the cap is refused from its header, before its body is read.
  {
    WsClient big(server.port, server.token, server.origin);
    big.send(R"({"id":3,"cmd":"list_ports","args":{"pad":")" + std::string(bridge::kMaxMessageBytes, 'x') + "\"}}");
    EXPECT_FALSE(big.receive());
    EXPECT_EQ(big.stream().reason().code, boost::beast::websocket::close_code::too_big);
  }

  page.stream().binary(true);
  page.stream().write(boost::asio::buffer(std::string(R"({"id":2,"cmd":"list_ports"})")));
  EXPECT_FALSE(page.receive());
  EXPECT_EQ(page.stream().reason().code, boost::beast::websocket::close_code::unknown_data);
}

// With the descriptor limit lowered, idle connections that never log in would take every
// descriptor; the oldest of them are closed instead, and a logged-in page still gets through.
TEST(ServerInProcess, IdleConnectionsCannotCrowdOutALoggedInPage) {
  struct rlimit before {};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &before), 0);
  struct rlimit lowered = before;
  lowered.rlim_cur = 256;
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &lowered), 0);
  {
    InProcessServer server({}, 32);
    WsClient page(server.port, server.token, server.origin);
    boost::asio::io_context io;
    std::vector<boost::asio::ip::tcp::socket> idle;
    for (int i = 0; i < 150; ++i) {
      idle.emplace_back(io);
      idle.back().connect({boost::asio::ip::address_v4::loopback(), server.port});
    }
    // Each idle connection costs a descriptor here and one in the server: without the cap the
    // server runs out, and the page below could not connect.
    WsClient late(server.port, server.token, server.origin);
    EXPECT_EQ(late.call(1, "list_ports", "{}"), R"({"id":1,"ok":[]})");
    EXPECT_EQ(page.call(2, "list_ports", "{}"), R"({"id":2,"ok":[]})");
  }
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &before), 0);
}

std::string output_event(const std::string& data) {
  return R"({"event":"pty-output","payload":{"project_id":"web","data":")" + data + R"("}})";
}

TEST(ServerInProcess, MessagesThatWaitTogetherGoOutAsOneArrayInOrderAndALoneOneAsItself) {
  InProcessServer server;
  WsClient page(server.port, server.token, server.origin);
  ASSERT_TRUE(server.await_pages(1));

  // A lone event on an idle socket goes out at once, as itself: nothing waits for company.
  server.handle().emit("pty-output", {{"project_id", "web"}, {"data", "$ "}});
  EXPECT_EQ(page.receive(), output_event("$ "));

  // Events that pile up while the socket is busy leave together, in the order emitted.
  {
    auto hold = server.hold_io();
    for (const char* data : {"a", "b", "c"}) server.handle().emit("pty-output", {{"project_id", "web"}, {"data", data}});
  }
  EXPECT_EQ(page.receive(), "[" + output_event("a") + "," + output_event("b") + "," + output_event("c") + "]");

  // A batch stops short of kMaxBatchBytes; what does not fit leaves next, alone if alone.
  const std::size_t size = bridge::kMaxBatchBytes * 2 / 5;  // two fit, three do not
  std::vector<std::string> sent;
  {
    auto hold = server.hold_io();
    for (char c = 'p'; c < 'u'; ++c) {
      sent.push_back(std::string(size, c));
      server.handle().emit("pty-output", {{"project_id", "web"}, {"data", sent.back()}});
    }
  }
  std::vector<std::size_t> batch_sizes;
  std::vector<std::string> received;
  while (received.size() < sent.size()) {
    auto text = page.receive();
    ASSERT_TRUE(text);
    EXPECT_TRUE(text->size() <= bridge::kMaxBatchBytes || !text->starts_with('['));
    auto messages = messages_in(*text);
    batch_sizes.push_back(text->starts_with('[') ? messages.size() : 0);
    for (const auto& m : messages) received.push_back(Json::parse(m)["payload"]["data"].get<std::string>());
  }
  EXPECT_EQ(received, sent);
  EXPECT_EQ(batch_sizes, (std::vector<std::size_t>{2, 2, 0}));
}

TEST(ServerInProcess, ABurstWaitsForItsReleaseUnlessItFillsABatchOrAnotherSenderComes) {
  // Each case on a fresh page, whose socket is idle.
  struct Page {
    InProcessServer server;
    WsClient client{server.port, server.token, server.origin};
    void emit(const std::string& data) { server.handle().emit("pty-output", {{"project_id", "web"}, {"data", data}}); }
  };
  {
    Page page;
    ASSERT_TRUE(page.server.await_pages(1));
    page.server.handle().hold_events();
    page.emit("a");
    page.emit("b");
    page.server.handle().release_events();
    EXPECT_EQ(page.client.receive(), "[" + output_event("a") + "," + output_event("b") + "]");
  }
  {
    // An answer, sent from another thread, is not held: it takes the burst's messages along.
    Page page;
    ASSERT_TRUE(page.server.await_pages(1));
    page.server.handle().hold_events();
    page.emit("c");
    page.emit("d");
    page.client.send(R"({"id":1,"cmd":"list_ports","args":{}})");
    EXPECT_EQ(page.client.receive(), "[" + output_event("c") + "," + output_event("d") + R"(,{"id":1,"ok":[]}])");
    page.server.handle().release_events();
  }
  {
    // A burst that fills a batch is written without waiting for the release.
    Page page;
    ASSERT_TRUE(page.server.await_pages(1));
    const std::string big(bridge::kMaxBatchBytes / 3, 'x');
    page.server.handle().hold_events();
    for (int i = 0; i < 3; ++i) page.emit(big);
    std::size_t received = 0;
    while (received < 3) {
      auto text = page.client.receive();
      ASSERT_TRUE(text);
      received += messages_in(*text).size();
    }
    page.server.handle().release_events();
  }
}

TEST(ServerInProcess, AFloodIsSlowedToWhatASlowPageTakesAndNothingIsLost) {
  // The page reads far slower than events are emitted: events wait for it instead of
  // overflowing the cap, so it receives every one and stays connected.
  constexpr std::size_t kCap = 1024 * 1024;
  InProcessServer server({.limits = {.max_queued_bytes = kCap, .high_water_bytes = 128 * 1024}, .event_wait = std::chrono::seconds(10)});
  WsClient slow(server.port, server.token, server.origin);
  ASSERT_TRUE(server.await_pages(1));

  constexpr int kEvents = 400;  // 25 MiB, far beyond the cap
  std::atomic<int> received{0};
  std::thread reader([&] {
    while (received < kEvents) {
      auto text = slow.receive(std::chrono::seconds(10));
      if (!text) break;
      received += static_cast<int>(messages_in(*text).size());
      std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
  });
  const std::string chunk(64 * 1024, 'y');
  for (int i = 0; i < kEvents; ++i) server.handle().emit("pty-output", {{"project_id", "flood"}, {"data", chunk}});
  reader.join();
  EXPECT_EQ(received, kEvents);
  EXPECT_EQ(server.pages(), 1u);
}

TEST(ServerInProcess, APageThatStopsReadingIsDisconnectedAndOthersKeepTheirEvents) {
  // A page that never reads is never waited for while another keeps up (an hour's wait would
  // show): it falls behind alone and is disconnected at the cap.
  constexpr std::size_t kCap = 256 * 1024;
  InProcessServer server({.limits = {.max_queued_bytes = kCap, .high_water_bytes = 64 * 1024}, .event_wait = std::chrono::hours(1)});
  WsClient slow(server.port, server.token, server.origin);  // never reads while events flow
  WsClient fast(server.port, server.token, server.origin);
  ASSERT_TRUE(server.await_pages(2));

  std::atomic<int> fast_received{0};
  std::thread reader([&] {
    while (auto text = fast.receive(std::chrono::seconds(10))) fast_received += static_cast<int>(messages_in(*text).size());
  });

  const std::string chunk(64 * 1024, 'x');
  int sent = 0;
  // Up to 64 MiB: far more than the socket buffers and the cap can hold for the slow page.
  for (; sent < 1024 && server.pages() == 2; ++sent) {
    server.handle().emit("pty-output", {{"project_id", "flood"}, {"data", chunk}});
    // Keep pace with the fast page so that only the slow one falls behind.
    for (int i = 0; i < 1000 && fast_received < sent + 1; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_TRUE(server.await_pages(1)) << "the slow page is still connected after " << sent << " events";
  EXPECT_LT(sent, 1024);

  // The fast page keeps receiving after the slow one is gone.
  int before = fast_received;
  server.handle().emit("pty-output", {{"project_id", "after"}, {"data", "x"}});
  for (int i = 0; i < 2000 && fast_received == before; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_EQ(fast_received, before + 1);

  // The slow page gets what was already on its way, then the end of the connection.
  int drained = 0;
  while (auto text = slow.receive(std::chrono::seconds(5))) drained += static_cast<int>(messages_in(*text).size());
  EXPECT_LT(drained, sent);

  fast.stream().next_layer().close();
  reader.join();
}

TEST(ServerInProcess, AssetsComeBrotliEncodedOrPlainAndPagesCarryTheScriptHash) {
  InProcessServer server;
  auto plain = http_get(server.port, "/assets/app.js");
  EXPECT_EQ(plain.status, 200);
  EXPECT_EQ(plain.body, kScript);
  EXPECT_EQ(plain.header("Content-Encoding"), "");
  EXPECT_EQ(plain.header("Content-Type"), "text/javascript; charset=utf-8");

  auto packed = http_get(server.port, "/assets/app.js", {{"Accept-Encoding", "gzip, br"}});
  EXPECT_EQ(packed.status, 200);
  EXPECT_EQ(packed.header("Content-Encoding"), "br");
  std::string unpacked(kScript.size(), '\0');
  std::size_t size = unpacked.size();
  ASSERT_EQ(BrotliDecoderDecompress(packed.body.size(), reinterpret_cast<const uint8_t*>(packed.body.data()), &size,
                                    reinterpret_cast<uint8_t*>(unpacked.data())),
            BROTLI_DECODER_RESULT_SUCCESS);
  EXPECT_EQ(unpacked, kScript);
  EXPECT_EQ(http_get(server.port, "/assets/app.js", {{"Accept-Encoding", "br;q=0"}})
                .header("Content-Encoding"),
            "");

  auto index = http_get(server.port, "/");
  EXPECT_NE(index.header("Content-Security-Policy")
                .find("script-src 'self' 'sha256-qznLcsROx4GACP2dm0UCKCzCG+HiZ1guq6ZZDob/Tng=';"),
            std::string::npos)
      << index.header("Content-Security-Policy");
  EXPECT_TRUE(index.header("Content-Security-Policy").ends_with("; frame-ancestors 'none'"));
  EXPECT_EQ(index.header("Cache-Control"), "no-store");
  EXPECT_EQ(index.header("Set-Cookie"), "");
}

}  // namespace
}  // namespace orlesk::serve
