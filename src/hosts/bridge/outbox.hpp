// One page's outgoing messages, the same for every host: the queue of answers and events, the
// batching rule, the cap on what may wait, and bursts. The host's transport only writes what
// the outbox hands it, one batch at a time, on a thread of its choosing (the writer).
//
// Batching: whatever waits when the writer can take it leaves as one batch, the messages in
// order up to kMaxBatchBytes (terminal output up to kMaxOutputFrameBytes; a larger one
// alone). Nothing waits for company: a message that finds the outbox idle wakes the writer
// at once, so a keystroke echo is never delayed, and a
// flood is written in few large batches. The one exception is a burst (hold_sends): a thread
// that knows more is coming keeps its messages back until it releases them, until they fill a
// batch, or until another thread's message wakes the writer.
//
// Exit points: close() (the transport's connection ended, or the host stops); drop() (the page
// fell more than max_queued_bytes behind, or made no progress while events waited for it):
// the outbox closes and asks the transport to end the connection.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "hosts/bridge/envelope.hpp"

namespace orlesk::bridge {

struct OutboxLimits {
  // A page that falls this far behind (a stuck page while a terminal floods output) is
  // dropped rather than allowed to grow the process's memory; it reconnects and asks again.
  std::size_t max_queued_bytes = 32u << 20;
  // Events wait while every page has more than this waiting (see Pages::broadcast).
  std::size_t high_water_bytes = 4u << 20;
};

// What the pages' waiters sleep on: signalled whenever an outbox writes or closes.
struct Room {
  std::mutex mutex;
  std::condition_variable changed;
  void signal() noexcept;
};

class Outbox : public std::enable_shared_from_this<Outbox> {
 public:
  // Both are called on any thread (also the sender's) and must not block.
  struct Transport {
    // The outbox has messages and no batch is with the writer: have the writer call take().
    std::function<void()> wake;
    // Called once, after the outbox has closed: end the page's connection.
    std::function<void()> drop;
  };

  Outbox(Transport transport, OutboxLimits limits, std::shared_ptr<Room> room);

  // Any thread; never blocks, never throws. Queues one message (one that finds the outbox
  // closed, or no memory, is lost, as any failed delivery is).
  void send(Message message) noexcept;

  // Writer only. Moves the next batch into `batch` (which must be empty) and answers true;
  // false when nothing waits (the next send wakes the writer again) or the outbox is closed.
  bool take(std::vector<Message>& batch) noexcept;
  // Writer only: the batch taken last has been written (or failed). Frees its bytes, counts
  // as progress and empties `batch`.
  void written(std::vector<Message>& batch) noexcept;

  // Any thread. No more messages are taken; those waiting are dropped. Idempotent.
  void close() noexcept;
  // close(), then the transport's drop, once.
  void drop() noexcept;
  bool closed() const noexcept { return closed_; }

  // True while no more than high_water_bytes wait.
  bool has_room() const noexcept { return queued_bytes_ <= limits_.high_water_bytes; }
  // Counts the batches written.
  std::uint64_t progress() const noexcept { return progress_; }
  // Queued or with the writer.
  std::size_t queued_bytes() const noexcept { return queued_bytes_; }

  // Writes what a send of this thread's burst kept back (called by release_sends).
  void release_held() noexcept;

 private:
  Transport transport_;
  OutboxLimits limits_;
  std::shared_ptr<Room> room_;
  std::mutex mutex_;
  std::deque<Message> queue_;  // guarded by mutex_
  // Guarded by mutex_: true while the writer has no batch and none is coming, so the next send
  // must wake it; false while the writer will call take() again on its own, or while held_ says
  // that a holding sender will wake it.
  bool idle_ = true;
  bool held_ = false;
  std::atomic<std::size_t> queued_bytes_{0};
  std::atomic<std::uint64_t> progress_{0};
  std::atomic<bool> closed_{false};
  std::atomic<bool> dropped_{false};
};

// A burst of sends from the calling thread (nestable): outboxes may keep its messages back
// until the outermost release, so that they leave together.
void hold_sends() noexcept;
void release_sends() noexcept;

}  // namespace orlesk::bridge
