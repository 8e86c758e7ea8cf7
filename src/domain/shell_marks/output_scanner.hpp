// OutputScanner: a terminal's output read straight into one buffer and scanned where it lies.
// Marks are removed in place, and the bytes that a read cut short (the start of a mark, the
// first bytes of a character) wait at the buffer's start for the bytes that complete them,
// so the text handed out is whole UTF-8 characters wherever the stream itself is well-formed.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>
#include <vector>

#include "domain/shell_marks/shell_mark.hpp"

namespace orlesk::shell_marks {

class OutputScanner {
 public:
  static constexpr std::size_t kDefaultReadSize = 64u << 10;

  explicit OutputScanner(std::size_t read_size = kDefaultReadSize);

  // Where the next bytes are read to: read_size bytes after those carried over from the last
  // scan. Ends the life of the text the last scan answered.
  std::span<char> space() noexcept;
  // Scans the carried bytes and the first `n` bytes of space() (call space() before each
  // scan). Answers the text to show, which lives in the buffer until the next space(); the
  // chunk's marks are in marks(), in stream order.
  std::string_view scan(std::size_t n);
  const std::vector<ShellMark>& marks() const noexcept { return marks_; }
  // Bytes waiting for the next read.
  std::size_t carried() const noexcept { return carried_; }

 private:
  std::vector<char> buffer_;
  std::size_t read_size_;
  std::size_t carried_ = 0;       // bytes kept for the next scan
  std::size_t carried_from_ = 0;  // where they lie until space() moves them to the start
  std::vector<ShellMark> marks_;
};

}  // namespace orlesk::shell_marks
