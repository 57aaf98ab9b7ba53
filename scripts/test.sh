#!/usr/bin/env bash
# Sets up, builds and runs every test: the unit tests (also with the software extended type,
# and cross-built for 64-bit ARM under qemu-user), the real-window test, the package checks,
# the same tests under AddressSanitizer and UndefinedBehaviorSanitizer, and a bounded run of
# each fuzzer, and the web edition (its core under node, its page in headless Chromium).
# Every C++ file that git tracks must be formatted by .clang-format, and
# every build fails on a warning. The run changes no tracked file: the end-to-end test's
# screenshots go to build/test/screenshots/.
#
# The stages run side by side, each with its output in build/logs/STAGE.log; a stage that
# fails ends the run with its log. JOBS (default: the number of cores) is what each build
# and each ctest may run at once. A stage is one line at the end of this file:
#   stage NAME [--after STAGE[,STAGE...]] [--show] COMMAND...
# --after starts it once those stages passed; --show prints its log at the end, in the
# order the stages are named, after every stage passed.
set -euo pipefail
cd "$(dirname "$0")/.."
JOBS=${JOBS:-$(nproc)}
if [[ ! $JOBS =~ ^[1-9][0-9]*$ ]]; then
  echo "test.sh: JOBS must be a count of jobs, not '$JOBS'" >&2
  exit 2
fi
export JOBS
scripts/setup.sh --test
export QT_QPA_PLATFORM=offscreen
tracked() { git diff HEAD --binary | sha256sum; }
before=$(tracked)
logs=build/logs
rm -rf "$logs"
mkdir -p "$logs"

# The builds start together. The test build leads to the real-window tests, the longest chain
# of stages: it has JOBS compilers. The six beside it have a third of that each, so that
# together they do not fill the memory (a compiler of a window test takes 0.5 GB). No lower
# priority for them: on a shared machine it would leave them the others' leftovers.
sideJobs=$(((JOBS + 2) / 3))
build() {
  local dir=$1
  shift
  cmake -S . -B "$dir" -G Ninja -DDETERMINANTI_WERROR=ON "$@"
  cmake --build "$dir" -j "$JOBS"
}
side_build() {
  local dir=$1
  shift
  cmake -S . -B "$dir" -G Ninja -DDETERMINANTI_WERROR=ON "$@"
  cmake --build "$dir" -j "$sideJobs"
}
unit_tests() { ctest --test-dir "$1" --output-on-failure -j "$JOBS" "${@:2}"; }

format_check() {
  git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format --dry-run --Werror
}

# Release: the build that users run; some of GCC's warnings need its inlining at -O3.
test_build() { build build/test -DCMAKE_BUILD_TYPE=Release; }

soft_tests() {
  side_build build/soft -DCMAKE_BUILD_TYPE=Release -DDETERMINANTI_SOFT_EXTENDED=ON
  unit_tests build/soft
}

# The cross-built libraries, tests, window and package under qemu-user. Every unit test, the
# window's among them, runs through the emulator, except the two that start the program as a
# child process: the emulator does not follow into it. The packaged program is started
# instead.
arm64_build() {
  side_build build/arm64 -DCMAKE_BUILD_TYPE=Release -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake
}
arm64_package() {
  rm -rf build/arm64/determinanti_*.deb build/arm64/unpacked
  (cd build/arm64 && cpack -G DEB >/dev/null)
  local deb
  deb=$(echo build/arm64/determinanti_*_arm64.deb)
  dpkg-deb -f "$deb" Package Version Architecture Depends
  echo "$(stat -c %s "$deb") bytes"
  dpkg-deb -x "$deb" build/arm64/unpacked
  qemu-aarch64-static build/arm64/unpacked/usr/bin/Determinanti --version
  # With its window on the offscreen platform: still running after five seconds.
  local status=0
  timeout 5 qemu-aarch64-static build/arm64/unpacked/usr/bin/Determinanti || status=$?
  if ((status != 124)); then
    echo "FAILED: the arm64 program ended with status $status"
    return 1
  fi
  echo "the arm64 program still runs after 5 s"
}

sanitizer_tests() {
  side_build build/sanitize -DCMAKE_BUILD_TYPE=Debug -DDETERMINANTI_SANITIZE=ON
  ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    unit_tests build/sanitize
}

