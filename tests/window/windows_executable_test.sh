#!/usr/bin/env bash
# What the Windows program's executable carries, read with objdump:
#   windows_executable_test.sh OBJDUMP PROGRAM RESOURCE_TEST_EXECUTABLE
# The program is of the GUI subsystem (it opens no console), its main thread reserves 1 MiB of
# stack, and it carries the very resources that the resource test reads back from its own
# executable: the same type, number and size of every resource, among them the version block,
# the manifest and the icon group 32512 with its images.
set -uo pipefail
objdump=$1 program=$2 reference=$3
. "$(dirname "$0")/program_helpers.sh"

# Every resource of the executable as "TYPE NUMBER SIZE", one a line.
resources() {
  "$objdump" -p "$1" | awk '/^The \.rsrc Resource Directory section/ {on = 1} !on {next}
    /^[0-9a-f]+   Entry: ID:/ {type = $4} /^[0-9a-f]+     Entry: ID:/ {number = $4}
    /Leaf: / {print type, number, $6}' | tr -d ','
}

subsystem=$("$objdump" -p "$program" | grep '^Subsystem')
grep -qE '^Subsystem[[:space:]]+00000002[[:space:]]+\(Windows GUI\)$' <<<"$subsystem" ||
  fail "not of the GUI subsystem: $subsystem"

stack=$("$objdump" -p "$program" | grep '^SizeOfStackReserve')
grep -qE '^SizeOfStackReserve[[:space:]]+0+100000$' <<<"$stack" ||
  fail "the main thread's stack is not 1 MiB: $stack"

listed=$(resources "$program")
[ "$listed" = "$(resources "$reference")" ] ||
  fail "the resources differ from the resource test's: $listed"
for kind in "0x000010 0x000001 " "0x000018 0x000001 " "0x00000e 0x007f00 "; do
  grep -q "^$kind" <<<"$listed" || fail "no resource '$kind' (version 0x10, manifest 0x18, icon group 0xe)"
done
[ "$(grep -c '^0x000003 ' <<<"$listed")" = 6 ] || fail "not six icon images: $listed"

[ "$failures" = 0 ] && echo "PASS: the Windows program's executable" || exit 1
