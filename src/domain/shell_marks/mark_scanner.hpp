// MarkScanner: splits a terminal's output stream into the text for the window and the
// shell-integration marks (ESC "]133;" payload, ended by BEL or ESC "\") found in it.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "domain/shell_marks/shell_mark.hpp"

namespace orlesk::shell_marks {

struct ScannedChunk {
  std::string output;             // the bytes with every complete mark removed
  std::vector<ShellMark> marks;   // marks with a known payload, in stream order
};

// What scan_marks_in_place left where.
struct InPlaceScan {
  std::size_t text = 0;  // the first `text` bytes of the buffer are the output
  std::size_t held = 0;  // the last `held` bytes of the input, left as they were: a mark that
                         // the end cut short, to be scanned again with the bytes that follow
};

// The scan itself, without a copy: removes every complete mark from `bytes` by moving the
// text after it forward, and appends the marks to `marks`. Marks are looked for only at ESC
// bytes and their terminator only within 64 bytes after the 6-byte prefix (an ESC "\" may end
// just past it), so ordinary output is moved in runs without back-tracking. A tail from an
// ESC that may still become a mark (under 64 bytes) is held.
InPlaceScan scan_marks_in_place(std::span<char> bytes, std::vector<ShellMark>& marks);

// The same over a stream that arrives in chunks: keeps the held bytes until the next chunk.
class MarkScanner {
 public:
  // Appends `chunk` to the held-back bytes and scans them.
  ScannedChunk feed(std::string_view chunk);
  // Bytes held back for the next chunk.
  const std::string& pending() const noexcept { return pending_; }

 private:
  std::string pending_;
};

}  // namespace orlesk::shell_marks
