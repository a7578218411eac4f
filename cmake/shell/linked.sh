# shellcheck shell=bash
# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 the taulukot authors
# What the linker linked into the program, and the Debian packages that it came from:
#   source "$root/cmake/shell/linked.sh"   (after common.sh)

# package_of FILE [ARCH]: the Debian package that holds a file (or a program on the PATH), as
# NAME:ARCH (libc6-dev:arm64, cmake:amd64, libc6-dev-arm64-cross:all): where dpkg has packages
# of more than one architecture installed, a bare name can stand for two. A file that the
# instances of a package share (the headers of libc6-dev:amd64 and libc6-dev:arm64) is named
# with the instance of ARCH (the machine's own, by default), or else with the first one dpkg names.
package_of() {
  local file=$1 held
  [[ $file == /* ]] || file=$(command -v "$file")
  held=$(readlink -f "$file" | packages_of "${2:-}") || return 1
  echo "${held%% *}"
}

# packages_of [ARCH]: for each file read, one absolute real path a line, "PACKAGE FILE", the
# package as package_of names it, all with one dpkg -S; fails naming a file that none holds.
packages_of() {
  local arch=${1:-} files owners bare arches=""
  [ -n "$arch" ] || arch=$(dpkg --print-architecture)
  mapfile -t files
  [ ${#files[@]} -gt 0 ] || return 0
  # dpkg names the files of Debian's merged /usr by their older paths (/bin/tar) too. It writes
  # "NAME[:ARCH], NAME[:ARCH]: PATH" a line, qualifying just a package that several
  # architectures share; the others are looked up for theirs.
  owners=$(dpkg -S "${files[@]}" "${files[@]#/usr}" 2>/dev/null | grep -v '^diversion by ') || true
  mapfile -t bare < <(awk -F': /' '{ n = split($1, p, ", ")
    for (i = 1; i <= n; i++) if (p[i] !~ /:/) print p[i] }' <<<"$owners" | sort -u)
  # shellcheck disable=SC2016 # dpkg-query's fields
  [ ${#bare[@]} -eq 0 ] || arches=$(dpkg-query -W -f='${Package} ${Architecture}\n' "${bare[@]}")
  printf '%s\n' "${files[@]}" | awk -v arch="$arch" -v who="${script_name:-${0##*/}}" '
    FILENAME == ARGV[1] { qualified[$1] = $1 ":" $2; next }
    FILENAME == ARGV[2] { i = index($0, ": /"); held[substr($0, i + 2)] = substr($0, 1, i - 1); next }
    {
      h = held[$0]
      if (h == "" && substr($0, 1, 5) == "/usr/") h = held[substr($0, 5)]
      if (h == "") { print who ": no package holds " $0 > "/dev/stderr"; missing = 1; next }
      n = split(h, instances, ", "); pick = ""
      for (k = 1; k <= n; k++) {
        q = (instances[k] ~ /:/) ? instances[k] : qualified[instances[k]]
        if (pick == "") pick = q
        if (q ~ (":" arch "$")) { pick = q; break }
      }
      print pick, $0
    }
    END { exit missing }' <(echo "$arches") <(echo "$owners") -
}

# version_of PACKAGE: its installed version; fails, saying so, where there is none, or where
# PACKAGE, a bare name, stands for the packages of two architectures (NAME:ARCH names one). Assign
# it before writing it (v=$(version_of P)): a failure inside an argument would stop nothing.
version_of() {
  local versions
  versions=$(dpkg-query -W -f='${Version}\n' "$1" 2>/dev/null | sed '/^$/d') || versions=""
  if [ -z "$versions" ]; then
    echo "${script_name:-${0##*/}}: dpkg knows no installed version of $1" >&2
    return 1
  elif [ "$(wc -l <<<"$versions")" -gt 1 ]; then
    echo "${script_name:-${0##*/}}: $1 names installed packages of more than one architecture" >&2
    return 1
  fi
  echo "$versions"
}

