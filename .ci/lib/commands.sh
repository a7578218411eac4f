# shellcheck shell=bash
# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 the taulukot authors
# The steps of .ci/run that are more than one command:   source .ci/lib/commands.sh

# CI's own tools beside release/build's: the analyzers and linters of the gates, and npx for
# actionlint; then Clang's sanitizer runtime and libc++, named after the Clang just installed;
# then what npm gives, as the lockfiles pin it: xterm.js, which the page is built with, and
# what tests it: puppeteer-core and selenium-webdriver, which drive the browsers, axe-core and
# Lighthouse, which audit it (no package's own scripts run); then the libraries that the
# downloads carry, as release/build run now would take them: CI tests those. A package that two
# kinds need (xvfb) is named once.
prerequisites() {
  local wanted major folder
  read -r -a wanted <<<"$(packages build cross pack fetch wasm browsers apt | xargs -n1 | sort -u | xargs)"
  install_missing "${wanted[@]}" clang clang-format clang-tidy cppcheck valgrind shellcheck \
    pyflakes3 yq git mandoc groff man-db debootstrap reuse python3-debian
  major=$(clang++ -dumpversion | cut -d. -f1)
  install_missing "libclang-rt-$major-dev" "libc++-$major-dev" "libc++abi-$major-dev"
  command -v npx >/dev/null || install_missing npm
  for folder in web tests/web; do
    npm ci --prefix "$folder" --ignore-scripts --no-audit --no-fund
  done
  upgrade_linked
}

# Each shell script says so on its first line: a shebang where it runs, shellcheck's shell
# directive where it is sourced. A directive on a later line would leave its file unchecked.
check_shell_scripts() {
  local first='^(#!/usr/bin/env bash|#!/bin/sh|# shellcheck shell=)' file line
  local scripts=() misplaced=()
  while IFS= read -r -d '' file; do
    [ -f "$file" ] || continue
    line=""
    IFS= read -r line <"$file" || true
    if [[ $line =~ $first ]]; then
      scripts+=("$file")
    elif grep -q '^# shellcheck shell=' "$file"; then
      misplaced+=("$file")
    fi
  done < <(git ls-files -z)
  [ ${#misplaced[@]} -eq 0 ] ||
    fail "shellcheck's shell directive is not the first line of: ${misplaced[*]}"
  shellcheck -x "${scripts[@]}"
  echo "shellcheck: ${#scripts[@]} shell scripts, each found by its first line"
}

# check_docs: each planted fault must be found, the docs must say what the code does, and the
# docs, the workflows and the scripts must be within their bounds.
check_docs() {
  .ci/check-docs-faults
  .ci/check-docs || fail "a doc says what the code does not"
  .ci/check-bounds || fail "the docs, the workflows or the scripts are over their bounds"
}

check_page() {  # in each browser and on phones, with screenshots of each
  node tests/web/check-page.mjs build/wasi/page build/wasi/screenshots
  ls build/wasi/screenshots/*.png
}

check_installs() {  # of the default and the Windows suites' builds
  .ci/check-install build/default taulukot
  .ci/check-install build/mingw-cross taulukot.exe
}

release_build() {
  release/build
  (cd dist && sha256sum -c SHA256SUMS)
}

check_sboms() {  # those that release/build wrote
  release/check-sbom dist/*.cdx.json
}

list_release_files() {  # of those that release/build writes here
  release/list-release-files --local "$(project_version)" dist build/ci-logs/publish
}

check_linux_downloads() {
  release/check-linux-downloads
  .ci/check-aarch64-libraries build/release-linux-aarch64
}

check_deb_packages() {
  .ci/check-aarch64-libraries build/deb-arm64
  release/check-deb-refused dist/*.deb
}

# check_deb_copyright: each package's copyright file, as Debian's python3-debian reads it
# (release/lib/copyright.py), with Debian's own Python, which sees that package.
check_deb_copyright() {
  local deb folder
  folder=$(mktemp -d)
  for deb in dist/*.deb; do
    dpkg-deb --fsys-tarfile "$deb" | tar -xO ./usr/share/doc/taulukot/copyright \
      >"$folder/${deb##*/}.copyright"
  done
  local checker=$PWD/release/lib/copyright.py status=0
  (cd "$folder" && /usr/bin/python3 "$checker" ./*.copyright) || status=$?
  rm -rf "$folder"
  return "$status"
}

check_apt_repository() {  # of both packages
  local version
  version=$(project_version)
  release/check-apt-repository "dist/taulukot_$version-1_amd64.deb" "dist/taulukot_$version-1_arm64.deb"
}

check_deb_install() {  # the package of this machine's architecture
  local version architecture
  version=$(project_version) architecture=$(dpkg --print-architecture)
  release/check-deb-install "dist/taulukot_$version-1_$architecture.deb"
}

# print_suite TITLE LOG: a suite's count, and the cases that it skipped.
print_suite() {
  local result
  result=$(grep -E "tests passed|tests failed" "$2" || true)
  [ -n "$result" ] || fail "$1: its log holds no test summary"
  echo "$1: $result"
  grep -E "\(Skipped\)$" "$2" | sed 's/^[[:space:]]*[0-9]* - /  skipped: /' || true
}

# stop_suites_servers: what a stopped suite leaves running, of this tree's builds and of the
# other clone's (release/check-releases-alike --build).
stop_suites_servers() {
  local builds=(build/*)
  [ -z "${again:-}" ] || builds+=("$again"/*/*/*/build/*)
  stop_test_servers "${builds[@]}"
}
