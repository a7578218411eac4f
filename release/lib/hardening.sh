# shellcheck shell=bash
# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 the taulukot authors
# The hardening flags of a program's compile and link commands, as ninja and compile_commands.json
# of its build folder give them, for release/check-hardening:   source release/lib/hardening.sh
# Each thing a program lacks is said (lack) and counted in $missing. Also run under macOS's own
# bash 3.2.
# shellcheck disable=SC2154 # $work: make_work_folder's

missing=0
lack() { echo "  MISSING: $1"; missing=$((missing + 1)); }  # WHAT: one thing the program lacks
# has COMMAND_FILE PATTERN...: each pattern (an extended regular expression for one whole word
# of the command) is on the command, and the last of the words that set it is the pattern's.
has() {
  local file=$1 word last
  shift
  for word in "$@"; do
    last=$(tr ' ' '\n' <"$file" | grep -E "^($word|$(undoes "$word"))\$" | tail -1 || true)
    if [ -z "$last" ]; then
      lack "$word, on its $(basename "$file") command"
    elif ! grep -qE "^($word)\$" <<<"$last"; then
      lack "$word, undone by a later $last on its $(basename "$file") command"
    fi
  done
}
undoes() {  # WORD: the words that would undo it later on a command line
  case $1 in
    -fstack-protector-strong) echo '-fno-stack-protector|-fstack-protector(-all|-explicit)?' ;;
    -D_FORTIFY_SOURCE=2) echo '-U_FORTIFY_SOURCE|-D_FORTIFY_SOURCE(=[013])?' ;;
    -Wformat) echo '-Wno-format' ;;
    -Werror=format-security) echo '-Wno-error=format-security|-Wno-format-security' ;;
    -fPIE) echo '-fno-PIE|-fno-pie|-fno-PIC|-fno-pic' ;;
    *relro) echo '-Wl,-z,norelro' ;;
    *now) echo '-Wl,-z,lazy' ;;
    *pie) echo '-no-pie|-static' ;;
  esac
}


# BUILD COMPILE_FLAG... -- LINK_FLAG...: the compile command of each of the program's own
# sources, and its link command, carry those flags; and how many of its object files carry
# the stack protector's mark, a call of __stack_chk_fail.
check_commands() {
  local build=$1 compile=() link=() own objects=0 guarded=0 object command
  shift
  while [ "$1" != -- ]; do compile+=("$1"); shift; done
  shift
  link=("$@")
  : >"$work/compile"
  "$(cache "$build" CMAKE_MAKE_PROGRAM)" -C "$build" -t commands taulukot | tail -1 >"$work/link"
  grep -q -- " -o taulukot " "$work/link" || fail "$build: ninja names no link of taulukot"
  while read -r command; do
    printf '%s\n' "$command" >"$work/compile"
    has "$work/compile" "${compile[@]}"
  done < <(jq -r '.[].command' "$build/compile_commands.json")
  [ -s "$work/compile" ] || fail "$build/compile_commands.json holds no compile command"
  has "$work/link" "${link[@]}"
  echo "  compiled with: $(tr ' ' '\n' <"$work/compile" | grep -E -- \
    '^(-f(no-)?stack-protector.*|-[DU]_FORTIFY_SOURCE.*|-Wformat|-Werror=format-security|-fPIE)$' | xargs)"
  echo "  linked with: $(tr ' ' '\n' <"$work/link" | grep -E -- \
    '^(-static-pie|-pie|-Wl,-pie|-Wl,-z,(relro|now))$' | xargs)"

  own=$(jq -r '.[].command' "$build/compile_commands.json" | sed -n 's/.* -o \([^ ]*\) .*/\1/p')
  while read -r object; do
    objects=$((objects + 1))
    if "$(cache "$build" CMAKE_NM)" -u "$build/$object" | grep -q '__stack_chk_fail'; then
      guarded=$((guarded + 1))
    fi
  done <<<"$own"
  echo "  stack protector: $guarded of $objects own object files call __stack_chk_fail" \
    "(a function gets a canary only where its frame needs one)"
}
