// FileHandle: a move-only owner of one OS file or pipe end (a descriptor on POSIX, a HANDLE on
// Windows), with blocking read and write. Destructors close and never throw.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

#include "domain/common/result.hpp"
#include "platform/unique_handle.hpp"

namespace orlesk::platform {

// The system's own handles: file descriptors on POSIX, HANDLEs (also of processes) on Windows.
struct OsHandleTraits {
#ifdef _WIN32
  using type = void*;  // HANDLE; both nullptr and INVALID_HANDLE_VALUE are no handle
  static type empty() noexcept { return nullptr; }
  static bool valid(type handle) noexcept { return handle != nullptr && handle != reinterpret_cast<type>(-1); }
#else
  using type = int;  // file descriptor; negative is no descriptor
  static type empty() noexcept { return -1; }
  static bool valid(type fd) noexcept { return fd >= 0; }
#endif
  static void close(type handle) noexcept;
};

using NativeHandle = OsHandleTraits::type;
using OsHandle = UniqueHandle<OsHandleTraits>;

class FileHandle {
 public:
  FileHandle() noexcept = default;
  // Takes ownership of `handle` (an invalid value makes an empty FileHandle).
  explicit FileHandle(NativeHandle handle) noexcept : handle_(handle) {}

  bool valid() const noexcept { return handle_.valid(); }
  explicit operator bool() const noexcept { return valid(); }
  // Borrowed: stays owned by this object.
  NativeHandle native() const noexcept { return handle_.get(); }
  // Gives up ownership; the caller must close the handle.
  NativeHandle release() noexcept { return handle_.release(); }
  void close() noexcept { handle_.reset(); }

  // Reads at most buffer.size() bytes, blocking until some are there. 0 means end of input
  // (also a pipe whose writer is gone). Retries interrupted calls.
  Result<std::size_t> read(std::span<char> buffer);
  // How many bytes a read would find waiting right now, without blocking (pipes and
  // pseudo terminals).
  Result<std::size_t> available() const;
  // Writes every byte, blocking as needed. Retries interrupted calls.
  Status write_all(std::string_view bytes);

 private:
  OsHandle handle_;
};

// Both ends of an anonymous pipe. Neither end is inherited by child processes unless a
// child is started with it as one of its standard streams.
struct Pipe {
  FileHandle read;
  FileHandle write;
};
Result<Pipe> make_pipe();

}  // namespace orlesk::platform
