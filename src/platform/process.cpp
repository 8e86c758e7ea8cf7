// What Process is on every platform: its moves, and run_captured(), which reads both outputs
// at once (the second on its own thread) and feeds input from a third, so a child that prints
// a lot on either stream never blocks on a full pipe.
#include "platform/process.hpp"

#include <array>
#include <thread>
#include <utility>

namespace orlesk::platform {

Process::Process(Process&& other) noexcept
    : pid_(std::exchange(other.pid_, -1)),
      process_(std::move(other.process_)),
      job_(std::move(other.job_)),
      own_tree_(other.own_tree_),
      started_(other.started_),
      exit_code_(std::exchange(other.exit_code_, std::nullopt)),
      stdin_(std::move(other.stdin_)),
      stdout_(std::move(other.stdout_)),
      stderr_(std::move(other.stderr_)) {}

Process& Process::operator=(Process&& other) noexcept {
  if (this != &other) {
    pid_ = std::exchange(other.pid_, -1);
    process_ = std::move(other.process_);
    job_ = std::move(other.job_);
    own_tree_ = other.own_tree_;
    started_ = other.started_;
    exit_code_ = std::exchange(other.exit_code_, std::nullopt);
    stdin_ = std::move(other.stdin_);
    stdout_ = std::move(other.stdout_);
    stderr_ = std::move(other.stderr_);
  }
  return *this;
}

namespace {

Status read_all(FileHandle& from, std::string& into) {
  std::array<char, 65536> buffer;
  for (;;) {
    auto n = from.read(buffer);
    if (!n) return std::move(n).error();
    if (*n == 0) return {};
    into.append(buffer.data(), *n);
  }
}

}  // namespace

Result<CapturedOutput> run_captured(ProcessOptions options, std::string_view input) {
  options.stdin_mode = input.empty() ? Stdio::Null : Stdio::Pipe;
  options.stdout_mode = Stdio::Pipe;
  options.stderr_mode = Stdio::Pipe;
  auto started = Process::start(options);
  if (!started) return std::move(started).error();
  Process& process = *started;

  FileHandle in = process.take_stdin();
  FileHandle out = process.take_stdout();
  FileHandle err = process.take_stderr();
  CapturedOutput result;
  Status err_status;
  std::thread err_reader([&] { err_status = read_all(err, result.err); });
  std::thread writer;
  if (in) {
    // A child that stops reading early closes the pipe; that is not an error of ours.
    writer = std::thread([&] {
      (void)in.write_all(input);
      in.close();
    });
  }
  Status out_status = read_all(out, result.out);
  err_reader.join();
  if (writer.joinable()) writer.join();

  auto code = process.wait();
  if (!code) return std::move(code).error();
  if (!out_status) return std::move(out_status).error();
  if (!err_status) return std::move(err_status).error();
  result.exit_code = *code;
  return result;
}

}  // namespace orlesk::platform
