// Starting Storybook servers, reading their output for the address, and the readiness wait.
#include "infrastructure/docs/storybook_processes.hpp"

#include <array>
#include <memory>
#include <vector>
#include <system_error>
#include <thread>

#include "domain/common/ascii.hpp"
#include "domain/common/utf8.hpp"
#include "domain/url/local_url.hpp"
#include "infrastructure/ports/probe_port.hpp"

namespace orlesk::docs {
namespace {

// Reads one output stream line by line until its end, a read error or a line that is not
// UTF-8, handing each line to `output`. Owns the pipe end; closing it ends the thread.
template <class Sink>
void read_lines(platform::FileHandle stream, Sink& output) {
  std::array<char, 8192> buffer{};
  std::string pending;
  auto handle_line = [&](std::string line) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!is_valid_utf8(line)) return false;
    output.add_line(line);
    return true;
  };
  while (true) {
    auto n = stream.read(buffer);
    if (!n || *n == 0) break;
    pending.append(buffer.data(), *n);
    std::size_t start = 0, lf;
    while ((lf = pending.find('\n', start)) != std::string::npos) {
      if (!handle_line(pending.substr(start, lf - start))) return;
      start = lf + 1;
    }
    pending.erase(0, start);
  }
  if (!pending.empty()) handle_line(std::move(pending));
}

// How long an exited server's readers get to reach the end of its output.
constexpr std::chrono::milliseconds kDrainLimit{1000};

// Asks each server's tree to end, gives them `grace` to go, then ends what is left at once.
void end_servers(std::vector<platform::Process>& servers, std::chrono::milliseconds grace) {
  for (auto& server : servers) server.end_tree(false);
  const auto deadline = std::chrono::steady_clock::now() + grace;
  for (auto& server : servers) {
    while (std::chrono::steady_clock::now() < deadline) {
      auto exited = server.try_wait();
      if (!exited || exited->has_value()) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }
  for (auto& server : servers) {
    server.end_tree(true);
    (void)server.wait();
  }
}

}  // namespace

void StorybookProcesses::Output::add_line(std::string_view line) {
  auto address = url::extract_url(line);
  std::lock_guard lock(mutex);
  if (address) url = std::move(*address);
  tail.append(line).push_back('\n');
  if (tail.size() <= kTailBytes) return;
  // Keep the newest bytes, from a line start when one lies in them, else from a character start.
  std::size_t from = tail.size() - kTailBytes;
  if (std::size_t lf = tail.find('\n', from - 1); lf + 1 < tail.size()) from = lf + 1;
  while (from < tail.size() && (static_cast<unsigned char>(tail[from]) & 0xC0) == 0x80) ++from;
  tail.erase(0, from);
}

void StorybookProcesses::Output::reader_finished() {
  std::lock_guard lock(mutex);
  --open_readers;
  readers_done.notify_all();
}

std::string StorybookProcesses::Output::final_tail(std::chrono::milliseconds limit) {
  std::unique_lock lock(mutex);
  readers_done.wait_for(lock, limit, [&] { return open_readers == 0; });
  return std::string(ascii::trim(tail));
}

std::string storybook_command_line(std::string_view command) {
  if (command.find("--no-open") != std::string_view::npos) return std::string(command);
  if (command.find(" run ") != std::string_view::npos) return std::string(command) + " -- --no-open";
  return std::string(command) + " --no-open";
}

