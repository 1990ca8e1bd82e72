#!/bin/bash
# jzscan over a corpus of 10,000 files of 4 KiB (every 100th the 68-byte EICAR test file,
# the rest random bytes), synchronously and with --async, against md5sum plus sha1sum over
# the same files and against `yara -r` with one EICAR rule and its default threads (no
# hashing). Wall-clock seconds, best of three, then the two goal ratios; with a second SDK
# root, that root's jzscan rows and ratios follow in the same run (before/after).
# Needs Debian's yara: apt-get install yara
# Usage: bench/jzscan_vs_hash.sh [SDK-ROOT [BASELINE-SDK-ROOT]]
#   (default SDK-ROOT: build-bench/sdk of this checkout)
set -euo pipefail

root=${1:-$(cd "$(dirname "$0")/.." && pwd)/build-bench/sdk}
baseline=${2:-}
for sdk in "$root" ${baseline:+"$baseline"}; do
  [ -x "$sdk/bin/jzscan" ] || { echo "no jzscan at $sdk/bin/jzscan" >&2; exit 2; }
done
command -v yara >/dev/null || { echo "yara is missing: apt-get install yara" >&2; exit 2; }

work=$(mktemp -d /tmp/jzsdk-corpus-XXXXXX)
trap 'rm -rf -- "$work"' EXIT
corpus="$work/corpus"
mkdir "$corpus"
# One stream of random bytes cut into 4 KiB files, 100 to a directory.
head -c $((10000 * 4096)) /dev/urandom | (cd "$corpus" && split -a 4 -d -b 4096 - f)
for i in $(seq 0 99); do
  mkdir "$corpus/d$i"
  printf 'f%04d\0' $(seq $((i * 100)) $((i * 100 + 99))) | (cd "$corpus" && xargs -0 mv -t "d$i")
done
# The last file of each directory becomes the EICAR test file.
# shellcheck disable=SC2016  # the string's '$' are its own, not expansions
eicar='X5O!P%@AP[4\PZX54(P^)7CC)7}$EICAR-STANDARD-ANTIVIRUS-TEST-FILE!$H+H*'
for i in $(seq 0 99); do
  printf '%s' "$eicar" >"$corpus/d$i/f$(printf '%04d' $((i * 100 + 99)))"
done
# The rule's text is the same string, its backslash escaped as YARA strings need.
rule="$work/eicar.yar"
# shellcheck disable=SC2016  # "$eicar" there is YARA's string name
printf 'rule eicar_test_file {\n  strings:\n    $eicar = "%s"\n  condition:\n    $eicar\n}\n' \
  "${eicar//\\/\\\\}" >"$rule"

source "$(dirname "$0")/best_of_three.sh"

yara_scan() { yara -r "$rule" "$corpus"; }

# quiet COMMAND...: COMMAND with its standard error shown only when it fails (status above
# 1): the library's SMBIOS reader reports a missing /dev/mem there on every run.
quiet() {
  local status=0
  "$@" 2>"$work/stderr" || status=$?
  [ "$status" -le 1 ] || cat "$work/stderr" >&2
  return "$status"
}

hash_both() {
  find "$corpus" -type f -print0 | xargs -0 md5sum
  find "$corpus" -type f -print0 | xargs -0 sha1sum
}

# ratio A B: A / B to two decimals.
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

echo "files: $(find "$corpus" -type f | wc -l) of at most 4096 bytes," \
  "$(yara_scan | wc -l) of them EICAR (by yara); nproc: $(nproc); load:$(uptime | sed 's/.*load average://')"
hashes=$(best_of_three hash_both)
yara_time=$(best_of_three yara_scan)
echo "md5sum+sha1sum: $hashes s"
echo "yara -r:        $yara_time s"

# jzscan_rows LABEL SDK-ROOT: the two jzscan rows of one SDK root and its goal ratios.
jzscan_rows() {
  local sync async
  sync=$(best_of_three quiet "$2/bin/jzscan" "$corpus")
  async=$(best_of_three quiet "$2/bin/jzscan" --async "$corpus")
  echo "jzscan:         $sync s  ($1: $2)"
  echo "jzscan --async: $async s  ($1)"
  echo "  jzscan / md5sum+sha1sum:  $(ratio "$sync" "$hashes") (goal <= 1.5)"
  echo "  jzscan --async / yara -r: $(ratio "$async" "$yara_time") (goal <= 1.0)"
}

jzscan_rows measured "$root"
if [ -n "$baseline" ]; then jzscan_rows baseline "$baseline"; fi
