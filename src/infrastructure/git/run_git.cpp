// run_git on top of the platform's process layer.
#include "infrastructure/git/run_git.hpp"

#include <string_view>

#include "platform/process.hpp"
#include "infrastructure/git/detail/utf8.hpp"

namespace orlesk::git {

namespace {

// UTF-8 decoding with each invalid sequence replaced by U+FFFD.
std::string lossy_utf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  std::size_t i = 0;
  while (i < bytes.size()) {
    const auto c = static_cast<unsigned char>(bytes[i]);
    std::size_t len = c < 0x80 ? 1 : (c >= 0xC2 && c <= 0xDF) ? 2 : (c >= 0xE0 && c <= 0xEF) ? 3 : (c >= 0xF0 && c <= 0xF4) ? 4 : 0;
    // `good` counts the bytes that form a valid start of a sequence: an invalid sequence is
    // replaced by one U+FFFD for that maximal start (at least its first byte).
    std::size_t good = len == 0 ? 0 : 1;
    for (std::size_t k = 1; good == k && k < len && i + k < bytes.size(); ++k) {
      const auto cc = static_cast<unsigned char>(bytes[i + k]);
      bool ok = (cc & 0xC0) == 0x80;
      // Second-byte limits exclude overlong forms, surrogates and values above U+10FFFF.
      if (ok && k == 1) {
        if (c == 0xE0) ok = cc >= 0xA0;
        else if (c == 0xED) ok = cc <= 0x9F;
        else if (c == 0xF0) ok = cc >= 0x90;
        else if (c == 0xF4) ok = cc <= 0x8F;
      }
      if (ok) ++good;
    }
    if (len != 0 && good == len) {
      out.append(bytes.substr(i, len));
      i += len;
    } else {
      out += "\xEF\xBF\xBD";
      i += good == 0 ? 1 : good;
    }
  }
  return out;
}

std::string trimmed(std::string text) {
  auto is_space = [](unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
  std::size_t b = 0;
  while (b < text.size() && is_space(text[b])) ++b;
  std::size_t e = text.size();
  while (e > b && is_space(text[e - 1])) --e;
  return text.substr(b, e - b);
}

}  // namespace

Status run_git(const std::string& workdir, const std::vector<std::string>& args) {
  platform::ProcessOptions options;
  options.program = "git";
  options.args = args;
  options.cwd = detail::utf8_path(workdir);
  options.env = {{"GIT_TERMINAL_PROMPT", "0"}};
  auto run = platform::run_captured(std::move(options));
  if (!run) return std::move(run).error();
  if (run->exit_code == 0) return {};

  if (auto err = trimmed(lossy_utf8(run->err)); !err.empty()) return make_error(std::move(err));
  if (auto out = trimmed(lossy_utf8(run->out)); !out.empty()) return make_error(std::move(out));
  std::string message = "git";
  for (const auto& a : args) message += " " + a;
  return make_error(message + " failed");
}

}  // namespace orlesk::git
