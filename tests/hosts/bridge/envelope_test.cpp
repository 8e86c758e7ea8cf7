// Reading calls, writing answers, events and batches, and routing calls to where they run.
#include <gtest/gtest.h>

#include "hosts/bridge/envelope.hpp"

#include <future>

#include "domain/common/utf8.hpp"
#include "hosts/bridge/host_core.hpp"
#include "testing/fixtures.hpp"

namespace orlesk::bridge {
namespace {

// The id is kept as its raw JSON text, so the number 7 becomes "7" and a string keeps its quotes
// for echoing back unchanged. Missing or null args become an empty object, and unknown fields are
// ignored.
TEST(Envelope, ParsesCalls) {
  auto call = parse_call(R"({"id":7,"cmd":"scan_folder","args":{"path":"/x"},"extra":1})");
  EXPECT_EQ(call.id, "7");
  EXPECT_EQ(call.cmd, "scan_folder");
  EXPECT_EQ(call.args, Json({{"path", "/x"}}));
  EXPECT_FALSE(call.error);

  auto no_args = parse_call(R"({"id":"a-1","cmd":"list_ports"})");
  EXPECT_EQ(no_args.id, "\"a-1\"");
  EXPECT_EQ(no_args.args, Json::object());
  EXPECT_EQ(parse_call(R"({"id":1,"cmd":"x","args":null})").args, Json::object());
}

TEST(Envelope, LoneSurrogateEscapesAreReadAsReplacementCharacters) {
  struct Case {
    const char* value;  // the JSON text of args.v
    std::string expected;
  };
  const Case cases[] = {
      {R"("\udc00")", "\xEF\xBF\xBD"},
      {R"("a\ud800")", "a\xEF\xBF\xBD"},
      {R"("\ud800x\udc00")", "\xEF\xBF\xBDx\xEF\xBF\xBD"},
      {R"("\uD83D\uDE00\udc00")", "\xF0\x9F\x98\x80\xEF\xBF\xBD"},  // a pair stays a pair
      {R"("\ud800\ud800\udc00")", "\xEF\xBF\xBD\xF0\x90\x80\x80"},
      {R"("\\udc00\udc00")", "\\udc00\xEF\xBF\xBD"},                  // an escaped backslash
  };
  for (const auto& c : cases) {
    auto call = parse_call(std::string(R"({"id":1,"cmd":"x","args":{"v":)") + c.value + "}}");
    // *call.error is streamed only when the expectation fails, that is, only when error holds a
    // value.
    EXPECT_FALSE(call.error) << c.value << ": " << *call.error;
    EXPECT_EQ(call.args.value("v", ""), c.expected) << c.value;
  }
}

// Nesting 200000 deep is refused while the id is still read, so the error can go back under id 9.
// A depth of 100 is accepted, and a bare run of brackets also gives an error.
TEST(Envelope, DeeplyNestedMessagesAreRefusedWithoutBuildingTheTree) {
  std::string deep = R"({"id":9,"cmd":"scan_folder","args":{"path":)" + std::string(200000, '[') +
                     std::string(200000, ']') + "}}";
  auto call = parse_call(deep);
  EXPECT_EQ(call.id, "9");
  EXPECT_EQ(call.error, "the message is nested too deeply");
  auto fine = parse_call(R"({"id":1,"cmd":"x","args":{"a":)" + std::string(100, '[') + std::string(100, ']') + "}}");
  EXPECT_FALSE(fine.error);
  EXPECT_TRUE(parse_call(std::string(200000, '[')).error);
}

// The json text is inserted verbatim after "ok", so key order stays as given. Empty json becomes
// null, the error text is escaped as a JSON string, and the id is spliced in raw.
TEST(Envelope, AnswersSpliceTheSerialisedResult) {
  EXPECT_EQ(answer_message("7", {.ok = true, .json = "[]", .error = ""}), R"({"id":7,"ok":[]})");
  EXPECT_EQ(answer_message("\"x\"", {.ok = true, .json = R"({"b":1,"a":2})", .error = ""}),
            R"({"id":"x","ok":{"b":1,"a":2}})");
  EXPECT_EQ(answer_message("1", {.ok = true, .json = "", .error = ""}), R"({"id":1,"ok":null})");
  EXPECT_EQ(answer_message("2", {.ok = false, .json = "", .error = "bad \"thing\"\n"}),
            R"({"id":2,"err":"bad \"thing\"\n"})");
  // Invalid UTF-8 in an error text must not make the answer unencodable.
  auto text = answer_message("3", {.ok = false, .json = "", .error = "x\xff"});
  // Json::accept checks that the whole answer is valid JSON.
  EXPECT_TRUE(Json::accept(text)) << text;
}

TEST(Envelope, EventMessage) {
  EXPECT_EQ(event_message("pty-output", {{"project_id", "web"}, {"data", "hi"}}),
            R"({"event":"pty-output","payload":{"project_id":"web","data":"hi"}})");
  // An invalid byte in a payload string must still give valid JSON.
  EXPECT_TRUE(Json::accept(event_message("pty-output", {{"data", "\xc3"}})));
}

// Terminal output is written straight from its bytes: the same message as the event built
// from a Json payload, escapes and replaced bytes included.
TEST(Envelope, OutputEventMessageIsTheEventOfItsPayload) {
  // The texts cover control characters, characters needing escapes, valid multibyte text, invalid
  // and truncated sequences, and an embedded NUL. The explicit length 8 keeps the NUL and "byte"
  // in the view.
  const std::string_view texts[] = {
      "", "hi", "line\r\n\ttab \"q\" \\ \x01\x1b[0m\x7f", "caf\xc3\xa9 \xf0\x9f\x98\x80", "bad\xff\xc3(", "cut\xe2\x82",
      std::string_view("nul\0byte", 8),
  };
  for (std::string_view text : texts) {
    for (std::string_view id : {"web", "api::\"run\"\n\xc3\xa9"}) {
      Json payload = {{"project_id", std::string(id)}, {"data", utf8_lossy(text)}};
      // Matching the event built from a utf8_lossy payload fixes that output_event_message escapes
      // the id and replaces bad bytes in the same way.
      EXPECT_EQ(output_event_message(id, text), event_message("pty-output", payload)) << ::testing::PrintToString(std::string(text));
    }
  }
}

// One message is returned bare, and several are joined into a JSON array in order. out is a buffer
// passed in and reused across calls.
TEST(Envelope, ABatchIsTheMessageAloneOrTheArrayOfThem) {
  std::string out;
  EXPECT_EQ(batch_text({Message::json("{\"a\":1}")}, out), "{\"a\":1}");
  EXPECT_EQ(batch_text({Message::json("1"), Message::json("[2]"), Message::json("\"3\"")}, out), "[1,[2],\"3\"]");
}

// A call boundary over the real commands and shell services, answering into a promise.
class Boundary {
 public:
  Boundary() = default;
  // The answer message to `text`, or "" when none comes within a second.
  std::string answer(std::string_view text) {
    // The promise is held by shared_ptr and captured by the callback, so it stays alive if the
    // answer arrives after answer() has timed out and returned.
    auto promise = std::make_shared<std::promise<std::string>>();
    auto future = promise->get_future();
    core_.calls().receive(text, [promise](std::string message) { promise->set_value(std::move(message)); });
    // A one-second wait returns "" instead of blocking the test forever.
    return future.wait_for(std::chrono::seconds(1)) == std::future_status::ready ? future.get() : "";
  }

