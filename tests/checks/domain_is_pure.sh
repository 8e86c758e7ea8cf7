#!/usr/bin/env bash
# domain/ is pure logic: it includes no Boost, libgit2, platform, infrastructure or host header,
# and no header that reaches the disk, a process or a socket.
set -u
src="${1:?source dir}/src/domain"
hits=$(grep -rnE '#include *[<"](boost/|git2|platform/|infrastructure/|hosts/|adapters/|app/|filesystem>|fstream>|thread>|sys/|unistd|windows\.h)' "$src" || true)
if [ -n "$hits" ]; then
  echo "domain/ must stay pure; these includes break that:"
  echo "$hits"
  exit 1
fi
echo "domain/ is pure"
