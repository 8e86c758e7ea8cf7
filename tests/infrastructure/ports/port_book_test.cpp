// PortBook and probe_port with real listeners on 127.0.0.1.
#include "infrastructure/ports/port_book.hpp"

#include <gtest/gtest.h>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "adapters/commands/results.hpp"
#include "infrastructure/ports/probe_port.hpp"

namespace orlesk::ports {
namespace {

namespace asio = boost::asio;
using asio::ip::tcp;

// A socket listening on 127.0.0.1:port for as long as it lives (port 0: any free port).
class Listener {
 public:
  explicit Listener(std::uint16_t port) : acceptor_(io_) {
    tcp::endpoint at(asio::ip::address_v4::loopback(), port);
    acceptor_.open(at.protocol());
    acceptor_.set_option(tcp::acceptor::reuse_address(true));
    acceptor_.bind(at);
    acceptor_.listen();
  }
  std::uint16_t port() const { return acceptor_.local_endpoint().port(); }

 private:
  asio::io_context io_;
  tcp::acceptor acceptor_;
};

// True when a listener can be bound to the port right now: nothing listens there and no
// other socket (a client of another test, say) holds it as its local port.
bool bindable(std::uint16_t port) {
  try {
    Listener probe(port);
    return true;
  } catch (const boost::system::system_error&) {
    return false;
  }
}

// A base port such that base .. base + count - 1 are all free right now.
std::uint16_t free_range(int count) {
  for (int attempt = 0; attempt < 50; ++attempt) {
    std::uint16_t base = Listener(0).port();
    if (base + count > 65535) continue;
    bool all_free = true;
    for (int k = 0; k < count && all_free; ++k) all_free = bindable(static_cast<std::uint16_t>(base + k));
    if (all_free) return base;
  }
  ADD_FAILURE() << "no free port range";
  return 20000;
}

PortRecord record(std::string id, std::uint16_t port) {
  PortRecord r;
  r.session_id = std::move(id);
  r.project_name = "name-" + r.session_id;
  r.port = port;
  r.preferred = port;
  return r;
}

TEST(ProbePortTest, SucceedsOnlyWhereSomethingListens) {
  std::uint16_t open_port;
  {
    Listener listener(0);
    open_port = listener.port();
    EXPECT_TRUE(probe_port(open_port));
  }
  EXPECT_FALSE(probe_port(open_port));
  EXPECT_FALSE(probe_port(0));
}

// A listener with a backlog of one that never accepts, its queue filled by clients that stay
// connected: further connections are neither accepted nor refused but left waiting, as with a
// hung development server. Keeps its clients until it goes.
class StuckListener {
 public:
  StuckListener() : acceptor_(io_, tcp::endpoint(asio::ip::address_v4::loopback(), 0), false) {
    acceptor_.listen(1);
    for (int i = 0; i < 4; ++i) {
      clients_.push_back(std::make_unique<tcp::socket>(io_));
      clients_.back()->async_connect({asio::ip::address_v4::loopback(), port()}, [](const boost::system::error_code&) {});
    }
    io_.run_for(std::chrono::milliseconds(100));
  }
  std::uint16_t port() const { return acceptor_.local_endpoint().port(); }

