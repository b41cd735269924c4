#!/usr/bin/env bash
# Builds what the main job builds and the benchmarks (gcc, optimised) and runs the main job on a scratch
# machine, then the tests that limit the address space (ctest label address_space: memory sweeps the sanitizer
# cannot run) in the optimised build, only the test programs that hold them built, then builds and runs every test
# with AddressSanitizer and UndefinedBehaviorSanitizer (clang, with the fuzz targets run briefly, their code under
# test carrying libFuzzer's coverage). Fails on any failed step, test, sanitizer report or compiler warning.
# HLCS_RELEASE_TESTS=1 builds and runs every test in the optimised build instead of those alone (twice the build
# time: kept out of the default run so that it fits a two-core machine).
set -euo pipefail
cd "$(dirname "$0")/.."
# phase NAME - the time the step before it took, for finding where CI's time goes.
phase_start=$SECONDS
phase() {
  echo "phase: $1 took $((SECONDS - phase_start)) s"
  phase_start=$SECONDS
}
bash scripts/deps.sh
phase "packages"
jobs=$(nproc)
export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/hlcs-ccache}"
# Paths below the checkout count as relative, so that clones and worktrees share cached objects.
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$PWD}" CCACHE_NOHASHDIR="${CCACHE_NOHASHDIR:-1}"
# Lets the cache keep objects built with precompiled headers.
export CCACHE_SLOPPINESS="${CCACHE_SLOPPINESS:-pch_defines,time_macros,include_file_mtime,include_file_ctime}"
export GTEST_COLOR=no

# report_skips DIR LOG - names every test that skipped in a run, with the reason it gave: a skip fails nothing, so
# it is shown where CI's log is read rather than only in ctest's closing summary.
report_skips() {
  local dir=$1 log=$2
  local names
  names=$(sed -n 's/^[[:space:]]*[0-9][0-9]* - \(.*\) (Skipped)$/\1/p' "$log")
  if [ -z "$names" ]; then
    echo "no test skipped in $dir"
    return 0
  fi
  echo "tests skipped in $dir:"
  local name reason
  while IFS= read -r name; do
    # GoogleTest writes the reason on the line after "<file>:<line>: Skipped", before the test's SKIPPED line.
    reason=$(awk -v name="$name" '/: Skipped$/ { getline r; reason = r; next }
      $1 == "[" && $2 == "SKIPPED" && $4 == name { print reason; exit }' \
      "$dir/Testing/Temporary/LastTest.log" 2>/dev/null)
    echo "  $name: ${reason:-no reason given}"
  done <<<"$names"
}

# run_tests DIR [CTEST_ARGUMENTS...] - runs the tests of a build that the arguments select (all without them); fails
# on a failed test or a sanitizer report.
run_tests() {
  local dir=$1; shift
  local log="$dir/ctest.log"
  # Each test gets its own temporary root; tests run in parallel.
  local status=0
  ctest --test-dir "$dir" -j "$jobs" --output-on-failure --timeout 900 "$@" 2>&1 | tee "$log" || status=$?
  report_skips "$dir" "$log"
  if [ "$status" -ne 0 ]; then
    echo "tests failed in $dir" >&2
    return 1
  fi
  if grep -E -q "ERROR: (AddressSanitizer|LeakSanitizer)|runtime error:" "$log"; then
    echo "sanitizer report in $dir" >&2
    return 1
  fi
}

run_config() {
  local dir=$1; shift
  cmake -S . -B "$dir" -G Ninja "$@" >/dev/null
  cmake --build "$dir" -j "$jobs"
  phase "build of $dir"
  run_tests "$dir"
  phase "tests of $dir"
}

if [ "${HLCS_RELEASE_TESTS:-0}" = 1 ]; then
  run_config build/release -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_COMPILER=g++ -DCMAKE_C_COMPILER=gcc -DHLCS_TESTS=ON \
    -DHLCS_WERROR=ON
else
  cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_COMPILER=g++ -DCMAKE_C_COMPILER=gcc \
    -DHLCS_TESTS=OFF -DHLCS_WERROR=ON >/dev/null
  cmake --build build/release -j "$jobs"
  phase "build of build/release"
fi
# The main job on a machine of its own.
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
HLCS_SYSROOT="$scratch" bash scripts/run.sh >"$scratch/main-job.log" 2>&1 ||
  { cat "$scratch/main-job.log" >&2; echo "main job failed" >&2; exit 1; }
tail -n 3 "$scratch/main-job.log"
phase "main job"
# The tests that limit the address space skip under the sanitizer: the optimised build runs them, its test programs
# that hold them built alone (the target address_space_tests).
if [ "${HLCS_RELEASE_TESTS:-0}" != 1 ]; then
  cmake -S . -B build/release -DHLCS_TESTS=ON >/dev/null
  cmake --build build/release -j "$jobs" --target address_space_tests
  phase "build of the address-space tests in build/release"
  run_tests build/release -L address_space
  phase "address-space tests of build/release"
fi
ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  run_config build/asan -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang \
  -DHLCS_SANITIZE=ON -DHLCS_FUZZ=ON -DHLCS_BENCH=OFF -DHLCS_WERROR=ON
echo "main job ran; all tests passed"
