#!/usr/bin/env bash
# Includes point only down the layers: hosts -> adapters -> app -> infrastructure -> domain and
# platform (platform uses nothing of ours but domain/common). domain_is_pure.sh checks domain/.
set -u
src="${1:?source dir}/src"
failed=0
check() {  # <folder under src> <extended regex of the include paths it must not use>
  local hits
  hits=$(grep -rnE "#include *\"($2)" "$src/$1" | grep -v '#include *"domain/common/' || true)
  if [ -n "$hits" ]; then
    echo "$1/ includes what its layer must not use:"
    echo "$hits"
    failed=1
  fi
}
check platform 'adapters/|app/|hosts/|infrastructure/|domain/'
check infrastructure 'adapters/|app/|hosts/'
check app 'adapters/|hosts/'
check adapters 'hosts/'
[ "$failed" -eq 0 ] && echo "layers point down"
exit "$failed"
