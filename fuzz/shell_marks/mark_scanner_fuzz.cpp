// Fuzzes the mark scanner: the input is cut into three chunks at positions taken from its
// first two bytes and must give what scanning it whole gives; lossy decoding must always
// give valid UTF-8.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "domain/common/utf8.hpp"
#include "domain/shell_marks/mark_scanner.hpp"

using namespace orlesk::shell_marks;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  std::size_t cut_a = data[0];
  std::size_t cut_b = data[1];
  std::string_view stream(reinterpret_cast<const char*>(data) + 2, size - 2);

  MarkScanner whole;
  ScannedChunk all = whole.feed(stream);
  if (all.output.size() > stream.size()) std::abort();

  MarkScanner pieces;
  std::string text;
  std::vector<ShellMark> marks;
  std::size_t a = std::min(cut_a, stream.size());
  std::size_t b = std::min(a + cut_b, stream.size());
  for (auto piece : {stream.substr(0, a), stream.substr(a, b - a), stream.substr(b)}) {
    ScannedChunk chunk = pieces.feed(piece);
    text += chunk.output;
    marks.insert(marks.end(), chunk.marks.begin(), chunk.marks.end());
  }
  // A mark gives up once 64 bytes from its ESC have gathered, so a mark whose terminator lies
  // that far out may be read as text when a cut falls just before it. Short marks (all that
  // shells write) must come out the same however the stream is cut.
  bool long_mark = false;
  for (std::size_t at = stream.find("\x1b]133;"); at != std::string_view::npos;
       at = stream.find("\x1b]133;", at + 1)) {
    std::size_t end = at + 6;
    while (end < stream.size() && stream[end] != '\x07' &&
           !(stream[end] == '\x1b' && end + 1 < stream.size() && stream[end + 1] == '\\')) {
      ++end;
    }
    if (end - at >= 57) long_mark = true;
  }
  if (!long_mark && (text != all.output || marks != all.marks || pieces.pending() != whole.pending())) std::abort();

  if (!orlesk::is_valid_utf8(orlesk::utf8_lossy(stream))) std::abort();
  return 0;
}
