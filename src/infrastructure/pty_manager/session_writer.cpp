// SessionWriter: a queue and the thread that empties it in pieces of at most 4 KiB, so that
// what is left unwritten is known while a slow reader drains a long paste.
#include "infrastructure/pty_manager/session_writer.hpp"

#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <thread>

namespace orlesk::pty_manager {

// State shared by the SessionWriter and its detached thread, kept alive by the shared_ptr each
// holds, so the thread can finish a write after the writer is destroyed. queued plus in_flight is
// what enqueue counts against kCapacity.
struct SessionWriter::Shared {
  std::mutex mutex;
  std::condition_variable wake;
  std::string queued;
  std::size_t in_flight = 0;  // taken by the thread, not yet written
  bool closed = false;
  std::optional<Error> failed;
};

namespace {

constexpr std::size_t kPiece = 4096;

void run_writer(std::shared_ptr<SessionWriter::Shared> shared, platform::FileHandle input) noexcept {
  std::string taken;
  for (;;) {
    {
      std::unique_lock lock(shared->mutex);
      // closed is checked before queued bytes, so bytes still queued when the writer closes are
      // never written.
      shared->wake.wait(lock, [&] { return shared->closed || !shared->queued.empty(); });
      if (shared->closed) break;
      // The swap hands all queued bytes to the thread in one step. The clear empties what taken
      // held before. Setting in_flight keeps those bytes counted as unwritten until each piece is
      // done.
      taken.swap(shared->queued);
      shared->queued.clear();
      shared->in_flight = taken.size();
    }
    // For example, 10000 taken bytes go out as 4096, 4096 and 1808. in_flight drops after each
    // piece, so capacity frees up as a slow reader drains.
    for (std::size_t at = 0; at < taken.size(); at += kPiece) {
      std::string_view piece = std::string_view(taken).substr(at, kPiece);
      Status written = input.write_all(piece);
      std::lock_guard lock(shared->mutex);
      // The destructor may have set closed while a write was blocked. The thread then returns, and
      // `input` is destroyed with it.
      if (shared->closed) return;
      if (!written) {
        // Once recorded, the failure is what every later enqueue answers.
        shared->failed = std::move(written).error();
        shared->queued.clear();
        shared->in_flight = 0;
        return;
      }
      shared->in_flight -= piece.size();
    }
  }
}

}  // namespace

Result<std::unique_ptr<SessionWriter>> SessionWriter::start(platform::FileHandle input) {
  auto shared = std::make_shared<Shared>();
  try {
    // The thread holds its own reference to shared, and it is detached so destruction never waits
    // for a blocked write.
    std::thread(run_writer, shared, std::move(input)).detach();
  } catch (const std::system_error& e) {
    // std::thread throws system_error when no thread can be started; its code goes into the error.
    return make_error(e.what(), e.code().value());
  }
  return std::unique_ptr<SessionWriter>(new SessionWriter(std::move(shared)));
}

SessionWriter::~SessionWriter() {
  std::lock_guard lock(shared_->mutex);
  // This is set under the lock, so the thread's wait predicate sees it after notify_all.
  shared_->closed = true;
  shared_->queued.clear();
  shared_->wake.notify_all();
}

Status SessionWriter::enqueue(std::string_view bytes) {
  std::lock_guard lock(shared_->mutex);
  if (shared_->failed) return *shared_->failed;
  // For example, queued 600000 plus in_flight 400000 plus 100000 new bytes exceeds 1048576, so the
  // whole call is refused and nothing is appended.
  if (shared_->queued.size() + shared_->in_flight + bytes.size() > kCapacity) {
    return make_error(std::string(kFull));
  }
  shared_->queued.append(bytes);
  shared_->wake.notify_all();
  return {};
}

}  // namespace orlesk::pty_manager
