// Windows: the sessions' and own-tree children's job objects end their processes when this
// process's handles close, also when it is ended abruptly: no watcher is needed.
#include "platform/tree_watcher.hpp"

namespace orlesk::platform {

Status start_tree_watcher() { return {}; }

namespace detail {
void watch_tree(int) noexcept {}
}  // namespace detail

}  // namespace orlesk::platform