 private:
  testing::TempDir data_;
  // Members are built in declaration order, so data_ already exists when core_ takes its path.
  HostCore core_{{.data_dir = data_.path(), .owns_process = false, .command_threads = 1}};
};

TEST(CallBoundary, RoutesCommandsAndShellServices) {
  Boundary boundary;
  Json info = Json::parse(boundary.answer(R"({"id":1,"cmd":"system_info"})"));
  EXPECT_EQ(info["id"], 1);
  EXPECT_TRUE(info["ok"].is_object()) << info;
  EXPECT_EQ(boundary.answer(R"({"id":"s","cmd":"plugin:store|set","args":{"store":"a.bin","key":"k\udc00","value":[1]}})"),
            R"({"id":"s","ok":null})");
  EXPECT_EQ(boundary.answer(R"({"id":2,"cmd":"plugin:store|get","args":{"store":"a.bin","key":"k\ufffd"}})"),
            R"({"id":2,"ok":[1]})");
}

// Every message gets one answer: under its id where one can be read, else under null, with
// an error that names what was wrong.
TEST(CallBoundary, AnswersEveryBadMessageWithAnErrorThatNamesTheFault) {
  struct Case {
    std::string message;
    Json id;
    std::string error;  // the start of the answer's error
  };
  // Where no id can be read, because the text is not JSON or not an object, or the id is missing
  // or of the wrong type, the answer goes under null. Once the id is read, later faults keep it.
  // The surrogate case fails because its string is never closed.
  const Case cases[] = {
      {"", nullptr, "the message is not valid JSON: parse error at line 1, column 1"},
      {"not json", nullptr, "the message is not valid JSON"},
      {R"({"id":4,"cmd":"x","args":{"a":"\udc00})", nullptr, "the message is not valid JSON"},
      {R"({"id":1e400,"cmd":"list_ports"})", nullptr, "the message is not valid JSON: number overflow parsing '1e400'"},
      {"[1,2]", nullptr, "the message must be a JSON object, not array"},
      {"42", nullptr, "the message must be a JSON object, not number"},
      {R"({"cmd":"list_ports"})", nullptr, "the message has no id"},
      {R"({"id":null,"cmd":"x"})", nullptr, "the id of a message must be a number or a string, not null"},
      {R"({"id":{"a":1},"cmd":"x"})", nullptr, "the id of a message must be a number or a string, not object"},
      {R"({"id":true,"cmd":"x"})", nullptr, "the id of a message must be a number or a string, not boolean"},
      {R"({"id":1})", 1, "the message has no command name (cmd)"},
      {R"({"id":5,"cmd":7})", 5, "the message has no command name (cmd)"},
      {R"({"id":"a","cmd":"x","args":[1]})", "a", "the arguments of x must be a JSON object"},
      {R"({"id":6,"cmd":"no_such_command"})", 6, "command no_such_command not found"},
      {R"({"id":7,"cmd":"plugin:nothing"})", 7, "plugin:nothing not found"},
      {R"({"id":8,"cmd":"inspect_project","args":{}})", 8, "invalid args `path` for command `inspect_project`"},
      {R"({"id":9,"cmd":"plugin:fs|list_folders","args":{"path":"/tmp\u0000/x"}})", 9,
       "invalid args `path` for command `plugin:fs|list_folders`: a path must not contain a NUL character"},
  };
  Boundary boundary;
  // The message is 28 bytes over kMaxMessageBytes. It is refused by length, and its id of 10 is
  // not read, so the answer goes under null.
  std::string huge = R"({"id":10,"cmd":"list_ports"})" + std::string(kMaxMessageBytes, ' ');
  EXPECT_EQ(boundary.answer(huge), R"({"id":null,"err":"the message is )" + std::to_string(huge.size()) +
                                       " bytes long; at most " + std::to_string(kMaxMessageBytes) + " are accepted\"}");
  for (const auto& c : cases) {
    std::string text = boundary.answer(c.message);
    // Every answer must itself be valid JSON before its fields are checked.
    ASSERT_TRUE(Json::accept(text)) << c.message << " -> " << text;
    Json answer = Json::parse(text);
    EXPECT_EQ(answer["id"], c.id) << c.message;
    // Errors are matched by prefix, so detail such as the parser's position may follow.
    EXPECT_TRUE(answer.value("err", "").starts_with(c.error)) << c.message << " -> " << text;
  }
}

}  // namespace
}  // namespace orlesk::bridge
