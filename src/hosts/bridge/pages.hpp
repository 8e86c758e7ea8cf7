// The connected pages of one host: each has an outbox, and events go to all of them.
//
// Flow control: an event waits while no open page has room (every one has more than its high
// water mark waiting), so that a flooding terminal slows to the pace of the fastest page, as
// in a slow terminal window, instead of piling up text. A page that falls behind the others
// is not waited for: it is dropped once its queue passes the cap. When no page has moved for
// a whole `event_wait` while events wait, the pages without room are dropped and the event
// goes on: a stuck page never holds terminal output for long, and never for the others.
#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <mutex>
#include <vector>

#include "hosts/bridge/envelope.hpp"
#include "hosts/bridge/outbox.hpp"

namespace orlesk::bridge {

struct PagesOptions {
  OutboxLimits limits;
  std::chrono::milliseconds event_wait{5000};
};

class Pages {
 public:
  explicit Pages(PagesOptions options = {});
  Pages(const Pages&) = delete;
  Pages& operator=(const Pages&) = delete;

  // A new page's outbox; it receives events from now until it closes. Closed at once when the
  // pages are closed.
  std::shared_ptr<Outbox> open(Outbox::Transport transport);
  // Sends the event to every open page, after waiting for room (see above). Any thread but a
  // writer's; never throws.
  void broadcast(Message event) noexcept;
  // Open pages.
  std::size_t size() const;
  // Closes every page's outbox and refuses new ones: nothing waits for room any more.
  void close() noexcept;

 private:
  std::vector<std::shared_ptr<Outbox>> open_pages() const;
  void wait_for_room(const std::vector<std::shared_ptr<Outbox>>& pages) noexcept;

  PagesOptions options_;
  std::shared_ptr<Room> room_;
  mutable std::mutex mutex_;
  std::vector<std::weak_ptr<Outbox>> pages_;  // guarded by mutex_
  bool closed_ = false;                        // guarded by mutex_
};

}  // namespace orlesk::bridge
