// Starting the editor and watching its first seconds.
#include "infrastructure/editor/open_in_editor.hpp"

#include <filesystem>
#include <system_error>
#include <thread>

#include "platform/editor_launch.hpp"
#include "platform/process.hpp"

namespace orlesk::editor {
namespace {

// Unicode White_Space, at the given byte position of UTF-8 text: its length in bytes, or 0.
std::size_t space_length(std::string_view s, std::size_t i) {
  auto b = static_cast<unsigned char>(s[i]);
  if ((b >= 0x09 && b <= 0x0D) || b == 0x20) return 1;
  auto starts = [&](std::string_view seq) { return s.substr(i, seq.size()) == seq; };
  if (starts("\xC2\x85") || starts("\xC2\xA0")) return 2;
  if (starts("\xE1\x9A\x80") || starts("\xE2\x80\xA8") || starts("\xE2\x80\xA9") || starts("\xE2\x80\xAF") ||
      starts("\xE2\x81\x9F") || starts("\xE3\x80\x80"))
    return 3;
  if (starts("\xE2\x80") && i + 2 < s.size()) {
    auto c = static_cast<unsigned char>(s[i + 2]);
    if (c >= 0x80 && c <= 0x8A) return 3;  // U+2000..U+200A
  }
  return 0;
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && space_length(s, 0)) s.remove_prefix(space_length(s, 0));
  while (!s.empty()) {
    // Find the last code point's start and test it.
    std::size_t start = s.size() - 1;
    while (start > 0 && (static_cast<unsigned char>(s[start]) & 0xC0) == 0x80) --start;
    std::size_t len = space_length(s, start);
    if (len == 0 || start + len != s.size()) break;
    s.remove_suffix(len);
  }
  return s;
}

std::string_view first_word(std::string_view s) {
  for (std::size_t i = 0; i < s.size(); ++i)
    if (space_length(s, i)) return s.substr(0, i);
  return s;
}

}  // namespace

Status open_in_editor(std::string_view folder, std::string_view command, const EditorWatch& watch) {
  std::error_code ec;
  if (!std::filesystem::is_directory(std::filesystem::u8path(folder), ec) || ec)
    return make_error(std::string(folder) + " is not a folder");
  const std::string_view trimmed = trim(command);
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
