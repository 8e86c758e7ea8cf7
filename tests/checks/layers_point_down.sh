#!/usr/bin/env bash
# Includes point only down the layers: hosts -> adapters -> app -> infrastructure -> domain and
# platform (platform uses nothing of ours but domain/common). domain_is_pure.sh checks domain/.
# Both include forms are read; a missing folder or a failing grep fails the check.
set -u
src="${1:?source dir}/src"
failed=0
check() {  # <folder under src> <extended regex of the include paths it must not use>
  local hits status
  if [ ! -d "$src/$1" ]; then
    echo "no folder $src/$1"
    failed=2
    return
  fi
  hits=$(grep -rnE "#[[:space:]]*include[[:space:]]*[<\"]($2)" "$src/$1")
  status=$?
  if [ "$status" -gt 1 ]; then
    echo "could not read $src/$1"
    failed=2
    return
  fi
  hits=$(grep -vE '#[[:space:]]*include[[:space:]]*[<"]domain/common/' <<<"$hits")
  if [ -n "$hits" ]; then
    echo "$1/ includes what its layer must not use:"
    echo "$hits"
    [ "$failed" -eq 0 ] && failed=1
  fi
}
check platform 'adapters/|app/|hosts/|infrastructure/|domain/'
check infrastructure 'adapters/|app/|hosts/'
check app 'adapters/|hosts/'
check adapters 'hosts/'
[ "$failed" -eq 0 ] && echo "layers point down"
exit "$failed"
