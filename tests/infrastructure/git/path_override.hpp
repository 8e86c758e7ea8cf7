// Replaces PATH for the life of the object (tests only; no other thread may read PATH meanwhile).
#pragma once

#include <cstdlib>
#include <optional>
#include <string>

namespace orlesk::git::testing {

class PathOverride {
 public:
  explicit PathOverride(const std::string& value) {
    if (const char* old = std::getenv("PATH")) saved_ = old;
    ::setenv("PATH", value.c_str(), 1);
  }
  ~PathOverride() {
    if (saved_) ::setenv("PATH", saved_->c_str(), 1);
    else ::unsetenv("PATH");
  }
  PathOverride(const PathOverride&) = delete;
  PathOverride& operator=(const PathOverride&) = delete;

 private:
  std::optional<std::string> saved_;
};

}  // namespace orlesk::git::testing
