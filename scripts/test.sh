#!/usr/bin/env bash
# Builds and runs every test twice: optimised (gcc), then with AddressSanitizer and
# UndefinedBehaviorSanitizer (clang, with the fuzz targets run briefly). Fails on any
# failed test or sanitizer report.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
jobs=$(nproc)
export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/hlcs-ccache}"
# Lets the cache keep objects built with precompiled headers.
export CCACHE_SLOPPINESS="${CCACHE_SLOPPINESS:-pch_defines,time_macros,include_file_mtime,include_file_ctime}"
export GTEST_COLOR=no

run_config() {
  local dir=$1; shift
  cmake -S . -B "$dir" -G Ninja "$@" >/dev/null
  cmake --build "$dir" -j "$jobs"
  local log="$dir/ctest.log"
  # Each test gets its own temporary root; tests run in parallel.
  if ! ctest --test-dir "$dir" -j "$jobs" --output-on-failure --timeout 900 2>&1 | tee "$log"; then
    echo "tests failed in $dir" >&2
    return 1
  fi
  if grep -E -q "ERROR: (AddressSanitizer|LeakSanitizer)|runtime error:" "$log"; then
    echo "sanitizer report in $dir" >&2
    return 1
  fi
}

run_config build/release -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_COMPILER=g++ -DCMAKE_C_COMPILER=gcc
ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  run_config build/asan -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang \
  -DHLCS_SANITIZE=ON -DHLCS_FUZZ=ON -DHLCS_BENCH=OFF
echo "all tests passed in both builds"
