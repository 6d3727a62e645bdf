#!/usr/bin/env bash
# Checks that a program linked to the target ksv imports ksv.dll by ordinal only.
set -euo pipefail
exe=$1
dump=$(x86_64-w64-mingw32-objdump -p "$exe")
block=$(printf '%s\n' "$dump" | awk '/DLL Name: ksv.dll/{on=1; next} on && /DLL Name:/{on=0} on')
if [ -z "$block" ]; then echo "FAIL: $exe does not import ksv.dll"; exit 1; fi
rows=$(printf '%s\n' "$block" | grep -E '^\s+[0-9a-f]{16}\s' || true)
if [ -z "$rows" ]; then echo "FAIL: no ksv.dll import rows"; exit 1; fi
if printf '%s\n' "$rows" | grep -vqE '^\s+80000000[0-9a-f]{8}\s+[0-9a-f]+\s+<none>'; then
  echo "FAIL: ksv.dll imported by name:"; printf '%s\n' "$rows"; exit 1
fi
echo "ok: $(printf '%s\n' "$rows" | wc -l) ksv.dll imports, all by ordinal"
