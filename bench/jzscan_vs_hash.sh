#!/bin/bash
# jzscan over a corpus of 10,000 clean files of 4 KiB, synchronously and with --async,
# against md5sum plus sha1sum over the same files. Wall-clock seconds, best of three.
# Usage: bench/jzscan_vs_hash.sh [SDK-ROOT]   (default: build-bench/sdk of this checkout)
set -euo pipefail

root=${1:-$(cd "$(dirname "$0")/.." && pwd)/build-bench/sdk}
jzscan="$root/bin/jzscan"
[ -x "$jzscan" ] || { echo "no jzscan at $jzscan" >&2; exit 2; }

corpus=$(mktemp -d /tmp/jzsdk-corpus-XXXXXX)
trap 'rm -rf -- "$corpus"' EXIT
# One stream of random bytes cut into 4 KiB files, 100 to a directory.
head -c $((10000 * 4096)) /dev/urandom | (cd "$corpus" && split -a 4 -d -b 4096 - f)
for i in $(seq 0 99); do
  mkdir "$corpus/d$i"
  printf 'f%04d\0' $(seq $((i * 100)) $((i * 100 + 99))) | (cd "$corpus" && xargs -0 mv -t "d$i")
done

source "$(dirname "$0")/best_of_three.sh"

hash_both() {
  find "$corpus" -type f -print0 | xargs -0 md5sum
  find "$corpus" -type f -print0 | xargs -0 sha1sum
}

echo "files: $(find "$corpus" -type f | wc -l) of 4096 bytes; nproc: $(nproc)"
echo "md5sum+sha1sum: $(best_of_three hash_both) s"
echo "jzscan:         $(best_of_three "$jzscan" "$corpus") s"
echo "jzscan --async: $(best_of_three "$jzscan" --async "$corpus") s"
