#!/usr/bin/env bash
# The main job: builds the driver, installs the bundled sample printer into the
# default system root, shows the machine's printers, prints the test page and decodes its job.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/hlcs-ccache}"
# Paths below the checkout count as relative, so that clones and worktrees share cached objects.
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$PWD}" CCACHE_NOHASHDIR="${CCACHE_NOHASHDIR:-1}"
# Lets the cache keep objects built with precompiled headers.
export CCACHE_SLOPPINESS="${CCACHE_SLOPPINESS:-pch_defines,time_macros,include_file_mtime,include_file_ctime}"
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_COMPILER=g++ -DCMAKE_C_COMPILER=gcc >/dev/null
# The driver and everything printer add installs with it (its modules and the stand-in libraries).
cmake --build build/release -j "$(nproc)" --target driver
export HLCS_SYSROOT="${HLCS_SYSROOT:-$HOME/.local/share/hlcs/root}"
hlcs=build/release/tools/hlcs/hlcs
printer="HLCS Sample Printer"
printers=$("$hlcs" printer list) || true
if grep -qxF "$printer" <<<"$printers"; then
  # A printer installed before from a module folder that lacked some of the driver's files gets them now.
  "$hlcs" printer repair "$printer"
else
  "$hlcs" printer add "$printer" --model samples/models/TV15C170.dat
fi
"$hlcs" printer list
"$hlcs" print "$printer" --test-page
"$hlcs" job decode "$HLCS_SYSROOT/c/ProgramData/HLCS/Ports/$printer.prn"
