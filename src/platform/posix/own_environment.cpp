// POSIX: variables set for this process only.
#include "platform/own_environment.hpp"

#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

namespace orlesk::platform {

namespace {

// Guards only the list of names, not the environment itself.
std::mutex names_mutex;
std::vector<std::string>& own_names() {
  static std::vector<std::string> names;  // guarded by names_mutex
  return names;
}

}  // namespace

bool set_for_this_process(const char* name, const char* value) {
  // Sets nothing when the name is already present, even with an empty value. A recorded name is
  // later left out of children's environments by make_exec_plan.
  if (std::getenv(name) != nullptr || ::setenv(name, value, 0) != 0) return false;
  std::lock_guard lock(names_mutex);
  own_names().emplace_back(name);
  return true;
}

bool is_own_variable(std::string_view name) {
  std::lock_guard lock(names_mutex);
  for (const auto& own : own_names()) {
    if (own == name) return true;
  }
  return false;
}

}  // namespace orlesk::platform
