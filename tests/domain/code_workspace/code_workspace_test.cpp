// Comment stripping and workspace-file parsing, with the parse messages.
#include <gtest/gtest.h>

#include "domain/code_workspace/strip_json_comments.hpp"
#include "domain/code_workspace/workspace_file.hpp"
#include "domain/common/json.hpp"

namespace orlesk::code_workspace {
namespace {

// Each case holds a label that names it on failure, the input, and the exact expected output.
struct StripCase {
  const char* what;
  const char* input;
  const char* expected;
};

class StripJsonComments : public ::testing::TestWithParam<StripCase> {};

TEST_P(StripJsonComments, ReplacesCommentsAndTrailingCommasWithSpaces) {
  EXPECT_EQ(strip_json_comments(GetParam().input), GetParam().expected) << GetParam().what;
}

// Each comment character becomes one space and line feeds stay, so line numbers keep their places.
// A comma counts as trailing when only whitespace and comments stand between it and a closing } or
// ]. A comma at the very end of the text, or one between values, is kept.
INSTANTIATE_TEST_SUITE_P(
    Cases, StripJsonComments,
    ::testing::Values(
        StripCase{"line comment", "{\"a\": 1 // note\n}", "{\"a\": 1        \n}"},
        StripCase{"block comment keeps line feeds", "[1, /* a\nb */ 2]", "[1,     \n     2]"},
        StripCase{"trailing comma in object", "{\"a\": 1,\n}", "{\"a\": 1 \n}"},
        StripCase{"trailing comma in array before comments", "[1, // c\n /* d */ ]", "[1      \n         ]"},
        StripCase{"comma between values kept", "[1,2]", "[1,2]"},
        StripCase{"comma at the end of the text kept", "[1,", "[1,"},
        StripCase{"slashes inside a string kept", "{\"p\": \"//server/x /* y */\"}", "{\"p\": \"//server/x /* y */\"}"},
        StripCase{"escaped quote does not end a string", R"({"a": "x\" // y"})", R"({"a": "x\" // y"})"},
        StripCase{"escaped backslash ends before the quote", R"(["a\\", // c)" "\n]",
                  "[\"a\\\\\"      \n]"},
        StripCase{"unterminated block comment runs to the end", "1 /* x\ny", "1     \n "},
        StripCase{"comma inside a string kept", "[\"a,]\"]", "[\"a,]\"]"},
        StripCase{"a lone slash is copied", "1/2", "1/2"},
        StripCase{"multi-byte characters become one space each", "1 // \xC3\xA9\xE2\x82\xAC", "1      "}));

// Valid JSON comes back byte for byte, including commas inside strings and slashes inside a URI.
TEST(StripJsonComments, LeavesValidJsonAsItIs) {
  std::string text = R"({"folders": [{"path": "a"}, {"name": "x,y", "uri": "file:///z"}], "n": [1, 2.5, null]})";
  EXPECT_EQ(strip_json_comments(text), text);
}

TEST(ParseWorkspaceFile, ReadsFoldersAndIgnoresOtherMembers) {
  // The text is stripped first, so its comments and trailing commas are gone before parsing.
  auto text = strip_json_comments(R"({
    // the projects
    "folders": [
      {"path": "web", "name": " Web "},
      {"uri": "vscode-remote://x", "extra": 1},
      {"path": null, "name": "n"}, /* last */
    ],
    "settings": {"a": 1},
  })");
  auto file = parse_workspace_file(text);
  ASSERT_TRUE(file) << file.error().message;
  // Only folders are read, and settings is ignored. The folder with only a uri and an unknown
  // member still counts, as does the one whose path is null.
  ASSERT_EQ(file->folders.size(), 3u);
  EXPECT_EQ(file->folders[0].path, "web");
  // The name keeps its surrounding spaces.
  EXPECT_EQ(file->folders[0].name, " Web ");
  EXPECT_EQ(file->folders[1].uri, "vscode-remote://x");
  EXPECT_FALSE(file->folders[1].path);
  EXPECT_FALSE(file->folders[2].path);
  // An object without folders gives an empty list, not an error.
  EXPECT_TRUE(parse_workspace_file("{}")->folders.empty());
}

