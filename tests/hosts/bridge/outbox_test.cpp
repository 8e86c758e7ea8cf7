// A page's outbox and the pages together, with a transport of the test's own: the batching
// rule, bursts, the cap, and the pacing of events by the fastest page.
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>

#include "hosts/bridge/pages.hpp"

namespace orlesk::bridge {
namespace {

using namespace std::chrono_literals;

// A page whose writer the test drives by hand: wake and drop are only counted.
struct ManualPage {
  explicit ManualPage(Pages& pages)
      : outbox(pages.open({.wake = [this] { ++wakes; }, .drop = [this] { ++drops; }})) {}

  // Takes and writes every batch waiting; answers the text of each.
  std::vector<std::string> write_all() {
    std::vector<std::string> texts;
    std::vector<Message> batch;
    while (outbox->take(batch)) {
      texts.emplace_back(batch_text(batch, scratch));
      outbox->written(batch);
    }
    return texts;
  }

  std::atomic<int> wakes{0};
  std::atomic<int> drops{0};
  std::shared_ptr<Outbox> outbox;
  std::string scratch;
};

std::string text_of(std::size_t size, char c = 'x') { return "\"" + std::string(size - 2, c) + "\""; }

TEST(Outbox, ALoneMessageWakesTheWriterAtOnceAndWaitingOnesLeaveTogetherUpToTheLimit) {
  Pages pages;
  ManualPage page(pages);
  page.outbox->send(Message::json("1"));
  EXPECT_EQ(page.wakes, 1);
  page.outbox->send(Message::json("2"));  // the writer is already coming
  EXPECT_EQ(page.wakes, 1);
  EXPECT_EQ(page.write_all(), (std::vector<std::string>{"[1,2]"}));

  // Two thirds fit together; the half does not join them; the oversized one leaves alone.
  for (std::size_t size : {kMaxBatchBytes / 3, kMaxBatchBytes / 3, kMaxBatchBytes / 2, kMaxBatchBytes * 2}) {
    page.outbox->send(Message::json(text_of(size)));
  }
  EXPECT_EQ(page.wakes, 2);
  std::vector<std::size_t> sizes;
  for (const auto& text : page.write_all()) {
    Json parsed = Json::parse(text);
    sizes.push_back(parsed.is_array() ? parsed.size() : 0);
    if (parsed.is_array()) {
      EXPECT_LE(text.size(), kMaxBatchBytes);
    }
  }
  EXPECT_EQ(sizes, (std::vector<std::size_t>{2, 0, 0}));
  EXPECT_EQ(page.outbox->queued_bytes(), 0u);
}

// Terminal output and JSON messages share one queue: each batch holds one kind (it leaves in
// one form), and the order of everything is that of the sends.
TEST(Outbox, OutputAndJsonMessagesLeaveInOrderInBatchesOfOneKind) {
  Pages pages;
  ManualPage page(pages);
  page.outbox->send(Message::json("1"));
  page.outbox->send(Message::output("web", "a"));
  page.outbox->send(Message::output("web", "b"));
  page.outbox->send(Message::json("2"));
  page.outbox->send(Message::json("3"));
  page.outbox->send(Message::output("api", "c"));
  std::vector<std::vector<Message>> batches;
  std::vector<Message> batch;
  while (page.outbox->take(batch)) {
    batches.push_back(batch);
    page.outbox->written(batch);
  }
  const auto out = [](std::string_view id, std::string_view text) { return *Message::output(id, text).text; };
  using K = Message::Kind;
  const std::vector<std::vector<std::pair<K, std::string>>> expected = {
      {{K::kJson, "1"}},
      {{K::kOutput, out("web", "a")}, {K::kOutput, out("web", "b")}},
      {{K::kJson, "2"}, {K::kJson, "3"}},
      {{K::kOutput, out("api", "c")}},
  };
  std::vector<std::vector<std::pair<K, std::string>>> got;
  for (const auto& b : batches) {
    got.emplace_back();
    for (const auto& m : b) got.back().emplace_back(m.kind, *m.text);
  }
  EXPECT_EQ(got, expected);

  // Output batches stop at their own, smaller limit (64 KiB: two of these, not four).
  const std::string piece(24u << 10, 'x');
  for (int i = 0; i < 4; ++i) page.outbox->send(Message::output("web", piece));
  std::vector<std::size_t> counts;
  while (page.outbox->take(batch)) {
    counts.push_back(batch.size());
    page.outbox->written(batch);
  }
  EXPECT_EQ(counts, (std::vector<std::size_t>{2, 2}));
  EXPECT_EQ(page.outbox->queued_bytes(), 0u);
}

TEST(Outbox, ABurstWaitsForItsReleaseUnlessItFillsABatchOrAnotherThreadSends) {
  Pages pages;
  {
    ManualPage page(pages);
    hold_sends();
    page.outbox->send(Message::json("1"));
    page.outbox->send(Message::json("2"));
    EXPECT_EQ(page.wakes, 0);
    release_sends();
    EXPECT_EQ(page.wakes, 1);
    EXPECT_EQ(page.write_all(), (std::vector<std::string>{"[1,2]"}));
  }
  {
    ManualPage page(pages);
    hold_sends();
    page.outbox->send(Message::json("1"));
    std::thread([&] { page.outbox->send(Message::json("answer")); }).join();
    EXPECT_EQ(page.wakes, 1);
    release_sends();
    EXPECT_EQ(page.wakes, 1);  // nothing left to release
    EXPECT_EQ(page.write_all(), (std::vector<std::string>{"[1,answer]"}));
  }
  {
    ManualPage page(pages);
    hold_sends();
    page.outbox->send(Message::json(text_of(kMaxBatchBytes / 2)));
    EXPECT_EQ(page.wakes, 0);
    page.outbox->send(Message::json(text_of(kMaxBatchBytes / 2)));
    EXPECT_EQ(page.wakes, 1);
    release_sends();
    EXPECT_EQ(page.wakes, 1);
  }
}

TEST(Outbox, APageTooFarBehindIsDroppedOnceAndTakesNothingMore) {
  Pages pages({.limits = {.max_queued_bytes = 1000, .high_water_bytes = 500}});
  ManualPage page(pages);
  // One message is let through on an empty queue, however large.
  page.outbox->send(Message::json(text_of(5000)));
  EXPECT_EQ(page.drops, 0);
  page.write_all();
  page.outbox->send(Message::json(text_of(600)));
  page.outbox->send(Message::json(text_of(600)));
  EXPECT_EQ(page.drops, 1);
  EXPECT_TRUE(page.outbox->closed());
  EXPECT_EQ(page.outbox->queued_bytes(), 0u);
  page.outbox->send(Message::json("1"));
  EXPECT_EQ(page.write_all(), (std::vector<std::string>{}));
  EXPECT_EQ(page.drops, 1);
  EXPECT_EQ(pages.size(), 0u);
}

// A page whose writer runs on a thread of its own and can be made to stop writing.
struct ThreadPage {
  ThreadPage(Pages& pages, std::chrono::microseconds per_batch)
      : outbox(pages.open({.wake = [this] { wake(); }, .drop = [this] { ++drops; }})), per_batch(per_batch) {
    writer = std::thread([this] {
      std::unique_lock lock(mutex);
      while (!done) {
        changed.wait(lock, [this] { return done || (woken && !stuck); });
        if (done) return;
        woken = false;
        lock.unlock();
        std::vector<Message> batch;
        while (!stuck && outbox->take(batch)) {
          for (const auto& message : batch) received += message.size();
          std::this_thread::sleep_for(this->per_batch);
          outbox->written(batch);
        }
        lock.lock();
      }
    });
  }
  ~ThreadPage() {
    {
      std::lock_guard lock(mutex);
      done = true;
    }
    changed.notify_all();
    writer.join();
  }
  void wake() {
    {
      std::lock_guard lock(mutex);
      woken = true;
    }
    changed.notify_all();
  }

