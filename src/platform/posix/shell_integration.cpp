// POSIX shell integration: the texts of the start-up files and where they go.
#include "platform/posix/shell_integration.hpp"

#include <cstdlib>
#include <string>
#include <string_view>
#include <system_error>

#include "platform/files.hpp"

namespace orlesk::platform::detail {

namespace {

// bash reads this instead of ~/.bashrc (--rcfile). PS0 is printed when a command line has
// been read, before it runs; the prompt command runs first of all prompt commands, so that it
// still sees the command's status. Where the user's set-up already prints marks, none are
// added.
constexpr std::string_view kBashRc = R"rc(# Orlesk session shell: the user's ~/.bashrc, then command marks.
if [ -r ~/.bashrc ]; then . ~/.bashrc; fi
if [[ "$(declare -f; printf '%s\n' "$PS0" "$PS1" "${PROMPT_COMMAND[*]}"; trap -p DEBUG)" != *']133;'* ]]; then
  __orlesk_prompt() {
    local status=$?
    printf '\033]133;D;%s\007' "$status"
    return "$status"
  }
  PS0="${PS0}"$'\e]133;C\a'
  PROMPT_COMMAND="__orlesk_prompt${PROMPT_COMMAND:+; $PROMPT_COMMAND}"
fi
)rc";

// zsh reads .zshenv and .zshrc from ZDOTDIR, which is ours; each runs the user's file of the
// same name from the user's own ZDOTDIR (or home), and .zshrc gives that folder back.
constexpr std::string_view kZshEnv = R"rc(# Orlesk session shell: the user's .zshenv.
__orlesk_ours=$ZDOTDIR
ZDOTDIR=${ORLESK_USER_ZDOTDIR:-$HOME}
[[ -r $ZDOTDIR/.zshenv ]] && source $ZDOTDIR/.zshenv
ORLESK_USER_ZDOTDIR=$ZDOTDIR
ZDOTDIR=$__orlesk_ours
unset __orlesk_ours
)rc";

constexpr std::string_view kZshRc = R"rc(# Orlesk session shell: the user's .zshrc, then command marks.
ZDOTDIR=$ORLESK_USER_ZDOTDIR
unset ORLESK_USER_ZDOTDIR
[[ -r $ZDOTDIR/.zshrc ]] && source $ZDOTDIR/.zshrc
if [[ "$(functions; print -r -- "$PS1" "$PROMPT")" != *']133;'* ]]; then
  __orlesk_precmd() {
    local code=$?
    print -n "\e]133;D;$code\a"
    return $code
  }
  __orlesk_preexec() { print -n '\e]133;C\a' }
  precmd_functions=(__orlesk_precmd $precmd_functions)
  preexec_functions+=(__orlesk_preexec)
fi
)rc";

// Writes `text` to `path` afresh, 0600, right before a shell reads it: whatever the file held
// before (changed by anyone, or with another mode) is never what the shell runs.
bool write_fresh(const std::filesystem::path& path, std::string_view text) {
  return static_cast<bool>(write_file_atomic(path, text, NewFileAccess::kAlwaysOwnerOnly));
}

bool make_folder(const std::filesystem::path& dir) { return static_cast<bool>(create_private_folder(dir)); }

}  // namespace

void add_shell_integration(PtyCommand& command, const std::filesystem::path& dir) {
  if (dir.empty()) return;
  if (const char* off = std::getenv("ORLESK_SHELL_INTEGRATION"); off != nullptr && std::string_view(off) == "0") {
    return;
  }
  const std::string shell = std::filesystem::path(command.program).filename().string();
  if (shell == "bash") {
    const auto rc = dir / "bashrc";
    if (!make_folder(dir) || !write_fresh(rc, kBashRc)) return;
    command.args = {"--rcfile", rc.string(), "-i"};
  } else if (shell == "zsh") {
    const auto zdotdir = dir / "zsh";
    if (!make_folder(dir) || !make_folder(zdotdir) || !write_fresh(zdotdir / ".zshenv", kZshEnv) ||
        !write_fresh(zdotdir / ".zshrc", kZshRc)) {
      return;
    }
    const char* user = std::getenv("ZDOTDIR");
    command.env.emplace_back("ORLESK_USER_ZDOTDIR", user != nullptr ? user : "");
    command.env.emplace_back("ZDOTDIR", zdotdir.string());
  }
}

}  // namespace orlesk::platform::detail
