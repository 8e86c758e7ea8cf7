#include "infrastructure/git/repository_status.hpp"

namespace orlesk::git {

class StatusCache {};

RepositoryStatus read_repository_status(const std::string&) { return {}; }
RepositoryStatus read_repository_status(const std::string& path, StatusCache&) { return read_repository_status(path); }

}  // namespace orlesk::git
