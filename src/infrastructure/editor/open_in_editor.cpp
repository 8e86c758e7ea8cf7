// Starting the editor and watching its first seconds.
#include "infrastructure/editor/open_in_editor.hpp"

#include <filesystem>
#include <system_error>
#include <thread>

#include "domain/common/white_space.hpp"
#include "platform/editor_launch.hpp"
#include "platform/paths.hpp"
#include "platform/process.hpp"

namespace orlesk::editor {
namespace {

std::string_view first_word(std::string_view s) {
  for (std::size_t i = 0; i < s.size(); ++i)
    if (white_space_at(s.substr(i))) return s.substr(0, i);
  return s;
}

}  // namespace

Status open_in_editor(std::string_view folder, std::string_view command, const EditorWatch& watch) {
  std::error_code ec;
  if (!std::filesystem::is_directory(platform::path_from_utf8(folder), ec) || ec)
    return make_error(std::string(folder) + " is not a folder");
  const std::string_view trimmed = trim_white_space(command);
  if (trimmed.empty()) return make_error("Set an editor command in Settings");
  const std::string name(first_word(trimmed));

  auto process = platform::Process::start(platform::editor_process_options(trimmed, folder));
  if (!process) return make_error("Could not start the editor: " + process.error().message, process.error().os_code);

  const auto started = std::chrono::steady_clock::now();
  while (std::chrono::steady_clock::now() - started < watch.grace) {
    auto exited = process->try_wait();
    if (!exited) return std::move(exited).error();
    if (!exited->has_value()) {
      std::this_thread::sleep_for(watch.poll);
      continue;
    }
    const int code = **exited;
    if (code == 0) return {};
    if (code == 127 || code == 9009)
      return make_error("Could not find `" + name + "`. Check the editor command in Settings.");
    return make_error("`" + name + "` exited with code " + std::to_string(code));
  }
  // Still running: the editor goes on by itself; its own thread reaps it when it ends.
  try {
    std::thread([child = std::move(process).value()]() mutable { (void)child.wait(); }).detach();
  } catch (const std::system_error&) {
    // No thread to spare: the process still runs, it just is not waited for.
  }
  return {};
}

}  // namespace orlesk::editor