# Each fuzzer also counts the lines it runs: after its run, the line coverage of each of our
# files that it links (the tests' own files left out).
fuzz_build() {
  side_build build/fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
    -DDETERMINANTI_FUZZ=ON -DDETERMINANTI_UI=OFF -DDETERMINANTI_TESTS=OFF \
    -DCMAKE_CXX_FLAGS="-fprofile-instr-generate -fcoverage-mapping" \
    -DCMAKE_EXE_LINKER_FLAGS="-fprofile-instr-generate"
}
fuzz() {
  local name=$1 seconds=${DETERMINANTI_FUZZ_SECONDS:-30}
  local fuzzer=build/fuzz/tests/fuzz/$name
  if [[ ! -x $fuzzer ]]; then
    echo "-- $name: not built on this machine"
    return 0
  fi
  local corpus=build/fuzz/corpus/$name profile=build/fuzz/$name seeds=() dir
  mkdir -p "$corpus"
  for dir in "tests/fuzz/seeds/$name" "tests/fuzz/regressions/$name"; do
    [[ -d $dir ]] && seeds+=("$dir")
  done
  echo "-- $name for ${seconds}s"
  rm -f "$profile.profraw"
  LLVM_PROFILE_FILE="$profile.profraw" \
    "$fuzzer" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="build/fuzz/$name-" "$corpus" "${seeds[@]}" 2>&1 | tail -n 12
  llvm-profdata merge -sparse "$profile.profraw" -o "$profile.profdata"
  echo "   lines run:"
  llvm-cov report "$fuzzer" -instr-profile="$profile.profdata" -ignore-filename-regex='^/usr/|/tests/' |
    awk 'NR > 2 && NF >= 10 { printf "     %-24s %8s of %s\n", $1, $10, $8 }'
}

