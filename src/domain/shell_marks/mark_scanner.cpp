// The byte scanner for shell-integration marks.
#include "domain/shell_marks/mark_scanner.hpp"

namespace orlesk::shell_marks {

namespace {

constexpr char kEsc = '\x1b';
constexpr char kBel = '\x07';
constexpr std::string_view kPrefix = "\x1b]133;";  // 6 bytes
constexpr std::size_t kWindow = 64;

}  // namespace

ScannedChunk MarkScanner::feed(std::string_view chunk) {
  std::string data = std::move(pending_);
  pending_.clear();
  data.append(chunk);

  ScannedChunk result;
  result.output.reserve(data.size());
  const std::size_t n = data.size();
  std::size_t i = 0;
  while (i < n) {
    // Copy the run of ordinary bytes up to the next ESC in one step.
    std::size_t esc = data.find(kEsc, i);
    if (esc == std::string::npos) {
      result.output.append(data, i, n - i);
      i = n;
      break;
    }
    result.output.append(data, i, esc - i);
    i = esc;

    const std::size_t left = n - i;  // bytes from this ESC to the end, the ESC counted
    if (left < kPrefix.size()) {
      if (std::string_view(data).substr(i) == kPrefix.substr(0, left)) {
        pending_ = data.substr(i);
        break;
      }
      result.output += kEsc;
      ++i;
      continue;
    }
    if (std::string_view(data).substr(i, kPrefix.size()) != kPrefix) {
      result.output += kEsc;
      ++i;
      continue;
    }
    if (left == kPrefix.size()) {
      pending_ = data.substr(i);
      break;
    }

    const std::size_t body = i + kPrefix.size();
    const std::size_t window_end = std::min(n, body + kWindow);
    std::size_t end = std::string::npos;  // index of the terminator's first byte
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
    if (end == std::string::npos) {
      if (left >= kWindow) {
        result.output += kEsc;  // not a mark after all: the rest passes as text
        ++i;
        continue;
      }
      pending_ = data.substr(i);
      break;
    }
    if (auto mark = parse_payload(std::string_view(data).substr(body, end - body))) {
      result.marks.push_back(*mark);
    }
    i = end + terminator;
  }
  return result;
}

}  // namespace orlesk::shell_marks
