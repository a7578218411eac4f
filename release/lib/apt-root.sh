# shellcheck shell=bash
# shellcheck disable=SC2154 # $work and $root are the sourcing script's
# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 the taulukot authors
# What release/check-apt-repository runs a user's apt with:   source release/lib/apt-root.sh
# (after cmake/shell/common.sh, from the root; $work and $root, the Debian 12 root, set).

# The address that the README gives the repository, which the check serves on 127.0.0.1.
readme_address=https://OWNER.github.io/NAME/apt

# readme_commands NAME ADDRESS: the commands of the README's block marked
# "<!-- the apt repository: NAME -->", a line each, with the repository at ADDRESS and without
# sudo, as root runs them; fails where there is no such block, or it names no address.
readme_commands() {
  local block
  block=$(awk -v mark="<!-- the apt repository: $1 -->" '
    $0 == mark { on = 1; next }
    on && /^    / { sub(/^    /, ""); print; next }
    on { exit }' README.md)
  [ -n "$block" ] || fail "README.md has no commands marked <!-- the apt repository: $1 -->"
  [ "$1" != install ] || [[ $block == *"$readme_address"* ]] ||
    fail "README.md's $1 commands name no $readme_address"
  block=${block//"$readme_address"/$2}
  echo "${block//sudo /}"
}


# in_root COMMAND...: as root in the root, with apt answering yes and writing no progress bars
# (APT_CONFIG: a file of the check's own, beside the root's configuration, which it keeps).
in_root() {
  chroot "$root" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LC_ALL=C.UTF-8 \
    DEBIAN_FRONTEND=noninteractive APT_CONFIG=/tmp/check-apt.conf "$@"
}
apt_config() {
  printf '%s\n' 'APT::Get::Assume-Yes "true";' 'Dpkg::Use-Pty "0";' 'Binary::apt::APT::Color "0";' \
    >"$root/tmp/check-apt.conf"
}

# run_user NAME LOG: runs the README's NAME commands in the root, each in turn, with the
# repository at $address/apt; their output in LOG.
run_user() {
  local command
  while IFS= read -r command; do
    echo "# $command"
    in_root sh -ec "$command" </dev/null 2>&1 || return
  done < <(readme_commands "$1" "$address/apt") >"$2"
}

# expect_refusal WHAT PATTERN LOG: apt-get update must say PATTERN (an ERE) and keep the lists
# that it had: the InRelease of the repository that it refused is not among them. (Of a
# repository whose lists it has, apt warns and keeps them, and exits 0.)
expect_refusal() {
  local status=0 kept
  in_root apt-get update </dev/null >"$3" 2>&1 || status=$?
  grep -qE "$2" "$3" || fail "apt-get update did not refuse $1 with $2:" "$3"
  kept=$(find "$root/var/lib/apt/lists" -name '127.0.0.1*_InRelease')
  [ -n "$kept" ] || fail "apt-get update, refusing $1, kept no InRelease of the repository"
  ! cmp -s "$kept" "$work/www/apt/dists/stable/InRelease" ||
    fail "apt-get update took the InRelease of $1:" "$3"
  echo "--- apt-get update refuses $1 (status $status), and keeps the lists that it had:"
  grep -E '^(E|W|Err):' "$3"
}

# user_program: /usr/bin/taulukot run as nobody, with nothing on standard input: it must print
# tests/report.txt and nothing else, and exit 0.
user_program() {
  chroot --userspec=nobody:nogroup "$root" env -i PATH=/usr/bin:/bin LC_ALL=C.UTF-8 \
    /usr/bin/taulukot </dev/null >"$work/report" 2>"$work/errors" ||
    fail "/usr/bin/taulukot failed:" "$work/errors"
  [ ! -s "$work/errors" ] || fail "/usr/bin/taulukot wrote to standard error:" "$work/errors"
  cmp "$work/report" tests/report.txt >"$work/log" 2>&1 ||
    fail "/usr/bin/taulukot did not print tests/report.txt:" "$work/log"
}

# installed_version: taulukot's version as dpkg has it installed, or nothing.
installed_version() {
  # shellcheck disable=SC2016 # dpkg-query's own fields
  in_root dpkg-query -W -f='${Status} ${Version}' taulukot 2>/dev/null |
    sed -n 's/^install ok installed //p'
}
