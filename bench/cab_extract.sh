#!/bin/bash
# The library's cab extraction (build-bench/bench/cab_extract) against cabextract -q -d,
# each into an empty folder, with hyperfine, on two cabs made by gcab with MSZIP: about
# 200 MiB of mixed data (random and repetitive files), and 10,000 members of 1 to 8 KiB.
# Prints hyperfine's summary, which gives the ratio. Needs gcab, cabextract and hyperfine.
# Usage: bench/cab_extract.sh [CAB_EXTRACT-PROGRAM]
set -euo pipefail

program=${1:-$(cd "$(dirname "$0")/.." && pwd)/build-bench/bench/cab_extract}
[ -x "$program" ] || { echo "no extraction program at $program" >&2; exit 2; }
work=$(mktemp -d /tmp/jzsdk-cab-bench-XXXXXX)
trap 'rm -rf -- "$work"' EXIT

# Mixed: 25 files of 8 MiB, every other one random, the rest text-like and compressible.
mkdir -p "$work/mixed"
for i in $(seq 1 25); do
  if [ $((i % 2)) -eq 0 ]; then
    head -c $((8 << 20)) /dev/urandom >"$work/mixed/f$i"
  else
    # yes ends on SIGPIPE once head has its bytes.
    { yes "line $i of a compressible update file with some words in it" || true; } |
      head -c $((8 << 20)) >"$work/mixed/f$i"
  fi
done
(cd "$work/mixed" && gcab -c -z "$work/mixed.cab" f*)

# Many: 10,000 members of 1 to 8 KiB, 100 to a folder.
mkdir -p "$work/many"
for d in $(seq 0 99); do
  mkdir "$work/many/d$d"
  for f in $(seq 0 99); do
    head -c $(((RANDOM % 8 + 1) * 1024)) /dev/urandom >"$work/many/d$d/f$f"
  done
done
(cd "$work/many" && gcab -c -z "$work/many.cab" d*/*)

for cab in mixed many; do
  echo "== $cab.cab: $(du -h "$work/$cab.cab" | cut -f1)"
  hyperfine --warmup 1 --runs 5 \
    --prepare "rm -rf '$work/out' && mkdir '$work/out'" \
    -n library "'$program' '$work/$cab.cab' '$work/out'" \
    -n cabextract "cabextract -q -d '$work/out' '$work/$cab.cab'"
done
