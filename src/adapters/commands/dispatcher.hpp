// The command dispatcher: a table from command name to handler. A host hands it
// (name, JSON arguments) and gets back exactly one Answer, through a callback.
//
// Inline commands run one at a time on a serial executor (a strand); task commands run on
// the shared thread pool, several at once. The dispatcher knows nothing of the transport.
#pragma once

#include <functional>
#include <map>
#include <string>

#include <boost/asio/strand.hpp>
#include <boost/asio/thread_pool.hpp>

#include "adapters/commands/args.hpp"
#include "app/app_state.hpp"
#include "domain/common/json.hpp"
#include "domain/common/result.hpp"
#include "infrastructure/host/app_handle.hpp"

namespace orlesk::commands {

// The one answer of a call: a JSON result or an error text.
struct Answer {
  bool ok = false;
  std::string json;   // when ok: the result, serialised
  std::string error;  // when not ok
};

struct Context {
  app::AppState& state;
  host::AppHandle& handle;
};

enum class Execution { kInline, kTask };

// A handler reads its arguments (throwing ArgumentError) and answers its result or error.
// It may throw anything: the dispatcher turns every exception into the error string.
using Handler = std::function<Result<Json>(Context&, const Args&)>;

struct Command {
  Execution execution = Execution::kInline;
  Handler handler;
};

using CommandTable = std::map<std::string, Command, std::less<>>;

// The full table of the 21 commands (defined in commands.cpp from the family files).
CommandTable make_command_table();

class Dispatcher {
 public:
  using Reply = std::function<void(Answer)>;

  Dispatcher(app::AppState& state, host::AppHandle& handle, std::size_t pool_threads = 16);
  ~Dispatcher();
  Dispatcher(const Dispatcher&) = delete;
  Dispatcher& operator=(const Dispatcher&) = delete;

  // Thread-safe. `reply` is called exactly once: on a pool thread for a known command (after
  // dispatch has returned), or at once, on the calling thread, for an unknown name.
  void dispatch(std::string name, Json args, Reply reply);
  // Dispatches and waits for the answer (for the command line and tests).
  Answer call(std::string name, Json args);

  bool has(std::string_view name) const { return table_.find(name) != table_.end(); }

  // Waits until every call taken has been answered; calls taken meanwhile are waited for too.
  // A task that never ends keeps it waiting: the program's forced exit bounds that. Not from a
  // command.
  void drain() noexcept { pool_.join(); }

 private:
  Answer run(const std::string& name, const Command& command, const Json& args);

  app::AppState& state_;
  host::AppHandle& handle_;
  CommandTable table_;
  boost::asio::thread_pool pool_;
  boost::asio::strand<boost::asio::thread_pool::executor_type> serial_;
};

}  // namespace orlesk::commands
