# Sourced by the bench scripts. best_of_three COMMAND...: the best wall-clock time of three
# runs of COMMAND, in seconds. A run that fails (jzscan: status 2) ends the script; status 1
# only means something was found.
best_of_three() {
  local best=0 start elapsed status
  for _ in 1 2 3; do
    start=${EPOCHREALTIME/./}
    status=0
    "$@" >/dev/null || status=$?
    [ "$status" -le 1 ] || { echo "failed: $* ($status)" >&2; exit 2; }
    elapsed=$((${EPOCHREALTIME/./} - start))
    if [ "$best" -eq 0 ] || [ "$elapsed" -lt "$best" ]; then best=$elapsed; fi
  done
  printf '%d.%06d' $((best / 1000000)) $((best % 1000000))
}
