// The Gradle settings reader: include forms, continuation lines, comments and refused paths.
#include "domain/discovery_rules/gradle_settings.hpp"

#include <gtest/gtest.h>

namespace orlesk::discovery_rules {
namespace {

using Paths = std::vector<std::string>;

// One row of the table. The field what labels the row in failure output. The field settings is the
// whole settings text. The field expected is the module list in order, with the leading colon
// dropped and the inner colons turned into slashes, so ':lib:core' becomes "lib/core".
struct Case {
  const char* what;
  const char* settings;
  Paths expected;
};

// The fixture is parameterised so that each Case runs and reports as its own test instance.
class GradleSettingsTest : public ::testing::TestWithParam<Case> {};

// The reader is given the settings text itself rather than a file, so each row can state the input
// inline.
TEST_P(GradleSettingsTest, ReadsModulePaths) {
  EXPECT_EQ(read_gradle_module_paths(GetParam().settings), GetParam().expected) << GetParam().what;
}

// A continuation keeps going after a trailing comma, through blank lines, or until an open call is
// balanced. Inside a continuation any quoted name is taken, so 'x' after includeBuild counts there
// even though includeBuild on its own line contributes nothing. Duplicates are kept only once,
// whether written ':a' or 'a'. Paths that climb with "..", start with a slash or backslash, or
// name a drive are dropped, while the rest of the line still counts. 'C:app' is kept as "C/app".
INSTANTIATE_TEST_SUITE_P(
    Cases, GradleSettingsTest,
    ::testing::Values(
        Case{"colon paths", "rootProject.name = 'x'\ninclude ':app', ':lib:core'\n", {"app", "lib/core"}},
        Case{"kotlin call, double quotes", "include(\":app\")\ninclude(\"web\")", {"app", "web"}},
        Case{"multi-line call", "include(\n  ':a',\n  \":b\",\n  ':c:d'\n)\ninclude 'e'\n", {"a", "b", "c/d", "e"}},
        Case{"continuation by trailing comma", "include ':a',\n  ':b',\n  ':c'\nfoo ':not'\n", {"a", "b", "c"}},
        Case{"blank lines keep the continuation", "include(\n\n  ':a',\n\n  ':b'\n)", {"a", "b"}},
        Case{"CRLF line ends", "include ':a',\r\n  ':b'\r\n", {"a", "b"}},
        Case{"commented-out include", "// include ':gone'\ninclude ':kept' // ':also-gone'\n", {"kept"}},
        Case{"// inside a quoted name cuts the line", "include 'a//b', 'c'\n", {"a"}},
        Case{"includeBuild and includeFlat contribute nothing", "includeBuild '../other'\nincludeFlat 'sibling'\n", {}},
        Case{"includeBuild inside a continuation is taken", "include(\n  includeBuild 'x',\n)", {"x"}},
        Case{"other statements are not read", "rootProject.name = 'root'\nproject(':a').projectDir = 'b'\n", {}},
        Case{"duplicates listed once", "include ':a', 'a'\ninclude ':a'\n", {"a"}},
        Case{"only colons", "include ':', '::'\n", {}},
        Case{"parent folders refused", "include '..', '../x', 'a/../b', ':..:x'\ninclude 'ok'", {"ok"}},
        Case{"absolute paths refused", "include '/etc', '\\\\server\\share', '\\x'\ninclude 'ok'", {"ok"}},
        Case{"drives refused", "include 'C:/x', 'c:\\x', 'C:', ':C:'\ninclude 'ok'", {"ok"}},
        Case{"a single-letter project with a sub-project stays", "include 'C:app'", {"C/app"}},
        Case{"unterminated quote runs to the line end", "include ':a', ':b", {"a", "b"}},
        Case{"balanced call ends the statement", "include(':a')\n':b'\n", {"a"}},
        Case{"empty text", "", {}}));

}  // namespace
}  // namespace orlesk::discovery_rules
