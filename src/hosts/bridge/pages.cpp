// The pages registry and the wait for room.
#include "hosts/bridge/pages.hpp"

#include <algorithm>

namespace orlesk::bridge {

// The one Room made here is handed to every outbox this registry opens, so all pages share the
// mutex and condition that wait_for_room sleeps on.
Pages::Pages(PagesOptions options) : options_(options), room_(std::make_shared<Room>()) {}

std::shared_ptr<Outbox> Pages::open(Outbox::Transport transport) {
  auto outbox = std::make_shared<Outbox>(std::move(transport), options_.limits, room_);
  std::lock_guard lock(mutex_);
  if (closed_) {
    outbox->close();
    return outbox;
  }
  // Entries whose outbox is gone or closed are pruned on each open, so the list does not keep
  // every page ever connected.
  std::erase_if(pages_, [](const std::weak_ptr<Outbox>& page) {
    auto locked = page.lock();
    return !locked || locked->closed();
  });
  pages_.push_back(outbox);
  return outbox;
}

std::vector<std::shared_ptr<Outbox>> Pages::open_pages() const {
  std::vector<std::shared_ptr<Outbox>> pages;
  std::lock_guard lock(mutex_);
  pages.reserve(pages_.size());
  for (const auto& weak : pages_) {
    // Locking each weak entry gives the caller a strong reference, so a page cannot be destroyed
    // while an event is being sent to it.
    if (auto page = weak.lock(); page && !page->closed()) pages.push_back(std::move(page));
  }
  return pages;
}

// Counts only pages that are still alive and not closed; a closed page not yet pruned from pages_
// is not counted.
std::size_t Pages::size() const { return open_pages().size(); }

void Pages::broadcast(Message event) noexcept {
  try {
    auto pages = open_pages();
    // The event is copied into each page's send only after the wait, so every page sees the same
    // order of events.
    wait_for_room(pages);
    for (const auto& page : pages) page->send(event);
  } catch (...) {
    // Out of memory while copying the list: this event is lost, as any failed delivery is.
  }
}

void Pages::wait_for_room(const std::vector<std::shared_ptr<Outbox>>& pages) noexcept {
  // True only when at least one page is open and none of the open pages has room; with no open
  // page there is nothing to wait for.
  auto no_room = [&pages] {
    bool open = false;
    for (const auto& page : pages) {
      if (page->closed()) continue;
      if (page->has_room()) return false;
      open = true;
    }
    return open;
  };
  // The sum of every page's progress; any change in it means some page has moved since the last
  // look.
  auto progress = [&pages] {
    std::uint64_t sum = 0;
    for (const auto& page : pages) sum += page->progress();
    return sum;
  };
  // The common case takes no room lock at all.
  if (!no_room()) return;
  std::unique_lock lock(room_->mutex);
  std::uint64_t seen = progress();
  auto deadline = std::chrono::steady_clock::now() + options_.event_wait;
  while (no_room()) {
    // A wakeup before the deadline, including a spurious one, only leads back to the room check.
    if (room_->changed.wait_until(lock, deadline) != std::cv_status::timeout) continue;
    // Example with event_wait 5000 ms: if a page moved during those 5 s, the wait starts another 5
    // s from now instead of dropping anyone.
    if (std::uint64_t now = progress(); now != seen) {  // slow, not stuck: keep pace with it
      seen = now;
      deadline = std::chrono::steady_clock::now() + options_.event_wait;
      continue;
    }
    // The room lock is released before dropping; every page still without room is dropped and the
    // event then goes to the rest.
    lock.unlock();
    for (const auto& page : pages) {
      if (!page->has_room()) page->drop();
    }
    return;
  }
}

void Pages::close() noexcept {
  // The list is taken out under mutex_ and closed outside it, and closed_ makes any later open
  // return an already closed outbox.
  std::vector<std::weak_ptr<Outbox>> pages;
  {
    std::lock_guard lock(mutex_);
    closed_ = true;
    pages.swap(pages_);
  }
  for (const auto& weak : pages) {
    if (auto page = weak.lock()) page->close();
  }
}

}  // namespace orlesk::bridge
