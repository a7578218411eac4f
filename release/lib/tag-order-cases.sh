# shellcheck shell=bash
# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 the taulukot authors
# release/check-tag-order's cases, in a scratch repository of the files that it reads, whose
# commits are a day apart and whose tags v1.0.0 and v1.1.0 are the releases before:
#   source release/lib/tag-order-cases.sh    (from release/check-workflow-scripts, after cases.sh)
# a newer commit's tag refused while the keyrings are the placeholders, then taken with a key
# made here; a tag of the oldest commit refused, naming the last release.
# shellcheck disable=SC2154 # here is check-workflow-scripts'
source release/lib/apt.sh
repo=$here/tag-order
mkdir -p "$repo/release/lib" "$repo/release/apt" "$repo/cmake/shell"
cp release/check-tag-order "$repo/release/"
cp release/lib/apt.sh "$repo/release/lib/"
cp release/apt/taulukot-archive-keyring.gpg release/apt/taulukot-archive-keyring.asc "$repo/release/apt/"
cp cmake/shell/common.sh "$repo/cmake/shell/"
cp README.md "$repo/"
scratch=(git -C "$repo" -c user.name=taulukot -c user.email=nobody@invalid)
"${scratch[@]}" init -q
for day in 1 2 3; do
  GIT_COMMITTER_DATE="2026-01-0$day 12:00:00 +0000" "${scratch[@]}" commit -q --allow-empty -m "day $day"
done
"${scratch[@]}" tag v1.0.0 HEAD~2
"${scratch[@]}" tag v1.1.0 HEAD~1
"${scratch[@]}" tag v1.2.0 HEAD
expect tag-order-placeholder 1 "the apt repository's key: release/apt/taulukot-archive-keyring.gpg holds no key" \
  "$repo/release/check-tag-order" v1.2.0
fingerprint=$(apt_throwaway_key "$work/key-tag-order" "taulukot tag order")
GNUPGHOME=$work/key-tag-order gpg --batch --export "$fingerprint" >"$repo/release/apt/taulukot-archive-keyring.gpg"
GNUPGHOME=$work/key-tag-order gpg --batch --armor --export "$fingerprint" >"$repo/release/apt/taulukot-archive-keyring.asc"
sed 's/.\{4\}/& /g; s/ $//' <<<"$fingerprint" >>"$repo/README.md"
expect tag-order-newer 0 "^the commit of v1.2.0 is no older than that of the last release, v1.1.0$" \
  "$repo/release/check-tag-order" v1.2.0
"${scratch[@]}" tag v1.3.0 HEAD~2
expect tag-order-older 1 "the commit of v1.3.0 is of Thu, 01 Jan 2026 12:00:00 +0000, older than that of the last release, v1.2.0, of Sat, 03 Jan 2026" \
  "$repo/release/check-tag-order" v1.3.0
