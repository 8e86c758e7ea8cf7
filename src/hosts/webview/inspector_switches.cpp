// Clearing WebKit's inspector switches from the environment.
#include "hosts/webview/inspector_switches.hpp"

#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

extern char** environ;

namespace orlesk::webview {

void clear_inspector_switches() {
  constexpr std::string_view kPrefix = "WEBKIT_INSPECTOR_";
  std::vector<std::string> names;  // collected first: unsetenv changes environ under the loop
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
    std::string_view text = *entry;
    if (text.starts_with(kPrefix)) names.emplace_back(text.substr(0, text.find('=')));
  }
  for (const auto& name : names) ::unsetenv(name.c_str());
}

}  // namespace orlesk::webview
