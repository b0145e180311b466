#!/usr/bin/env bash
# Checks the shipped brand.exe: a console program of the build's
# architecture that imports only Windows' own DLLs.
#   check-exe.sh EXE POINTER_SIZE OBJDUMP
set -euo pipefail
exe="$1"; bits="$2"; objdump="$3"
fail() { echo "FAIL: $*" >&2; exit 1; }

kind="$(file -b "$exe")"
if [ "$bits" = 8 ]; then
    [[ "$kind" == PE32+\ executable\ \(console\)\ x86-64* ]] || fail "not a PE32+ x86-64 console program: $kind"
else
    [[ "$kind" == PE32\ executable\ \(console\)\ Intel\ 80386* ]] || fail "not a PE32 i386 console program: $kind"
fi
imports="$("$objdump" -p "$exe" | sed -n 's/^\s*DLL Name: //p')"
[ -n "$imports" ] || fail "no import table read"
while read -r dll; do
    [[ "$dll" =~ ^(KERNEL32|msvcrt|SHELL32)\.(dll|DLL)$ ]] || fail "imports $dll"
done <<<"$imports"
echo "ok: $kind; imports: $(echo $imports)"
