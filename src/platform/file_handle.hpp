// FileHandle: a move-only owner of one OS file or pipe end (a descriptor on POSIX, a HANDLE on
// Windows), with blocking read and write. Destructors close and never throw.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

#include "domain/common/result.hpp"

namespace orlesk::platform {

#ifdef _WIN32
using NativeHandle = void*;  // HANDLE; nullptr when empty
#else
using NativeHandle = int;  // file descriptor; -1 when empty
#endif

class FileHandle {
 public:
  FileHandle() noexcept;
  // Takes ownership of `handle` (an invalid value makes an empty FileHandle).
  explicit FileHandle(NativeHandle handle) noexcept;
  FileHandle(FileHandle&& other) noexcept;
  FileHandle& operator=(FileHandle&& other) noexcept;
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;
  ~FileHandle();

  bool valid() const noexcept;
  explicit operator bool() const noexcept { return valid(); }
  // Borrowed: stays owned by this object.
  NativeHandle native() const noexcept { return handle_; }
  // Gives up ownership; the caller must close the handle.
  NativeHandle release() noexcept;
  void close() noexcept;

  // Reads at most buffer.size() bytes, blocking until some are there. 0 means end of input
  // (also a pipe whose writer is gone). Retries interrupted calls.
  Result<std::size_t> read(std::span<char> buffer);
  // How many bytes a read would find waiting right now, without blocking (pipes and
  // pseudo terminals).
  Result<std::size_t> available() const;
  // Writes every byte, blocking as needed. Retries interrupted calls.
  Status write_all(std::string_view bytes);

 private:
  NativeHandle handle_;
};

// Both ends of an anonymous pipe. Neither end is inherited by child processes unless a
// child is started with it as one of its standard streams.
struct Pipe {
  FileHandle read;
  FileHandle write;
};
Result<Pipe> make_pipe();

}  // namespace orlesk::platform
