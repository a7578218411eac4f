# shellcheck shell=bash
# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 the taulukot authors
# A stand-in for GitHub's CLI, which answers from files as GitHub's API would, and the weekly
# check run against it (.ci/check-current-fixtures):   source .ci/lib/standin-gh.sh
# shellcheck disable=SC2154 # $work: make_work_folder's

# standin_gh: the stand-in gh, first on the PATH that newest gives the check, with the answers
# in $STANDIN, each run given a folder of its own.
standin_gh() {
  mkdir "$work/bin"
  cat >"$work/bin/gh" <<'STANDIN'
#!/usr/bin/env bash
set -euo pipefail
refuse() { echo "HTTP 401: Bad credentials (https://api.github.com/$1)" >&2; exit 1; }
[ ! -e "$STANDIN/refused" ] || refuse "${3:-}"
if [ "$1 $2 ${4:-}" = "api --paginate --jq" ] && [ $# -eq 5 ]; then
  for page in "$STANDIN"/page-*.json; do
    [ ! -e "$page.refused" ] || refuse "$3"
    jq -r "$5" "$page"
  done
elif [ "$1 ${3:-}" = "api --jq" ] && [ $# -eq 4 ] && [[ $2 == */releases/tags/* ]]; then
  jq -r "$4" "$STANDIN/release-${2##*/}.json"
elif [ "$1 $2 ${4:-} ${6:-} ${8:-}" = "release download --repo --pattern --dir" ]; then
  mkdir -p "$9" && cp "$STANDIN/assets-$3/"*.cdx.json "$9/"
else
  echo "stand-in gh: no answer for: gh $*" >&2; exit 2
fi
STANDIN
  chmod +x "$work/bin/gh"
}
releases() {  # FOLDER PAGES TAG...: PAGES pages of 100 releases, newest first, the TAGs first
  local folder=$1 pages=$2 page
  shift 2
  mkdir -p "$folder"
  for page in $(seq -w 1 "$pages"); do
    { [ "$page" -gt 1 ] || printf '%s\n' "$@"; seq -f "v0.$page.%g" 1 100; } | head -n 100 |
      jq -R '{tag_name: ., draft: (. == "v9.0.0"), prerelease: endswith("-rc1")}' |
      jq -s . >"$folder/page-$page.json"
  done
}
published() {  # FOLDER TAG SBOM...: the release TAG, its files the SBOMs and a download
  local folder=$1 tag=$2
  shift 2
  mkdir -p "$folder/assets-$tag"
  [ $# -eq 0 ] || cp "$@" "$folder/assets-$tag/"
  { printf '%s\n' "$@" | sed -n 's|.*/||p'; echo "taulukot-${tag#v}-linux-x86_64.tar.gz"; } |
    jq -R '{name: .}' | jq -s '{assets: .}' >"$folder/release-$tag.json"
}
newest() {  # NAME EXPECTED-STATUS FOLDER: the weekly check, against the stand-in's FOLDER
  local status=0
  env "STANDIN=$work/$3" "PATH=$work/bin:$PATH" GH_REPO=owner/name \
    release/check-newest-release >"$work/$1.log" 2>&1 || status=$?
  [ "$status" -eq "$2" ] ||
    fail "$1: the weekly check ended with $status, not $2:" "$work/$1.log"
}
said() {  # NAME PATTERN WHAT: the run's output says it, or the check fails
  grep -q -- "$2" "$work/$1.log" || fail "$1: $3, not said:" "$work/$1.log"
  echo "$1: $(grep -m1 -- "$2" "$work/$1.log")"
}
