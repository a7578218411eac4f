# shellcheck shell=bash
# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 the taulukot authors
# The copyright file of release/make-deb's package, in Debian's machine-readable form, with
# taulukot's licence and those of the start files that the linker put into the program:
#   source release/lib/deb-copyright.sh   (after linked.sh; $work, $version, $homepage and
#   $maintainer set)
# shellcheck disable=SC2154 # $work, $version, $homepage and $maintainer: make-deb's

# A licence text or a notice as the text of a field: each line indented, a blank one a dot.
as_text() { sed -e 's/[[:space:]]*$//' -e 's/^$/./' -e 's/^/ /'; }

# copyright_texts BUILD TEXTS: into the folder TEXTS, the texts that the copyright file holds,
# of the program that BUILD linked; sets gcc, the package of GCC's start files.
copyright_texts() {
  local build=$1 texts=$2 glibc="" package kind package_version
  # What the linker put into the program (its map): the start files of the GNU C Library and
  # of GCC (Scrt1.o, crti.o, crtn.o; crtbeginS.o, crtendS.o) alone, which every program links,
  # and no archive member: nothing of libc6 or libstdc++6, and no Static-Built-Using owed.
  linked_in "$build" >"$work/linked"
  grep ')$' "$work/linked" >"$work/members" &&
    fail "$build links in archive members, copies of what the system's libraries hold:" "$work/members"
  linked_packages "$build" >"$work/packages"
  gcc=""
  while read -r package; do
    kind=$(library_of "$package") || fail "linked from $package, which no paragraph covers"
    case $kind in
      glibc) glibc=$package ;;
      gcc-runtime) gcc=$package ;;
      *) fail "linked from $package ($kind), which the copyright file does not cover" ;;
    esac
  done <"$work/packages"
  { [ -n "$glibc" ] && [ -n "$gcc" ]; } ||
    fail "$build was not linked with the start files of the GNU C Library and of GCC, as the copyright file says"
  sed -n '/^Permission is hereby granted, free of charge/,$p' LICENSE.txt | as_text >"$texts/expat"
  [ -s "$texts/expat" ] || fail "LICENSE.txt is not the MIT licence (Expat) that the copyright file names"
  # A package's copyright file is under its name without the architecture
  # (libstdc++-12-dev:amd64).
  sed -n '/^GCC RUNTIME LIBRARY EXCEPTION$/,/^requirements of the license of GCC\.$/p' \
    "/usr/share/doc/${gcc%:*}/copyright" | as_text >"$texts/exception"
  grep -q 'requirements of the license of GCC\.$' "$texts/exception" ||
    fail "the copyright file of $gcc holds no GCC Runtime Library Exception"
  while read -r package; do
    package_version=$(version_of "$package")
    echo "  $package $package_version"
  done <"$work/packages" >"$texts/linked"
}

# write_copyright TEXTS FILE: release/deb/copyright.in, with those texts, as FILE.
write_copyright() {
  local texts=$1
  sed -e "s|@VERSION@|$version|g" -e "s|@GCC_PACKAGE@|$gcc|" -e "s|@SOURCE@|$homepage|" \
    -e "s|@CONTACT@|$maintainer|" \
    -e "/^@LINKED@\$/{r $texts/linked" -e 'd}' -e "/^@EXPAT@\$/{r $texts/expat" -e 'd}' \
    -e "/^@RUNTIME_EXCEPTION@\$/{r $texts/exception" -e 'd}' \
    release/deb/copyright.in >"$2"
  ! grep -n '@[A-Z_]*@' "$2" >"$texts/left" || fail "placeholders left:" "$texts/left"
}