# What the fuzzers ran together: one fuzzer reads files and another saves them, so a file's
# share of lines run is the union of theirs.
fuzz_union() {
  local profiles=() objects=() name
  for name in "$@"; do
    [[ -f build/fuzz/$name.profdata ]] || continue
    profiles+=("build/fuzz/$name.profdata")
    objects+=(-object "build/fuzz/tests/fuzz/$name")
  done
  if ((${#profiles[@]} == 0)); then
    echo "-- no fuzzer ran on this machine"
    return 0
  fi
  llvm-profdata merge -sparse "${profiles[@]}" -o build/fuzz/all.profdata
  echo "   lines run by the fuzzers together:"
  llvm-cov report "${objects[@]:1}" -instr-profile=build/fuzz/all.profdata \
    -ignore-filename-regex='^/usr/|/tests/' |
    awk 'NR > 2 && NF >= 10 { printf "     %-28s %8s of %s\n", $1, $10, $8 }'
}

# --- The stages' scheduler ---------------------------------------------------------------
names=()
declare -A index after show pid began state took
stage() {
  local name=$1 deps="" shown=0
  shift
  while [[ ${1-} == --* ]]; do
    case $1 in
      --after) deps=${2//,/ } && shift 2 ;;
      --show) shown=1 && shift ;;
      *) echo "test.sh: stage $name: unknown option $1" >&2 && exit 2 ;;
    esac
  done
  # The command as words, in an array of its own (bash keeps no arrays in arrays).
  declare -ga "command${#names[@]}=()"
  local -n words=command${#names[@]}
  words=("$@")
  index[$name]=${#names[@]}
  names+=("$name")
  after[$name]=$deps
  show[$name]=$shown
  state[$name]=waiting
}
# Every process of this run carries its mark in its environment: found so, a stage's
# processes stop with it even where their parents have ended or they have process groups of
# their own (timeout's). Each is halted when found, so that none starts another unseen.
export DETERMINANTI_TEST_RUN="$$.$(date +%s%N)"
ours() {
  local p vars var
  for p in /proc/[0-9]*; do
    p=${p#/proc/}
    ((p != $$ && p != BASHPID)) || continue
    mapfile -d '' vars 2>/dev/null <"/proc/$p/environ" || continue
    for var in "${vars[@]}"; do
      [[ $var == "DETERMINANTI_TEST_RUN=$DETERMINANTI_TEST_RUN" ]] && echo "$p" && break
    done
  done
}
stop_stages() {
  local doomed=() found p
  while :; do
    found=0
    for p in $(ours); do
      [[ " ${doomed[*]} " == *" $p "* ]] && continue
      kill -STOP "$p" 2>/dev/null && doomed+=("$p") && found=1
    done
    ((found)) || break
  done
  ((${#doomed[@]})) || return 0
  kill -TERM "${doomed[@]}" 2>/dev/null || true
  kill -CONT "${doomed[@]}" 2>/dev/null || true
}
trap stop_stages EXIT
trap 'exit 130' INT TERM
# Not eval: under set -e, an eval'd command that fails ends a background job with status 1.
launch() {
  local -n words=$1
  "${words[@]}"
}
start_ready() {
  local name dep ready
  for name in "${names[@]}"; do
    [[ ${state[$name]} == waiting ]] || continue
    ready=1
    for dep in ${after[$name]}; do
      [[ ${state[$dep]-} == passed ]] || ready=0
    done
    ((ready)) || continue
    began[$name]=$SECONDS
    launch "command${index[$name]}" </dev/null >"$logs/$name.log" 2>&1 &
    pid[$name]=$!
    state[$name]=running
  done
}
# Polled: bash's wait -n misses a job that ended before it was called.
run_stages() {
  local running name status counted
  start_ready
  while :; do
    running=0
    for name in "${names[@]}"; do
      [[ ${state[$name]} == running ]] || continue
      if kill -0 "${pid[$name]}" 2>/dev/null; then
        running=1
        continue
      fi
      status=0
      wait "${pid[$name]}" || status=$?
      took[$name]=$((SECONDS - began[$name]))
      if ((status != 0)); then
        state[$name]=failed
        echo "== $name: FAILED (status $status) after ${took[$name]} s; $logs/$name.log:" >&2
        cat "$logs/$name.log" >&2
        echo "== FAILED: $name" >&2
        exit 1
      fi
      state[$name]=passed
      # With ctest's count, where the stage ran tests.
      counted=$(grep -m1 -o '[0-9]*% tests passed.*' "$logs/$name.log" || true)
      echo "-- $name passed in ${took[$name]} s${counted:+ ($counted)}"
      start_ready
      running=1
    done
    ((running)) || break
    sleep 0.5
  done
  for name in "${names[@]}"; do
    if [[ ${state[$name]} == waiting ]]; then
      echo "== FAILED: $name never started (after: ${after[$name]})" >&2
      exit 1
    fi
  done
  for name in "${names[@]}"; do
    ((show[$name])) || continue
    echo "== $name"
    cat "$logs/$name.log"
  done
}

# --- The stages --------------------------------------------------------------------------
stage format format_check
stage build test_build
stage unit --after build unit_tests build/test
stage e2e --after build tests/e2e/e2e.sh build/test/Determinanti build/test/screenshots
stage desktop --after build tests/e2e/desktop.sh build/test/Determinanti
stage large-folders --after build tests/e2e/large_folders.sh build/test/Determinanti
stage wayland --after build tests/e2e/wayland.sh build/test/Determinanti
stage package --after build --show tests/package/check_package.sh build/test
stage subproject env CMAKE_BUILD_PARALLEL_LEVEL="$sideJobs" \
  tests/subproject/check.py build/subproject
stage soft soft_tests
stage arm64-build arm64_build
stage arm64 --after arm64-build unit_tests build/arm64 -E '^CommandLine\.'
stage arm64-package --after arm64-build --show arm64_package
stage sanitize sanitizer_tests
stage fuzz-build fuzz_build
# The web edition: the core's tests under node, the page in headless Chromium.
stage web env CMAKE_BUILD_PARALLEL_LEVEL="$sideJobs" JOBS="$sideJobs" tests/web/web_test.sh
fuzzers=()
for source in tests/fuzz/fuzz_*.cpp; do
  name=$(basename "$source" .cpp)
  fuzzers+=("$name")
  stage "$name" --after fuzz-build --show fuzz "$name"
done
stage fuzz-union --after "$(IFS=,; echo "${fuzzers[*]}")" --show fuzz_union "${fuzzers[@]}"

start=$SECONDS
run_stages
if [[ "$(tracked)" != "$before" ]]; then
  echo "== FAILED: the run changed tracked files:" >&2
  git status --short --untracked-files=no >&2
  exit 1
fi
echo "== all tests passed in $((SECONDS - start)) s (JOBS=$JOBS)"
# The count in the plain form that tools reading the run's last line understand.
echo "stages: ${#names[@]} passed, 0 failed"
