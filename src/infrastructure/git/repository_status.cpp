#include "infrastructure/git/repository_status.hpp"

namespace orlesk::git {

struct StatusCache::Impl {};
StatusCache::StatusCache() : impl_(std::make_unique<Impl>()) {}
StatusCache::~StatusCache() = default;

RepositoryStatus read_repository_status(const std::string&) { return {}; }
RepositoryStatus read_repository_status(const std::string& path, StatusCache&) { return read_repository_status(path); }

}  // namespace orlesk::git
