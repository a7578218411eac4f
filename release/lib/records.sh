# shellcheck shell=bash
# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 the taulukot authors
# The records that release/write-sbom writes for release/lib/sbom.py, of what a program is made
# of and what it loads:   source release/lib/records.sh   (after linked.sh; $work, $records,
# $build, $program and $target set, and $loaded, the words of what the system provides)

# shellcheck disable=SC2154 # $work, $records, $build, $program, $target and $loaded: write-sbom's
record() {  # KIND FIELD...: one record for release/lib/sbom.py, its fields split by tabs
  { printf '%s' "$1"; shift; printf '\t%s' "$@"; echo; } >>"$records"
}
# program_facts: the compiler of the program's own code, and its stack protector.
program_facts() {
  local compiler compiler_version nm flag protector object
  compiler=$(package_of "$(cache "$build" CMAKE_CXX_COMPILER)")
  compiler_version=$(version_of "$compiler")
  record compiler "$compiler" "$compiler_version"
  # The program's own object files: the link record's entries that are not the toolchain's
  # (relative to the build folder). Its compile commands name the stack protector that it is
  # compiled with; a function calls __stack_chk_fail only where its frame needs a canary, so
  # where none of them does, no function of the program's own code has one.
  nm=$(cache "$build" CMAKE_NM)
  sed -e 's/^[^ ]*: *//' -e 's/^ *//' -e 's/ *\\$//' "$build/taulukot-link-inputs.d" |
    grep -v -e '^/' -e '^$' >"$work/objects" ||
    fail "the link record names no object file of the program's own"
  flag=$(jq -r '.[].command' "$build/compile_commands.json" | tr ' ' '\n' |
    grep -E '^-f(no-)?stack-protector' | tail -1 || true)
  protector=none
  [[ -z $flag || $flag == -fno-* ]] || protector="$flag, no function of it needing a canary"
  while read -r object; do
    "$nm" -u "$build/$object" >"$work/undefined"
    if grep -q '__stack_chk_' "$work/undefined"; then protector="${flag:+$flag, }used"; fi
  done <"$work/objects"
  record property stack-protector "$protector"
}
# system_dlls OBJDUMP: the DLLs that the program imports, Windows' own, each of the version of the
# Windows that it runs on, as old as the program's PE header accepts (its OS version).
system_dlls() {
  local dll major minor
  "$1" -p "$program" >"$work/pe"
  sed -n 's/^[[:space:]]*DLL Name: //p' "$work/pe" | sort -u >"$work/dlls"
  [ -s "$work/dlls" ] || fail "$1 finds no DLL that the program imports"
  major=$(awk '$1 == "MajorOSystemVersion" { print $2 }' "$work/pe")
  minor=$(awk '$1 == "MinorOSystemVersion" { print $2 }' "$work/pe")
  { [ -n "$major" ] && [ -n "$minor" ]; } || fail "$1 reads no OS version in the program's PE header"
  while read -r dll; do
    record system "$dll" Microsoft "Windows' own, $loaded" "vers:generic/>=$major.$minor"
  done <"$work/dlls"
}
# start_files: each file that the linker put into a Debian package's program (linked_in), which
# must be a start file (crti.o): an archive member would be a copy of a library of the system's.
start_files() {
  local file package library package_version sum
  linked_in "$build" >"$work/linked"
  ! grep ')$' "$work/linked" >"$work/members" ||
    fail "the package's program carries archive members, copies of the system's libraries:" \
      "$work/members"
  while read -r file; do
    package=$(package_of "$file")
    library=$(library_of "$package") ||
      fail "linked from $package, which no paragraph of the notices covers"
    package_version=$(version_of "$package")
    sum=$(sha256sum "$file")
    record file "$file" "$package" "$package_version" "$library" "${sum%% *}"
  done <"$work/linked"
}
# linked_packages_records: each Debian package linked into the program, by the record of its
# link, with the parts of it that are under a licence of their own (licensed_apart).
linked_packages_records() {
  local package library package_version apart
  linked_packages "$build" >"$work/packages"
  licensed_apart "$build" >"$work/apart"
  while read -r package; do
    library=$(library_of "$package") ||
      fail "linked from $package, which no paragraph of the notices covers"
    package_version=$(version_of "$package")
    # The parts of it under a licence of their own, comma-separated (cp-demangle,soft-fp).
    apart=$(while read -r part member; do
      [ "$(package_of "${member%(*}")" != "$package" ] || echo "$part"
    done <"$work/apart" | sort -u | paste -sd, -)
    record package "$package" "$library" "$package_version" "$apart"
  done <"$work/packages"
}
# wasm_records: a WASI module's. The libraries that Clang links into every one, with their
# packages (cmake/shell/write-wasm-notices, which writes its notices); the page's module is made
# from it, and the page also carries xterm.js, as web/package-lock.json pins it.
wasm_records() {
  local compiler compiler_version package library package_version
  compiler=$(cache "$build" CMAKE_CXX_COMPILER)
  cmake/shell/write-wasm-notices --packages "$compiler" >"$work/packages"
  while read -r package; do
    library=$(library_of "$package") ||
      fail "linked from $package, which no paragraph of the notices covers"
    package_version=$(version_of "$package")
    record package "$package" "$library" "$package_version" ""
  done <"$work/packages"
  compiler=$(package_of "$compiler")
  compiler_version=$(version_of "$compiler")
  record compiler "$compiler" "$compiler_version"
  if [ "$target" = page ]; then
    jq -r '.packages | to_entries[] | select(.key != "" and (.value.dev | not))
      | ["npm", (.key | sub("^.*node_modules/"; "")), .value.version, .value.integrity,
         .value.license] | @tsv' web/package-lock.json >>"$records"
  fi
}
# record_field NAME: the value of NAME in the RECORD of the Windows on Arm program's build ($build)
record_field() {
  local value
  value=$(sed -n "s/^$1: //p" "$build")
  [ -n "$value" ] || fail "$build names no $1"
  echo "$value"
}
# msvc_records: what Visual Studio linked into the Windows on Arm program, by the RECORD of its
# build: Visual C++'s runtime and the Universal C Runtime, of its MSVC toolset and Windows SDK.
msvc_records() {
  local compiler toolset sdk what
  compiler=$(record_field Compiler) toolset=$(record_field MSVC-Toolset)
  sdk=$(record_field Windows-SDK)
  what="Visual C++'s start-up code, runtime and C++ Standard Library (libcmt, libvcruntime,"
  what+=" libcpmt), of the MSVC toolset, linked statically into the program"
  record vendor msvc-runtime "${toolset%% *}" Microsoft \
    "the Visual Studio licence terms, Distributable Code" "$what"
  record vendor ucrt "$sdk" Microsoft "the Windows SDK licence terms, Distributable Code" \
    "the Universal C Runtime (libucrt), of the Windows SDK, linked statically into the program"
  # taulukot:compiler names a Debian package and its version (release/check-current reads it).
  record property msvc-compiler "$compiler"
  record property msvc-toolset "$toolset"
  record property windows-sdk "$sdk"
}
