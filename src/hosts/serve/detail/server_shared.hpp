// What every connection of the server needs. Held by shared pointer, so a connection kept
// alive by a pending reply never outlives it.
#pragma once

#include <deque>
#include <memory>
#include <vector>

#include "hosts/serve/server.hpp"

namespace orlesk::serve::detail {

// A connection the server can close when it stops (I/O thread only).
class Connection {
 public:
  virtual ~Connection() = default;
  virtual void shut() noexcept = 0;
  // True while the connection has not shown the token (every plain HTTP connection).
  virtual bool anonymous() const noexcept { return false; }
};

struct ServerShared {
  explicit ServerShared(ServerOptions o) : options(std::move(o)) {}
  ServerOptions options;
  bool stopping = false;                          // I/O thread only
  std::vector<std::weak_ptr<Connection>> open;    // I/O thread only

  std::deque<std::weak_ptr<Connection>> anonymous;  // I/O thread only; oldest first

  void track(const std::shared_ptr<Connection>& connection) {
    std::erase_if(open, [](const std::weak_ptr<Connection>& c) { return c.expired(); });
    open.push_back(connection);
  }

  // Registers a new connection that has not identified itself yet. At most
  // options.max_anonymous_connections stay open: the oldest is closed to make room, so that
  // idle or hostile connections cannot take every descriptor from a page that logs in.
  void admit_anonymous(const std::shared_ptr<Connection>& connection) {
    std::erase_if(anonymous, [](const std::weak_ptr<Connection>& c) {
      auto locked = c.lock();
      return !locked || !locked->anonymous();
    });
    while (!anonymous.empty() && anonymous.size() >= options.max_anonymous_connections) {
      if (auto oldest = anonymous.front().lock()) oldest->shut();
      anonymous.pop_front();
    }
    anonymous.push_back(connection);
  }
};

}  // namespace orlesk::serve::detail
