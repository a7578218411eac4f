# shellcheck shell=bash
# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 the taulukot authors
# The steps of .ci/run, side by side:   source .ci/lib/steps.sh
# Each step runs in a process group of its own (job control, set -m), with its output in a log
# of its own; its results are printed in the order in which the steps were declared, whatever the
# order in which they end. The first that fails stops the others, and its log is printed whole.

declare -a step_names=()
declare -A step_after=() step_title=() step_command=() step_state=() step_pid=() step_pid_of=()
declare -A step_start=() step_seconds=() step_needed=()
step_jobs=$(nproc)      # at most so many steps at once
step_logs=""            # the folder of the steps' logs: NAME.log
step_cleanup=()         # a command that stops what a stopped step leaves outside its group
run_start=$EPOCHREALTIME

# step NAME AFTER TITLE COMMAND...: declares a step. NAME names its log; AFTER is "-" or the
# names, comma-separated, of the steps that must have passed before it starts; the command is
# run from the top of the tree, under set -e.
step() {
  local name=$1 after=$2 title=$3 needed
  shift 3
  [ -z "${step_title[$name]:-}" ] || fail "two steps are named $name"
  step_names+=("$name")
  step_after[$name]=${after//,/ }
  [ "$after" != - ] || step_after[$name]=""
  for needed in ${step_after[$name]}; do
    [ -n "${step_title[$needed]:-}" ] || fail "step $name comes after $needed, declared later or never"
    step_needed[$needed]=yes
  done
  step_title[$name]=$title
  step_command[$name]=$(printf '%q ' "$@")
  step_state[$name]=waiting
}

ready() {  # NAME: whether each step that it comes after has passed
  local needed
  for needed in ${step_after[$1]}; do [ "${step_state[$needed]}" = passed ] || return 1; done
}

start_step() {
  local name=$1
  (
    trap - INT TERM EXIT
    set -e
    eval "${step_command[$name]}"
  ) </dev/null >"$step_logs/$name.log" 2>&1 &
  step_pid[$name]=$!
  step_pid_of[$!]=$name
  step_start[$name]=$EPOCHREALTIME
  step_state[$name]=running
}

seconds_since() {  # START: the seconds since that $EPOCHREALTIME, to a tenth
  awk -v start="$1" -v end="$EPOCHREALTIME" 'BEGIN { printf "%.1f", end - start }'
}

# print_done: each step's heading and log, in the declared order, as far as all have ended.
printed=0
print_done() {
  local name
  while [ "$printed" -lt ${#step_names[@]} ]; do
    name=${step_names[$printed]}
    [ "${step_state[$name]}" = passed ] || return 0
    printf '\n=== %s\n' "${step_title[$name]}"
    cat "$step_logs/$name.log"
    printed=$((printed + 1))
  done
}

# run_steps: runs every declared step, each once those that it comes after have passed, at most
# $step_jobs at once; the steps that others wait for start first. Stops at the first that fails.
run_steps() {
  local name pid status running=0 first
  set -m
  trap 'echo ".ci/run: stopped by SIGINT" >&2; stop_steps; print_table; exit 130' INT
  trap 'echo ".ci/run: stopped by SIGTERM" >&2; stop_steps; print_table; exit 143' TERM
  while :; do
    for first in yes no; do
      for name in "${step_names[@]}"; do
        [ "$running" -lt "$step_jobs" ] || break 2
        if [ "${step_state[$name]}" = waiting ] && [ "${step_needed[$name]:-no}" = "$first" ] &&
          ready "$name"; then
          start_step "$name"
          running=$((running + 1))
        fi
      done
    done
    [ "$running" -gt 0 ] || break
    status=0
    wait -n -p pid || status=$?
    name=${step_pid_of[$pid]}
    running=$((running - 1))
    step_seconds[$name]=$(seconds_since "${step_start[$name]}")
    if [ "$status" -ne 0 ]; then
      step_state[$name]=failed
      stop_steps
      print_done
      printf '\n=== %s\n' "${step_title[$name]}"
      cat "$step_logs/$name.log"
      print_table
      echo "CI FAILED at: ${step_title[$name]} (status $status; its log: $step_logs/$name.log)"
      exit 1
    fi
    step_state[$name]=passed
    print_done
  done
  trap - INT TERM
  set +m
}

# stop_steps: stops each running step's process group, SIGTERM first, SIGKILL after ten
# seconds; then what its suites leave running outside it ($step_cleanup). Its own waits say
# nothing, but bash may still print its notice of a job that the signal ended, as
# "[N] Terminated ( trap - INT TERM EXIT; ... )": that is the stopped step, no fault of its own.
stop_steps() {
  local name left tries=0
  { for name in "${step_names[@]}"; do
      [ "${step_state[$name]}" != running ] || kill -TERM -- "-${step_pid[$name]}" || true
    done
    while left=$(running_groups) && [ -n "$left" ] && [ "$tries" -lt 100 ]; do
      sleep 0.1
      tries=$((tries + 1))
    done
    for name in $left; do kill -KILL -- "-${step_pid[$name]}" || true; done
    wait
  } 2>/dev/null
  [ -z "$left" ] || echo ".ci/run: still running after SIGTERM, so killed: ${left//$'\n'/ }" >&2
  for name in "${step_names[@]}"; do
    [ "${step_state[$name]}" != running ] || step_state[$name]=stopped
    [ "${step_state[$name]}" != stopped ] || step_seconds[$name]=$(seconds_since "${step_start[$name]}")
  done
  [ ${#step_cleanup[@]} -eq 0 ] || "${step_cleanup[@]}"
}
# running_groups: the running steps whose process group holds a process that is no zombie
# (kill -0 counts one).
running_groups() {
  local name groups
  groups=$(ps -eo pgid=,stat= | awk '$2 !~ /^Z/ { print $1 }' | sort -u)
  for name in "${step_names[@]}"; do
    if [ "${step_state[$name]}" = running ] && grep -qxF "${step_pid[$name]}" <<<"$groups"; then
      echo "$name"
    fi
  done
}

# shellcheck source=SCRIPTDIR/table.sh
source "${BASH_SOURCE[0]%/*}/table.sh"  # print_table
