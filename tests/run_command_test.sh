#!/usr/bin/env bash
# The run command, started from another folder than the project's with a data file named
# relative to that folder, must hand the program a name that still finds the file.
#
#   tests/run_command_test.sh scripts/run.sh
#
# The command runs in a copy of the project's layout where the set-up, cmake and the program
# are stand-ins: the program writes the folder it runs in and what the name it got reads.
set -euo pipefail
run_command=$(realpath "${1:?usage: run_command_test.sh RUN_SH}")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

project=$work/project
mkdir -p "$project/scripts" "$project/build/release" "$work/bin" "$work/data"
cp "$run_command" "$project/scripts/run.sh"
printf '#!/bin/sh\nexit 0\n' >"$project/scripts/setup.sh"
printf '#!/bin/sh\nexit 0\n' >"$work/bin/cmake"
cat >"$project/build/release/Determinanti" <<'PROGRAM'
#!/bin/sh
cat -- "$1"
PROGRAM
chmod +x "$project/scripts/run.sh" "$project/scripts/setup.sh" "$work/bin/cmake" \
  "$project/build/release/Determinanti"
printf '1\r\n7\r\n' >"$work/data/date.txt"

status=0
got=$(cd "$work/data" && PATH="$work/bin:$PATH" "$project/scripts/run.sh" date.txt 2>&1) ||
  status=$?
if [[ $status != 0 || "$got" != $'1\r\n7\r' ]]; then
  echo "FAIL: scripts/run.sh date.txt, started in the file's folder, gave status $status:"
  echo "$got"
  exit 1
fi
echo "PASS"
