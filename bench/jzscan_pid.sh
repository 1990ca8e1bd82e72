#!/bin/bash
# jzscan --pid of a target holding 64 MiB of executable memory, with each reader
# ("use_process_vm_readv" 1 and 0). Wall-clock seconds, best of three.
# Usage: bench/jzscan_pid.sh [BUILD-DIR]   (default: build-bench of this checkout)
set -euo pipefail

build=${1:-$(cd "$(dirname "$0")/.." && pwd)/build-bench}
jzscan="$build/sdk/bin/jzscan"
target="$build/tests/procmem/procmem_target"
[ -x "$jzscan" ] && [ -x "$target" ] || { echo "no jzscan or target under $build" >&2; exit 2; }

scratch=$(mktemp -d /tmp/jzsdk-pid-XXXXXX)
"$target" --report-fd 1 --exec-mib 64 > "$scratch/report" &
target_pid=$!
trap 'kill "$target_pid" 2>/dev/null; rm -rf -- "$scratch"' EXIT
until grep -q '^ready' "$scratch/report"; do sleep 0.05; done

source "$(dirname "$0")/best_of_three.sh"

for reader in 1 0; do
  sed "s/^use_process_vm_readv=.*/use_process_vm_readv=$reader/" "$build/sdk/conf/jzsdk.ini" \
    > "$scratch/jzsdk-$reader.ini"
  name=$([ "$reader" = 1 ] && echo process_vm_readv || echo ptrace)
  echo "jzscan --pid, 64 MiB executable, $name: $(best_of_three "$jzscan" \
    --config "$scratch/jzsdk-$reader.ini" --pid "$target_pid") s"
done
