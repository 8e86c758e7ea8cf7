// Reading calls and writing answers on the WebSocket channel.
#include <gtest/gtest.h>

#include "hosts/serve/detail/wire.hpp"
#include "hosts/serve/serve_app_handle.hpp"

namespace orlesk::serve::detail {
namespace {

TEST(Wire, ParsesCalls) {
  auto call = parse_call(R"({"id":7,"cmd":"scan_folder","args":{"path":"/x"},"extra":1})");
  ASSERT_TRUE(call);
  EXPECT_EQ(call->id, "7");
  EXPECT_EQ(call->cmd, "scan_folder");
  EXPECT_EQ(call->args, Json({{"path", "/x"}}));
  EXPECT_FALSE(call->error);

  auto no_args = parse_call(R"({"id":"a-1","cmd":"list_ports"})");
  ASSERT_TRUE(no_args);
  EXPECT_EQ(no_args->id, "\"a-1\"");
  EXPECT_EQ(no_args->args, Json::object());
  EXPECT_EQ(parse_call(R"({"id":1,"cmd":"x","args":null})")->args, Json::object());
}

TEST(Wire, MalformedCallsWithAnIdAreAnsweredWithAnError) {
  for (const char* text : {R"({"id":1})", R"({"id":1,"cmd":5})", R"({"id":1,"cmd":"x","args":[1]})",
                           R"({"id":1,"cmd":"x","args":"a"})"}) {
    auto call = parse_call(text);
    ASSERT_TRUE(call) << text;
    EXPECT_TRUE(call->error) << text;
    EXPECT_EQ(call->id, "1");
  }
}

TEST(Wire, DeeplyNestedMessagesAreRefusedWithoutBuildingTheTree) {
  std::string deep = R"({"id":9,"cmd":"scan_folder","args":{"path":)" + std::string(200000, '[') +
                     std::string(200000, ']') + "}}";
  auto call = parse_call(deep);
  ASSERT_TRUE(call);
  EXPECT_EQ(call->id, "9");
  EXPECT_EQ(call->error, "the message is nested too deeply");
  auto fine = parse_call(R"({"id":1,"cmd":"x","args":{"a":)" + std::string(100, '[') + std::string(100, ']') + "}}");
  ASSERT_TRUE(fine);
  EXPECT_FALSE(fine->error);
  EXPECT_FALSE(parse_call(std::string(200000, '[')));
}

TEST(Wire, MessagesWithoutAUsableIdAreIgnored) {
  for (const char* text : {"", "not json", "[1,2]", "42", R"({"cmd":"list_ports"})", R"({"id":null,"cmd":"x"})",
                           R"({"id":{"a":1},"cmd":"x"})", R"({"id":[1],"cmd":"x"})", R"({"id":true,"cmd":"x"})"}) {
    EXPECT_FALSE(parse_call(text)) << text;
  }
}

TEST(Wire, AnswersSpliceTheSerialisedResult) {
  EXPECT_EQ(answer_message("7", {.ok = true, .json = "[]", .error = ""}), R"({"id":7,"ok":[]})");
  EXPECT_EQ(answer_message("\"x\"", {.ok = true, .json = R"({"b":1,"a":2})", .error = ""}),
            R"({"id":"x","ok":{"b":1,"a":2}})");
  EXPECT_EQ(answer_message("1", {.ok = true, .json = "", .error = ""}), R"({"id":1,"ok":null})");
  EXPECT_EQ(answer_message("2", {.ok = false, .json = "", .error = "bad \"thing\"\n"}),
            R"({"id":2,"err":"bad \"thing\"\n"})");
  // Invalid UTF-8 in an error text must not make the answer unencodable.
  auto text = answer_message("3", {.ok = false, .json = "", .error = "x\xff"});
  EXPECT_TRUE(Json::accept(text)) << text;
}

TEST(Wire, EventMessage) {
  EXPECT_EQ(event_message("pty-output", {{"project_id", "web"}, {"data", "hi"}}),
            R"({"event":"pty-output","payload":{"project_id":"web","data":"hi"}})");
  EXPECT_TRUE(Json::accept(event_message("pty-output", {{"data", "\xc3"}})));
}

}  // namespace
}  // namespace orlesk::serve::detail