# linked_files BUILD: the files that the linker took from the toolchain for the program, from
# the list that it wrote down as it linked it (BUILD/taulukot-link-inputs.d, a make rule,
# "PROGRAM: FILE \" a line): each that is a file's absolute path (the program's own object file
# is relative).
linked_files() {
  local inputs=$1/taulukot-link-inputs.d line
  [ -f "$inputs" ] || fail "the linker wrote down no list of what it linked ($inputs)"
  sed -e 's/^[^ ]*: *//' -e 's/^ *//' -e 's/ *\\$//' "$inputs" | while read -r line; do
    if [[ $line == /* && -f $line ]]; then readlink -f "$line"; fi
  done | sort -u
}

# linked_in BUILD: what the linker put into the program, from its map (BUILD/taulukot.map, GNU
# ld's -Map), one a line by its real path: each object file that it loaded (Scrt1.o, crti.o),
# and each archive member that it took, as ARCHIVE(MEMBER) (libgcc.a(eqtf2.o)). An archive that
# it opened and took nothing from is not there; nor are the program's own object files
# (relative to the build folder), nor the shared libraries, which the program loads from the
# system it runs on.
linked_in() {
  local map=$1/taulukot.map
  [ -f "$map" ] || fail "the linker wrote no map of the program ($map)"
  grep -q '^Linker script and memory map$' "$map" || fail "$map is not a map of GNU ld's"
  awk '
    /^Archive member included to satisfy reference by file/ { members = 1; next }
    /^[A-Z][a-z]/ { members = 0 }
    members && match($0, /^\/[^(]*\.a\([^)]*\)/) { print substr($0, 1, RLENGTH); next }
    /^LOAD \// && /\.o$/ { print substr($0, 6) }' "$map" | while read -r line; do
    if [[ $line == *")" ]]; then
      echo "$(readlink -f "${line%%(*}")(${line#*(}"
    else
      readlink -f "$line"
    fi
  done | sort -u
}

# linked_packages BUILD: the Debian packages whose code the program carries (linked_in), by
# NAME:ARCH.
linked_packages() {
  local files
  files=$(linked_in "$1" | sed 's/(.*)$//' | sort -u)
  [ -n "$files" ] || fail "the linker put nothing of the toolchain's into the program ($1/taulukot.map)"
  packages_of <<<"$files" | cut -d" " -f1 | sort -u
}

# licensed_apart BUILD: the members linked in that are under a licence of their own, not their
# library's, one a line as "PART ARCHIVE(MEMBER)": cp-demangle (libstdc++.a's cp-demangle.o, from GCC's
# libiberty: GPL-2+ with a linking exception) and soft-fp (libgcc.a's floating point of 128 bits,
# eqtf2.o and the others, which AArch64's long double needs: LGPL-2.1+ with a linking exception).
licensed_apart() {
  linked_in "$1" | sed -n -e 's|^.*/libstdc++\.a(cp-demangle\.o)$|cp-demangle &|p' \
    -e 's|^.*/libgcc\.a([a-z]*tf[a-z0-9]*\.o)$|soft-fp &|p'
}

# library_of PACKAGE: the library, as the notices name their paragraphs (glibc, gcc-runtime,
# mingw-w64; for a WASI module wasi-libc, llvm-runtime), that a package linked from (NAME:ARCH, or NAME) holds; fails for one that no
# paragraph covers.
library_of() {
  case ${1%:*} in
    libc6-dev | libc6-dev-*-cross) echo glibc ;;
    libstdc++-*-dev* | libgcc-*-dev* | g++-mingw-w64-* | gcc-mingw-w64-*) echo gcc-runtime ;;
    mingw-w64-*-dev) echo mingw-w64 ;;
    wasi-libc) echo wasi-libc ;;
    libc++-*-dev-wasm32 | libc++abi-*-dev-wasm32 | libclang-rt-*-dev-wasm32) echo llvm-runtime ;;
    *) return 1 ;;
  esac
}