Result<StorybookProcesses::Entry> StorybookProcesses::start(const StorybookRequest& request) {
  platform::ProcessOptions options;
  options.program = "bash";
  options.args = {"-lc", storybook_command_line(request.command)};
  options.cwd = request.folder;
  options.env = {{"BROWSER", "none"}};
  options.own_tree = true;
  options.stdin_mode = platform::Stdio::Inherit;
  options.stdout_mode = platform::Stdio::Pipe;
  options.stderr_mode = platform::Stdio::Pipe;
  auto child = platform::Process::start(options);
  if (!child) return std::move(child).error();

  Entry entry{std::move(child).value(), std::make_shared<Output>()};
  std::array<platform::FileHandle, 2> streams{entry.child.take_stdout(), entry.child.take_stderr()};
  for (auto& stream : streams) {
    {
      std::lock_guard lock(entry.output->mutex);
      ++entry.output->open_readers;
    }
    try {
      std::thread([stream = std::move(stream), output = entry.output]() mutable {
        read_lines(std::move(stream), *output);
        output->reader_finished();
      }).detach();
    } catch (const std::system_error&) {
      // No thread for this stream: its pipe closes and only the port probe tells readiness.
      entry.output->reader_finished();
    }
  }
  return entry;
}

Result<std::string> StorybookProcesses::open(const StorybookRequest& request) {
  const std::string fallback = "http://127.0.0.1:" + std::to_string(request.port);
  if (ports::probe_port(request.port)) return fallback;

  {
    std::lock_guard lock(mutex_);
    auto found = entries_.find(request.project_id);
    bool running = false;
    if (found != entries_.end()) {
      auto exited = found->second.child.try_wait();
      running = exited.ok() && !exited->has_value();
      if (!running) {
        // What the ended server left behind would hold the port the new one needs.
        found->second.child.end_tree(true);
        entries_.erase(found);
      }
    }
    if (!running) {
      auto entry = start(request);
      if (!entry) return std::move(entry).error();
      entries_.insert_or_assign(request.project_id, std::move(entry).value());
    }
  }

  const auto since = std::chrono::steady_clock::now();
  while (true) {
    if (std::chrono::steady_clock::now() - since >= timing_.limit) return make_error("Storybook did not start");
    {
      std::lock_guard lock(mutex_);
      auto found = entries_.find(request.project_id);
      if (found != entries_.end()) {
        std::lock_guard url_lock(found->second.output->mutex);
        if (found->second.output->url) return *found->second.output->url;
      }
    }
    if (ports::probe_port(request.port)) return fallback;
    std::shared_ptr<Output> stopped;
    {
      std::lock_guard lock(mutex_);
      auto found = entries_.find(request.project_id);
      if (found == entries_.end()) return make_error("Storybook was stopped");
      auto exited = found->second.child.try_wait();
      if (exited.ok() && exited->has_value()) {
        found->second.child.end_tree(true);
        stopped = found->second.output;
        entries_.erase(found);
      }
    }
    if (stopped) {
      std::string printed = stopped->final_tail(kDrainLimit);
      std::string message = "Storybook stopped before it was ready";
      return make_error(printed.empty() ? message : message + ": " + printed);
    }
    std::this_thread::sleep_for(timing_.poll);
  }
}

StorybookProcesses::~StorybookProcesses() { end_all(); }

void StorybookProcesses::stop(const std::string& project_id) {
  std::vector<platform::Process> servers;
  {
    std::lock_guard lock(mutex_);
    auto found = entries_.find(project_id);
    if (found == entries_.end()) return;
    servers.push_back(std::move(found->second.child));
    entries_.erase(found);
  }
  auto held = std::make_shared<std::vector<platform::Process>>(std::move(servers));
  try {
    std::thread([held] { end_servers(*held, kStopGrace); }).detach();
  } catch (const std::system_error&) {
    end_servers(*held, std::chrono::milliseconds(0));  // no thread for the grace: ended at once
  }
}

void StorybookProcesses::end_all() noexcept {
  try {
    std::vector<platform::Process> servers;
    {
      std::lock_guard lock(mutex_);
      for (auto& [id, entry] : entries_) servers.push_back(std::move(entry.child));
      entries_.clear();
    }
    end_servers(servers, kStopGrace);
  } catch (...) {
    // Out of memory for the list: what is left is ended by the process watcher.
  }
}

}  // namespace orlesk::docs
