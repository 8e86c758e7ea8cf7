// UniqueHandle: the one move-only owner of an operating-system handle (a file descriptor, a
// HANDLE, a pseudo console, a registry key). Its traits name the native type, the empty
// value, which values are real handles and how one is closed; closing never throws.
#pragma once

#include <utility>

namespace orlesk::platform {

// Traits: `using type = ...;` and static noexcept functions `type empty()`,
// `bool valid(type)` and `void close(type)` (only ever called with a valid handle).
template <class Traits>
class UniqueHandle {
 public:
  using native_type = typename Traits::type;

  UniqueHandle() noexcept = default;
  // Takes ownership of `handle`; a value that is not a valid handle makes an empty owner.
  explicit UniqueHandle(native_type handle) noexcept : handle_(Traits::valid(handle) ? handle : Traits::empty()) {}
  UniqueHandle(UniqueHandle&& other) noexcept : handle_(other.release()) {}
  UniqueHandle& operator=(UniqueHandle&& other) noexcept {
    if (this != &other) reset(other.release());
    return *this;
  }
  UniqueHandle(const UniqueHandle&) = delete;
  UniqueHandle& operator=(const UniqueHandle&) = delete;
  ~UniqueHandle() { reset(); }

  bool valid() const noexcept { return Traits::valid(handle_); }
  explicit operator bool() const noexcept { return valid(); }
  // Borrowed: stays owned by this object.
  native_type get() const noexcept { return handle_; }
  // Gives up ownership; the caller must close the handle.
  native_type release() noexcept { return std::exchange(handle_, Traits::empty()); }
  // Closes the handle held (if any) and takes `handle` instead.
  void reset(native_type handle = Traits::empty()) noexcept {
    if (Traits::valid(handle_)) Traits::close(handle_);
    handle_ = Traits::valid(handle) ? handle : Traits::empty();
  }

 private:
  native_type handle_ = Traits::empty();
};

}  // namespace orlesk::platform
