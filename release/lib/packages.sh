# shellcheck shell=bash
# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 the taulukot authors
# The Debian packages that each kind of work needs:   source "$root/release/lib/packages.sh"

# packages KIND...: the packages of each kind.
#   build   build and test the program     cross   aarch64 and windows: the cross builds, run here
#   aarch64 the AArch64 build, by qemu-user windows the Windows build, by Wine
#   pack    pack the downloads              fetch   fetch and check Debian source packages
#   linked  those whose libraries are linked into the downloads
#   wasi    the WASI module and the page's module
#   wasm    wasi, and Node, whose WASI runs their cases
#   browsers  the browsers that the page is tested in: WebKit is WebKitGTK's MiniBrowser, driven
#             by WebKitWebDriver on a virtual display
#   npm     npm, for a machine whose Node came without it (Debian's own nodejs)
#   apt     write and sign the apt repository (apt-ftparchive, gpg)
#   user    what the README's apt commands need on a minimal system, beside apt
#   bench   the benchmarks' tools (bench/startup.sh)
# The AArch64 program takes glibc, libstdc++ and libgcc from Debian's own arm64 packages, which
# its security updates rebuild, and not from the cross compiler's copies, which lag behind
# (cmake/aarch64-linux-gnu.cmake).
packages() {
  local kind
  for kind in "$@"; do
    case $kind in
      build) echo cmake ninja-build g++ python3 ;;
      aarch64) echo g++-aarch64-linux-gnu qemu-user libc6-dev:arm64 libstdc++-12-dev:arm64 \
        libgcc-12-dev:arm64 ;;
      windows) echo g++-mingw-w64-x86-64-posix wine64 xvfb ;;
      cross) packages aarch64 windows ;;
      pack) echo zip unzip jq lintian llvm dpkg-dev ;;  # llvm-objdump reads the Windows on Arm program
      wasi) echo clang lld wasi-libc libc++-14-dev-wasm32 libc++abi-14-dev-wasm32 \
        libclang-rt-14-dev-wasm32 binaryen ;;
      wasm) packages wasi && echo nodejs ;;
      browsers) echo chromium firefox-esr webkit2gtk-driver xvfb xdotool ;;
      npm) echo npm ;;
      apt) echo apt-utils gnupg gpgv ;;
      fetch) echo curl jq devscripts debian-keyring ;;
      user) echo curl ;;
      bench) echo valgrind hyperfine jq time ;;
      linked) echo libc6-dev:amd64 libc6-dev:arm64 libstdc++-12-dev:amd64 \
        libstdc++-12-dev:arm64 libgcc-12-dev:amd64 libgcc-12-dev:arm64 mingw-w64-x86-64-dev \
        g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix wasi-libc libc++-14-dev-wasm32 \
        libc++abi-14-dev-wasm32 libclang-rt-14-dev-wasm32 ;;
      *) fail "no such kind of packages: $kind" ;;
    esac
  done
}

# writers: the tools beside the compilers and the packers whose output is in the release's bytes,
# each by its path as it runs from the PATH: python3 (release/lib/sbom.py writes the SBOMs), by
# its own word (sys.executable), since the PATH may hold another than Debian's; jq (the page's
# records of the SBOM); sed, awk and date (the packages' texts); npm, on node (the page's
# node_modules).
writers() {
  local tool
  python3 -c 'import sys; print(sys.executable)'
  for tool in jq sed awk date npm node; do
    command -v "$tool" || fail "no $tool on the PATH, which writes the release's bytes"
  done
}

# install_missing PACKAGE...: installs those that the machine lacks (as root, with apt-get),
# and says which. A package of another architecture than the machine's (libc6-dev:arm64) needs
# that architecture added to dpkg's first, for apt-get update to fetch its lists.
install_missing() {
  local package missing=() arch
  for package in "$@"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" ||
      missing+=("$package")
  done
  [ ${#missing[@]} -gt 0 ] || return 0
  echo "installing: ${missing[*]}"
  for arch in $(printf '%s\n' "${missing[@]}" | sed -n 's/^[^:]*:\([a-z0-9]*\)$/\1/p' | sort -u); do
    if [ "$arch" != all ] && [ "$arch" != "$(dpkg --print-architecture)" ] &&
      ! dpkg --print-foreign-architectures | grep -qxF "$arch"; then
      echo "adding the architecture $arch to dpkg's"
      dpkg --add-architecture "$arch"
    fi
  done
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" \
    >/dev/null
}

# upgrade_linked: brings the packages whose libraries are linked into the downloads (packages
# linked) up to the archive's current versions, security updates included, as a release made
# now would carry them, so that CI tests that. Those not installed are left out.
upgrade_linked() {
  local wanted
  read -r -a wanted <<<"$(packages linked | xargs)"
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends --only-upgrade \
    "${wanted[@]}" >/dev/null
  dpkg-query -W -f='${Package}:${Architecture} ${Version}\n' "${wanted[@]}" 2>/dev/null |
    sed 's/^/up to date: /' || true  # those installed
}
