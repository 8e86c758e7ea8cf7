#!/usr/bin/env bash
# The two include checks fail where they must: on a missing source folder, and on a
# forbidden include in either form; a clean tree passes. Fixtures live in a temporary folder that
# is removed on exit.
set -u
here=$(cd "$(dirname "$0")" && pwd)
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
failures=0

expect() {  # <expected status: pass|fail> <check> <source root> <what>
  bash "$here/$2.sh" "$3" >/dev/null 2>&1
  local status=$?
  if { [ "$1" = pass ] && [ "$status" -ne 0 ]; } || { [ "$1" = fail ] && [ "$status" -eq 0 ]; }; then
    echo "FAILED: $2 should $1 on $4 (exit $status)"
    failures=$((failures + 1))
  fi
}

clean() {  # a fresh, clean tree
  rm -rf "$tree/src"
  for folder in domain/env_text platform infrastructure/git app adapters/commands hosts/serve; do
    mkdir -p "$tree/src/$folder"
  done
  echo '#include "domain/common/result.hpp"' >"$tree/src/platform/pty.cpp"
  echo '#include <domain/common/ascii.hpp>' >"$tree/src/platform/paths.cpp"
  echo '#include "platform/pty.hpp"' >"$tree/src/infrastructure/git/repo.cpp"
  echo '#include <string>' >"$tree/src/domain/env_text/dotenv.cpp"
  echo '#include "infrastructure/git/repo.hpp"' >"$tree/src/adapters/commands/git.cpp"
  echo '#include "adapters/commands/git.hpp"' >"$tree/src/hosts/serve/host.cpp"
}

for check in layers_point_down domain_is_pure; do
  expect fail "$check" "$tree/nonexistent" "a missing source folder"
  clean
  expect pass "$check" "$tree" "a clean tree"
done

clean; echo '#include <hosts/serve/host.hpp>' >>"$tree/src/adapters/commands/git.cpp"
expect fail layers_point_down "$tree" "an angle-bracket include of a host"
clean; echo '#  include "app/state.hpp"' >>"$tree/src/infrastructure/git/repo.cpp"
expect fail layers_point_down "$tree" "an indented include of app/"
clean; echo '#include <domain/url/url.hpp>' >>"$tree/src/platform/paths.cpp"
expect fail layers_point_down "$tree" "platform including domain/ beyond common"
clean; rmdir "$tree/src/app"
expect fail layers_point_down "$tree" "a missing layer folder"
clean; echo '#include <boost/asio.hpp>' >>"$tree/src/domain/env_text/dotenv.cpp"
expect fail domain_is_pure "$tree" "Boost in domain/"
clean; echo '#include "platform/pty.hpp"' >>"$tree/src/domain/env_text/dotenv.cpp"
expect fail domain_is_pure "$tree" "a quoted platform include in domain/"
[ "$failures" -eq 0 ] && echo "the include checks catch what they must"
exit "$((failures > 0))"
