// TypeScript environment objects and env.json: reading, setting, removing and the messages.
#include <gtest/gtest.h>

#include "domain/env_text/angular.hpp"
#include "domain/env_text/env_json.hpp"

namespace orlesk::env_text {
namespace {

using Vars = EnvVariables;

// A fixture mixing properties that can be read and set (production, port, apiUrl, name) with
// expression values (base, tpl) and null. It has text before and after the `environment` object
// and a second exported object. The trailing `// the API` comment shows what a rebuild drops.
constexpr const char* kEnv =
    "// app settings\n"
    "import { Environment } from './model';\n"
    "export const environment: Environment = {\n"
    "  production: false,\n"
    "  port: 4200,\n"
    "  apiUrl: \"https://api/x\", // the API\n"
    "  base: base + '/api',\n"
    "  tpl: `http://${host}`,\n"
    "  nothing: null,\n"
    "  name: 'O\\'Brien',\n"
    "};\n"
    "export const other = {};\n";

// Expression and null properties are left out rather than rejected. Double quotes are stripped,
// and the escaped quote in name reads back as a plain `'`.
TEST(Angular, ReadsSimplePropertiesOnly) {
  auto vars = parse_angular(kEnv);
  ASSERT_TRUE(vars.ok()) << vars.error().message;
  EXPECT_EQ(*vars, (Vars{{"production", "false"}, {"port", "4200"}, {"apiUrl", "https://api/x"}, {"name", "O'Brien"}}));
}

// A plain number is an optional leading minus, then digits, then at most one dot with digits on
// both sides. Leading zeros pass ("007"), but an exponent, hex, a plus sign or a bare dot does
// not.
TEST(Angular, NumbersAndSimpleValues) {
  for (const char* n : {"8080", "-1.5", "007", "0"}) EXPECT_TRUE(is_plain_number(n)) << n;
  for (const char* n : {".5", "1.", "1e3", "+1", "0x10", "-", "", "1.2.3", "-.5"}) EXPECT_FALSE(is_plain_number(n)) << n;
}

TEST(Angular, ReadingCases) {
  // Keys may be quoted with either quote or start with a digit. The C++ literal "x\\\\n" is `x\\n`
  // in the source text and reads back as x, backslash, n. Nested objects, arrays and calls are
  // skipped, so only x is listed in the second case.
  const std::pair<const char*, Vars> cases[] = {
      {"export const environment = { a: 1, 'b-c': \"x\\\\n\", \"d\": true /* c */ }", {{"a", "1"}, {"b-c", "x\\n"}, {"d", "true"}}},
      {"export const environment = {\n  nested: { a: 1 }, list: [1, 2], call: f(1, 2), x: 'y'\n}", {{"x", "y"}}},
      {"export const environment = {}", {}},
      {"export const environment = { 1st: 2 }", {{"1st", "2"}}},
  };
  for (const auto& [text, expected] : cases) {
    auto vars = parse_angular(text);
    ASSERT_TRUE(vars.ok()) << text << ": " << vars.error().message;
    EXPECT_EQ(*vars, expected) << text;
  }
}

// Braces inside strings and comments do not close the object, which is why the quoted and
// commented `}` cases are still unclosed. In the last case, after 'x' the string 'y' is taken as
// the next property name, so the message names y.
TEST(Angular, Messages) {
  const std::pair<const char*, const char*> cases[] = {
      {"", "No environment object"},
      {"export const env = { a: 1 }", "No environment object"},
      {"export const environment { a: 1 }", "No environment object"},
      {"export const environment = 5;", "No environment object"},
      {"export const environment = { a: 1", "Unclosed environment object"},
      {"export const environment = { a: '}", "Unclosed environment object"},
      {"export const environment = { a: 1 /* }", "Unclosed environment object"},
      {"export const environment = { a: 1 // }", "Unclosed environment object"},
      {"export const environment = { ...common, a: 1 }", "Expected a property name"},
      {"export const environment = { [k]: 1 }", "Expected a property name"},
      {"export const environment = { a }", "Expected ':' after a"},
      {"export const environment = { get(): 1 }", "Expected ':' after get"},
      {"export const environment = { a: }", "Expected a property value"},
      {"export const environment = { a: /* c */ }", "Expected a property value"},
      {"export const environment = { a: 'x' 'y' }", "Expected ':' after y"},
  };
  for (const auto& [text, message] : cases) {
    auto vars = parse_angular(text);
    ASSERT_FALSE(vars.ok()) << text;
    EXPECT_EQ(vars.error().message, message) << text;
  }
}

// A key whose old value was quoted stays quoted, even for 42 or true. Otherwise plain numbers and
// true/false are written bare, and anything else is single-quoted with `'` and `\` escaped. A new
// key follows the same rule by its value alone.
TEST(Angular, SettingWritesBareOrQuotedByTheOldValue) {
  const std::tuple<const char*, const char*, const char*> cases[] = {
      {"production", "true", "production: true,"},
      {"production", "maybe", "production: 'maybe',"},
      {"port", "4300", "port: 4300,"},
      {"port", "auto", "port: 'auto',"},
      {"apiUrl", "42", "apiUrl: '42',"},
      {"apiUrl", "true", "apiUrl: 'true',"},
      {"name", "O'Brien", "name: 'O\\'Brien',"},
      {"name", "C:\\new", "name: 'C:\\\\new',"},
      {"fresh", "12", "fresh: 12,"},
      {"fresh", "false", "fresh: false,"},
      {"fresh", "x y", "fresh: 'x y',"},
  };
  for (const auto& [key, value, line] : cases) {
    auto text = set_angular(kEnv, key, value);
    ASSERT_TRUE(text.ok()) << key << ": " << text.error().message;
    // The edited property must stand on a line of its own, indented by two spaces and ending in a
    // comma.
    EXPECT_NE(text->find(std::string("\n  ") + line + "\n"), std::string::npos) << *text;
    auto vars = parse_angular(*text);
    ASSERT_TRUE(vars.ok());
    bool seen = false;
    // Reading the written text back proves the quoting and escaping round-trip to the exact value.
    for (const auto& v : *vars) seen = seen || (v.key == key && v.value == value);
    EXPECT_TRUE(seen) << key;
  }
}

// Text before `{` and after `}` is kept byte for byte. The body is rewritten one property per line
// with a trailing comma. Expression properties keep their text, but comments inside the object,
// such as `// the API`, are lost.
TEST(Angular, RebuildKeepsTheTextOutsideTheBraces) {
  auto text = set_angular(kEnv, "port", "4300");
  ASSERT_TRUE(text.ok());
  EXPECT_EQ(*text,
            "// app settings\n"
            "import { Environment } from './model';\n"
            "export const environment: Environment = {\n"
            "  production: false,\n"
            "  port: 4300,\n"
            "  apiUrl: \"https://api/x\",\n"
            "  base: base + '/api',\n"
            "  tpl: `http://${host}`,\n"
            "  nothing: null,\n"
            "  name: 'O\\'Brien',\n"
            "};\n"
            "export const other = {};\n");

  // A one-line object is spread over lines and the comment after `{` is dropped. The `// end`
  // after `};` is kept, and a final newline is added, although the input had none.
  auto one_line = set_angular("export const environment = { // c\n a: 1, b: 'x', 'c-d': true }; // end", "a", "2");
  ASSERT_TRUE(one_line.ok());
  EXPECT_EQ(*one_line, "export const environment = {\n  a: 2,\n  b: 'x',\n  'c-d': true,\n}; // end\n");
}

// Text that is empty or only white space is replaced by a fresh object holding just the new
// property.
TEST(Angular, EmptyFileStartsFromTheTemplate) {
  for (const char* empty : {"", " \n\t"}) {
    auto text = set_angular(empty, "apiUrl", "x");
    ASSERT_TRUE(text.ok());
    EXPECT_EQ(*text, "export const environment = {\n  apiUrl: 'x',\n};\n");
  }
}

// Setting refuses to overwrite an expression property. Removing from empty text does not start
// from the template and fails instead. A spread anywhere in the object fails the whole edit, even
// when the target key comes before it.
TEST(Angular, EditsThatFail) {
  auto expression = set_angular(kEnv, "base", "x");
  ASSERT_FALSE(expression.ok());
  EXPECT_EQ(expression.error().message, "base is not a simple value");

  auto missing = remove_angular(kEnv, "absent");
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error().message, "Variable not found");

