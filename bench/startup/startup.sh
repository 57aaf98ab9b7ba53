#!/usr/bin/env bash
# Start-up time of the program beside an empty Qt window with a menu bar, under Xvfb.
#
#   bench/startup/startup.sh [RUNS] [PROGRAM EMPTY_WINDOW]
#
# Without the two paths it builds both in build/startup. Each run is timed from the process
# start to its first painted window (first_paint.py); the two programs take turns, after one
# untimed warm-up start each, so that caches and the machine's load treat them alike. Prints
# every time and the medians, and fails when the program needs 1.5 times the empty window or
# more.
set -euo pipefail
cd "$(dirname "$0")/../.."

runs=${1:-10}
if (($# >= 3)); then
  program=$2
  empty=$3
else
  scripts/setup.sh --startup
  cmake -S . -B build/startup -G Ninja -DCMAKE_BUILD_TYPE=Release -DDETERMINANTI_TESTS=OFF \
    -DDETERMINANTI_BENCH=ON >/dev/null
  cmake --build build/startup --target Determinanti empty_window >/dev/null
  program=build/startup/Determinanti
  empty=build/startup/bench/empty_window
fi

exec tests/e2e/with_xvfb.sh /usr/bin/python3 - "$runs" "$program" "$empty" <<'PY'
import statistics
import subprocess
import sys

runs, programs = int(sys.argv[1]), {"program": sys.argv[2], "empty window": sys.argv[3]}


def first_paint_ms(path):
    out = subprocess.run(["bench/startup/first_paint.py", path], check=True, text=True,
                         capture_output=True, timeout=60).stdout
    return float(out)


times = {name: [] for name in programs}
for name, path in programs.items():
    first_paint_ms(path)  # warm-up: fonts, shared libraries and the picture in the page cache
for _ in range(runs):
    for name, path in programs.items():
        times[name].append(first_paint_ms(path))

medians = {name: statistics.median(values) for name, values in times.items()}
for name, values in times.items():
    print(f"{name:>12}: median {medians[name]:7.1f} ms   runs " +
          " ".join(f"{v:.0f}" for v in values))
ratio = medians["program"] / medians["empty window"]
print(f"{'ratio':>12}: {ratio:.2f} (limit 1.50)")
sys.exit(0 if ratio < 1.5 else 1)
PY
