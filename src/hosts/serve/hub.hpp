// The connected pages: every open WebSocket registers here, and events are broadcast to all
// of them. Also the one gate through which other threads hand work to the server's I/O
// thread, so that nothing is posted after the server has shut down.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <vector>

namespace orlesk::serve {

// One connected page, as the hub sees it.
class Peer {
 public:
  virtual ~Peer() = default;
  // Queues one text message. Thread-safe, never blocks for long, never throws. While the
  // calling thread holds (Hub::hold), the page may leave it waiting until Hub::release.
  virtual void send(std::shared_ptr<const std::string> text) noexcept = 0;
  // Writes what a send during a hold left waiting (called by Hub::release on that thread).
  virtual void release_held() noexcept {}
  // Blocks while the page has much outgoing text waiting, up to a time limit. Must not be
  // called on the server's I/O thread (which is what drains the queue).
  virtual void wait_for_room() noexcept {}
};

class Hub {
 public:
  void add(const std::shared_ptr<Peer>& peer);
  void remove(const Peer* peer);
  // Sends `text` to every registered page. Thread-safe; the text is shared, not copied.
  // A page far behind holds the caller back for a while first (see WsSession), so that a
  // terminal that floods output is slowed to what the page can take instead of dropped.
  void broadcast(std::string text) noexcept;
  std::size_t size() const;

  // Runs `post` (which hands a handler to the I/O thread) unless the hub is closed. Callers
  // on any thread use this for every post, so close() is a clean cut: once it returns, no
  // further handler reaches the I/O context.
  bool guarded_post(const std::function<void()>& post) noexcept;
  void close() noexcept;

  // A burst of sends from the calling thread: pages may keep its messages back until
  // release() (nestable), so that they leave together. holding() tells a page whether this
  // thread holds; a page that keeps a message back registers with keep_for_release().
  static void hold() noexcept;
  static void release() noexcept;
  static bool holding() noexcept;
  static void keep_for_release(const std::shared_ptr<Peer>& peer) noexcept;

 private:
  mutable std::mutex peers_mutex_;
  std::vector<std::weak_ptr<Peer>> peers_;
  std::shared_mutex gate_;
  bool closed_ = false;
};

}  // namespace orlesk::serve
