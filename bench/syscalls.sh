#!/usr/bin/env bash
# System calls per file of each job of bmx_rename (strace -f over a run of N files; the
# process's start-up is spread over the files too).
#   bench/syscalls.sh BUILD_BENCH_DIR [N]        (N defaults to 1000)
set -euo pipefail
build=$1
n=${2:-1000}
command -v strace >/dev/null || { echo "syscalls: strace is missing (Debian package strace)" >&2; exit 1; }
bmx="$build/bench/bmx_rename"
data=$(realpath -m "$build/bench-data/syscalls")  # absolute, for XDG_DATA_HOME
trace="$data.trace"
# "Delete Existing File" takes the taken files to the home trash: one that goes with the data.
export XDG_DATA_HOME="$data/home"

fresh() {  # taken?
  rm -rf "$data"; mkdir -p "$data/dst"
  "$build/bench/make_fixture" "$data/src" "$n" >/dev/null
  if [ "$1" = taken ]; then for ((i = 1; i <= n; i++)); do : >"$data/dst/Track $i.mp3"; done; fi
}

count() {  # job name, then the command
  local name=$1; shift
  # A full trace rather than strace -c, whose summary leaves out calls it has no name for
  # (getxattrat, to strace 6.1).
  strace -f -qq -o "$trace" "$@" >/dev/null 2>&1 || true
  awk -v n="$n" -v name="$name" '
    $2 ~ /^<\.\.\./ || $2 ~ /^(\+\+\+|---)$/ { next }
    { call = $2; sub(/\(.*/, "", call); calls[call]++; total++ }
    END {
      printf "  %-28s %6.2f calls per file\n", name, total / n
      for (c in calls) if (calls[c] >= n / 2) detail = detail sprintf(" %s %.2f", c, calls[c] / n)
      print "     " detail
    }' "$trace"
}

echo "system calls per file, $n files"
fresh none; count "counter rename" "$bmx" --log "$data/u.dat" "$data/src" "$data/dst"
count "undo of it" "$bmx" --log "$data/u.dat" --undo
fresh none; count "tags written, names kept" "$bmx" --log "$data/u.dat" --change-id3 --old-name "$data/src" "$data/src"
count "undo of it" "$bmx" --log "$data/u.dat" --undo
fresh none; count "new name = old name" "$bmx" --log "$data/u.dat" --old-name "$data/src" "$data/src"
for e in leave kill aside; do
  fresh taken; count "taken, $e" "$bmx" --log "$data/u.dat" --exists "$e" "$data/src" "$data/dst"
done
rm -rf "$data" "$trace"
