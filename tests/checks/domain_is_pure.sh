#!/usr/bin/env bash
# domain/ is pure logic: it includes no Boost, libgit2, platform, infrastructure or host header,
# and no header that reaches the disk, a process or a socket. Both include forms are read; a
# missing folder or a failing grep fails the check.
set -u
src="${1:?source dir}/src/domain"
if [ ! -d "$src" ]; then
  echo "no folder $src"
  exit 2
fi
hits=$(grep -rnE '#[[:space:]]*include[[:space:]]*[<"](boost/|git2|platform/|infrastructure/|hosts/|adapters/|app/|filesystem>|fstream>|thread>|sys/|unistd|windows\.h)' "$src")
case $? in
  0) echo "domain/ must stay pure; these includes break that:"; echo "$hits"; exit 1 ;;
  1) echo "domain/ is pure" ;;
  *) echo "could not read $src"; exit 2 ;;
esac
