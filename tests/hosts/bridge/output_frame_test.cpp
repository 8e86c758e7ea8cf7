// Terminal output records: their bytes, reading them back one after another, and the JSON
// text a host without binary messages makes of them.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "domain/common/utf8.hpp"
#include "hosts/bridge/envelope.hpp"
#include "hosts/bridge/output_frame.hpp"

namespace orlesk::bridge {
namespace {

using namespace std::string_literals;

TEST(OutputFrame, ARecordIsTheTwoLengthsBigEndianThenTheIdThenTheText) {
  EXPECT_EQ(output_record("web", "hi\r\n"), "\0\0\0\x03\0\0\0\x04webhi\r\n"s);
  EXPECT_EQ(output_record("", ""), std::string(8, '\0'));
  // Lengths over 255 use the higher bytes.
  const std::string text(0x01'02'03, 'x');
  EXPECT_EQ(output_record("a", text).substr(0, 8), "\0\0\0\x01\0\x01\x02\x03"s);
}

// Every id and text comes back as it went in, invalid UTF-8 replaced exactly as the JSON form
// replaces it (both forms of one event must show the same text), lengths counting the
// replaced bytes.
TEST(OutputFrame, RecordsReadBackInOrderWithTheirIdsAndTexts) {
  const std::string big(3u << 20, 'y');
  const std::string_view ids[] = {"web", "", "a\"b\\c\n\xc3\xa9", "cut\xe2\x82", std::string_view("n\0l", 3)};
  const std::string_view texts[] = {
      "", "line\r\n\x1b[0m", "caf\xc3\xa9 \xf0\x9f\x98\x80", "bad\xff\xc3(", "cut\xe2\x82", std::string_view("a\0b", 3), big,
  };
  for (std::string_view id : ids) {
    std::string frame;
    for (std::string_view text : texts) frame += output_record(id, text);
    std::string_view rest = frame;
    for (std::string_view text : texts) {
      auto record = read_output_record(rest);
      ASSERT_TRUE(record) << ::testing::PrintToString(std::string(id));
      EXPECT_EQ(record->session_id, utf8_lossy(id));
      EXPECT_EQ(record->text, utf8_lossy(text)) << ::testing::PrintToString(std::string(text.substr(0, 20)));
      EXPECT_EQ(output_record_json(output_record(id, text)), output_event_message(id, text));
    }
    EXPECT_TRUE(rest.empty());
  }
}

TEST(OutputFrame, ARecordCutShortIsNotRead) {
  const std::string whole = output_record("web", "hello");
  for (std::size_t size = 0; size < whole.size(); ++size) {
    std::string_view cut(whole.data(), size);
    EXPECT_FALSE(read_output_record(cut)) << size;
    EXPECT_EQ(cut.size(), size);  // left where it was
    EXPECT_EQ(output_record_json(std::string_view(whole.data(), size)), "");
  }
  // Lengths that claim more than the frame holds, also where their sum would overflow.
  for (std::string bad : {"\0\0\0\x01\0\0\0\x01x"s, "\xff\xff\xff\xff\xff\xff\xff\xff"s + "abc", "\0\0\0\0\xff\xff\xff\xff"s}) {
    std::string_view view = bad;
    EXPECT_FALSE(read_output_record(view));
  }
  // A record followed by anything is not one record.
  EXPECT_EQ(output_record_json(whole + "x"), "");
}

// Output keeps its place among the other messages: a batch holds one kind only, and the
// window's JSON form of an output batch is the array of the events.
TEST(OutputFrame, OutputBatchesAsTheArrayOfItsEventsWhereTheTransportCarriesText) {
  std::string out;
  EXPECT_EQ(batch_text({Message::output("web", "a\xff")}, out), output_event_message("web", "a\xff"));
  EXPECT_EQ(batch_text({Message::output("web", "a"), Message::output("api", "b")}, out),
            "[" + output_event_message("web", "a") + "," + output_event_message("api", "b") + "]");
}

}  // namespace
}  // namespace orlesk::bridge
