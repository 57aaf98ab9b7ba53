#!/usr/bin/env bash
# Sets up, builds and runs every test: the unit tests (also with the software extended type,
# and cross-built for 64-bit ARM under qemu-user), the real-window test, the package checks,
# the same tests under AddressSanitizer and UndefinedBehaviorSanitizer, and a bounded run of
# each fuzzer. Every C++ file that git tracks must be formatted by .clang-format, and
# every build fails on a warning. The run changes no tracked file: the end-to-end test's
# screenshots go to build/test/screenshots/.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh --test
jobs=$(nproc)
export QT_QPA_PLATFORM=offscreen
tracked() { git diff HEAD --binary | sha256sum; }
before=$(tracked)

echo "== format"
git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format --dry-run --Werror

# Release: the build that users run; some of GCC's warnings need its inlining at -O3.
echo "== unit tests"
cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=Release -DDETERMINANTI_WERROR=ON
cmake --build build/test -j "$jobs"
ctest --test-dir build/test --output-on-failure -j "$jobs"

echo "== unit tests with the software extended type, as on 64-bit ARM"
cmake -S . -B build/soft -G Ninja -DCMAKE_BUILD_TYPE=Release -DDETERMINANTI_WERROR=ON \
  -DDETERMINANTI_SOFT_EXTENDED=ON
cmake --build build/soft -j "$jobs"
ctest --test-dir build/soft --output-on-failure -j "$jobs"

echo "== 64-bit ARM: the cross-built libraries, tests, window and package under qemu-user"
arm64Start=$SECONDS
cmake -S . -B build/arm64 -G Ninja -DCMAKE_BUILD_TYPE=Release -DDETERMINANTI_WERROR=ON \
  -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake
cmake --build build/arm64 -j "$jobs"
# Every unit test, the window's among them, runs through the emulator, except the two that
# start the program as a child process: the emulator does not follow into it. The packaged
# program is started below instead.
ctest --test-dir build/arm64 --output-on-failure -j "$jobs" -E '^CommandLine\.'
rm -rf build/arm64/determinanti_*.deb build/arm64/unpacked
(cd build/arm64 && cpack -G DEB >/dev/null)
deb=$(echo build/arm64/determinanti_*_arm64.deb)
dpkg-deb -f "$deb" Package Version Architecture Depends
echo "$(stat -c %s "$deb") bytes"
dpkg-deb -x "$deb" build/arm64/unpacked
qemu-aarch64-static build/arm64/unpacked/usr/bin/Determinanti --version
# With its window on the offscreen platform: still running after ten seconds.
status=0
timeout 10 qemu-aarch64-static build/arm64/unpacked/usr/bin/Determinanti || status=$?
if ((status != 124)); then
  echo "== FAILED: the arm64 program ended with status $status" >&2
  exit 1
fi
echo "-- the 64-bit ARM step took $((SECONDS - arm64Start)) s"

echo "== end-to-end test in a real window (screenshots into build/test/screenshots)"
tests/e2e/e2e.sh build/test/Determinanti build/test/screenshots

echo "== the Debian package: icons, metadata, manual page, copyright, lintian"
tests/package/check_package.sh build/test

echo "== the build as another project's subfolder"
tests/subproject/check.py build/subproject

echo "== unit tests under ASan and UBSan"
cmake -S . -B build/sanitize -G Ninja -DCMAKE_BUILD_TYPE=Debug -DDETERMINANTI_SANITIZE=ON \
  -DDETERMINANTI_WERROR=ON
cmake --build build/sanitize -j "$jobs"
ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build/sanitize --output-on-failure -j "$jobs"

echo "== fuzzing"
# Each fuzzer also counts the lines it runs: after its run, the line coverage of each of our
# files that it links (the tests' own files left out).
cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_COMPILER=clang++ -DDETERMINANTI_FUZZ=ON -DDETERMINANTI_UI=OFF -DDETERMINANTI_TESTS=OFF \
  -DDETERMINANTI_WERROR=ON -DCMAKE_CXX_FLAGS="-fprofile-instr-generate -fcoverage-mapping" \
  -DCMAKE_EXE_LINKER_FLAGS="-fprofile-instr-generate"
cmake --build build/fuzz -j "$jobs"
seconds=${DETERMINANTI_FUZZ_SECONDS:-30}
for fuzzer in build/fuzz/tests/fuzz/fuzz_*; do
  [[ -x "$fuzzer" ]] || continue
  name=$(basename "$fuzzer")
  corpus="build/fuzz/corpus/$name"
  mkdir -p "$corpus"
  seeds=()
  for dir in "tests/fuzz/seeds/$name" "tests/fuzz/regressions/$name"; do
    [[ -d "$dir" ]] && seeds+=("$dir")
  done
  echo "-- $name for ${seconds}s"
  profile="build/fuzz/$name"
  rm -f "$profile.profraw"
  LLVM_PROFILE_FILE="$profile.profraw" \
    "$fuzzer" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="build/fuzz/$name-" "$corpus" "${seeds[@]}" 2>&1 | tail -n 12
  llvm-profdata merge -sparse "$profile.profraw" -o "$profile.profdata"
  echo "   lines run:"
  llvm-cov report "$fuzzer" -instr-profile="$profile.profdata" -ignore-filename-regex='^/usr/|/tests/' |
    awk 'NR > 2 && NF >= 10 { printf "     %-24s %8s of %s\n", $1, $10, $8 }'
done
if [[ "$(tracked)" != "$before" ]]; then
  echo "== FAILED: the run changed tracked files:" >&2
  git status --short --untracked-files=no >&2
  exit 1
fi
echo "== all tests passed"