TEST(ParseWorkspaceFile, ErrorsNameTheLineOfTheFailure) {
  struct Case {
    std::string text;
    std::string prefix;
  };
  const std::vector<Case> cases = {
      {"{\n  \"folders\": [\n    {\"path\": \"a\"}\n    {\"path\": \"b\"}\n  ]\n}", "line 4: "},
      {"{\n\"folders\": [\n", "line 3: "},
      {"", "line 1: "},
      {"{\"folders\": [{\"path\": \"a\n\"}]}", "line 1: "},
      {"{\"folders\": 3}", "line 0: invalid type: number, expected a list of folders"},
      {"[]", "line 0: invalid type: array, expected a workspace object"},
      {"{\"folders\": [1]}", "line 0: invalid type: number, expected a folder object"},
      {"{\"folders\": [{\"path\": 1}]}", "line 0: invalid type: number, expected a string for \"path\""},
  };
  for (const auto& c : cases) {
    auto file = parse_workspace_file(strip_json_comments(c.text));
    ASSERT_FALSE(file) << c.text;
    const auto& message = file.error().message;
    EXPECT_EQ(message.substr(0, c.prefix.size()), c.prefix) << message;
    // The JSON library's exception name and its " at line " wording must not appear in the
    // message.
    EXPECT_EQ(message.find("json.exception"), std::string::npos) << message;
    EXPECT_EQ(message.find(" at line "), std::string::npos) << message;
  }
}

TEST(ParseWorkspaceFile, RefusesNestingDeepEnoughToExhaustTheStack) {
  auto file = parse_workspace_file("{\"folders\": [],\n\"x\": " + std::string(150'000, '[') +
                                   std::string(150'000, ']') + ", \"y\": 1}");
  ASSERT_FALSE(file);
  EXPECT_EQ(file.error().message, "line 2: JSON nesting is too deep");
}

TEST(ParseWorkspaceFile, LineNumbersCountCommentLines) {
  auto file = parse_workspace_file(strip_json_comments("{\n/* one\ntwo\n*/ \"folders\": [1 2]\n}"));
  ASSERT_FALSE(file);
  EXPECT_EQ(file.error().message.substr(0, 8), "line 4: ") << file.error().message;
}

TEST(ImportMessages, ReadExactly) {
  EXPECT_EQ(could_not_read_message("w.code-workspace", "line 2: x"), "Could not read w.code-workspace: line 2: x");
  EXPECT_EQ(too_large_message("w.code-workspace"), "w.code-workspace is too large to be a workspace file");
  // The limit of 100 is part of the message text, and the count given is inserted as passed.
  EXPECT_EQ(too_many_folders_message("w.code-workspace", 101),
            "w.code-workspace lists 101 folders; Orlesk imports up to 100");
}

// A pathless folder is named by its name, else its uri, else "(unnamed)". Its reason is "Remote
// folder" when it has a uri and "No path" otherwise.
TEST(PathlessSkip, NamesAndReasons) {
  WorkspaceFolder remote{.uri = "vscode-remote://h/x"};
  EXPECT_EQ(pathless_skip(remote).name, "vscode-remote://h/x");
  EXPECT_EQ(pathless_skip(remote).reason, "Remote folder");
  remote.name = "Remote";
  EXPECT_EQ(pathless_skip(remote).name, "Remote");
  WorkspaceFolder nothing;
  EXPECT_EQ(pathless_skip(nothing).name, "(unnamed)");
  EXPECT_EQ(pathless_skip(nothing).reason, "No path");
  // A path of only whitespace counts as none, but a path with leading space followed by text
  // counts as present.
  EXPECT_TRUE(has_no_path(WorkspaceFolder{.path = " \t"}));
  EXPECT_FALSE(has_no_path(WorkspaceFolder{.path = " a"}));
}

}  // namespace
}  // namespace orlesk::code_workspace
