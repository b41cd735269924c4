#!/usr/bin/env bash
# Times the every-option deny test of a generated model (bench_rules, BM_MarkDefaultsAndTestEveryDeny) beside
# libcups' ppdMarkDefaults + ppdConflicts on a PPD of the same shape: N options of eight choices, each choice
# constrained by the next choice of the option before. Run by hand after a release build; never a test.
# Needs libcups2-dev (apt-get install libcups2-dev) and a C compiler.
#   bash bench/deny_rules_vs_ppd.sh [N] [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
n=${1:-450}
build=${2:-build/release}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The PPD: the same shape as the generated model (all defaults on the first choice, so that the last
# choice of every option conflicts).
{
  printf '*PPD-Adobe: "4.3"\n*FormatVersion: "4.3"\n*FileVersion: "1.0"\n*LanguageVersion: English\n'
  printf '*LanguageEncoding: ISOLatin1\n*PCFileName: "BENCH.PPD"\n*Manufacturer: "Bench"\n*Product: "(Bench)"\n'
  printf '*ModelName: "Bench"\n*ShortNickName: "Bench"\n*NickName: "Bench"\n*PSVersion: "(3010.000) 0"\n'
  for ((i = 0; i < n; i++)); do
    printf '*OpenUI *Opt%d/Option %d: PickOne\n*DefaultOpt%d: C0\n' "$i" "$i" "$i"
    for ((k = 0; k < 8; k++)); do printf '*Opt%d C%d/Choice %d: ""\n' "$i" "$k" "$k"; done
    printf '*CloseUI: *Opt%d\n' "$i"
  done
  for ((i = 0; i < n; i++)); do
    p=$(((i + n - 1) % n))
    for ((k = 0; k < 8; k++)); do printf '*UIConstraints: *Opt%d C%d *Opt%d C%d\n' "$p" $(((k + 1) % 8)) "$i" "$k"; done
  done
} > "$work/bench.ppd"

cat > "$work/ppdbench.c" <<'EOF'
#include <cups/ppd.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>
static double Now(void) {
  struct timespec t;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return t.tv_sec + t.tv_nsec / 1e9;
}
int main(int argc, char** argv) {
  ppd_file_t* ppd = ppdOpenFile(argv[1]);
  if (!ppd) return 1;
  int rounds = 0, conflicts = 0;
  double best = 1e9;
  for (int run = 0; run < 5; ++run) {
    double start = Now(), end;
    rounds = 0;
    do {
      ppdMarkDefaults(ppd);
      conflicts = ppdConflicts(ppd);
      ++rounds;
      end = Now();
    } while (end - start < 0.5);
    double us = (end - start) / rounds * 1e6;
    if (us < best) best = us;
  }
  printf("ppdMarkDefaults+ppdConflicts  %.1f us (best of 5 runs, thread CPU)  conflicts=%d\n", best, conflicts);
  ppdClose(ppd);
  return 0;
}
EOF
cc -O2 -o "$work/ppdbench" "$work/ppdbench.c" -lcups
"$work/ppdbench" "$work/bench.ppd"
"$build/bench/bench_rules" --benchmark_filter=BM_MarkDefaultsAndTestEveryDeny --benchmark_repetitions=5 \
  --benchmark_report_aggregates_only=true 2>/dev/null | grep -E "_(median|min)|mean" || true
