// MarkScanner: splits a terminal's output stream into the text for the window and the
// shell-integration marks (ESC "]133;" payload, ended by BEL or ESC "\") found in it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "domain/shell_marks/shell_mark.hpp"

namespace orlesk::shell_marks {

struct ScannedChunk {
  std::string output;             // the bytes with every complete mark removed
  std::vector<ShellMark> marks;   // marks with a known payload, in stream order
};

// Keeps the bytes of a mark that a read cut short (the tail from its ESC, under 64 bytes)
// until the next chunk arrives; nothing else is held back. Marks are looked for only at ESC
// bytes and their terminator only within 64 bytes after the 6-byte prefix (an ESC "\" may end
// just past it), so ordinary output is copied through without back-tracking.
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
