#include "infrastructure/git/repository_status.hpp"

namespace orlesk::git {

RepositoryStatus read_repository_status(const std::string&) { return {}; }

}  // namespace orlesk::git
