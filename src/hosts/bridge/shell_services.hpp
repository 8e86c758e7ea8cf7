// The services the page calls directly under "plugin:" names: the key-value store, the
// opener, the file and folder dialog, and the folder listing behind the page's own picker
// (plugin:fs). They run on their own small pool, never on the I/O thread, because a native
// dialog blocks until the user answers.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include <boost/asio/thread_pool.hpp>

#include "adapters/commands/dispatcher.hpp"
#include "domain/common/json.hpp"
#include "domain/common/result.hpp"
#include "hosts/bridge/key_value_stores.hpp"
#include "platform/file_dialog.hpp"

namespace orlesk::bridge {

struct ShellServicesOptions {
  std::filesystem::path data_dir;  // the store files live here
  // Hands an accepted URL to the system; replaced by tests so no browser starts.
  std::function<Status(const std::string&)> open_url;
  // Shows the file or folder picker and blocks until it is answered; empty: the platform's
  // picker. A window host shows its own, over its window.
  std::function<Result<platform::DialogChoice>(const platform::OpenDialogOptions&)> show_dialog;
};

class ShellServices {
 public:
  using Reply = commands::Dispatcher::Reply;

  explicit ShellServices(ShellServicesOptions options);
  ~ShellServices();  // waits for the calls that are running
  ShellServices(const ShellServices&) = delete;
  ShellServices& operator=(const ShellServices&) = delete;

  // Thread-safe; returns at once. `reply` is called exactly once, on a pool thread.
  void dispatch(std::string name, Json args, Reply reply);
  // Waits until every call taken has been answered (a store write queued at the end is kept).
  void drain() noexcept { pool_.join(); }
  // Runs one call on the calling thread (tests).
  Result<Json> call(std::string_view name, const Json& args);

 private:
  Result<Json> open_url(const commands::Args& args);

  ShellServicesOptions options_;
  KeyValueStores stores_;
  boost::asio::thread_pool pool_;
};

}  // namespace orlesk::bridge
