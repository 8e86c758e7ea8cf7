// Scanning a terminal's output in its read buffer.
#include "domain/shell_marks/output_scanner.hpp"

#include <algorithm>
#include <cstring>

#include "domain/common/utf8.hpp"
#include "domain/shell_marks/mark_scanner.hpp"

namespace orlesk::shell_marks {

namespace {

// The most a scan carries: the tail of a mark under 64 bytes, or three bytes of a character.
constexpr std::size_t kMaxCarried = 64;

}  // namespace

OutputScanner::OutputScanner(std::size_t read_size) : buffer_(read_size + kMaxCarried), read_size_(read_size) {}

std::span<char> OutputScanner::space() noexcept {
  if (carried_ != 0 && carried_from_ != 0) std::memmove(buffer_.data(), buffer_.data() + carried_from_, carried_);
  carried_from_ = 0;
  return {buffer_.data() + carried_, read_size_};
}

std::string_view OutputScanner::scan(std::size_t n) {
  const std::size_t total = carried_ + std::min(n, read_size_);
  marks_.clear();
  const InPlaceScan scan = scan_marks_in_place(std::span(buffer_.data(), total), marks_);
  std::size_t text = scan.text;
  if (scan.held != 0) {
    // Text cut short right before an ESC is ill-formed already: it is not waited for.
    carried_from_ = total - scan.held;
    carried_ = scan.held;
  } else {
    carried_ = incomplete_utf8_tail(std::string_view(buffer_.data(), text));
    text -= carried_;
    carried_from_ = text;
  }
  return {buffer_.data(), text};
}

}  // namespace orlesk::shell_marks