 private:
  asio::io_context io_;
  tcp::acceptor acceptor_;
  std::vector<std::unique_ptr<tcp::socket>> clients_;
};

// A port whose listener hangs is taken: a probe says so after kProbeLimit, the listing shows it
// listening, and a booking passes it by. Probes of a listing run together, so seven stuck ports
// cost the listing one probe time, not seven (1.75 s) nor the kernel's two minutes.
TEST(ProbePortTest, AListenerThatNeverAcceptsCountsAsTakenWithinOneProbeTime) {
  std::vector<std::unique_ptr<StuckListener>> stuck;
  for (int i = 0; i < 7; ++i) stuck.push_back(std::make_unique<StuckListener>());

  auto began = std::chrono::steady_clock::now();
  EXPECT_TRUE(probe_port(stuck[0]->port()));
  EXPECT_LT(std::chrono::steady_clock::now() - began, 4 * kProbeLimit);

  PortBook book;
  {
    auto booking = book.book();
    for (int i = 0; i < 7; ++i) booking.insert(record("hung" + std::to_string(i), stuck[i]->port()));
  }
  began = std::chrono::steady_clock::now();
  auto listed = book.list();
  const auto took = std::chrono::steady_clock::now() - began;
  ASSERT_EQ(listed.size(), 7u);
  for (const auto& r : listed) EXPECT_TRUE(r.listening) << r.port;
  EXPECT_LT(took, 4 * kProbeLimit) << std::chrono::duration_cast<std::chrono::milliseconds>(took).count() << " ms";

  // The stuck port is passed by; the one after it (refused at once) is booked.
  PortBook fresh;
  const std::uint16_t port = stuck[0]->port();
  if (!bindable(static_cast<std::uint16_t>(port + 1))) GTEST_SKIP() << "the port after the stuck one is in use";
  EXPECT_EQ(fresh.book().choose_port(port), port + 1);
}

TEST(ProbePortTest, AnswersEachPortOfABatchInOrder) {
  Listener open(0);
  std::uint16_t closed;
  {
    Listener gone(0);
    closed = gone.port();
  }
  const std::uint16_t ports[] = {closed, open.port(), 0, open.port()};
  EXPECT_EQ(probe_ports(ports), (std::vector<bool>{false, true, false, true}));
  EXPECT_TRUE(probe_ports({}).empty());
}

TEST(PortBookTest, ChoosesTheFirstPortThatIsNeitherBookedNorAnswering) {
  std::uint16_t base = free_range(4);
  PortBook book;
  {
    auto booking = book.book();
    EXPECT_EQ(booking.choose_port(base), base);  // nothing booked, nothing listening
  }
  Listener answering(base);
  {
    auto booking = book.book();
    EXPECT_EQ(booking.choose_port(base), base + 1);
    booking.insert(record("other", base + 1));
    EXPECT_EQ(booking.choose_port(base), base + 2);
    booking.remove("other");
    EXPECT_EQ(booking.choose_port(base), base + 1);
  }
}

TEST(PortBookTest, FallsBackWithoutCheckingWhenAllCandidatesAreTaken) {
  std::size_t probes = 0;
  PortBook book([&](std::span<const std::uint16_t> ports) {
    probes += ports.size();
    return std::vector<bool>(ports.size(), false);
  });
  auto booking = book.book();
  for (int p = 4200; p < 4240; ++p) booking.insert(record("s" + std::to_string(p), static_cast<std::uint16_t>(p)));
  EXPECT_EQ(booking.choose_port(4200), 4240);
  EXPECT_EQ(probes, 0);

  // Near the top: the candidates stop at 65535 and the fallback is 65535, booked or not.
  for (int p = 65530; p <= 65535; ++p) booking.insert(record("t" + std::to_string(p), static_cast<std::uint16_t>(p)));
  EXPECT_EQ(booking.choose_port(65530), 65535);
  EXPECT_EQ(booking.choose_port(65535), 65535);
  EXPECT_EQ(probes, 0);
  EXPECT_EQ(booking.choose_port(0), 0);  // port 0 is a candidate like any other
}

TEST(PortBookTest, FallbackNearTheTopWithRealListeners) {
  // Everything from 65530 up is either booked or answering: the answer is the fallback.
  PortBook book;
  std::vector<std::unique_ptr<Listener>> listeners;
  auto booking = book.book();
  for (int p = 65530; p <= 65535; ++p) {
    try {
      listeners.push_back(std::make_unique<Listener>(static_cast<std::uint16_t>(p)));
    } catch (const std::exception&) {
      booking.insert(record("r" + std::to_string(p), static_cast<std::uint16_t>(p)));  // in use elsewhere: book it
    }
  }
  EXPECT_EQ(booking.choose_port(65530), 65535);
}

TEST(PortBookTest, ListsCopiesSortedByPortWithAFreshProbe) {
  PortBook book;
  EXPECT_TRUE(book.list().empty());
  std::uint16_t base = free_range(3);
  Listener answering(static_cast<std::uint16_t>(base + 1));
  {
    auto booking = book.book();
    booking.insert(record("c", static_cast<std::uint16_t>(base + 2)));
    booking.insert(record("a", base));
    booking.insert(record("b", static_cast<std::uint16_t>(base + 1)));
  }
  auto listed = book.list();
  ASSERT_EQ(listed.size(), 3u);
  EXPECT_EQ(listed[0].session_id, "a");
  EXPECT_EQ(listed[1].session_id, "b");
  EXPECT_EQ(listed[2].session_id, "c");
  EXPECT_FALSE(listed[0].listening);
  EXPECT_TRUE(listed[1].listening);
  EXPECT_FALSE(listed[2].listening);

  Json json = commands::to_json(listed[1]);
  EXPECT_EQ(json.dump(), "{\"project_id\":\"b\",\"project_name\":\"name-b\",\"port\":" + std::to_string(base + 1) +
                             ",\"preferred\":" + std::to_string(base + 1) +
                             ",\"moved\":false,\"listening\":true,\"command\":\"\"}");

  book.release("b");
  book.release("nobody");
  EXPECT_EQ(book.list().size(), 2u);
}

// A Stop releases the booking of the run it stopped, never that of a run started after it.
TEST(PortBookTest, ReleaseOfARunLeavesALaterRunsBooking) {
  PortBook book([](std::span<const std::uint16_t> ports) { return std::vector<bool>(ports.size(), false); });
  book.book().insert(record("web", 3000), 1);
  book.book().insert(record("web", 3001), 2);  // the restart's booking replaces the first
  book.release("web", 1);
  ASSERT_EQ(book.list().size(), 1u);
  EXPECT_EQ(book.list()[0].port, 3001);
  book.release("web", 2);
  EXPECT_TRUE(book.list().empty());
  book.book().insert(record("web", 3000), 3);
  book.release("web");  // no run named: whatever the session holds
  EXPECT_TRUE(book.list().empty());
}

TEST(PortBookTest, ConcurrentBookingsNeverShareAPort) {
  PortBook book;
  std::uint16_t base = free_range(8);
  std::vector<std::thread> threads;
  for (int i = 0; i < 8; ++i) {
    threads.emplace_back([&, i] {
      auto booking = book.book();
      booking.insert(record("s" + std::to_string(i), booking.choose_port(base)));
    });
  }
  for (auto& t : threads) t.join();
  auto listed = book.list();
  ASSERT_EQ(listed.size(), 8u);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(listed[i].port, base + i);
}

}  // namespace
}  // namespace orlesk::ports
