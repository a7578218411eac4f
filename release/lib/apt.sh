# shellcheck shell=bash
# shellcheck disable=SC2034 # its names are read by the scripts that source it
# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 the taulukot authors
# The apt repository that the project's Pages serve under apt/:   source release/lib/apt.sh
# (after cmake/shell/common.sh, from the root). One suite, stable, whose name the packages'
# changelog gives too; one component, main; the packages of each architecture in pool/.

apt_suite=stable
apt_component=main
apt_architectures=(amd64 arm64)
# The owner's public key, as users put it in /etc/apt/keyrings/, and its armored form; both
# are served beside dists/ too. Until the owner makes the key they are placeholders, which a
# tag refuses (apt_key_placeholder).
apt_keyring=release/apt/taulukot-archive-keyring.gpg
apt_keyring_armored=release/apt/taulukot-archive-keyring.asc

# apt_fingerprints KEYRING: the fingerprint of each primary key in it, a line each; nothing
# for a file that holds no key.
apt_fingerprints() {
  gpg --batch --no-default-keyring --with-colons --show-keys "$1" 2>/dev/null |
    awk -F: '$1 == "pub" { want = 1; next } $1 == "fpr" && want { print $10; want = 0 }'
}

# apt_key_placeholder: says what is still a placeholder of the owner's key (the keyrings, or
# the fingerprint that the README gives), nothing where the key is made and each part agrees.
apt_key_placeholder() {
  local binary armored
  binary=$(apt_fingerprints "$apt_keyring")
  armored=$(apt_fingerprints "$apt_keyring_armored")
  if [ -z "$binary" ] || [ "$(wc -l <<<"$binary")" -ne 1 ]; then
    echo "$apt_keyring holds no key, or more than one: make the owner's key (CONTRIBUTING.md, Releasing)"
  elif [ "$binary" != "$armored" ]; then
    echo "$apt_keyring_armored is not the key of $apt_keyring ($binary)"
  elif ! grep -qF "$(sed 's/.\{4\}/& /g; s/ $//' <<<"$binary")" README.md; then
    echo "README.md does not give the key's fingerprint, $binary, in groups of four"
  fi
}

# apt_throwaway_key GNUPGHOME NAME: makes an ed25519 signing key there, without a passphrase,
# for a rehearsal or a check, and prints its fingerprint.
apt_throwaway_key() {
  mkdir -m 700 "$1"
  GNUPGHOME=$1 gpg --batch --quiet --pinentry-mode loopback --passphrase '' \
    --quick-generate-key "$2 <nobody@invalid>" ed25519 sign never 2>/dev/null
  GNUPGHOME=$1 gpg --batch --with-colons --list-secret-keys 2>/dev/null | awk -F: '$1 == "fpr" { print $10; exit }'
}
