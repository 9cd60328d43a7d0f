#!/usr/bin/env bash
# /usr/bin/cadkovela as the file manager calls it (Exec=cadkovela --open %F):
# every path after "--open" reaches the client after an "--open" of its own,
# names with blanks intact; the client here is a stand-in that prints its arguments.
#
#   check_launcher.sh LAUNCHER
set -euo pipefail
launcher=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
printf '#!/bin/sh\nfor a in "$@"; do printf "[%%s]" "$a"; done; echo\n' >"$work/client"
chmod +x "$work/client"
sed "s|^app=.*|app=$work/client|" "$launcher" >"$work/launcher"
grep -q "^app=$work/client\$" "$work/launcher" || { echo "the launcher names no app= line" >&2; exit 1; }
fail=0
expect() {
  local want=$1; shift
  local got
  got=$(sh "$work/launcher" "$@")
  if [ "$got" != "$want" ]; then echo "launcher $* -> $got, expected $want" >&2; fail=1; fi
}
expect "" 
expect "[--open][/d/a b.dxf]" --open "/d/a b.dxf"
expect "[--open][/d/a.dxf][--open][/d/b.dwg][--open][/d/c.pdf]" --open /d/a.dxf /d/b.dwg /d/c.pdf
expect "[--open][/d/a.dxf][--open][/d/b.dxf]" --open /d/a.dxf --open /d/b.dxf
expect "[-x][--open][/d/a.dxf]" -x --open /d/a.dxf
expect "[--open]" --open
exit $fail
