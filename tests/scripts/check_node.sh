#!/usr/bin/env bash
# scripts/check-node against a table of Node.js versions (a stand-in `node` first on PATH), and
# scripts/setup stopping on Debian 12's Node.js 18, with the message, before installing anything.
set -u
root=${1:?source dir}
fake=$(mktemp -d)
trap 'rm -rf "$fake"' EXIT
failed=0

with_node() {
  printf '#!/bin/sh\necho v%s\n' "$1" >"$fake/node"
  chmod +x "$fake/node"
}

for case in 20.19.0:0 20.20.2:0 22.12.0:0 22.20.1:0 24.0.0:0 25.1.0:0 \
  16.20.2:1 18.19.0:1 18.20.4:1 20.18.3:1 21.7.3:1 22.11.0:1 23.5.0:1; do
  version=${case%:*}
  with_node "$version"
  said=$(PATH="$fake:$PATH" "$root/scripts/check-node" 2>&1)
  status=$?
  if [ "$status" != "${case#*:}" ]; then
    echo "Node.js $version: check-node exited $status, not ${case#*:}: $said"
    failed=1
  fi
done

with_node 18.19.0
said=$(PATH="$fake:$PATH" "$root/scripts/setup" 2>&1)
status=$?
if [ "$status" = 0 ] || ! grep -q 'needs Node.js ^20.19.0' <<<"$said" || ! grep -q 'has Node.js 18.19.0' <<<"$said" ||
  ! grep -q 'NodeSource' <<<"$said" || grep -q 'installing' <<<"$said"; then
  echo "scripts/setup with Node.js 18 exited $status and said: $said"
  failed=1
fi

[ "$failed" -eq 0 ] && echo "Node.js versions checked"
exit "$failed"
