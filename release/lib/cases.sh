# shellcheck shell=bash
# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 the taulukot authors
# The cases of the checks that run a script on made-up inputs:   source release/lib/cases.sh
# (after cmake/shell/common.sh, and make_work_folder)
# shellcheck disable=SC2154 # work is make_work_folder's

# expect NAME STATUS PATTERN COMMAND...: COMMAND must end with STATUS and print a line that
# matches PATTERN (grep's), which is said; its output is kept in $work/NAME.log.
expect() {
  local name=$1 expected=$2 pattern=$3 status=0
  shift 3
  "$@" >"$work/$name.log" 2>&1 || status=$?
  [ "$status" -eq "$expected" ] || fail "$name: ended with $status, not $expected:" "$work/$name.log"
  grep -q -- "$pattern" "$work/$name.log" || fail "$name: no line /$pattern/:" "$work/$name.log"
  echo "$name: $(grep -m1 -- "$pattern" "$work/$name.log")"
}
