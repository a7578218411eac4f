# shellcheck shell=bash
# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 the taulukot authors
# Each program of a system, packed into its download in dist/ with its SBOM, for release/build:
#   source release/lib/pack.sh   (after download.sh and linked.sh; $version and $work set)
# shellcheck disable=SC2154 # $version and $work: release/build's

# pack_native TARGET: the program that the release-TARGET preset built and tested, as
# cmake --install installs it, byte for byte the tested one, into
# dist/taulukot-VERSION-TARGET.tar.gz or .zip, checked by release/check-download, and its SBOM.
pack_native() {
  local target=$1 build=build/release-$1 name stage program archive
  name=taulukot-$version-$target
  stage=$work/stage/$name
  echo
  echo "=== $name"
  cmake --install "$build" --prefix "$stage" >/dev/null
  program=taulukot
  [[ $target != windows-* ]] || program=taulukot.exe
  cmp "$stage/$program" "$build/$program" ||
    fail "$name: the installed program is not the one that was tested"
  # A Linux program carries the GNU C Library, so it comes with what the LGPL asks for
  # (relink/), whose own link command must give the same bytes again.
  if [[ $target == linux-* ]]; then
    [ -x "$stage/relink/relink.sh" ] ||
      fail "$name: configure could not link it statically, so it would need the glibc of the machine that built it"
    check_relinks "$stage/relink" "$stage/$program" "$(cache "$build" CMAKE_CXX_COMPILER)" "$name"
    echo "relink/relink.sh links the same bytes again"
  fi
  [ -f "$stage/THIRD-PARTY-NOTICES.txt" ] ||
    fail "$name: cmake --install wrote no notices of the libraries linked into it"
  archive=$(pack_download "$work/stage" "$name" "$program" dist)
  release/check-download "dist/$archive" "$build"
  release/write-sbom "$stage/$program" "$target" dist "$build"
}

# handed_over OPTION DIR PROGRAM RECORD: DIR, the folder that OPTION names of a build on another
# system, as a full path, once it holds install/PROGRAM and RECORD, as that build leaves them.
handed_over() {
  { [ -f "$2/install/$3" ] && [ -f "$2/$4" ]; } ||
    fail "$1 $2: no install/$3 and $4 there, as its build leaves them"
  (cd "$2" && pwd)
}

# pack_macos DIR: the macOS program, built, tested and installed on a Mac by the release
# workflow (DIR/install, handed_over --macos).
pack_macos() {
  local name=taulukot-$version-macos-universal archive
  echo
  echo "=== $name, from $1"
  mkdir -p "$work/stage/$name"
  cp -R "$1/install/." "$work/stage/$name/"
  grep -q "^taulukot $version for macOS (macos-universal)" "$work/stage/$name/README.txt" ||
    fail "$name: its README.txt is not of taulukot $version for macos-universal"
  archive=$(pack_download "$work/stage" "$name" taulukot dist)
  release/check-download "dist/$archive" "$1/install"
  release/write-sbom "$work/stage/$name/taulukot" macos-universal dist
}
