// The mark scanner, the payload parser and lossy UTF-8 decoding.
#include <gtest/gtest.h>

#include <cstring>

#include "domain/common/utf8.hpp"
#include "domain/shell_marks/mark_scanner.hpp"
#include "domain/shell_marks/output_scanner.hpp"
#include "domain/shell_marks/shell_mark.hpp"

namespace orlesk::shell_marks {
namespace {

using Kind = ShellMark::Kind;
const ShellMark kStarted{Kind::CommandStarted, 0};
ShellMark finished(int code) { return ShellMark{Kind::CommandFinished, code}; }

std::string bel_mark(std::string_view payload) { return "\x1b]133;" + std::string(payload) + "\x07"; }
std::string st_mark(std::string_view payload) { return "\x1b]133;" + std::string(payload) + "\x1b\\"; }

TEST(ShellMarkTest, ParsesPayloads) {
  struct Case {
    std::string payload;
    std::optional<ShellMark> mark;
  } cases[] = {
      {"C", kStarted},
      {"C;extra", kStarted},
      {"D;3", finished(3)},
      {"D", finished(0)},
      {"D;", finished(0)},
      {"D;abc", finished(0)},
      {"D;99999999999", finished(0)},
      {"D;2147483647", finished(2147483647)},
      {"D;-2147483648", finished(-2147483647 - 1)},
      {"D;2147483648", finished(0)},
      {"D; -2 ", finished(-2)},
      {"D;\t+7\r\n;aid=1", finished(7)},
      {"D;\xc2\xa0" "5\xe3\x80\x80", finished(5)},  // no-break and ideographic spaces trimmed
      {"D;+-3", finished(0)},
      {"D;3x", finished(0)},
      {"D;0x10", finished(0)},
      {"A", std::nullopt},
      {"B", std::nullopt},
      {"P;k=i", std::nullopt},
      {"CX", std::nullopt},
      {"DD;1", std::nullopt},
      {"", std::nullopt},
      {";D", std::nullopt},
      {"\xc3\xa9", std::nullopt},    // a two-byte first field is not one byte
      {"D;1\xff", std::nullopt},     // invalid UTF-8: no mark at all
  };
  for (const auto& c : cases) EXPECT_EQ(parse_payload(c.payload), c.mark) << c.payload;
}

TEST(MarkScannerTest, RemovesMarksAndCollectsThemInOrder) {
  MarkScanner scanner;
  auto chunk = scanner.feed("abc" + bel_mark("D;3") + "def");
  EXPECT_EQ(chunk.output, "abcdef");
  EXPECT_EQ(chunk.marks, std::vector<ShellMark>{finished(3)});

  chunk = scanner.feed(st_mark("C") + "x" + bel_mark("A") + bel_mark("CX") + "y" + st_mark("D;1"));
  EXPECT_EQ(chunk.output, "xy");
  EXPECT_EQ(chunk.marks, (std::vector<ShellMark>{kStarted, finished(1)}));
  EXPECT_EQ(scanner.pending(), "");

  chunk = scanner.feed(bel_mark("C"));
  EXPECT_EQ(chunk.output, "");
  EXPECT_EQ(chunk.marks.size(), 1u);
}

TEST(MarkScannerTest, OtherEscapesPassThrough) {
  MarkScanner scanner;
  std::string colour = "\x1b[31mred\x1b[0m \x1b]0;title\x07 \x1b]1330;x\x07";
  auto chunk = scanner.feed(colour);
  EXPECT_EQ(chunk.output, colour);
  EXPECT_TRUE(chunk.marks.empty());
  // A short tail that cannot start a mark is not held back.
  chunk = scanner.feed("ab\x1b[");
  EXPECT_EQ(chunk.output, "ab\x1b[");
  EXPECT_EQ(scanner.pending(), "");
}

TEST(MarkScannerTest, HoldsBackAPrefixCutByARead) {
  MarkScanner scanner;
  auto first = scanner.feed("text\x1b]13");
  EXPECT_EQ(first.output, "text");
  EXPECT_EQ(scanner.pending(), "\x1b]13");
  auto second = scanner.feed("3;D;0\x07x");
  EXPECT_EQ(second.output, "x");
  EXPECT_EQ(second.marks, std::vector<ShellMark>{finished(0)});

  // Exactly the 6-byte prefix is held back too.
  scanner.feed("\x1b]133;");
  EXPECT_EQ(scanner.pending(), "\x1b]133;");
}

TEST(MarkScannerTest, GivesUpOnAMarkWithoutTerminatorWithin64Bytes) {
  MarkScanner scanner;
  std::string unterminated = "\x1b]133;" + std::string(70, 'z');
  auto chunk = scanner.feed(unterminated);
  EXPECT_EQ(chunk.output, unterminated);
  EXPECT_TRUE(chunk.marks.empty());

  // Under 64 bytes from the ESC: held back, then released as text once 64 have gathered.
  auto held = scanner.feed("\x1b]133;D;" + std::string(40, '1'));
  EXPECT_EQ(held.output, "");
  auto released = scanner.feed(std::string(30, '1'));
  EXPECT_EQ(released.output, "\x1b]133;D;" + std::string(70, '1'));

  // A BEL as the 64th byte after the prefix still ends the mark; as the 65th it does not.
  auto last = scanner.feed("\x1b]133;D;" + std::string(60, ' ') + "9\x07");
  EXPECT_EQ(last.output, "");
  EXPECT_EQ(last.marks, std::vector<ShellMark>{finished(9)});
  std::string too_far = "\x1b]133;D;" + std::string(61, ' ') + "9\x07";
  EXPECT_EQ(scanner.feed(too_far).output, too_far);
  // ESC "\" whose "\" lies just past the window still ends it.
  auto st = scanner.feed("\x1b]133;D;" + std::string(60, ' ') + "4\x1b\\");
  EXPECT_EQ(st.marks, std::vector<ShellMark>{finished(4)});
}

// Every way of cutting the stream in two gives the same text and marks as reading it whole.
TEST(MarkScannerTest, EverySplitPositionGivesTheSameResult) {
  std::string stream = "pre\x1b[1m" + bel_mark("C") + "out\xc3\xa9" + st_mark("D;3") + "\x1b]13x" +
                       bel_mark("A") + "mid" + st_mark("C") + bel_mark("D; -2 ") + "end\x1b";
  MarkScanner whole_scanner;
  ScannedChunk whole = whole_scanner.feed(stream);
  // The final ESC could start a mark: it stays held back.
  std::string expected_text = "pre\x1b[1mout\xc3\xa9\x1b]13xmidend";
  std::vector<ShellMark> expected_marks{kStarted, finished(3), kStarted, finished(-2)};
  EXPECT_EQ(whole.output, expected_text);
  EXPECT_EQ(whole.marks, expected_marks);
  EXPECT_EQ(whole_scanner.pending(), "\x1b");

  for (std::size_t a = 0; a <= stream.size(); ++a) {
    for (std::size_t b = a; b <= stream.size(); ++b) {
      MarkScanner scanner;
      std::string text;
      std::vector<ShellMark> marks;
      for (auto piece : {stream.substr(0, a), stream.substr(a, b - a), stream.substr(b)}) {
        auto chunk = scanner.feed(piece);
        text += chunk.output;
        marks.insert(marks.end(), chunk.marks.begin(), chunk.marks.end());
      }
      EXPECT_EQ(text, expected_text) << "split at " << a << ", " << b;
      EXPECT_EQ(marks, expected_marks) << "split at " << a << ", " << b;
    }
  }
}

// Reads `piece` into the scanner as a terminal read would, and scans it.
std::string_view read_into(OutputScanner& scanner, std::string_view piece) {
  auto space = scanner.space();
  EXPECT_LE(piece.size(), space.size());
  std::memcpy(space.data(), piece.data(), piece.size());
  return scanner.scan(piece.size());
}

// Read in pieces of any size (down to one byte, far below a mark's length), the scanner in the
// read buffer gives the text and marks of the whole stream, and no piece of text splits a
// character: each is well-formed UTF-8 on its own.
TEST(OutputScannerTest, AnyReadSizeGivesWholeCharactersAndEveryMark) {
  const std::string stream = "caf\xc3\xa9 \xe2\x82\xac " + bel_mark("C") + "\xf0\x9f\x98\x80\xf0\x9f\x98\x80" +
                             st_mark("D;7") + "\x1b[1m\xe6\x97\xa5\xe6\x9c\xac" + bel_mark("D;" + std::string(40, ' ') + "1") +
                             "\xc3\xa9";
  const std::string expected_text = "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80\xf0\x9f\x98\x80\x1b[1m\xe6\x97\xa5\xe6\x9c\xac\xc3\xa9";
  const std::vector<ShellMark> expected_marks{kStarted, finished(7), finished(1)};
  for (std::size_t read_size : {1, 2, 3, 5, 8, 13, 64, 4096}) {
    SCOPED_TRACE(read_size);
    OutputScanner scanner(read_size);
    std::string text;
    std::vector<ShellMark> marks;
    for (std::size_t at = 0; at < stream.size(); at += read_size) {
      std::string_view chunk = read_into(scanner, std::string_view(stream).substr(at, read_size));
      EXPECT_TRUE(is_valid_utf8(chunk)) << ::testing::PrintToString(std::string(chunk));
      text += chunk;
      marks.insert(marks.end(), scanner.marks().begin(), scanner.marks().end());
    }
    EXPECT_EQ(text, expected_text);
    EXPECT_EQ(marks, expected_marks);
    EXPECT_EQ(scanner.carried(), 0u);
  }
}

// Only what may still be completed waits: ill-formed bytes go on at once (the page shows them
// replaced), and so does a character cut short by an ESC.
TEST(OutputScannerTest, PassesIllFormedBytesOnWithoutWaiting) {
  OutputScanner scanner(64);
  EXPECT_EQ(read_into(scanner, "a\xff"), "a\xff");
  EXPECT_EQ(read_into(scanner, "b\xe2\x82"), "b");
  EXPECT_EQ(scanner.carried(), 2u);
  EXPECT_EQ(read_into(scanner, "x"), "\xe2\x82x");  // the next byte shows it will not be completed
  EXPECT_EQ(read_into(scanner, "\xc3\x1b]133;"), "\xc3");
  EXPECT_EQ(scanner.carried(), 6u);
  EXPECT_EQ(read_into(scanner, "D;2\x07"), "");
  EXPECT_EQ(scanner.marks(), std::vector<ShellMark>{finished(2)});
}

}  // namespace
}  // namespace orlesk::shell_marks
