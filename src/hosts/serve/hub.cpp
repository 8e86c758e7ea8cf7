// Registry of connected pages and the post gate of the I/O thread.
#include "hosts/serve/hub.hpp"

#include <algorithm>

namespace orlesk::serve {

void Hub::add(const std::shared_ptr<Peer>& peer) {
  std::lock_guard lock(peers_mutex_);
  peers_.push_back(peer);
}

void Hub::remove(const Peer* peer) {
  std::lock_guard lock(peers_mutex_);
  std::erase_if(peers_, [peer](const std::weak_ptr<Peer>& p) {
    auto locked = p.lock();
    return !locked || locked.get() == peer;
  });
}

std::size_t Hub::size() const {
  std::lock_guard lock(peers_mutex_);
  return peers_.size();
}

void Hub::broadcast(std::string text) noexcept {
  try {
    auto shared = std::make_shared<const std::string>(std::move(text));
    std::vector<std::shared_ptr<Peer>> targets;
    {
      std::lock_guard lock(peers_mutex_);
      targets.reserve(peers_.size());
      for (const auto& p : peers_) {
        if (auto locked = p.lock()) targets.push_back(std::move(locked));
      }
    }
    for (const auto& peer : targets) {
      peer->wait_for_room();
      peer->send(shared);
    }
  } catch (...) {
    // Out of memory while copying the list: this event is lost, as any delivery failure is.
  }
}

bool Hub::guarded_post(const std::function<void()>& post) noexcept {
  std::shared_lock lock(gate_);
  if (closed_) return false;
  try {
    post();
    return true;
  } catch (...) {
    return false;
  }
}

void Hub::close() noexcept {
  std::unique_lock lock(gate_);
  closed_ = true;
}

namespace {

// Weak: a thread that ends without releasing (a reader that finds the program stopping)
// must not keep a page alive past its server.
struct Burst {
  int depth = 0;
  std::vector<std::weak_ptr<Peer>> kept;  // pages holding back a message of this thread
};
thread_local Burst burst;

}  // namespace

void Hub::hold() noexcept { ++burst.depth; }

void Hub::release() noexcept {
  if (burst.depth == 0 || --burst.depth > 0) return;
  auto kept = std::move(burst.kept);
  burst.kept.clear();
  for (const auto& weak : kept) {
    if (auto peer = weak.lock()) peer->release_held();
  }
}

bool Hub::holding() noexcept { return burst.depth > 0; }

void Hub::keep_for_release(const std::shared_ptr<Peer>& peer) noexcept {
  try {
    burst.kept.push_back(peer);
  } catch (...) {
    peer->release_held();  // no room to remember it: deliver now
  }
}

}  // namespace orlesk::serve
