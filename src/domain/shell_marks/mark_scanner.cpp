// The byte scanner for shell-integration marks.
#include "domain/shell_marks/mark_scanner.hpp"

#include <algorithm>
#include <cstring>

namespace orlesk::shell_marks {

namespace {

constexpr char kEsc = '\x1b';
constexpr char kBel = '\x07';
constexpr std::string_view kPrefix = "\x1b]133;";  // 6 bytes
constexpr std::size_t kWindow = 64;

}  // namespace

InPlaceScan scan_marks_in_place(std::span<char> bytes, std::vector<ShellMark>& marks) {
  char* const data = bytes.data();
  const std::size_t n = bytes.size();
  const std::string_view all(data, n);
  std::size_t w = 0;  // the output ends here; never past i, so nothing unread is overwritten
  std::size_t i = 0;
  // Moves the `count` bytes at i to the output.
  auto keep = [&](std::size_t count) {
    if (w != i) std::memmove(data + w, data + i, count);
    w += count;
    i += count;
  };
  while (i < n) {
    // Move the run of ordinary bytes up to the next ESC in one step.
    const void* found = std::memchr(data + i, kEsc, n - i);
    if (found == nullptr) {
      keep(n - i);
      break;
    }
    keep(static_cast<std::size_t>(static_cast<const char*>(found) - data) - i);

    const std::size_t left = n - i;  // bytes from this ESC to the end, the ESC counted
    if (left < kPrefix.size()) {
      if (all.substr(i) == kPrefix.substr(0, left)) return {w, left};
      keep(1);
      continue;
    }
    if (all.substr(i, kPrefix.size()) != kPrefix) {
      keep(1);
      continue;
    }
    if (left == kPrefix.size()) return {w, left};

    const std::size_t body = i + kPrefix.size();
    const std::size_t window_end = std::min(n, body + kWindow);
    std::size_t end = n;  // index of the terminator's first byte
    std::size_t terminator = 0;
    for (std::size_t j = body; j < window_end; ++j) {
      if (data[j] == kBel) {
        end = j;
        terminator = 1;
        break;
      }
      if (data[j] == kEsc && j + 1 < n && data[j + 1] == '\\') {
        end = j;
        terminator = 2;
        break;
      }
    }
    if (terminator == 0) {
      if (left >= kWindow) {
        keep(1);  // not a mark after all: the rest passes as text
        continue;
      }
      return {w, left};
    }
    if (auto mark = parse_payload(all.substr(body, end - body))) marks.push_back(*mark);
    i = end + terminator;
  }
  return {w, 0};
}

ScannedChunk MarkScanner::feed(std::string_view chunk) {
  std::string data = std::move(pending_);
  pending_.clear();
  data.append(chunk);
  ScannedChunk result;
  const InPlaceScan scan = scan_marks_in_place(data, result.marks);
  pending_.assign(data, data.size() - scan.held, scan.held);
  data.resize(scan.text);
  result.output = std::move(data);
  return result;
}

}  // namespace orlesk::shell_marks
