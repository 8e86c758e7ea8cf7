// Dotenv, properties and YAML: reading, setting and removing, as tables of cases.
#include <gtest/gtest.h>

#include "domain/env_text/dotenv.hpp"
#include "domain/env_text/properties.hpp"
#include "domain/env_text/value_text.hpp"
#include "domain/env_text/yaml.hpp"

namespace orlesk::env_text {
namespace {

using Vars = EnvVariables;

// A text and the variables expected from it, in order. Duplicates stay as separate entries.
struct ReadCase {
  const char* text;
  Vars expected;
};

// Lines break only at "\n", and a carriage return just before it is removed. A lone "\r" stays
// inside the line, and a final "\n" ends the last line instead of starting an empty one.
// join_lines writes "\n" after every line, so {"a", ""} gives "a\n\n".
TEST(ValueText, LinesDropCarriageReturnsAndAFinalLineFeedStartsNoLine) {
  EXPECT_TRUE(split_lines("").empty());
  EXPECT_EQ(split_lines("a\r\nb\r\n"), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(split_lines("a\n\nb"), (std::vector<std::string>{"a", "", "b"}));
  EXPECT_EQ(split_lines("\n"), (std::vector<std::string>{""}));
  EXPECT_EQ(split_lines("a\rb\r"), (std::vector<std::string>{"a\rb\r"}));
  EXPECT_EQ(join_lines({}), "");
  EXPECT_EQ(join_lines({"a", ""}), "a\n\n");
}

// An identifier is ASCII only, starting with a letter or underscore. A dotted key is made of
// non-empty parts joined by dots, each starting with a letter or underscore and then allowing
// hyphens, so "a-.b--c" passes while "a.-b" and "a.1b" fail.
TEST(ValueText, KeyShapes) {
  for (const char* key : {"A", "_", "a_1", "DB_URL"}) EXPECT_TRUE(is_identifier(key)) << key;
  for (const char* key : {"", "1A", "A-B", "A.B", "Ä"}) EXPECT_FALSE(is_identifier(key)) << key;
  for (const char* key : {"server.port", "a", "a._b1.c", "context-path", "spring.jpa.open-in-view", "a-.b--c"}) {
    EXPECT_TRUE(is_dotted_key(key)) << key;
  }
  for (const char* key : {"a..b", ".a", "a.", "a.1b", "", "-a", "a.-b", "a.b c", "a/b"}) {
    EXPECT_FALSE(is_dotted_key(key)) << key;
  }
}

// Unescaping is one left-to-right pass: an escaped backslash never starts another escape.
TEST(ValueText, UnquoteUnescapesInOnePass) {
  // In R"("a\\nb")" the "\\" becomes one backslash and the "n" stays plain. Unknown escapes such
  // as "\t" and a lone trailing backslash are kept. Single quotes also unescape \" and \'. A "#"
  // starts a comment only after white space, and a quoted value followed by a comment keeps its
  // quotes, since they no longer enclose the whole text.
  const std::pair<const char*, const char*> cases[] = {
      {R"("C:\\new folder")", R"(C:\new folder)"},
      {R"("a\nb")", "a\nb"},
      {R"("a\\nb")", R"(a\nb)"},
      {R"("say \"hi\"")", R"(say "hi")"},
      {R"('it\'s')", "it's"},
      {R"('x\"y')", R"(x"y)"},
      {R"("a\tb")", R"(a\tb)"},
      {R"("trailing\")", R"(trailing\)"},
      {R"("\\\\")", R"(\\)"},
      {R"("")", ""},
      {R"(")", R"(")"},
      {"'it''s'", "it''s"},
      {"'quoted' # note", "'quoted'"},
      {"a#b", "a#b"},
      {"a #b", "a"},
      {"a  # b", "a"},
      {"\"a\" # c", "\"a\""},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(unquote_value(text), expected) << text;
}

// The line form quotes empty values, inner or edge white space, "=", "#", quotes, and backslashes
// only when quoting is needed anyway, which is why "C:\dir" stays bare. The YAML form quotes on
// ":" and on any backslash, but quotes white space only at the ends.
TEST(ValueText, Quoting) {
  const std::tuple<const char*, const char*, const char*> cases[] = {
      // value, dotenv/properties, YAML
      {"plain", "plain", "plain"},
      {"", R"("")", R"("")"},
      {"two words", R"("two words")", "two words"},
      {" lead", R"(" lead")", R"(" lead")"},
      {"a=b", R"("a=b")", "a=b"},
      {"a:b", "a:b", R"("a:b")"},
      {"a#b", R"("a#b")", R"("a#b")"},
      {"it's", R"("it's")", R"("it's")"},
      {R"(say "x")", R"("say \"x\"")", R"("say \"x\"")"},
      {R"(C:\new folder)", R"("C:\\new folder")", R"("C:\\new folder")"},
      {R"(C:\dir)", R"(C:\dir)", R"("C:\\dir")"},
      // Mended: bare, white space at either end would be trimmed away on reading, and a bare
      // ">" or "|" would open a YAML block.
      {"tab\t", "\"tab\t\"", "\"tab\t\""},
      {">", ">", R"(">")"},
      {"|", "|", R"("|")"},
  };
  for (const auto& [value, line, yaml] : cases) {
    EXPECT_EQ(quote_line_value(value), line) << value;
    EXPECT_EQ(quote_yaml_value(value), yaml) << value;
  }
}

// The "export " prefix and the spaces around "=" are dropped, and the value is split at the first
// "=". Lines with an invalid key or with no "=" are skipped, as are comment lines. "exportA" and
// "export" are read as keys, since the prefix needs a following space.
TEST(Dotenv, Reading) {
  const ReadCase cases[] = {
      {"  export DB_URL = \"postgres://h/db?a=1&b=2\"\n", {{"DB_URL", "postgres://h/db?a=1&b=2"}}},
      {"export DB_URL=\"a=b\" # note\n", {{"DB_URL", "\"a=b\""}}},
      {"KEY='it''s'\n", {{"KEY", "it''s"}}},
      {"KEY='quoted' # note\n", {{"KEY", "'quoted'"}}},
      {"KEY=a#b\nK2=a #b\n", {{"KEY", "a#b"}, {"K2", "a"}}},
      {"1KEY=x\nKEY.NAME=x\n=x\nKEY\n# C=1\n\n", {}},
      {"A=b=c", {{"A", "b=c"}}},
      {"A=\r\nB= spaced \r\n", {{"A", ""}, {"B", "spaced"}}},
      {"A=1\nA=2\n", {{"A", "1"}, {"A", "2"}}},
      {"exportA=1\nexport=2\n", {{"exportA", "1"}, {"export", "2"}}},
      {"PATH=\"C:\\\\new folder\"\n", {{"PATH", "C:\\new folder"}}},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_dotenv(c.text), c.expected) << c.text;
}

struct SetCase {
  const char* text;
  const char* key;
  const char* value;
  const char* expected;
};

// Every line holding the key is rewritten, keeping an export prefix but losing indentation,
// padding and any trailing comment. Line ends become "\n", and a missing key is appended with a
// final "\n".
TEST(Dotenv, Setting) {
  const SetCase cases[] = {
      {"", "API_URL", "http://x", "API_URL=http://x\n"},
      {"  export DB_URL=old # c\n", "DB_URL", "a b", "export DB_URL=\"a b\"\n"},
      {"A=1\r\n# keep\r\nA=2", "A", "3", "A=3\n# keep\nA=3\n"},
      {"A=1\nB=2", "C", "", "A=1\nB=2\nC=\"\"\n"},
      {"  B = 2  \n", "B", "x", "B=x\n"},
      {"export A=1\nA=2\n", "A", "v", "export A=v\nA=v\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(set_dotenv(c.text, c.key, c.value), c.expected) << c.text;
}

// A null expected value means the removal must fail.
struct RemoveCase {
  const char* text;
  const char* key;
  const char* expected;  // nullptr: "Variable not found"
};

// The remove argument is any callable taking text and key, so the three formats share this loop.
template <class Remove>
void check_removals(Remove remove, std::initializer_list<RemoveCase> cases) {
  for (const auto& c : cases) {
    auto result = remove(c.text, c.key);
    if (c.expected == nullptr) {
      ASSERT_FALSE(result.ok()) << c.text;
      EXPECT_EQ(result.error().message, "Variable not found");
    } else {
      ASSERT_TRUE(result.ok()) << c.text << ": " << result.error().message;
      EXPECT_EQ(*result, c.expected) << c.text;
    }
  }
}

// Every line of the key goes, including export lines, and CRLF ends become "\n". A key that
// appears only in a comment counts as absent.
TEST(Dotenv, Removing) {
  check_removals(remove_dotenv, {
                                    {"A=1\n", "A", ""},
                                    {"A=1\r\n# c\r\nB=2\r\nA=3", "A", "# c\nB=2\n"},
                                    {"export A=1\n", "A", ""},
                                    {"A=1\n", "B", nullptr},
                                    {"", "A", nullptr},
                                    {"# A=1\n", "A", nullptr},
                                });
}

// Whichever of ":" or "=" comes first separates the key from the value, so "a: b=c" keeps "b=c". A
// space-separated pair, a key that is not dotted, and "#" or "!" lines are not read. Double quotes
// are removed.
TEST(Properties, Reading) {
  const ReadCase cases[] = {
      {"server.port: 8080\n", {{"server.port", "8080"}}},
      {"spring.datasource.url: jdbc:h2:mem:db?x=1\n", {{"spring.datasource.url", "jdbc:h2:mem:db?x=1"}}},
      {"a: b=c\n", {{"a", "b=c"}}},
      {"a = b:c\n", {{"a", "b:c"}}},
      {"# c\n! c\ncontext-path=/api\nkey value\n-a=1\n", {{"context-path", "/api"}}},
      {"  app.name = \"My App\" \n", {{"app.name", "My App"}}},
      {"a=x:y\n", {{"a", "x:y"}}},
      {"a.b:\n", {{"a.b", ""}}},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_properties(c.text), c.expected) << c.text;
}

// A replaced line keeps its own separator. A value holding "=" is quoted even on a ":" line, while
// a value holding ":" stays bare. New keys are appended with "=".
TEST(Properties, Setting) {
  const SetCase cases[] = {
      {"server.port: 8080\n", "server.port", "9090", "server.port: 9090\n"},
      {"server.port=8080\r\n", "server.port", "9090", "server.port=9090\n"},
      // The line keeps its separator: a ":" line whose value holds "=" stays a ":" line.
      {"spring.datasource.url: jdbc:h2:mem:db?x=1\n", "spring.datasource.url", "jdbc:h2:mem:db?x=2",
       "spring.datasource.url: \"jdbc:h2:mem:db?x=2\"\n"},
      {"# top\n", "app.name", "My App", "# top\napp.name=\"My App\"\n"},
      {"a: x\n", "a", "a=b", "a: \"a=b\"\n"},
      {"a: x\n", "a", "b:c", "a: b:c\n"},
      {"spring.jpa.open-in-view=true\n# x\n", "spring.jpa.open-in-view", "false", "spring.jpa.open-in-view=false\n# x\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(set_properties(c.text, c.key, c.value), c.expected) << c.text;
}

// "-a" and "!a" are never read as variables, so removing them reports not found.
TEST(Properties, Removing) {
  check_removals(remove_properties, {
                                        {"a=1\nb: 2\n", "b", "a=1\n"},
                                        {"a=1\r\na=2\r\n", "a", ""},
                                        {"my-key=1\nb=2\n", "my-key", "b=2\n"},
                                        {"-a=1\n", "-a", nullptr},
                                        {"!a=1\n", "a", nullptr},
                                    });
}

// A two-child block reused by several tables below.
constexpr const char* kServer = "server:\n  port: 8080\n  address: 0.0.0.0\n";

// Keys are joined by space indentation. A value of ">" or "|" opens no block, so the lines under
// it are read as children. List items are skipped. An invalid key adds no part, so "c" under "bad
// key" becomes "a.c". A tab-indented line counts as top level.
TEST(Yaml, Reading) {
  const ReadCase cases[] = {
      {kServer, {{"server.port", "8080"}, {"server.address", "0.0.0.0"}}},
      {"a:\n  b:\n    c: 1 # note\n  d: \"x: y\"\ne: 'q'\n", {{"a.b.c", "1"}, {"a.d", "x: y"}, {"e", "q"}}},
      {"key: |\n  inner: x\n  text line\n", {{"key.inner", "x"}}},
      {"list:\n  - name: x\n  after: y\n", {{"list.after", "y"}}},
      {"---\n# c\nspring.profiles.active: dev\n", {{"spring.profiles.active", "dev"}}},
      {"a:\n  bad key:\n    c: 1\n", {{"a.c", "1"}}},
      {"server:\n  servlet:\n    context-path: /api\n", {{"server.servlet.context-path", "/api"}}},
      {"a:\n\tb: 1\n", {{"b", "1"}}},
      {"a: >\n  b: 1\nc: 2\n", {{"a.b", "1"}, {"c", "2"}}},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_yaml(c.text), c.expected) << c.text;
}

// A replaced line keeps its indent width, and CR ends become "\n". A missing child is added after
// its parent block at the sibling indent. If a middle parent is missing, a whole new top-level
// block is appended, repeating "server:". An append leaves existing CRs alone.
TEST(Yaml, Setting) {
  const SetCase cases[] = {
      {kServer, "server.port", "9090", "server:\n  port: 9090\n  address: 0.0.0.0\n"},
      {"a:\n    b: old # c\n", "a.b", "a:b", "a:\n    b: \"a:b\"\n"},
      {kServer, "server.timeout", "30s", "server:\n  port: 8080\n  address: 0.0.0.0\n  timeout: 30s\n"},
      {kServer, "server.ssl.enabled", "true",
       "server:\n  port: 8080\n  address: 0.0.0.0\nserver:\n  ssl:\n    enabled: true\n"},
      {"a: 1", "b", "word", "a: 1\nb: word\n"},
      {"spring:\n  jpa:\n    open-in-view: true\n", "spring.jpa.open-in-view", "false",
       "spring:\n  jpa:\n    open-in-view: false\n"},
      {"", "a.b.c", "v", "a:\n  b:\n    c: v\n"},
      {"a:\n  x:\n    y: 1\n", "a.b.c", "v", "a:\n  x:\n    y: 1\na:\n  b:\n    c: v\n"},
      {"a: 1\r\nb: 2\r\n", "a", "3", "a: 3\nb: 2\n"},
      // Appending keeps the text as it is, carriage returns included.
      {"a: 1\r\n", "c", "3", "a: 1\r\nc: 3\n"},
      // Mended: the sibling's own key carries part of the parent path; so does the new line.
      {"server:\n  ssl.enabled: true\n", "server.ssl.port", "8443", "server:\n  ssl.enabled: true\n  ssl.port: 8443\n"},
  };
  for (const auto& c : cases) {
    auto result = set_yaml(c.text, c.key, c.value);
    ASSERT_TRUE(result.ok()) << c.text;
    EXPECT_EQ(*result, c.expected) << c.text;
  }
}

// The loop builds a key of exactly kMaxYamlKeyParts parts, which is accepted. One part more is
// refused.
TEST(Yaml, RefusesKeysNestedBeyondTheLimit) {
  std::string key = "a";
  for (std::size_t i = 1; i < kMaxYamlKeyParts; ++i) key += ".a";
  EXPECT_TRUE(set_yaml("", key, "v").ok());
  auto result = set_yaml("", key + ".a", "v");
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error().message, "Invalid variable name");
}

// Removing a leaf leaves its parent line, even when it is empty. Of the duplicates here only the
// first goes. A key that names a block rather than a value counts as not found.
TEST(Yaml, Removing) {
  check_removals(remove_yaml, {
                                  {kServer, "server.port", "server:\n  address: 0.0.0.0\n"},
                                  {"a:\n  b: 1\n", "a.b", "a:\n"},
                                  {"a:\n  b-c: 1\n  d: 2\n", "a.b-c", "a:\n  d: 2\n"},
                                  {"a: 1\na: 2\n", "a", "a: 2\n"},
                                  {kServer, "server", nullptr},
                                  {"", "a", nullptr},
                              });
}

}  // namespace
}  // namespace orlesk::env_text
