#!/usr/bin/env bash
# Runs every fuzz target of a fuzz build for a while from its seeds (in a fresh corpus folder) and prints the
# edges it covered, and "crash" with the input's file where a run found a fault (inputs and logs are kept in
# fuzz-findings/ of the build): scripts/fuzz_coverage.sh BUILD_DIR [SECONDS] [PARALLEL]. For comparing builds
# and hunting faults by hand.
set -euo pipefail
build=${1:?usage: fuzz_coverage.sh BUILD_DIR [SECONDS] [PARALLEL]}
seconds=${2:-60}
parallel=${3:-4}
work=$(mktemp -d)
findings=$(cd "$build" && pwd)/fuzz-findings
mkdir -p "$findings"
trap 'rm -rf "$work"' EXIT
# Each fuzz test's command line and environment, as CTest runs it.
ctest --test-dir "$build" --show-only=json-v1 -R '^fuzz\.' | python3 -c '
import json, sys
for t in json.load(sys.stdin)["tests"]:
    env = [p["value"] for p in t.get("properties", []) if p["name"] == "ENVIRONMENT"]
    env = env[0] if env else []
    print(t["name"][5:], "\t", " ".join(env), "\t", " ".join(t["command"]))
' > "$work/tests"
run() {
  local name=$1 env=$2 cmd=$3 out
  out="$work/$name"
  mkdir -p "$out.corpus"
  # The command ends with the test's work folder and seed folders: the fresh corpus goes first instead.
  read -r -a parts <<<"$cmd"
  local exe=${parts[0]} args=() seeds=()
  for p in "${parts[@]:1}"; do
    case "$p" in
      -*) ;;
      *) [ -d "$p" ] && [[ "$p" != */fuzz-work/* ]] && seeds+=("$p") ;;
    esac
  done
  local status=ok
  env $env "$exe" -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=10 -print_final_stats=1 \
    -artifact_prefix="$findings/$name-" "$out.corpus" "${seeds[@]}" >"$out.log" 2>&1 || status=crash
  local cov input
  cov=$(grep -o 'cov: [0-9]*' "$out.log" | tail -n 1 | cut -d' ' -f2)
  input=$(grep -o "Test unit written to [^ ]*" "$out.log" | tail -n 1 | cut -d' ' -f5)
  [ "$status" = crash ] && cp "$out.log" "$findings/$name.log"
  printf '%s\t%s\t%s %s\n' "$name" "${cov:-?}" "$status" "$input"
}
export -f run
export work seconds findings
IFS=$'\t'
while read -r name env cmd; do
  printf '%s\t%s\t%s\n' "$(echo $name)" "$(echo $env)" "$(echo $cmd)"
done <"$work/tests" | xargs -P "$parallel" -d '\n' -I{} bash -c 'IFS=$'"'"'\t'"'"' read -r n e c <<<"{}"; run "$n" "$e" "$c"' | sort
