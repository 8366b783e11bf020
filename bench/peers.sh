#!/usr/bin/env bash
# Whole processes side by side: bmx_rename (what GO does) against mmv and perl rename over
# the same fresh copies of the collection, rounds interleaved, medians printed. Beside mmv,
# which cannot count, bmx_rename makes mmv's names ("Track " and the old name): on ext4 the
# names alone change what a rename costs. least_calls is the floor of a run: only the system
# calls bmx_rename cannot leave out, in a bare loop, with bmx_rename's names. "undo" times
# Undo last of the counter rename against mmv's reverse rename of its own (each after its own
# untimed forward run).
#   bench/peers.sh BUILD_BENCH_DIR [--rounds R] [--dir DIR] [--jobs J,...] [N ...]
#                                     (N defaults to 10000 32767; J of counter, leave, kill, undo)
# DIR holds the copies (default BUILD_BENCH_DIR/bench-data/peers, the build's file system):
# /dev/shm/... measures tmpfs.
set -euo pipefail
build=$1; shift
rounds=5
sizes=()
jobs=(counter leave kill undo)
data="$build/bench-data/peers"
while [ $# -gt 0 ]; do
  case $1 in
    --rounds) rounds=$2; shift 2 ;;
    --dir) data=$2; shift 2 ;;
    --jobs) IFS=, read -ra jobs <<<"$2"; shift 2 ;;
    *) sizes+=("$1"); shift ;;
  esac
done
[ ${#sizes[@]} -gt 0 ] || sizes=(10000 32767)
for job in "${jobs[@]}"; do
  case $job in counter | leave | kill | undo) ;; *) echo "peers: no job $job (counter, leave, kill, undo)" >&2; exit 2 ;; esac
done
for tool in mmv file-rename; do
  command -v "$tool" >/dev/null || { echo "peers: $tool is missing (Debian packages mmv, rename)" >&2; exit 1; }
done

data=$(realpath -m "$data")  # absolute, for XDG_DATA_HOME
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
  if [ "$2" = undo ]; then
    # The forward run Undo takes back, untimed.
    case $1 in
      ours) "$bmx" --log "$data/undo.dat" "$data/src" "$data/dst" 2>/dev/null ;;
      ours-mmv) "$bmx" --log "$data/undo.dat" --track-old "$data/src" "$data/dst" 2>/dev/null ;;
      mmv) mmv -m "$data/src/*.mp3" "$data/dst/Track #1.mp3" </dev/null >/dev/null 2>&1 ;;
    esac
  elif [ "$2" != counter ]; then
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
  if [ "$2" = undo ]; then
    t0=$(now)
    case $1 in
      ours | ours-mmv) "$bmx" --log "$data/undo.dat" --undo 2>/dev/null || rc=$? ;;
      mmv) mmv -m "$data/dst/Track *.mp3" "$data/src/#1.mp3" </dev/null >/dev/null 2>&1 || true ;;
    esac
    t1=$(now)
    [ $rc -eq 0 ] || { echo "peers: $1 undo failed ($rc)" >&2; exit 1; }
    echo $(((t1 - t0) / 1000000))
    return
  fi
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

median() { sort -n | awk '{v[NR]=$1} END {if (NR) print (NR % 2) ? v[(NR+1)/2] : (v[NR/2] + v[NR/2+1]) / 2}'; }

mkdir -p "$data"
echo "peers: whole processes, fresh copies in $(df --output=fstype "$data" | tail -1) ($data), $rounds rounds interleaved, median wall time in ms"
printf '%-8s %-20s %6s %6s %9s %6s %6s %10s %9s %9s %10s %10s\n' files job ours mmv ours-mmv perl least least-mmv ours/mmv ours/perl least/mmv least/perl
median_of() { tr ' ' '\n' <<<"${times[$1]:-}" | { grep . || true; } | median; }
ratio() { [ -n "$1" ] && [ -n "$2" ] && awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }' || echo -; }
for n in "${sizes[@]}"; do
  for job in "${jobs[@]}"; do
    declare -A times=()
    tools=(ours mmv ours-mmv perl least least-mmv)
    # perl rename cannot take counted names back, and the bare loop has no undo.
    [ $job = undo ] && tools=(ours mmv ours-mmv)
    for ((r = 0; r < rounds; r++)); do
      # A different order each round, so no tool always follows the same one.
      for ((k = 0; k < ${#tools[@]}; k++)); do
        tool=${tools[$(((r + k) % ${#tools[@]}))]}
        prepare "$tool" "$job" "$n"
        times[$tool]+="$(timed "$tool" "$job") "
      done
    done
    m_ours=$(median_of ours); m_mmv=$(median_of mmv); m_ours_mmv=$(median_of ours-mmv)
    m_perl=$(median_of perl); m_least=$(median_of least); m_least_mmv=$(median_of least-mmv)
    case $job in
      counter) name="counter rename" ;;
      leave) name="taken, don't rename" ;;
      kill) name="taken, delete" ;;
      undo) name="undo of counter" ;;
    esac
    printf '%-8s %-20s %6s %6s %9s %6s %6s %10s %9s %9s %10s %10s\n' "$n" "$name" "$m_ours" "$m_mmv" "$m_ours_mmv" \
      "${m_perl:--}" "${m_least:--}" "${m_least_mmv:--}" "$(ratio "$m_ours_mmv" "$m_mmv")" "$(ratio "$m_ours" "$m_perl")" \
      "$(ratio "$m_least_mmv" "$m_mmv")" "$(ratio "$m_least" "$m_perl")"
    unset times
  done
done
rm -rf "$data"