  auto empty = remove_angular("", "a");
  ASSERT_FALSE(empty.ok());
  EXPECT_EQ(empty.error().message, "No environment object");

  auto spread = set_angular("export const environment = { a: 1, ...common };", "a", "2");
  ASSERT_FALSE(spread.ok());
  EXPECT_EQ(spread.error().message, "Expected a property name");
}

// Removal drops every duplicate of the key and, unlike setting, also removes expression properties
// such as `b: f(x)` and `base`. Removing the last property leaves `{` and `};` on separate lines.
TEST(Angular, RemovingDropsEveryPropertyOfThatName) {
  auto text = remove_angular("export const environment = { a: 1, b: f(x), a: 'y' };\n", "a");
  ASSERT_TRUE(text.ok());
  EXPECT_EQ(*text, "export const environment = {\n  b: f(x),\n};\n");
  auto expression = remove_angular(kEnv, "base");
  ASSERT_TRUE(expression.ok());
  EXPECT_EQ(expression->find("base +"), std::string::npos);
  auto last = remove_angular("export const environment = { a: 1 };", "a");
  ASSERT_TRUE(last.ok());
  EXPECT_EQ(*last, "export const environment = {\n};\n");
}

// One member of each JSON kind. null and the array are skipped when reading. F reads as 1.5 and G,
// written with an exponent, as 1000.0.
constexpr const char* kJson = R"({"A": 1, "B": "x", "C": true, "D": null, "E": [1, 2], "F": 1.50, "G": 1e3, "H": -3})";

// Blank text is read as an empty object, not as an error.
TEST(EnvJson, Reading) {
  auto vars = parse_env_json(kJson);
  ASSERT_TRUE(vars.ok());
  EXPECT_EQ(*vars, (Vars{{"A", "1"}, {"B", "x"}, {"C", "true"}, {"F", "1.5"}, {"G", "1000.0"}, {"H", "-3"}}));
  auto blank = parse_env_json(" \n");
  ASSERT_TRUE(blank.ok());
  EXPECT_TRUE(blank->empty());
}

TEST(EnvJson, Messages) {
  auto array = parse_env_json("[1, 2]");
  ASSERT_FALSE(array.ok());
  EXPECT_EQ(array.error().message, "env.json must be an object");
  auto broken = parse_env_json("{\n  \"a\": }");
  ASSERT_FALSE(broken.ok());
  EXPECT_NE(broken.error().message.find(" at line 2 column 8"), std::string::npos) << broken.error().message;
  EXPECT_EQ(broken.error().message.find("json.exception"), std::string::npos) << broken.error().message;
  auto removal = remove_env_json("", "a");
  ASSERT_FALSE(removal.ok());
  EXPECT_NE(removal.error().message.find(" at line 1 column 1"), std::string::npos) << removal.error().message;
  auto absent = remove_env_json("{\"a\": 1}", "b");
  ASSERT_FALSE(absent.ok());
  EXPECT_EQ(absent.error().message, "Variable not found");
}

// A number stays a number for "2" or "-2.5" but becomes a string for "abc", "007" or "1e3". A
// boolean stays one for "false" but not for "no", and a string stays a string even for "5". A new
// key is written as a string. Output uses two-space indentation and a final newline, keeps key
// order (B before A) and leaves empty containers inline.
TEST(EnvJson, SettingKeepsKindsWhereTheValueFits) {
  const std::tuple<const char*, const char*, const char*, const char*> cases[] = {
      // text, key, value, expected file
      {R"({"A": 1})", "A", "2", "{\n  \"A\": 2\n}\n"},
      {R"({"A": 1})", "A", "-2.5", "{\n  \"A\": -2.5\n}\n"},
      {R"({"A": 1})", "A", "abc", "{\n  \"A\": \"abc\"\n}\n"},
      {R"({"A": 1})", "A", "007", "{\n  \"A\": \"007\"\n}\n"},
      {R"({"A": 1})", "A", "1e3", "{\n  \"A\": \"1e3\"\n}\n"},
      {R"({"C": true})", "C", "false", "{\n  \"C\": false\n}\n"},
      {R"({"C": true})", "C", "no", "{\n  \"C\": \"no\"\n}\n"},
      {R"({"B": "x"})", "B", "5", "{\n  \"B\": \"5\"\n}\n"},
      {R"({"A": 1, "B": {"n": [1, {}], "e": []}})", "N", "5",
       "{\n  \"A\": 1,\n  \"B\": {\n    \"n\": [\n      1,\n      {}\n    ],\n    \"e\": []\n  },\n  \"N\": \"5\"\n}\n"},
      {"", "k", "v", "{\n  \"k\": \"v\"\n}\n"},
      {R"({"B": 1, "A": 2})", "B", "3", "{\n  \"B\": 3,\n  \"A\": 2\n}\n"},
  };
  for (const auto& [text, key, value, expected] : cases) {
    auto out = set_env_json(text, key, value);
    ASSERT_TRUE(out.ok()) << text;
    EXPECT_EQ(*out, expected) << text;
  }
}

// The member after the removed one is not shifted up; the last member takes its slot. So removing
// A from A, B, C gives C, B. An object left empty prints as `{}`.
TEST(EnvJson, RemovingMovesTheLastMemberIntoThePlace) {
  const std::tuple<const char*, const char*, const char*> cases[] = {
      {R"({"A": 1, "B": 2, "C": 3})", "A", "{\n  \"C\": 3,\n  \"B\": 2\n}\n"},
      {R"({"A": 1, "B": 2, "C": 3})", "C", "{\n  \"A\": 1,\n  \"B\": 2\n}\n"},
      {R"({"A": 1})", "A", "{}\n"},
  };
  for (const auto& [text, key, expected] : cases) {
    auto out = remove_env_json(text, key);
    ASSERT_TRUE(out.ok()) << text;
    EXPECT_EQ(*out, expected) << text;
  }
}

// Parsing a deep document into ordered_json recurses (a growing object copies its members),
// so depth is refused up front, with the position where the limit was passed.
TEST(EnvJson, RefusesDocumentsNestedTooDeeply) {
  // The value of "s" holds brackets inside a string, so the depth count must skip strings. The
  // nesting sits under "a", before "b".
  auto nested = [](std::size_t depth) {
    return "{\"s\": \"[[{\", \"a\": " + std::string(depth, '[') + std::string(depth, ']') + ", \"b\": 1}";
  };
  // The outer brace plus kMaxJsonDepth - 1 brackets stay within the limit, and "b" can still be
  // set.
  auto within = set_env_json(nested(kMaxJsonDepth - 1), "b", "2");
  ASSERT_TRUE(within.ok()) << within.error().message;
  EXPECT_NE(within->find("\"b\": 2"), std::string::npos);

  // A document just over the limit and one far over it give the same message, pointing at the
  // first bracket past the limit.
  for (std::size_t depth : {kMaxJsonDepth, std::size_t{200000}}) {
    std::string text = nested(depth);
    auto parsed = parse_env_json(text);
    auto set = set_env_json(text, "b", "2");
    auto removed = remove_env_json(text, "a");
    ASSERT_FALSE(parsed.ok() || set.ok() || removed.ok());
    // The outer brace and 255 brackets are allowed; the 256th bracket, on column 18 + 256, is not.
    std::string expected = "JSON nesting is too deep at line 1 column " + std::to_string(18 + kMaxJsonDepth);
    for (const auto* error : {&parsed.error(), &set.error(), &removed.error()}) EXPECT_EQ(error->message, expected);
  }
}

}  // namespace
}  // namespace orlesk::env_text
