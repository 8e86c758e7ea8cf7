// The branch-name rule as one table of accepted and rejected names.
#include <gtest/gtest.h>

#include <string>

#include "domain/git_rules/branch_name.hpp"

namespace orlesk::git_rules {
namespace {

TEST(BranchName, AcceptsAndRejects) {
  struct Case {
    std::string name;
    bool valid;
  };
  const Case cases[] = {
      // accepted
      {"feature/login", true},
      {"release-1.2", true},
      {"@x", true},
      {"x.lockfile", true},
      {"main", true},
      {"a.b/c_d+e", true},
      {std::string(255, 'a'), true},
      {"fix/\xC3\xBC" "berall", true},  // ü
      {"\xE6\x97\xA5\xE6\x9C\xAC", true},  // CJK letters
      {"a@b", true},
      // rejected
      {"", false},
      {std::string(256, 'a'), false},
      {"-x", false},
      {"/x", false},
      {"x/", false},
      {"x.", false},
      {"a..b", false},
      {"a@{b", false},
      {"a//b", false},
      {"a\\b", false},
      {"a b", false},
      {"a\tb", false},
      {"a:b", false},
      {"a~b", false},
      {"a^b", false},
      {"a?b", false},
      {"a*b", false},
      {"a[b", false},
      {"feature/.hidden", false},
      {".hidden", false},
      {"x.lock", false},
      {"feature/x.lock/y", false},
      {"a/@/b", false},
      {"@", false},
      {"a/./b", false},
      {".x/../", false},
      {std::string("a\0b", 3), false},
      {"a\x7F" "b", false},
      {"a\xC2\x85" "b", false},      // U+0085, a control character
      {"a\xC2\xA0" "b", false},      // no-break space
      {"a\xE1\x9A\x80" "b", false},  // U+1680
      {"a\xE2\x80\x83" "b", false},  // U+2003
      {"a\xE2\x80\xA8" "b", false},  // U+2028
      {"a\xE2\x80\xAF" "b", false},  // U+202F
      {"a\xE3\x80\x80" "b", false},  // U+3000
      {"a\xFF" "b", false},          // not UTF-8
      {"a\xC0\xAF" "b", false},      // overlong "/"
  };
  // The message shows the byte count because many names differ only in invisible or multi-byte
  // characters that print alike.
  for (const auto& c : cases) {
    EXPECT_EQ(is_valid_branch_name(c.name), c.valid) << "\"" << c.name << "\" (" << c.name.size() << " bytes)";
  }
}

}  // namespace
}  // namespace orlesk::git_rules
