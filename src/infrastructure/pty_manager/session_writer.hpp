// SessionWriter: a session's input, written by a thread of its own. A program that does not
// read its input then holds up only the writes of its own session: queuing answers at once.
#pragma once

#include <cstddef>
#include <memory>
#include <string_view>

#include "domain/common/result.hpp"
#include "platform/file_handle.hpp"

namespace orlesk::pty_manager {

class SessionWriter {
 public:
  // How many bytes may wait unwritten before further writes are refused, and the refusal.
  static constexpr std::size_t kCapacity = std::size_t{1} << 20;
  static constexpr std::string_view kFull = "The terminal is not reading its input: more than 1 MiB would wait to be written";

  // Starts the thread that writes to `input`; the thread owns `input` from then on.
  static Result<std::unique_ptr<SessionWriter>> start(platform::FileHandle input);
  // Bytes still queued are dropped; the thread ends after the write under way, if any, and
  // closes the input.
  ~SessionWriter();
  SessionWriter(const SessionWriter&) = delete;
  SessionWriter& operator=(const SessionWriter&) = delete;

  // Queues `bytes` behind everything queued before, without blocking. Refused (nothing queued)
  // when the unwritten bytes would exceed kCapacity, and once a write has failed: then every
  // later call answers that failure.
  Status enqueue(std::string_view bytes);

  struct Shared;

 private:
  explicit SessionWriter(std::shared_ptr<Shared> shared) : shared_(std::move(shared)) {}
  std::shared_ptr<Shared> shared_;
};

}  // namespace orlesk::pty_manager
