# shellcheck shell=bash
# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 the taulukot authors
# The Depends of release/make-deb's package, as dpkg-shlibdeps finds it, and checked against the
# versions that the program asks of libc6:   source release/lib/deb-depends.sh
# shellcheck disable=SC2154 # $work: make_work_folder's

# deb_depends SOURCE_TREE BUILD ARCH: sets depends, the package's Depends, of the program in
# SOURCE_TREE/debian/taulukot/usr/bin, built in BUILD.
# What the program needs of the system's libraries (libc6, libstdc++6), from their symbols files
# of the package's architecture (libc6:arm64's for arm64), as dpkg-architecture sets it up for
# dpkg-shlibdeps: Depends is its result as it gives it (not libgcc-s1, which libstdc++6 loads). A
# warning (a library that no package holds, one linked in vain) stops it.
deb_depends() {
  local source_tree=$1 build=$2 arch=$3 compiler needed symbols names name since
  compiler=$(cache "$build" CMAKE_CXX_COMPILER)
  (cd "$source_tree" && CC=$compiler dpkg-architecture -a"$arch" -c \
    dpkg-shlibdeps -O -edebian/taulukot/usr/bin/taulukot) >"$work/shlibdeps" 2>"$work/warnings" ||
    fail "dpkg-shlibdeps failed:" "$work/warnings"
  [ ! -s "$work/warnings" ] || fail "dpkg-shlibdeps warns:" "$work/warnings"
  depends=$(sed -n 's/^shlibs:Depends=//p' "$work/shlibdeps")
  [ -n "$depends" ] || fail "dpkg-shlibdeps found no dependency of the program:" "$work/shlibdeps"
  # dpkg-shlibdeps counts the versions of libc6 that the program's symbols name; the loader also
  # asks for each version that the program names without a symbol (GLIBC_ABI_DT_RELR, of packed
  # relocations). Each must be in the libc6 that Depends asks for, as libc6's symbols file dates it.
  needed=$(tr , '\n' <<<"$depends" | sed -n 's/^ *libc6 (>= \([^)]*\))$/\1/p')
  [ -n "$needed" ] || fail "dpkg-shlibdeps gave $depends, with no libc6 (>= VERSION)"
  symbols=/var/lib/dpkg/info/libc6:$arch.symbols
  readelf -V "$build/taulukot" >"$work/versions"
  mapfile -t names < <(sed -n 's/^ *0x[0-9a-f]*: *Name: \(GLIBC_[^ ]*\) .*/\1/p' "$work/versions" |
    sort -u)
  [ ${#names[@]} -gt 0 ] || fail "the program asks libc6 for no version:" "$work/versions"
  for name in "${names[@]}"; do
    since=$(sed -n "/^ $name@$name /{s/^[^ ]* [^ ]* \([^ ]*\).*/\1/p;q}" "$symbols")
    [ -n "$since" ] || fail "$symbols dates no $name, which the program asks of libc6"
    dpkg --compare-versions "$needed" ge "$since" ||
      fail "the program asks libc6 for $name, of $since, but Depends is $depends"
  done
}
