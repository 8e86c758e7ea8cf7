#include "adapters/commands/dispatcher.hpp"

#include <algorithm>
#include <exception>
#include <future>
#include <thread>

#include <boost/asio/post.hpp>

namespace orlesk::commands {

namespace {

// Slow work is mostly reading the disk and hashing: a little more than one per core, and
// never so much that the pool has no thread left for the other lanes.
std::size_t default_slow_limit(std::size_t pool_threads) {
  const std::size_t cores = std::max(1u, std::thread::hardware_concurrency());
  return std::clamp<std::size_t>(cores, 2, std::max<std::size_t>(2, pool_threads / 2));
}

}  // namespace

void Dispatcher::BoundedLane::post(std::function<void()> work, bool background) {
  {
    std::lock_guard lock(mutex_);
    (background ? background_ : queue_).push_back(std::move(work));
    if (running_ >= limit_) return;  // a runner takes it when it is done with its own
    ++running_;
  }
  boost::asio::post(pool_, [this] { run_queued(); });
}

void Dispatcher::BoundedLane::run_queued() {
  for (;;) {
    std::function<void()> work;
    {
      std::lock_guard lock(mutex_);
      auto& next = queue_.empty() ? background_ : queue_;
      if (next.empty()) {
        --running_;
        return;
      }
      work = std::move(next.front());
      next.pop_front();
    }
    try {
      work();
    } catch (...) {
      // A reply that threw: the lane goes on with the next call.
    }
  }
}

Dispatcher::Dispatcher(app::AppState& state, host::AppHandle& handle, std::size_t pool_threads, std::size_t slow_limit)
    : state_(state),
      handle_(handle),
      table_(make_command_table()),
      pool_(pool_threads),
      serial_(boost::asio::make_strand(pool_.get_executor())),
      slow_(pool_, slow_limit != 0 ? slow_limit : default_slow_limit(pool_threads)) {}

Dispatcher::~Dispatcher() {
  // Task commands are not cancellable; nothing waits for a task that never ends (for example
  // a Storybook readiness loop) beyond the pools' own join.
  terminal_.stop();
  terminal_.join();
  pool_.stop();
  pool_.join();
}

void Dispatcher::drain() noexcept {
  terminal_.join();
  pool_.join();
}

Answer Dispatcher::run(const std::string& name, const Command& command, const Json& args) {
  Answer answer;
  try {
    Context context{state_, handle_};
    Args reader(name, args);
    Result<Json> result = command.handler(context, reader);
    if (result) {
      answer.json = json_text(result.value());
      answer.ok = true;
    } else {
      answer.error = std::move(result).error().message;
    }
  } catch (const std::exception& e) {
    answer.ok = false;
    answer.error = e.what();
  } catch (...) {
    answer.ok = false;
    answer.error = "command " + name + " failed unexpectedly";
  }
  return answer;
}

void Dispatcher::dispatch(std::string name, Json args, Reply reply) {
  auto it = table_.find(name);
  if (it == table_.end()) {
    Answer answer;
    answer.error = "command " + name + " not found";
    reply(std::move(answer));
    return;
  }
  const Command& command = it->second;
  auto work = [this, name = std::move(name), &command, args = std::move(args), reply = std::move(reply)]() {
    reply(run(name, command, args));
  };
  switch (command.execution) {
    case Execution::kInline: boost::asio::post(serial_, std::move(work)); break;
    case Execution::kTerminal: boost::asio::post(terminal_, std::move(work)); break;
    case Execution::kSlow: slow_.post(std::move(work)); break;
    case Execution::kBackground: slow_.post(std::move(work), true); break;
    case Execution::kTask: boost::asio::post(pool_, std::move(work)); break;
  }
}

Answer Dispatcher::call(std::string name, Json args) {
  std::promise<Answer> promise;
  auto future = promise.get_future();
  dispatch(std::move(name), std::move(args), [&promise](Answer answer) { promise.set_value(std::move(answer)); });
  return future.get();
}

}  // namespace orlesk::commands