  std::shared_ptr<Outbox> outbox;
  std::chrono::microseconds per_batch;
  std::atomic<bool> stuck{false};
  std::atomic<std::size_t> received{0};
  std::atomic<int> drops{0};
  std::mutex mutex;
  std::condition_variable changed;
  bool woken = false;
  bool done = false;
  std::thread writer;
};

TEST(Pages, AFloodIsSlowedToWhatASlowPageTakesAndNothingIsLost) {
  Pages pages({.limits = {.max_queued_bytes = 1u << 20, .high_water_bytes = 128u << 10}, .event_wait = 10s});
  ThreadPage slow(pages, 500us);
  const std::string chunk = text_of(64u << 10);
  constexpr int kEvents = 200;  // 12.5 MiB, far beyond the cap
  for (int i = 0; i < kEvents; ++i) pages.broadcast(Message::json(chunk));
  for (int i = 0; i < 1000 && slow.received < kEvents * chunk.size(); ++i) std::this_thread::sleep_for(10ms);
  EXPECT_EQ(slow.received, kEvents * chunk.size());
  EXPECT_EQ(slow.drops, 0);
  EXPECT_EQ(pages.size(), 1u);
}

// A page that stops reading never holds the events of another: they go on at the live page's
// pace and the stuck page is dropped at the cap. Alone, a stuck page is waited for only until
// nothing has moved for event_wait.
TEST(Pages, AStuckPageIsDroppedWithoutHoldingTheOthers) {
  Pages pages({.limits = {.max_queued_bytes = 1u << 20, .high_water_bytes = 128u << 10}, .event_wait = 1h});
  ThreadPage live(pages, 0us);
  ThreadPage stuck(pages, 0us);
  stuck.stuck = true;
  const std::string chunk = text_of(64u << 10);
  auto flood = std::async(std::launch::async, [&] {
    for (int i = 0; i < 100; ++i) pages.broadcast(Message::json(chunk));
  });
  // An hour's wait for the stuck page would fail here instead of hanging the suite.
  ASSERT_EQ(flood.wait_for(60s), std::future_status::ready);
  EXPECT_EQ(stuck.drops, 1);
  EXPECT_EQ(live.drops, 0);
  EXPECT_EQ(pages.size(), 1u);
  for (int i = 0; i < 1000 && live.received < 100 * chunk.size(); ++i) std::this_thread::sleep_for(10ms);
  EXPECT_EQ(live.received, 100 * chunk.size());

  Pages alone({.limits = {.max_queued_bytes = 1u << 20, .high_water_bytes = 128u << 10}, .event_wait = 200ms});
  ThreadPage hung(alone, 0us);
  hung.stuck = true;
  for (int i = 0; i < 4; ++i) alone.broadcast(Message::json(chunk));
  EXPECT_EQ(hung.drops, 1);
  EXPECT_EQ(alone.size(), 0u);
}

TEST(Pages, ClosingReleasesEveryWaiterAndRefusesNewPages) {
  Pages pages({.limits = {.max_queued_bytes = 1u << 20, .high_water_bytes = 1000}, .event_wait = 1h});
  ManualPage page(pages);
  pages.broadcast(Message::json(text_of(2000)));  // over the mark: the next event waits
  auto waiting = std::async(std::launch::async, [&] { pages.broadcast(Message::json("2")); });
  EXPECT_EQ(waiting.wait_for(100ms), std::future_status::timeout);
  pages.close();
  ASSERT_EQ(waiting.wait_for(60s), std::future_status::ready);
  EXPECT_TRUE(page.outbox->closed());
  ManualPage late(pages);
  EXPECT_TRUE(late.outbox->closed());
}

}  // namespace
}  // namespace orlesk::bridge
