#!/usr/bin/env bash
# Whole processes side by side: bmx_rename (what GO does) against mmv and perl rename over
# the same fresh copies of the collection, rounds interleaved, medians printed. Beside mmv,
# which cannot count, bmx_rename makes mmv's names ("Track " and the old name): on ext4 the
# names alone change what a rename costs. least_calls is the floor of a run: only the system
# calls bmx_rename cannot leave out, in a bare loop, with bmx_rename's names.
#   bench/peers.sh BUILD_BENCH_DIR [--rounds R] [N ...]      (N defaults to 10000 32767)
set -euo pipefail
build=$1; shift
rounds=5
sizes=()
while [ $# -gt 0 ]; do
  case $1 in
    --rounds) rounds=$2; shift 2 ;;
    *) sizes+=("$1"); shift ;;
  esac
done
[ ${#sizes[@]} -gt 0 ] || sizes=(10000 32767)
for tool in mmv file-rename; do
  command -v "$tool" >/dev/null || { echo "peers: $tool is missing (Debian packages mmv, rename)" >&2; exit 1; }
done

data=$(realpath -m "$build/bench-data/peers")  # absolute, for XDG_DATA_HOME
# "Delete Existing File" takes the taken files to the home trash: one that goes with the data.
export XDG_DATA_HOME="$data/home"
bmx="$build/bench/bmx_rename"
fixture="$build/bench/make_fixture"
least="$build/bench/least_calls"

now() { date +%s%N; }

# Fresh copy for one tool and job; taken jobs get every name the tool will make already there.
prepare() {  # tool job n
  rm -rf "$data"; mkdir -p "$data/dst"
  "$fixture" "$data/src" "$3" >/dev/null
  if [ "$2" != counter ]; then
    if [ "$1" = mmv ] || [ "$1" = ours-mmv ] || [ "$1" = least-mmv ]; then
      (cd "$data/src" && for f in *.mp3; do printf 'taken' >"../dst/Track $f"; done)
    else
      for ((i = 1; i <= $3; i++)); do printf 'taken' >"$data/dst/Track $i.mp3"; done
    fi
  fi
  sync -f "$data"
}

# Runs one tool on one job and prints its wall time in milliseconds.
timed() {  # tool job
  local t0 t1 rc=0
  local -a names=() mmvflag=() perlflag=() exists=leave
  case $2 in kill) exists=kill; mmvflag=(-d); perlflag=(-f) ;; esac
  case $1 in
    ours)
      t0=$(now)
      "$bmx" --log "$data/undo.dat" --exists "$exists" "$data/src" "$data/dst" 2>/dev/null || rc=$?
      t1=$(now) ;;
    ours-mmv)
      t0=$(now)
      "$bmx" --log "$data/undo.dat" --exists "$exists" --track-old "$data/src" "$data/dst" 2>/dev/null || rc=$?
      t1=$(now) ;;
    least)
      t0=$(now)
      "$least" "$2" "$data/src" "$data/dst" "$data/undo.dat" || rc=$?
      t1=$(now) ;;
    least-mmv)
      t0=$(now)
      "$least" "$2" "$data/src" "$data/dst" "$data/undo.dat" --track-old || rc=$?
      t1=$(now) ;;
    mmv)
      t0=$(now)
      mmv -m "${mmvflag[@]}" "$data/src/*.mp3" "$data/dst/Track #1.mp3" </dev/null >/dev/null 2>&1 || true
      t1=$(now) ;;
    perl)
      cd "$data/src"; names=(*.mp3)
      t0=$(now)
      file-rename "${perlflag[@]}" 'our $n; $_ = sprintf("../dst/Track %d.mp3", ++$n)' "${names[@]}" 2>/dev/null || true
      t1=$(now)
      cd - >/dev/null ;;
  esac
  [ $rc -eq 0 ] || { echo "peers: $1 failed ($rc)" >&2; exit 1; }
  echo $(((t1 - t0) / 1000000))
}

median() { sort -n | awk '{v[NR]=$1} END {print (NR % 2) ? v[(NR+1)/2] : (v[NR/2] + v[NR/2+1]) / 2}'; }

echo "peers: whole processes, fresh copies, $rounds rounds interleaved, median wall time in ms"
printf '%-8s %-20s %6s %6s %9s %6s %6s %10s %9s %9s %10s %10s\n' files job ours mmv ours-mmv perl least least-mmv ours/mmv ours/perl least/mmv least/perl
for n in "${sizes[@]}"; do
  for job in counter leave kill; do
    declare -A times=()
    tools=(ours mmv ours-mmv perl least least-mmv)
    for ((r = 0; r < rounds; r++)); do
      # A different order each round, so no tool always follows the same one.
      for ((k = 0; k < 6; k++)); do
        tool=${tools[$(((r + k) % 6))]}
        prepare "$tool" "$job" "$n"
        times[$tool]+="$(timed "$tool" "$job") "
      done
    done
    m_ours=$(tr ' ' '\n' <<<"${times[ours]}" | grep . | median)
    m_mmv=$(tr ' ' '\n' <<<"${times[mmv]}" | grep . | median)
    m_ours_mmv=$(tr ' ' '\n' <<<"${times[ours-mmv]}" | grep . | median)
    m_perl=$(tr ' ' '\n' <<<"${times[perl]}" | grep . | median)
    m_least=$(tr ' ' '\n' <<<"${times[least]}" | grep . | median)
    m_least_mmv=$(tr ' ' '\n' <<<"${times[least-mmv]}" | grep . | median)
    case $job in
      counter) name="counter rename" ;;
      leave) name="taken, don't rename" ;;
      kill) name="taken, delete" ;;
    esac
    awk -v n="$n" -v name="$name" -v o="$m_ours" -v m="$m_mmv" -v om="$m_ours_mmv" -v p="$m_perl" -v l="$m_least" \
      -v lm="$m_least_mmv" 'BEGIN { printf "%-8s %-20s %6s %6s %9s %6s %6s %10s %9.2f %9.2f %10.2f %10.2f\n",
        n, name, o, m, om, p, l, lm, om / m, o / p, lm / m, l / p }'
    unset times
  done
done
rm -rf "$data"
