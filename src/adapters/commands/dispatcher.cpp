#include "adapters/commands/dispatcher.hpp"

#include <exception>
#include <future>

#include <boost/asio/post.hpp>

namespace orlesk::commands {

Dispatcher::Dispatcher(app::AppState& state, host::AppHandle& handle, std::size_t pool_threads)
    : state_(state),
      handle_(handle),
      table_(make_command_table()),
      pool_(pool_threads),
      serial_(boost::asio::make_strand(pool_.get_executor())) {}

Dispatcher::~Dispatcher() {
  // Task commands are not cancellable; nothing waits for a task that never ends (for example
  // a Storybook readiness loop) beyond the pool's own join.
  pool_.stop();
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
  if (command.execution == Execution::kInline) {
    boost::asio::post(serial_, std::move(work));
  } else {
    boost::asio::post(pool_, std::move(work));
  }
}

Answer Dispatcher::call(std::string name, Json args) {
  std::promise<Answer> promise;
  auto future = promise.get_future();
  dispatch(std::move(name), std::move(args), [&promise](Answer answer) { promise.set_value(std::move(answer)); });
  return future.get();
}

}  // namespace orlesk::commands
