#!/usr/bin/env bash
# Checks that an executable imports ksv.dll and pkg.dll by ordinal only (no names).
# usage: check-ordinal-imports.sh FILE.exe
set -euo pipefail
exe=$1
dump=$(x86_64-w64-mingw32-objdump -p "$exe")
status=0
found=0
for dll in ksv.dll pkg.dll; do
  # The import table of one DLL: from its "DLL Name:" line to the next blank line.
  section=$(printf '%s\n' "$dump" | awk -v d="$dll" 'tolower($0) ~ "dll name: " d {on=1; next} on && /^[[:space:]]*$/ {on=0} on')
  [ -n "$section" ] || continue
  found=1
  # Entries are "vma  Ordinal/Hint  Member-Name"; a by-ordinal import has no member name.
  named=$(printf '%s\n' "$section" | awk 'NF >= 3 && $1 ~ /^[0-9a-f]+$/ && $3 !~ /^<none>$/ {print $3}')
  ordinals=$(printf '%s\n' "$section" | awk '$1 ~ /^[0-9a-f]+$/ {n++} END {print n+0}')
  if [ -n "$named" ]; then
    echo "$exe imports from $dll by name: $named" >&2
    status=1
  else
    echo "$exe: $ordinals imports from $dll, all by ordinal"
  fi
done
if [ "$found" = 0 ]; then
  echo "$exe imports neither ksv.dll nor pkg.dll" >&2
  exit 1
fi
exit $status
