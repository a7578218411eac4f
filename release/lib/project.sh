# shellcheck shell=bash
# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 the taulukot authors
# The project's addresses, as release/project.conf sets them:
#   source "$root/release/lib/project.sh"   (after cmake/shell/common.sh, from the root)

project_conf=release/project.conf

# project_field KEY: the value of KEY in release/project.conf; fails where it has none. Assign
# it before writing it (v=$(project_field K)): a failure inside an argument would stop nothing.
project_field() {
  local value
  value=$(sed -n "s/^$1=//p" "$project_conf")
  [ -n "$value" ] || fail "$project_conf sets no $1"
  # The values go into sed's replacements, where these would act: no address needs them.
  [[ $value != *[\|\&\\]* ]] || fail "$project_conf: $1 holds a |, & or \\, which it may not"
  echo "$value"
}

# project_placeholders: the lines of release/project.conf that still hold a placeholder (the
# owner OWNER, an address at example.org, "Maintainer Name"), as "LINE:KEY=VALUE"; nothing
# where every one is set.
project_placeholders() {
  grep -nE '^[A-Z_]+=(.*\bOWNER\b|.*[@.]example\.(org|com|net)\b|Maintainer Name$)' "$project_conf" || true
}

# check_release_tag TAG: fails unless TAG may be released from this tree: v and the version that
# project() gives, with a section in CHANGELOG.md (the release notes take it), and no
# placeholder left in release/project.conf. Run from the top of the tree.
check_release_tag() {
  local version placeholders
  version=$(project_version)
  [ "$1" = "v$version" ] ||
    fail "the tag $1 is not v$version, the version that CMakeLists.txt's project() gives"
  release/changelog-section "$version" >/dev/null 2>&1 ||
    fail "CHANGELOG.md has no section headed ## [$version] - YYYY-MM-DD, which the release notes take"
  placeholders=$(project_placeholders)
  [ -z "$placeholders" ] || fail "$project_conf still holds placeholders: set the repository's \
address and the maintainer's name and working address there, for the packages and the SBOMs of \
a tagged release: ${placeholders//$'\n'/; }"
}

# project_repository: release/project.conf's REPOSITORY as OWNER/NAME, refused unless it is
# https://github.com/OWNER/NAME; project_pages: where GitHub Pages serves it, OWNER.github.io/NAME
# (GitHub's host names are lower case). Run from the top of the tree.
project_repository() {
  local address repository
  address=$(project_field REPOSITORY)
  repository=${address#https://github.com/}
  [[ $address == https://github.com/*/* && $repository != */*/* ]] ||
    fail "$project_conf's REPOSITORY, $address, is no https://github.com/OWNER/NAME"
  echo "$repository"
}
project_pages() {
  local repository owner
  repository=$(project_repository) || return  # a command substitution runs without set -e
  owner=${repository%%/*}
  echo "${owner,,}.github.io/${repository#*/}"
}
