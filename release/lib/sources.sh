# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 the taulukot authors
# Debian source packages:   source "$root/release/lib/sources.sh"   (after cmake/shell/*.sh)
# shellcheck shell=bash

# dsc_files DSC: the files of a Debian source package, as its .dsc names them with their
# checksums (Checksums-Sha256), each as "SHA256  NAME", the form that sha256sum -c reads.
dsc_files() {
  sed -n '/^Checksums-Sha256:/,/^[^ ]/s/^ \([0-9a-f]\{64\}\) [0-9]* \(.*\)$/\1  \2/p' "$1"
}

# library_sources TARGET...: the Debian source packages of the GNU C Library that each
# release-TARGET build carries, as "PACKAGE (= VERSION)" a line: the package's own source (glibc,
# for libc6-dev:amd64 and libc6-dev:arm64 alike) and, for a cross library
# (libc6-dev-arm64-cross:all), the glibc that it was built from (its Built-Using).
library_sources() {
  local target package
  for target in "$@"; do
    linked_packages "build/release-$target" | while read -r package; do
      [ "$(library_of "$package")" = glibc ] || continue
      dpkg-query -W -f='${source:Package} (= ${source:Version})\n' "$package"
      dpkg-query -W -f='${Built-Using}' "$package" | tr ',' '\n' |
        sed -n 's/^ *\(glibc (= [^)]*)\).*/\1/p'
    done
  done | sort -u
}
