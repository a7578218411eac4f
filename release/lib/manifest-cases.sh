# shellcheck shell=bash
# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 the taulukot authors
# release/check-manifests' cases, on a stand-in release of the downloads that the manifests
# take, each a line of text, with its SHA256SUMS and the manifests that write-manifests gives it:
#   source release/lib/manifest-cases.sh    (from release/check-workflow-scripts, after cases.sh)
# taken as written; refused with winget's two architectures swapped, Homebrew's on_intel and
# on_arm swapped, and a wrong hash in Scoop's, each named by its entry (with its manifest's own
# line of SHA256SUMS made anew, so that only the entry is at fault).
# shellcheck disable=SC2154 # here and version are check-workflow-scripts'
source release/lib/project.sh
stand_in=$here/manifests
mkdir -p "$stand_in"
for suffix in windows-x86_64.zip windows-aarch64.zip macos-universal.tar.gz linux-x86_64.tar.gz linux-aarch64.tar.gz; do
  echo "$suffix" >"$stand_in/taulukot-$version-$suffix"
done
(cd "$stand_in" && sha256sum -- taulukot-*) >"$work/sums" && mv "$work/sums" "$stand_in/SHA256SUMS"
release/write-manifests "$stand_in" >"$work/write-manifests.log" 2>&1 ||
  fail "write-manifests wrote no manifests of the stand-in release:" "$work/write-manifests.log"
expect manifests-taken 0 "^check-manifests: each manifest's downloads as SHA256SUMS has them" release/check-manifests "$stand_in"
identifier=$(project_field WINGET_PACKAGE_IDENTIFIER)
repository=$(project_field REPOSITORY)
base=$repository/releases/download/v$version/taulukot-$version
x86=$(sha256sum <"$stand_in/taulukot-$version-windows-x86_64.zip" | cut -c1-64)
zeros=$(printf '%064d' 0)
while IFS='|' read -r name file script pattern; do
  cp -r "$stand_in" "$here/$name"
  sed -i "$script" "$here/$name/$file"
  (cd "$here/$name" && grep -vF "  $file" SHA256SUMS && sha256sum -- "$file") >"$work/sums"
  mv "$work/sums" "$here/$name/SHA256SUMS"
  expect "$name" 1 "$pattern" release/check-manifests "$here/$name"
done <<TABLE
winget-swapped|$identifier.installer.yaml|s/: x64\$/: swap/; s/: arm64\$/: x64/; s/: swap\$/: arm64/|^$identifier.installer.yaml: x64: the URL $base-windows-aarch64.zip, not $base-windows-x86_64.zip\$
homebrew-swapped|taulukot.rb|s/on_intel do/on_swap do/; s/on_arm do/on_intel do/; s/on_swap do/on_arm do/|^taulukot.rb: on_linux on_intel: the URL $base-linux-aarch64.tar.gz, not $base-linux-x86_64.tar.gz\$
scoop-hash|taulukot.json|s/$x86/$zeros/|^taulukot.json: 64bit: the hash $zeros, and SHA256SUMS has $x86 for taulukot-$version-windows-x86_64.zip\$
TABLE
