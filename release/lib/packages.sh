# The Debian packages that each kind of work needs:   source "$root/release/lib/packages.sh"
# shellcheck shell=bash

# packages KIND...: the packages of each kind.
#   build   build and test the program     cross   the AArch64 and Windows builds, run here
#   pack    pack the downloads              fetch   fetch and check Debian source packages
packages() {
  local kind
  for kind in "$@"; do
    case $kind in
      build) echo cmake ninja-build g++ python3 ;;
      cross) echo g++-aarch64-linux-gnu qemu-user g++-mingw-w64-x86-64-posix wine64 xvfb ;;
      pack) echo zip unzip jq ;;
      fetch) echo curl jq devscripts debian-keyring ;;
      *) fail "no such kind of packages: $kind" ;;
    esac
  done
}

# install_missing PACKAGE...: installs those that the machine lacks (as root, with apt-get),
# and says which.
install_missing() {
  local package missing=()
  for package in "$@"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" ||
      missing+=("$package")
  done
  [ ${#missing[@]} -gt 0 ] || return 0
  echo "installing: ${missing[*]}"
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" \
    >/dev/null
}
