# What the linker linked into the program, and the Debian packages that it came from:
#   source "$root/cmake/shell/linked.sh"   (after common.sh)
# shellcheck shell=bash

# package_of FILE: the Debian package that holds a file (or a program on the PATH).
package_of() {
  local file=$1
  [[ $file == /* ]] || file=$(command -v "$file")
  file=$(readlink -f "$file")
  # dpkg names the files of Debian's merged /usr by their older paths (/bin/tar) too.
  { dpkg -S "$file" 2>/dev/null || dpkg -S "${file#/usr}"; } | head -1 | cut -d: -f1
}

# version_of PACKAGE: its installed version; fails, saying so, where there is none. Assign it
# before writing it (v=$(version_of P)): a failure inside an argument would stop nothing.
version_of() {
  local version=""
  if ! version=$(dpkg-query -W -f='${Version}' "$1" 2>/dev/null) || [ -z "$version" ]; then
    echo "${script_name:-${0##*/}}: dpkg knows no installed version of $1" >&2
    return 1
  fi
  echo "$version"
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

# linked_packages BUILD: the Debian packages that the program was linked from.
linked_packages() {
  local files file
  files=$(linked_files "$1")
  [ -n "$files" ] || fail "the linker named no file that it linked ($1/taulukot-link-inputs.d)"
  while read -r file; do package_of "$file"; done <<<"$files" | sort -u
}

# library_of PACKAGE: the library, as the notices name their paragraphs (glibc, gcc-runtime or
# mingw-w64), that a package linked from holds; fails for one that no paragraph covers.
library_of() {
  case $1 in
    libc6-dev | libc6-dev-*-cross) echo glibc ;;
    libstdc++-*-dev* | libgcc-*-dev* | g++-mingw-w64-* | gcc-mingw-w64-*) echo gcc-runtime ;;
    mingw-w64-*-dev) echo mingw-w64 ;;
    *) return 1 ;;
  esac
}
