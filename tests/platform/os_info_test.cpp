// The rule that turns a version program's output into one line.
#include "platform/os_info.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>

namespace orlesk::platform {
namespace {

TEST(FirstOutputLine, TakesTheFirstLineThatIsNotBlank) {
  const std::pair<std::string, std::optional<std::string>> cases[] = {
      // What `ver` prints on Windows: a blank line first.
      {"\r\nMicrosoft Windows [Version 10.0.19045]\r\n", "Microsoft Windows [Version 10.0.19045]"},
      {"\n \t\nsecond\nthird", "second"},
      {"\r\n  \n\r\n", std::nullopt},
      {"", std::nullopt},
      {"Microsoft Windows [Version 10.0.19045]\r\n", "Microsoft Windows [Version 10.0.19045]"},
      {"  spaced  \t", "spaced"},
      {"a\r\rb\nc", "a\r\rb"},  // only the carriage return just before the line feed goes
      {"bad \xff byte\n", "bad \xEF\xBF\xBD byte"},
  };
  for (const auto& [output, expected] : cases) EXPECT_EQ(first_output_line(output), expected) << output;
}

}  // namespace
}  // namespace orlesk::platform
