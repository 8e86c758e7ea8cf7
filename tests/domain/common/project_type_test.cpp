// The project type names that cross the wire: exact, case-sensitive.
#include "domain/common/project_type.hpp"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace orlesk {
namespace {

using T = ProjectType;

// Each listed name must parse to its type, and each near-miss spelling must be refused, so the
// check covers both directions of the name table.
TEST(ProjectTypeNames, ExactNamesOnly) {
  const std::pair<const char*, T> names[] = {{"Angular", T::kAngular}, {"Flutter", T::kFlutter},
                                              {"SpringBoot", T::kSpringBoot}, {"Java", T::kJava},
                                              {"Rust", T::kRust}, {"Go", T::kGo},
                                              {"Node", T::kNode}, {"Unknown", T::kUnknown}};
  for (const auto& [name, type] : names) {
    auto parsed = parse_project_type(name);
    ASSERT_TRUE(parsed.ok()) << name;
    EXPECT_EQ(*parsed, type);
  }
  // Lower case, a trailing space, an empty name and a spaced form all fail, and the error message
  // is "Unknown project type " followed by the input exactly as given.
  for (const char* name : {"springboot", "node ", "", "Spring Boot"}) {
    auto parsed = parse_project_type(name);
    ASSERT_FALSE(parsed.ok()) << name;
    EXPECT_EQ(parsed.error().message, std::string("Unknown project type ") + name);
  }
}

}  // namespace
}  // namespace orlesk
