// The command dispatcher: a table from command name to handler. A host hands it
// (name, JSON arguments) and gets back exactly one Answer, through a callback.
//
// Each command runs in one of four lanes (Execution), so that what a user feels at once
// (typing, Start, Stop, resize) never waits behind slow reads: the terminal lane has a thread
// of its own; slow work (git reads, scans) runs a few at once on the shared pool, background
// refreshes in the same places but after any slow call that waits; other quick
// commands run one at a time on a strand of the pool; tasks that wait on programs or ports run
// on the pool, several at once. The dispatcher knows nothing of the transport.
#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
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

enum class Execution {
  kInline,    // one at a time, in the order taken (quick file work)
  kTerminal,  // one at a time, in the order taken, on the terminal lane's own thread
  kSlow,        // at most slow_limit at once, in the order taken (git reads, scans)
  kBackground,  // in the slow lane, taken only when no slow call waits (refreshes nobody waits on)
  kTask,        // on the shared pool, as many at once as it has threads
};

// A handler reads its arguments (throwing ArgumentError) and answers its result or error.
// It may throw anything: the dispatcher turns every exception into the error string.
using Handler = std::function<Result<Json>(Context&, const Args&)>;

struct Command {
  Execution execution = Execution::kInline;
  Handler handler;
};

using CommandTable = std::map<std::string, Command, std::less<>>;

// The full table of commands (defined in commands.cpp from the family files).
CommandTable make_command_table();

class Dispatcher {
 public:
  using Reply = std::function<void(Answer)>;

  // `slow_limit`: slow commands running at once (0: a few, from the number of cores).
  Dispatcher(app::AppState& state, host::AppHandle& handle, std::size_t pool_threads = 16, std::size_t slow_limit = 0);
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
  void drain() noexcept;

 private:
  // Runs queued work on the pool with at most `limit` of it at once, in the order posted;
  // background work only when no other work waits.
  class BoundedLane {
   public:
    BoundedLane(boost::asio::thread_pool& pool, std::size_t limit) : pool_(pool), limit_(limit) {}
    void post(std::function<void()> work, bool background = false);

   private:
    void run_queued();

    boost::asio::thread_pool& pool_;
    const std::size_t limit_;
    std::mutex mutex_;
    std::deque<std::function<void()>> queue_;       // guarded by mutex_
    std::deque<std::function<void()>> background_;  // guarded by mutex_
    std::size_t running_ = 0;                        // guarded by mutex_
  };

  Answer run(const std::string& name, const Command& command, const Json& args);

  app::AppState& state_;
  host::AppHandle& handle_;
  CommandTable table_;
  boost::asio::thread_pool pool_;
  boost::asio::strand<boost::asio::thread_pool::executor_type> serial_;
  BoundedLane slow_;
  // Last: its thread is joined first, while everything it may use still stands.
  boost::asio::thread_pool terminal_{1};
};

}  // namespace orlesk::commands
