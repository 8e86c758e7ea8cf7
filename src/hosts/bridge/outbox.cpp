// One page's queue and the bursts of sending threads.
#include "hosts/bridge/outbox.hpp"

#include <algorithm>

namespace orlesk::bridge {

namespace {

// The outboxes keeping back a message of this thread's burst. Weak: a thread that ends
// without releasing (a reader that finds the program stopping) must not keep a page alive.
struct Burst {
  int depth = 0;
  std::vector<std::weak_ptr<Outbox>> kept;
};
thread_local Burst burst;

bool holding() noexcept { return burst.depth > 0; }

void keep_for_release(const std::shared_ptr<Outbox>& outbox) noexcept {
  try {
    burst.kept.push_back(outbox);
  } catch (...) {
    outbox->release_held();  // no room to remember it: deliver now
  }
}

}  // namespace

void hold_sends() noexcept { ++burst.depth; }

void release_sends() noexcept {
  if (burst.depth == 0 || --burst.depth > 0) return;
  auto kept = std::move(burst.kept);
  burst.kept.clear();
  for (const auto& weak : kept) {
    if (auto outbox = weak.lock()) outbox->release_held();
  }
}

void Room::signal() noexcept {
  // Taking the lock orders this signal after a waiter's check of the state it waits for.
  { std::lock_guard lock(mutex); }
  changed.notify_all();
}

Outbox::Outbox(Transport transport, OutboxLimits limits, std::shared_ptr<Room> room)
    : transport_(std::move(transport)), limits_(limits), room_(std::move(room)) {}

void Outbox::send(Message message) noexcept {
  if (closed_ || !message.text) return;
  const std::size_t size = message.size();
  const std::size_t before = queued_bytes_.fetch_add(size);
  // One message is always let through on an empty queue, however large, so that a big
  // answer still reaches a page that keeps up.
  if (before > 0 && before + size > limits_.max_queued_bytes) {
    queued_bytes_ -= size;
    drop();
    return;
  }
  const bool held = holding();
  bool wake = false;
  bool keep = false;
  try {
    std::lock_guard lock(mutex_);
    if (closed_) {
      queued_bytes_ -= size;
      return;
    }
    queue_.push_back(std::move(message));
    if (idle_) {
      idle_ = false;
      held_ = keep = held;
      wake = !held;
    } else if (held_ && (!held || queued_bytes_ >= std::min(kMaxBatchBytes, limits_.high_water_bytes))) {
      // Another thread's message, or a burst that fills a batch (or would keep events
      // waiting for room), goes now.
      held_ = false;
      wake = true;
    }
  } catch (...) {
    queued_bytes_ -= size;  // out of memory: this message is lost
    return;
  }
  if (keep) keep_for_release(shared_from_this());
  if (wake) transport_.wake();
}

void Outbox::release_held() noexcept {
  bool wake = false;
  {
    std::lock_guard lock(mutex_);
    wake = std::exchange(held_, false) && !closed_;
  }
  if (wake) transport_.wake();
}

bool Outbox::take(std::vector<Message>& batch) noexcept {
  std::lock_guard lock(mutex_);
  if (closed_) return false;  // idle_ stays false: nothing wakes the writer again
  // Always the first; then as many of the same kind as fit, counting the brackets and commas
  // of the array they make.
  std::size_t bytes = 1;
  const std::size_t limit =
      queue_.empty() || queue_.front().kind == Message::Kind::kJson ? kMaxBatchBytes : kMaxOutputFrameBytes;
  while (!queue_.empty() && (batch.empty() || (queue_.front().kind == batch.front().kind &&
                                               bytes + queue_.front().size() + 1 <= limit))) {
    bytes += queue_.front().size() + 1;
    batch.push_back(std::move(queue_.front()));
    queue_.pop_front();
  }
  if (batch.empty()) idle_ = true;
  return !batch.empty();
}

void Outbox::written(std::vector<Message>& batch) noexcept {
  std::size_t bytes = 0;
  for (const auto& message : batch) bytes += message.size();
  batch.clear();
  queued_bytes_ -= bytes;
  ++progress_;
  room_->signal();
}

void Outbox::close() noexcept {
  {
    std::lock_guard lock(mutex_);
    if (closed_.exchange(true)) return;
    for (const auto& message : queue_) queued_bytes_ -= message.size();
    queue_.clear();
  }
  room_->signal();
}

void Outbox::drop() noexcept {
  if (dropped_.exchange(true)) return;
  close();
  if (transport_.drop) transport_.drop();
}

}  // namespace orlesk::bridge
